// A command definition: one row of the commands table. The framework's command road reads its
// members by name ("Name", "Caption", "Enabled", "isRemote", "ParmTypes", "objectName").
#pragma once

#include "platform/runtime/Collection.h"
#include <QString>

class QX_Command;
using QX_CommandPtr = std::shared_ptr<QX_Command>;

class QX_Command : public rt::Object {
public:
    static QX_CommandPtr create() { return std::make_shared<QX_Command>(); }

    QString Name;
    QString Caption;
    bool Enabled = true;
    // Queued as a job instead of run at once.
    bool isRemote = false;
    // The parameter types in order: texts naming parse rules of OP_Parse.
    rt::CollectionPtr ParmTypes = rt::Collection::create();
    // The class name of the application object that runs the command; blank for the framework's own.
    QString objectName;

    QString className() const override { return QStringLiteral("QX_Command"); }
    const rt::MemberTable* memberTable() const override;
};
