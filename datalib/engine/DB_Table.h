// A table of the database. A temporary table exists only for the life of this object: its release
// asks the database service it was made on to drop it.
#pragma once

#include "datalib/engine/DB_Object.h"

class DB_Table : public DB_Object {
public:
    static std::shared_ptr<DB_Table> create() { return std::make_shared<DB_Table>(); }
    ~DB_Table() override;

    bool isTemporary() const { return temporary(); }
    // True also remembers the engine's current database service as the one to drop through.
    void setIsTemporary(bool v) { setTemporary(v); }

    QString className() const override { return QStringLiteral("DB_Table"); }
    const rt::MemberTable* memberTable() const override;
};
