#include "platform/widgets/SSKeyPassage.h"

SSKeyPassage::Holding::Holding(SSKeyPassage& passage, const QKeyEvent* event)
    : passage_(passage), event_(event), outer_(passage.held_)
{
    passage_.held_ = event;
}

SSKeyPassage::Holding::~Holding()
{
    passage_.held_ = outer_;
    // The control was the event's first receiver: whatever the inner widget did with it is over.
    if (passage_.underWay_ == event_)
        passage_.underWay_ = nullptr;
}

bool SSKeyPassage::handedDown(const QKeyEvent* event) const
{
    return event == held_;
}

void SSKeyPassage::reachedInner(const QKeyEvent* event, bool taken)
{
    underWay_ = taken ? nullptr : event;
}

bool SSKeyPassage::cameUp(const QKeyEvent* event)
{
    const bool raised = event == underWay_ || event == held_;
    underWay_ = nullptr;
    return raised;
}

void SSKeyPassage::end()
{
    underWay_ = nullptr;
}
