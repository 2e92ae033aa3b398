// Where the enquiry road gets its windows and their form handlers: by class name ("frmResults",
// "FormByDescription" with the enquiry, "frmEditQuery", "KGUI_FormHandler" with the window). The
// default goes through the application's object factory (QX_IApplication.CreateObject); tests install
// a factory of their own.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <memory>

class KGUI_IWindowFactory {
public:
    virtual ~KGUI_IWindowFactory() = default;
    // The object for the class name, or nothing. A factory calls the object's Initialise with the
    // parameters when they are given.
    virtual rt::ObjectPtr CreateForm(const QString& className, const rt::ObjectPtr& parameters) = 0;

    // The installed factory, else the application's object factory.
    static std::shared_ptr<KGUI_IWindowFactory> Current();
    static void Install(const std::shared_ptr<KGUI_IWindowFactory>& factory);
};
