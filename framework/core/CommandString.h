// The command string of the framework: the application title, the application name, then any of
// "StdFile", "Path=folder", "Pwd=password" and "Uid=user", each optionally followed by ";".
// Keywords match without regard to case and as prefixes of the remaining text; a keyword without "="
// takes no value. Tokens are the framework's tokens (a double-quoted text, or a run up to a blank or
// one of *,/\+()';.<>-?|=).
#pragma once

#include <QString>
#include <optional>

class CommandString {
public:
    QString Title;
    QString AppName;
    bool StdFile = false;
    // Set only when the parameter came with "=".
    std::optional<QString> Path;
    std::optional<QString> Pwd;
    std::optional<QString> Uid;

    // Reads text into the members, in order. An unknown parameter raises 17777 "Invalid parameter "
    // + its token + " in command string"; what was read before it stays in the members.
    void Read(const QString& text);

    // The text with every "Pwd" parameter (keyword, value and its ";") cut out, for passing the command
    // string on without the secret. Text after an unknown parameter is dropped.
    static QString WithoutPassword(const QString& text);
};
