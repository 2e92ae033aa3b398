// Access keys of the main window's child windows. A child window lies inside the main window, so its
// buttons' and tabs' access keys (Alt and the underlined letter, "&Run", "&Fields Displayed") and the
// menu bar's compete for the same keys; the active child window's own control wins: Alt and its
// letter presses the button or brings the tab to the front, every time, and only a letter no button
// or tab of the active window gives opens the menu of the menu bar.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QKeySequence;
class QMdiArea;
class QMdiSubWindow;
class QTabBar;

class MdiAccessKeys : public QObject {
public:
    // Gives the active child windows of the area their access keys first, for the area's life.
    static void Manage(QMdiArea* area);

    // The button of the area's active child window that Alt and the key of the event press: shown,
    // enabled, its caption's access key that key; nothing when the focus is not in that window.
    static QAbstractButton* ButtonFor(const QMdiArea* area, const QKeyEvent* event);
    // The tab strip of the area's active child window with a tab whose access key the event presses
    // (index: that tab); nothing when no shown, enabled tab has it.
    static QTabBar* TabFor(const QMdiArea* area, const QKeyEvent* event, int& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MdiAccessKeys(QMdiArea* area);
    // The active child window when the event is Alt and a letter or digit pressed inside it (wanted:
    // that key as an access key); nothing otherwise.
    static QMdiSubWindow* WindowFor(const QMdiArea* area, const QKeyEvent* event, QKeySequence& wanted);

    QPointer<QMdiArea> area_;
};
