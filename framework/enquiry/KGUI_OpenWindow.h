// An entry of the interface object's open-window list: the window held by weak reference, so that the
// list never keeps a closed window alive. The list is keyed by the form handler's UniqueId and kept in
// the order the windows opened; entries whose window is gone are dropped when the list is read here.
#pragma once

#include "platform/zant_gui/KGUI_Window.h"
#include <QPair>
#include <QString>
#include <QVector>

class KGUI_OpenWindow : public rt::Object {
public:
    explicit KGUI_OpenWindow(const KGUI_WindowPtr& window) : window_(window) {}

    // The window; nothing once it is gone.
    KGUI_WindowPtr Window() const { return window_.lock(); }

    QString className() const override { return QStringLiteral("KGUI_OpenWindow"); }
    // Where a plain value is wanted the entry gives its window.
    rt::Variant defaultValue() const override;

    // Adds the window under key (a key already listed is replaced).
    static void Add(const QString& key, const KGUI_WindowPtr& window);
    // Removes the key; a missing key is ignored.
    static void Remove(const QString& key);
    // The window of a list item: a weak entry's window, or the item itself when it is a window.
    static KGUI_WindowPtr WindowOf(const rt::Variant& item);
    // The open windows with their keys, oldest first; entries whose window is gone are dropped.
    static QVector<QPair<QString, KGUI_WindowPtr>> Windows();

private:
    std::weak_ptr<KGUI_Window> window_;
};
