// The process-wide state of the tracers: the call stack of the active traced procedures with their
// last actions, the depth of the innermost one (the framework's busy signal), the last error seen
// leaving a traced procedure, and the trace filter read from LOGOBJECTS.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class TraceStack {
public:
    // Entries 0 to 102 of the action table; more than MaxDepth active tracers is an overflow.
    static constexpr int ActionSlots = 103;
    static constexpr int MaxDepth = ActionSlots - 2;

    // The last error seen leaving a traced procedure. A tracer that ends while an exception travels
    // records that an error passed even though it cannot read the exception; whoever catches it and
    // reports it (ReportError) fills in number, description and source.
    struct ErrorRecord {
        int number = 0;
        QString description;
        QString source;
        int line = 0;
        bool travelling = false;  // an error passed, its details not known yet
        bool isSet() const { return number != 0 || travelling; }
    };

    static TraceStack& instance();

    // Entry texts of the active traced procedures, outermost first.
    const QStringList& CallStack() const { return callStack_; }
    int TraceDepth() const { return traceDepth_; }
    // True while any traced procedure is active (delayed commands wait for this to end).
    bool Busy() const { return traceDepth_ > 0; }
    QString ActionText(int depth) const;
    void setActionText(int depth, const QString& text);

    ErrorRecord& RecordedError() { return recorded_; }
    void setRecordedError(const ErrorRecord& e) { recorded_ = e; }
    void clearRecordedError() { recorded_ = ErrorRecord(); }

    // The filter: class names and "class::procedure" names, without regard to case; none means that
    // nothing is traced.
    bool HasFilter() const { return filter_.has_value(); }
    bool FilterHolds(const QString& name) const;
    void setFilter(const QStringList& names);
    void clearFilter() { filter_.reset(); }

    // For the tracers.
    void Push(const QString& entryText);
    void setTraceDepth(int depth) { traceDepth_ = depth; }
    // Removes entries from the end until count entries remain.
    void CutBack(int count);
    void RemoveLast();

    // The stack as the error report writes it: a heading, one line per entry with its last action,
    // and a closing line.
    QStringList ReportLines() const;

    // Back to the state of a new process (tests).
    void reset();

private:
    QStringList callStack_;
    int traceDepth_ = 0;
    QVector<QString> actions_ = QVector<QString>(ActionSlots);
    ErrorRecord recorded_;
    std::optional<QSet<QString>> filter_;  // case-folded names
};
