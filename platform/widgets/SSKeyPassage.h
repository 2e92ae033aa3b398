// A key event on its way between a control and its inner widget (the grid's cell editor, the combo's
// text box or list). The control's key events are raised once for each event: by the inner widget's
// filter for a key typed there, and not again when the inner widget leaves the event to the control,
// which Qt hands the same event on to; by the control for a key typed on it, and not again when Qt hands
// that event down to an editor it opens.
//
// An event is remembered only while it is under way: Qt makes key events on the stack, so a later key
// event often lies at the very address of one already gone. A remembered address that outlived its
// event would take the next event there for it, and that key would be lost.
#pragma once

class QKeyEvent;

class SSKeyPassage {
public:
    // While one lives, the control is handling an event whose key events it raised.
    class Holding {
    public:
        Holding(SSKeyPassage& passage, const QKeyEvent* event);
        ~Holding();
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        SSKeyPassage& passage_;
        const QKeyEvent* event_;
        const QKeyEvent* outer_;
    };

    // At the inner widget's filter: true when the control handed the event down, its events raised.
    bool handedDown(const QKeyEvent* event) const;
    // The inner widget's filter is done with the event: it ended there (taken), or goes on to the inner
    // widget, which may leave it to the control.
    void reachedInner(const QKeyEvent* event, bool taken);
    // The event reached the control itself: true when its key events were raised already. Its passage
    // up ends here.
    bool cameUp(const QKeyEvent* event);
    // No event is under way: a key was released, or the focus left the control.
    void end();

private:
    const QKeyEvent* held_ = nullptr;
    const QKeyEvent* underWay_ = nullptr;
};
