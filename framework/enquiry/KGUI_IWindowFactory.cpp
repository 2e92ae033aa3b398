/*
 * Chooses the factory that makes windows by class name: an installed one comes first, else a
 * shared fallback that looks up the application on each call, so it can be fetched before the
 * application exists.
 */
#include "framework/enquiry/KGUI_IWindowFactory.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"

namespace {

// The application's object factory; nothing without an application.
class ApplicationWindows : public KGUI_IWindowFactory {
public:
    rt::ObjectPtr CreateForm(const QString& className, const rt::ObjectPtr& parameters) override
    {
        const auto app = QX_LibGlobals::QX_Application();
        return app ? app->CreateObject(className, parameters) : nullptr;
    }
};

std::shared_ptr<KGUI_IWindowFactory>& installed()
{
    static std::shared_ptr<KGUI_IWindowFactory> factory;
    return factory;
}

}  // namespace

std::shared_ptr<KGUI_IWindowFactory> KGUI_IWindowFactory::Current()
{
    if (installed())
        return installed();
    static const auto application = std::make_shared<ApplicationWindows>();
    return application;
}

// Installing a null pointer clears the slot, and Current gives the fallback again.
void KGUI_IWindowFactory::Install(const std::shared_ptr<KGUI_IWindowFactory>& factory) { installed() = factory; }
