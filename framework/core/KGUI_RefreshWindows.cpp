/*
 * Answers questions about open windows for the data refresh queue. OpenForms turns the interface
 * object's list into distinct window handles, and most other methods take one such handle.
 * WindowState and IsMdiChild ask the window's published member first and fall back to the QObject
 * behind the handle, which toolkitObject supplies and frameOf traces to its child-window frame.
 * Control and tab questions search that object's children by name. No state is kept between calls.
 */
#include "framework/core/KGUI_RefreshWindows.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QObject>
#include <QVariant>

namespace {

const char* const kClass = "KGUI_RefreshWindows";

// Raises 438 for a null window as well as for one without a QObject, so callers may dereference
// the result unchecked; member only names the failing call in the error text.
QObject* toolkitObject(const KGUI_WindowPtr& window, const char* member)
{
    QObject* object = window ? window->qObject() : nullptr;
    if (!object)
        rt::raise(438, QStringLiteral("%1::%2").arg(QLatin1String(kClass), QLatin1String(member)));
    return object;
}

// The frame of a child window of the main window's child-window area, or the object itself.
QObject* frameOf(QObject* object)
{
    // The class is compared by name, which spares a widget header. Without such a parent the
    // object itself comes back, and IsMdiChild relies on that.
    QObject* parent = object->parent();
    if (parent && qstrcmp(parent->metaObject()->className(), "QMdiSubWindow") == 0)
        return parent;
    return object;
}

bool named(const QObject* object)
{
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

}  // namespace

QVector<KGUI_WindowPtr> KGUI_RefreshWindows::OpenForms()
{
    QVector<KGUI_WindowPtr> windows;
    const rt::CollectionPtr list = KGUI_Interface::instance().OpenWindows();
    for (int i = 1; i <= list->Count(); ++i) {
        // The list counts from 1. Each entry runs in its own tryRun, so one that raises is skipped
        // and the rest are still collected.
        rt::tryRun([&] {
            const rt::Variant item = list->Item(rt::Variant(i));
            if (!item.isObject())
                return;
            rt::ObjectPtr object = item.toObject();
            auto window = std::dynamic_pointer_cast<KGUI_Window>(object);
            if (!window && object) {
                // An open-window entry gives its window as its default value.
                const rt::Variant value = object->defaultValue();
                if (value.isObject())
                    window = std::dynamic_pointer_cast<KGUI_Window>(value.toObject());
            }
            // A window reachable through two entries is returned once, at its first position.
            if (window && !windows.contains(window))
                windows.append(window);
        });
    }
    return windows;
}

KGUI_WindowPtr KGUI_RefreshWindows::ActiveChild() { return KGUI_Interface::instance().ActiveWindow(); }

bool KGUI_RefreshWindows::Visible(const KGUI_WindowPtr& window)
{
    if (!window)
        rt::raise(91, QStringLiteral("KGUI_RefreshWindows::Visible"));
    return window->Visible();
}

int KGUI_RefreshWindows::WindowState(const KGUI_WindowPtr& window)
{
    if (rt::HasMember(window, QStringLiteral("WindowState")))
        return rt::CallByName(window, QStringLiteral("WindowState"), rt::CallType::Get).toLong();
    QObject* frame = frameOf(toolkitObject(window, "WindowState"));
    // Tested before maximized because a Qt window can be both at once; it then counts as
    // minimized.
    if (frame->property("minimized").toBool())
        return vbMinimized;
    if (frame->property("maximized").toBool())
        return vbMaximized;
    return vbNormal;
}

bool KGUI_RefreshWindows::IsMdiChild(const KGUI_WindowPtr& window)
{
    if (rt::HasMember(window, QStringLiteral("MDIChild")))
        return rt::CallByName(window, QStringLiteral("MDIChild"), rt::CallType::Get).toBool();
    QObject* object = toolkitObject(window, "IsMdiChild");
    // A frame other than the object itself means it sits in a QMdiSubWindow; failing that, a
    // descendant named MDIExtend1 marks a child window.
    if (frameOf(object) != object)
        return true;
    return object->findChild<QObject*>(QStringLiteral("MDIExtend1")) != nullptr;
}

QString KGUI_RefreshWindows::UniqueId(const KGUI_WindowPtr& window)
{
    rt::ObjectPtr handler;
    // The typed form interface comes first; if it yields no handler object, formHandler is read by
    // name.
    if (const auto form = std::dynamic_pointer_cast<KGUI_IFormWindow>(window))
        handler = std::dynamic_pointer_cast<rt::Object>(form->formHandler());
    if (!handler)
        handler = rt::CallByName(window, QStringLiteral("formHandler"), rt::CallType::Get).toObject();
    return rt::CallByName(handler, QStringLiteral("UniqueId"), rt::CallType::Get).toString();
}

QStringList KGUI_RefreshWindows::ControlNames(const KGUI_WindowPtr& window)
{
    QStringList names;
    // findChildren descends through all levels, so controls nested in panels or tabs count too.
    for (const QObject* child : toolkitObject(window, "ControlNames")->findChildren<QObject*>())
        if (named(child) && !names.contains(child->objectName()))
            names << child->objectName();
    return names;
}

bool KGUI_RefreshWindows::HasControl(const KGUI_WindowPtr& window, const QString& controlName)
{
    if (controlName.isEmpty())
        return false;
    // Case is ignored here, although ControlNames keeps names that differ only in case as separate
    // entries.
    return ControlNames(window).contains(controlName, Qt::CaseInsensitive);
}

int KGUI_RefreshWindows::CurrentTab(const KGUI_WindowPtr& window)
{
    const QObject* tabs = toolkitObject(window, "CurrentTab")->findChild<QObject*>(QStringLiteral("SSTab1"));
    const QVariant tab = tabs ? tabs->property("currentIndex") : QVariant();
    // Error 9 covers both a window without SSTab1 and an SSTab1 that has no currentIndex property.
    if (!tab.isValid())
        rt::raise(9, QStringLiteral("KGUI_RefreshWindows::CurrentTab"));
    return tab.toInt();
}

rt::Variant KGUI_RefreshWindows::Member(const KGUI_WindowPtr& window, const QString& name)
{
    if (name.compare(QLatin1String("ctlObject"), Qt::CaseInsensitive) == 0)
        if (const auto form = std::dynamic_pointer_cast<KGUI_IFormWindow>(window))
            if (rt::ObjectPtr controller = form->ctlObject())
                return rt::Variant(controller);
    return rt::CallByName(window, name, rt::CallType::Get);
}
