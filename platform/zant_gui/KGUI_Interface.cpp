/*
 * Keeps the process-wide state through which windows are found, creating the screen, the open
 * windows collection and the notification object on first request. The current enquiry is looked
 * up afresh along a chain from main window to active window to its results, and a missing link
 * yields null. Handles are held weakly, keyed by toolkit window.
 */
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QObject>

KGUI_Interface& KGUI_Interface::instance()
{
    static KGUI_Interface object;
    return object;
}

KGUI_ScreenPtr KGUI_Interface::Screen()
{
    if (!screen_)
        screen_ = std::make_shared<KGUI_Screen>();
    return screen_;
}

KGUI_WindowPtr KGUI_Interface::ActiveWindow() const
{
    return mainWindow_ ? mainWindow_->ActiveForm() : nullptr;
}

std::shared_ptr<KGUI_IShowResults> KGUI_Interface::CurrentResults() const
{
    const KGUI_WindowPtr active = ActiveWindow();
    return active ? active->ShowResults() : nullptr;
}

OP_DescriptionPtr KGUI_Interface::CurrentDesc() const
{
    const auto results = CurrentResults();
    return results ? results->descript() : nullptr;
}

rt::CollectionPtr KGUI_Interface::OpenWindows()
{
    if (!openWindows_)
        openWindows_ = rt::Collection::create();
    return openWindows_;
}

KGUI_NotificationPtr KGUI_Interface::Notification()
{
    if (!notification_)
        notification_ = KGUI_Notification::create();
    return notification_;
}

KGUI_WindowPtr KGUI_Interface::HandleFor(QObject* window)
{
    if (!window)
        return nullptr;
    // An expired handle counts as none, so a window whose handle was released gets a new one.
    if (KGUI_WindowPtr known = handles_.value(window).lock())
        return known;
    KGUI_WindowPtr handle = KGUI_QtWindow::create(window);
    RegisterHandle(window, handle);
    return handle;
}

void KGUI_Interface::RegisterHandle(QObject* window, const KGUI_WindowPtr& handle)
{
    if (!window)
        return;
    // Checked before the insert, so replacing a handle does not connect to the window's destroyed
    // signal a second time.
    const bool known = handles_.contains(window);
    handles_.insert(window, handle);
    if (!known)
        QObject::connect(window, &QObject::destroyed, [this, window] { handles_.remove(window); });
}

// The handles stay registered; each entry goes when its window is destroyed.
void KGUI_Interface::reset()
{
    mainWindow_.reset();
    screen_.reset();
    busy_ = false;
    fields_.reset();
    openWindows_.reset();
    notification_.reset();
    rowList_.reset();
}
