// A view of the database. It keeps the objects it reads from alive in uses; a temporary view exists
// only for the life of this object: its release drops it through the database service it was made
// on, then lets go of what it uses (so a view over a temporary table goes before the table).
#pragma once

#include "datalib/engine/DB_Object.h"

class DB_View : public DB_Object {
public:
    DB_View();
    static std::shared_ptr<DB_View> create() { return std::make_shared<DB_View>(); }
    ~DB_View() override;

    bool isTemporary() const { return temporary(); }
    // True also remembers the engine's current database service as the one to drop through.
    void setIsTemporary(bool v) { setTemporary(v); }
    const DB_ObjectsPtr& uses() const { return uses_; }
    void setUses(const DB_ObjectsPtr& v) { uses_ = v; }

    QString className() const override { return QStringLiteral("DB_View"); }
    const rt::MemberTable* memberTable() const override;

private:
    DB_ObjectsPtr uses_;
};
