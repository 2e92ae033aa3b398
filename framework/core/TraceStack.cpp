/*
 * Keeps the process-wide record that the tracers write and the error report reads: call stack,
 * last actions, recorded error and filter. Stack length and trace depth are set separately, so the
 * callers have to keep the two in step.
 */
#include "framework/core/TraceStack.h"
#include "common/Proc.h"

TraceStack& TraceStack::instance()
{
    static TraceStack state;
    return state;
}

QString TraceStack::ActionText(int depth) const
{
    return depth >= 0 && depth < ActionSlots ? actions_[depth] : QString();
}

void TraceStack::setActionText(int depth, const QString& text)
{
    // A depth outside 0 to 102 is dropped here and reads back as an empty text, so deep recursion
    // does not index past the table.
    if (depth >= 0 && depth < ActionSlots)
        actions_[depth] = text;
}

bool TraceStack::FilterHolds(const QString& name) const
{
    return filter_ && filter_->contains(name.toCaseFolded());
}

void TraceStack::setFilter(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& n : names)
        set.insert(n.toCaseFolded());
    filter_ = std::move(set);
}

void TraceStack::Push(const QString& entryText)
{
    callStack_ << entryText;
}

void TraceStack::CutBack(int count)
{
    // With a negative count the loop would go on to removeLast on an empty list.
    if (count < 0)
        count = 0;
    while (callStack_.size() > count)
        callStack_.removeLast();
}

void TraceStack::RemoveLast()
{
    if (!callStack_.isEmpty())
        callStack_.removeLast();
}

QStringList TraceStack::ReportLines() const
{
    QStringList lines;
    lines << QStringLiteral("------ Call Stack: ------");
    for (int i = 0; i < callStack_.size(); ++i) {
        // Entry i sits at depth i + 1.
        QString line = callStack_[i];
        const QString action = ActionText(i + 1);
        if (!Proc::IsBlank(rt::Variant(action)))
            line += QStringLiteral(" when ") + action;
        lines << line;
    }
    lines << QStringLiteral("--- End of Call Stack ---");
    return lines;
}

void TraceStack::reset()
{
    callStack_.clear();
    traceDepth_ = 0;
    actions_ = QVector<QString>(ActionSlots);
    recorded_ = ErrorRecord();
    filter_.reset();
}
