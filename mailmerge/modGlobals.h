// The mail-merge library's start-up step and state (the application name and the program folder taken
// from the data engine's named globals), and its message box whose answer goes to the log.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>

namespace CBkMailMerge {

class modGlobals {
public:
    // Application name = the named global "AppName" (empty when missing); program folder = the folder of
    // the library file, replaced by the named global "AppPath" when there is one. Also sets the utility
    // module's copy (ini file and log). Never raises.
    static void Main();
    // Runs Main again when the application name is still unknown (the framework publishes its globals
    // after the shell registered the libraries).
    static void EnsureMain();
    static QString ApplicationName();
    static QString ProgramFolder();
    // The value of the named global "FileRefArea" (the framework publishes it as a constant of the
    // enquiry language, other hosts as an object whose default property is the value); raises 91 when
    // it is missing, the object's own error when it holds no value.
    static QString FileRefArea();

    // Clears the status, formats prompt with args (translation, then %s1, %s2 ...), shows it with the
    // given buttons and no title of its own, and logs "Prompted: <text>, user's reply: <n>". The number
    // of the button pressed; 0 when the box could not be shown. Never raises.
    static int ShowMessage(const QString& prompt, int buttons, const rt::Args& args = {});
};

}  // namespace CBkMailMerge
