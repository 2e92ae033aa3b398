// The interface object, one per process: the main window, the screen, the active window and the
// results window and enquiry it shows, the busy flag, the enquirable fields, the open windows and the
// notification object. The shell, the framework and the application libraries all reach the windows
// through it.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include "platform/zant_gui/KGUI_Screen.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QHash>
#include <memory>

class QObject;
class KGUI_IShowResults;

class KGUI_Interface {
public:
    static KGUI_Interface& instance();

    KGUI_WindowPtr MainWindow() const { return mainWindow_; }
    void setMainWindow(const KGUI_WindowPtr& window) { mainWindow_ = window; }
    // The screen object; a plain one until the desktop hands over its own.
    KGUI_ScreenPtr Screen();
    void setScreen(const KGUI_ScreenPtr& screen) { screen_ = screen; }

    // The main window's active child; nothing without a main window or child.
    KGUI_WindowPtr ActiveWindow() const;
    // The active window as a results window, and the enquiry it shows; nothing when it is none.
    std::shared_ptr<KGUI_IShowResults> CurrentResults() const;
    OP_DescriptionPtr CurrentDesc() const;
    // The list whose row command runs, while it runs (its row menu, a double click on it, a button of
    // its page): a window holding several lists takes that list's marked rows as its selection, not
    // those of the list that happens to hold the focus. Nothing otherwise.
    std::shared_ptr<KGUI_IShowResults> RowList() const { return rowList_.lock(); }
    // Names the list for the life of the scope, then restores the one named before.
    class RowListScope {
    public:
        explicit RowListScope(const std::shared_ptr<KGUI_IShowResults>& list)
            : previous_(KGUI_Interface::instance().rowList_)
        {
            if (list)
                KGUI_Interface::instance().rowList_ = list;
        }
        ~RowListScope() { KGUI_Interface::instance().rowList_ = previous_; }
        RowListScope(const RowListScope&) = delete;
        RowListScope& operator=(const RowListScope&) = delete;

    private:
        std::weak_ptr<KGUI_IShowResults> previous_;
    };

    // Set while the wait window is loaded; menu and button clicks are dropped meanwhile.
    bool Busy() const { return busy_; }
    void setBusy(bool busy) { busy_ = busy; }

    QX_FieldsPtr EnquirableFields() const { return fields_; }
    void setEnquirableFields(const QX_FieldsPtr& fields) { fields_ = fields; }

    // Open framework windows keyed by their form handler's unique id, in the order they opened.
    rt::CollectionPtr OpenWindows();

    KGUI_NotificationPtr Notification();

    // The handle of a toolkit window: the one registered for it, else a new generic handle, which is
    // registered. Window classes that implement their own handle register it here.
    KGUI_WindowPtr HandleFor(QObject* window);
    void RegisterHandle(QObject* window, const KGUI_WindowPtr& handle);

    // Back to the state of a new process (tests).
    void reset();

private:
    KGUI_WindowPtr mainWindow_;
    KGUI_ScreenPtr screen_;
    bool busy_ = false;
    QX_FieldsPtr fields_;
    rt::CollectionPtr openWindows_;
    KGUI_NotificationPtr notification_;
    QHash<QObject*, std::weak_ptr<KGUI_Window>> handles_;
    std::weak_ptr<KGUI_IShowResults> rowList_;
};
