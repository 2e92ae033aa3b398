// The tracer of a traced procedure. The procedure creates one on entry through the application's
// object factory (class name "QX_ITracer"; parameters a Collection of the class or module name, the
// procedure name, optionally the arguments as one text and optionally True for clean-up code that runs
// while an error travels), sets Action before each notable step and lets it go on exit.
#pragma once

#include <QString>

class QX_ITracer {
public:
    virtual ~QX_ITracer() = default;
    virtual QString Action() const = 0;
    virtual void setAction(const QString& text) = 0;
};
