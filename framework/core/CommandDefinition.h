// A command definition of the data engine (a QX_Command held in QX_LibGlobals.QX_Commands under its
// name) as the command road reads it: name, caption, enabled and remote flags, parameter types (names
// of parse rules of OP_Parse, in order) and the name of the command object that runs it. The
// definition's members are read by name, so any definition object of the engine serves.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class CommandDefinition {
public:
    QString Name;
    QString Caption;
    bool Enabled = true;
    bool isRemote = false;
    // Up to the first blank type.
    QStringList ParmTypes;
    // Blank for commands that the framework runs itself.
    QString objectName;

    // The definition of that name (without regard to case); nothing when there is none.
    static std::optional<CommandDefinition> Find(const QString& name);
};
