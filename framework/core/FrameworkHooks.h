// Steps that the start-up and the service timer run on behalf of the database session, the command
// road, the menus and the record editors. Each part installs its step here when it is built; until
// then a step does nothing (or, for SetMainCaption and SetMenuHandlers, the plain default below).
#pragma once

#include "platform/runtime/Object.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QString>
#include <functional>

class FrameworkHooks {
public:
    static FrameworkHooks& instance();

    // Closes any open session (modCommands.CloseSession).
    std::function<void()> CloseSession;
    // Opens a session on the database the ini file names (modCommands.OpenSession).
    std::function<void(const QString& database)> OpenSession;
    // Menus as they are without a database (modCommands.ResetMenus).
    std::function<void()> ResetMenus;
    // The main window's caption (KGUI_View.SetMainCaption); default: the application title.
    std::function<void()> SetMainCaption;
    // The standard menu items from the active window (KGUI_View.UpdateStandardMenus).
    std::function<void()> UpdateStandardMenus;
    // Binds every menu item and button of the main window to the command handler
    // (KGUI_Application.SetMenuHandlers); default: KGUI_Application::SetMenuHandlers.
    std::function<void(const KGUI_WindowPtr& mainWindow)> SetMenuHandlers;
    // The idle routine run by the service timer and Commands.Idle.
    std::function<void()> Idle;
    // Runs the pending delayed command (Commands.ExecDelayedCommand).
    std::function<void()> ExecDelayedCommand;
    // The command road behind clsApplication's Execute and Assess: true when handled.
    std::function<bool(const QString& cmdControl, const QString& cmdTag)> Execute;
    std::function<int(const QString& cmdControl, const QString& cmdTag)> Assess;
    // The generic record editor for an entity of the open database (nothing when the database has no
    // object of that name).
    std::function<rt::ObjectPtr(const QString& entity)> MakeRecordEditor;

    // Every step back to its default (tests).
    void reset();

private:
    FrameworkHooks() { reset(); }
};
