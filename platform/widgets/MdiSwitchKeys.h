// The desktop's keys for going from one child window of the document area to another: Ctrl+Tab and
// Ctrl+F6 make the next window the active one, Ctrl+Shift+Tab and Ctrl+Shift+F6 the one before, in
// the order the Window menu lists them (the order they were opened), round from the last to the
// first. They work wherever the focus is in the main window's child windows, before the widget with
// the focus sees them: a list's grid or a tab strip would take Ctrl+Tab for itself. Only a box of
// several lines in which Tab is a character keeps Ctrl+Tab, the way out of it; Ctrl+F6 works there.
#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;

class MdiSwitchKeys : public QObject {
public:
    // Gives the area the keys, for its life (once; later calls do nothing).
    static void Manage(QMdiArea* area);

    // What the key of the event asks for: 1 the next window (Ctrl+Tab, Ctrl+F6), -1 the one before
    // (Ctrl+Shift+Tab, Ctrl+Shift+F6), 0 nothing.
    static int StepOf(const QKeyEvent* event);
    // The window `step` windows after the active one among those the Window menu lists (shown or
    // minimised, in the order they were opened), counted round; nothing with fewer than two.
    static QMdiSubWindow* Next(QMdiArea* area, int step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MdiSwitchKeys(QMdiArea* area);

    QPointer<QMdiArea> area_;
};
