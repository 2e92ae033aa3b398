// The structure engine's public class "Schemasmith.Interface": created by identifier and called by
// member name (Schemasmith, GetErrors, ImplementDB, ReverseEngineer, none taking an argument). It holds
// nothing itself: the error collection is one per process, and the engine works on the data engine's
// globals of the running session.
#pragma once

#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <memory>

class Interface : public rt::Object {
public:
    static std::shared_ptr<Interface> create() { return std::make_shared<Interface>(); }

    // Brings the database in line with the designer tables (the configure entry and its version switch).
    void Schemasmith();
    // The failures the last action continued past; empty after a clean run.
    rt::CollectionPtr GetErrors();
    // Applies the system tables to the physical database.
    void ImplementDB();
    // Reads the physical schema into the system tables.
    void ReverseEngineer();

    QString className() const override { return QStringLiteral("Interface"); }
    const rt::MemberTable* memberTable() const override;
};
