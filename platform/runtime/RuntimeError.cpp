/*
 * Raises numbered errors as one exception type and routes those whose caller has gone. raise()
 * settles the text and throws; reportLate() throws through it and catches at once, which makes the
 * error the current exception for the reporter. raiseOrReportLate() picks between the two.
 * tryRun() turns a std::exception into false, and both the reporter and the steps of
 * runIgnoringErrors() run under it.
 */
#include "platform/runtime/RuntimeError.h"

#include <utility>

namespace rt {

RuntimeError::RuntimeError(int number, QString source, QString description)
    : number_(number), source_(std::move(source)), description_(std::move(description))
{
    // Built once here so that what() never allocates.
    QString text = QStringLiteral("Error %1").arg(number_);
    if (!source_.isEmpty())
        text += QStringLiteral(" in ") + source_;
    if (!description_.isEmpty())
        text += QStringLiteral(": ") + description_;
    what_ = text.toUtf8();
}

RuntimeError RuntimeError::withSource(const QString& source) const
{
    // Builds a new error instead of altering a copy, because the text that what() gives already
    // contains the source.
    return RuntimeError(number_, source.isEmpty() ? source_ : source, description_);
}

const char* RuntimeError::what() const noexcept
{
    return what_.constData();
}

QString RuntimeError::standardDescription(int number)
{
    switch (number) {
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 48: return QStringLiteral("Error in loading DLL");
    case 53: return QStringLiteral("File not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 94: return QStringLiteral("Invalid use of Null");
    case 429: return QStringLiteral("ActiveX component can't create object");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 453: return QStringLiteral("Can't find DLL entry point");
    case 450: return QStringLiteral("Wrong number of arguments or invalid property assignment");
    case 457: return QStringLiteral("This key is already associated with an element of this collection");
    default: return QString();
    }
}

void raise(int number, const QString& source, const QString& description)
{
    QString text = description;
    // The caller's text wins, then the standard one, then the general one: number 13 alone gives
    // "Type mismatch", while 18000 has no standard text and falls through to the last.
    if (text.isEmpty())
        text = RuntimeError::standardDescription(number);
    if (text.isEmpty())
        text = QStringLiteral("Application-defined or object-defined error");
    throw RuntimeError(number, source, text);
}

namespace {

std::function<void()>& lateErrorReporter()
{
    static std::function<void()> reporter;
    return reporter;
}

}  // namespace

void setLateErrorReporter(std::function<void()> reportCurrentError) { lateErrorReporter() = std::move(reportCurrentError); }

void reportLate(int number, const QString& source, const QString& description)
{
    try {
        raise(number, source, description);
    } catch (...) {
        // The reporter takes no arguments, so it has to get the error from
        // std::current_exception() or a bare throw, which work only while this handler is active.
        // Running it under tryRun() keeps a std::exception it lets out from reaching the code that
        // reported the error.
        if (const std::function<void()> report = lateErrorReporter())
            tryRun(report);
    }
}

void raiseOrReportLate(bool callerWaiting, int number, const QString& source, const QString& description)
{
    if (callerWaiting)
        raise(number, source, description);
    reportLate(number, source, description);
}

bool isSilentCancel(int number)
{
    return number == errCancelled || number == errDialogCancel;
}

void runIgnoringErrors(std::initializer_list<std::function<void()>> steps)
{
    for (const auto& step : steps)
        tryRun(step);
}

bool tryRun(const std::function<void()>& step)
{
    try {
        // An empty step counts as a success. Anything thrown that does not derive from
        // std::exception passes through to the caller.
        if (step)
            step();
        return true;
    } catch (const std::exception&) {  // RuntimeError included
        return false;
    }
}

}  // namespace rt
