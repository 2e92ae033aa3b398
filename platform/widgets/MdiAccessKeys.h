// Access keys of the main window's child windows. A child window lies inside the main window, so its
// buttons' access keys (Alt and the underlined letter, "&Run") and the menu bar's compete for the same
// keys; the active child window's own button wins: Alt and its letter presses the button, and only a
// letter no button of the active window gives opens the menu of the menu bar.
#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QMdiArea;

class MdiAccessKeys : public QObject {
public:
    // Gives the active child windows of the area their access keys first, for the area's life.
    static void Manage(QMdiArea* area);

    // The button of the area's active child window that Alt and the key of the event press: shown,
    // enabled, its caption's access key that key; nothing when the focus is not in that window.
    static QAbstractButton* ButtonFor(const QMdiArea* area, const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MdiAccessKeys(QMdiArea* area);

    QPointer<QMdiArea> area_;
};
