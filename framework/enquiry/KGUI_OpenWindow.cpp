/*
 * Keeps the interface object's list of open windows, one weak entry per key. Add wraps a window in
 * an entry, and Windows turns the entries back into windows through WindowOf, dropping the keyed
 * ones that yield none. The list belongs to KGUI_Interface and is fetched anew on each call;
 * nothing is held here.
 */
#include "framework/enquiry/KGUI_OpenWindow.h"
#include "platform/runtime/Collection.h"
#include "platform/zant_gui/KGUI_Interface.h"

rt::Variant KGUI_OpenWindow::defaultValue() const { return rt::Variant(rt::ObjectPtr(Window())); }

void KGUI_OpenWindow::Add(const QString& key, const KGUI_WindowPtr& window)
{
    const rt::CollectionPtr list = KGUI_Interface::instance().OpenWindows();
    if (list->Exists(key))
        list->Remove(rt::Variant(key));
    list->Add(rt::Variant(rt::ObjectPtr(std::make_shared<KGUI_OpenWindow>(window))), key);
}

void KGUI_OpenWindow::Remove(const QString& key)
{
    const rt::CollectionPtr list = KGUI_Interface::instance().OpenWindows();
    if (!key.isEmpty() && list->Exists(key))
        list->Remove(rt::Variant(key));
}

KGUI_WindowPtr KGUI_OpenWindow::WindowOf(const rt::Variant& item)
{
    if (!item.isObject())
        return nullptr;
    const rt::ObjectPtr object = item.toObject();
    if (const auto entry = std::dynamic_pointer_cast<KGUI_OpenWindow>(object))
        return entry->Window();
    return std::dynamic_pointer_cast<KGUI_Window>(object);
}

QVector<QPair<QString, KGUI_WindowPtr>> KGUI_OpenWindow::Windows()
{
    const rt::CollectionPtr list = KGUI_Interface::instance().OpenWindows();
    QVector<QPair<QString, KGUI_WindowPtr>> windows;
    QStringList gone;
    // Positions count from 1. Dead keys are only noted here and removed after the loop, since a
    // removal inside it would shift the later positions and skip an entry.
    for (int i = 1; i <= list->Count(); ++i) {
        const QString key = list->KeyAt(i);
        if (KGUI_WindowPtr window = WindowOf(list->Item(rt::Variant(i))))
            windows.append({key, window});
        else
            gone << key;
    }
    for (const QString& key : gone)
        if (!key.isEmpty())
            list->Remove(rt::Variant(key));
    return windows;
}
