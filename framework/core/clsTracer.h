// The framework's tracer. Creating one enters a traced procedure on the process-wide call stack (and
// writes the entry to the log when the trace filter selects it); Action records the procedure's
// current step; releasing the last reference leaves the procedure. A tracer that ends while an error
// travels leaves its entry on the stack, so that the error report shows where the error came from.
#pragma once

#include "datalib/engine/QX_ITracer.h"
#include "framework/core/TraceStack.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <memory>
#include <optional>

class clsTracer : public rt::Object, public QX_ITracer {
public:
    clsTracer() = default;
    ~clsTracer() override;
    clsTracer(const clsTracer&) = delete;
    clsTracer& operator=(const clsTracer&) = delete;

    // Arguments at positions 1 to 4: class or module name, procedure name, optionally the arguments as
    // one text, optionally True for clean-up code that keeps the recorded error and the stack as it
    // found them. Raises 10020 "Call Stack Overflow" beyond the deepest nesting.
    void Initialise(const rt::Collection& arguments);
    void Initialise(const QString& className, const QString& procedure,
                    const std::optional<QString>& arguments = std::nullopt, std::optional<bool> keepError = std::nullopt);

    QString Action() const override;
    void setAction(const QString& text) override;

    // Enters a traced procedure through the application's object factory (so that an application
    // object installed in front sees it); without an application the tracer is made here.
    static std::shared_ptr<QX_ITracer> Enter(const QString& className, const QString& procedure,
                                             const std::optional<QString>& arguments = std::nullopt,
                                             bool keepError = false);
    // The factory's parameters for a tracer.
    static rt::CollectionPtr Arguments(const QString& className, const QString& procedure,
                                       const std::optional<QString>& arguments = std::nullopt, bool keepError = false);

    int Depth() const { return depth_; }
    bool Logging() const { return logging_; }

    QString className() const override { return QStringLiteral("clsTracer"); }
    const rt::MemberTable* memberTable() const override;

private:
    void log(const QString& text) const;

    bool entered_ = false;
    int depth_ = 0;
    QString name_;
    bool logging_ = false;
    bool keepError_ = false;
    int savedDepth_ = 0;
    TraceStack::ErrorRecord savedError_;
    int uncaughtAtEntry_ = 0;
};
