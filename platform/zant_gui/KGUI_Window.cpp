/*
 * Answers two questions for any handle: a cast of the handle itself, and a property of its toolkit
 * object, read with fallback to 0.
 */
#include "platform/zant_gui/KGUI_Window.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QObject>
#include <QVariant>

std::shared_ptr<KGUI_IShowResults> KGUI_Window::ShowResults()
{
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

int KGUI_Window::HelpContextID() const
{
    const QObject* window = qObject();
    bool ok = false;
    const int topic = window ? window->property("HelpContextID").toInt(&ok) : 0;
    return ok && topic > 0 ? topic : 0;
}
