// Host application services that the engine calls: error reports, status, letting user events run,
// and the object factory by class name. Implemented by the framework (and by an application library's
// object installed in front of it).
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

class QX_IApplication {
public:
    virtual ~QX_IApplication() = default;
    // Reports the current error.
    virtual void ReportError() = 0;
    virtual void ReportStatus(const QString& statusText, bool CanCancel) = 0;
    virtual void CheckEvents() = 0;
    // The object for a class name, or nothing when the name means nothing to the factory.
    virtual rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) = 0;
};
