// Access keys of the main window's child windows. A child window lies inside the main window, so its
// access keys (Alt and the underlined letter: "&Run" on a button, "&Fields" on a tab, "&Name:" on a
// label leading to its field) and the menu bar's compete for the same keys, and Qt would take turns
// between them on each press. The active child window's own key wins every time: Alt and its letter
// presses the button, shows the tab or goes to the label's field, and only a letter the active window
// does not give opens the menu of the menu bar.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QMdiArea;
class QWidget;

class MdiAccessKeys : public QObject {
public:
    // Gives the active child windows of the area their access keys first, for the area's life.
    static void Manage(QMdiArea* area);

    // What Alt and the key of the event reach in the area's active child window: a shown, enabled
    // button whose caption has that key; else a tab bar with a shown, enabled tab of that key (its
    // index in tab); else a shown label of that key leading to a field (the label). Nothing when the
    // focus is not in that window.
    static QWidget* TargetFor(const QMdiArea* area, const QKeyEvent* event, int* tab = nullptr);
    // The button of the active child window that Alt and the key of the event press (TargetFor).
    static QAbstractButton* ButtonFor(const QMdiArea* area, const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MdiAccessKeys(QMdiArea* area);

    QPointer<QMdiArea> area_;
};
