// The one exception type of the system: a numbered error with its source and description.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

namespace rt {

// Numbers of the old runtime that code tests for.
enum RuntimeErrorNumber : int {
    errInvalidCall = 5,        // Invalid procedure call or argument
    errOverflow = 6,
    errOutOfMemory = 7,
    errSubscript = 9,          // Subscript out of range
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errDllLoad = 48,           // Error in loading DLL
    errFileNotFound = 53,
    errObjectNotSet = 91,      // Object variable or With block variable not set
    errInvalidUseOfNull = 94,
    errNoSuchMember = 438,     // Object doesn't support this property or method
    errWrongArguments = 450,   // Wrong number of arguments or invalid property assignment
    errDllEntryPoint = 453,    // Can't find DLL entry point
    errDuplicateKey = 457,     // This key is already associated with an element of this collection
    errCannotCreate = 429,     // ActiveX component can't create object
    errCancelled = 18000,      // the user cancelled: never shown or logged
    errDialogCancel = 32755,   // the file dialog's cancel: never shown or logged
};

class RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString source, QString description);
    int number() const { return number_; }
    const QString& source() const { return source_; }
    const QString& description() const { return description_; }
    // A re-raise keeps the number; the source is kept unless one is given.
    RuntimeError withSource(const QString& source) const;
    const char* what() const noexcept override;

    // The old runtime's text for its own numbers ("Type mismatch", ...); empty for others.
    static QString standardDescription(int number);

private:
    int number_;
    QString source_;
    QString description_;
    mutable QByteArray what_;
};

// Raises a numbered error. An empty description takes the runtime's standard text.
[[noreturn]] void raise(int number, const QString& source = QString(), const QString& description = QString());

// An error that arises after the action that caused it has returned (a program started for a file
// failed a moment later) has no caller left: it goes to the reporter the application installed,
// which is called inside the handler of the raised error. Without a reporter it is dropped.
void setLateErrorReporter(std::function<void()> reportCurrentError);
void reportLate(int number, const QString& source, const QString& description);
// Raises the error while its caller still waits for the answer, else reports it late.
void raiseOrReportLate(bool callerWaiting, int number, const QString& source, const QString& description);

// Whether the caller of an action that answers through a callback still waits for it: true while
// this object lives (the answer came before the return), false from then on.
class CallerWaiting {
public:
    CallerWaiting() : flag_(std::make_shared<bool>(true)) {}
    ~CallerWaiting() { *flag_ = false; }
    CallerWaiting(const CallerWaiting&) = delete;
    CallerWaiting& operator=(const CallerWaiting&) = delete;
    std::shared_ptr<const bool> flag() const { return flag_; }

private:
    std::shared_ptr<bool> flag_;
};

// True for errors never shown or logged: 18000 and the file dialog's cancel.
bool isSilentCancel(int number);

// Runs each step, ignoring a failure of that step alone (the old "On Error Resume Next" blocks).
void runIgnoringErrors(std::initializer_list<std::function<void()>> steps);
// Runs one step, giving true when it succeeded.
bool tryRun(const std::function<void()>& step);

}  // namespace rt
