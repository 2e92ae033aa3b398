// Window helpers of the command road: the state of a command's menu item or button, the standard
// menu items after every command, the automatic window arrangement and the main window's caption.
#pragma once

#include <QString>
#include <memory>

class QX_ICommandHandler;

namespace KGUI_View {

// The main window's item of that name, else the active window's, set from cmdHandler.Assess(name, ""):
// 0 shown and enabled, 1 shown and disabled, 2 (or no handler) disabled and hidden. Errors ignored.
void SetCommandState(const std::shared_ptr<QX_ICommandHandler>& cmdHandler, const QString& name);
// The edit and print items from the active window, then the separators Menu_Print and Menu_Exit.
// Errors ignored.
void UpdateStandardMenus();
// Asks for an automatic window arrangement; the idle routine carries it out.
void ArrangeWindows();
// The main window's caption: the session's, else the application title.
void SetMainCaption();

}  // namespace KGUI_View
