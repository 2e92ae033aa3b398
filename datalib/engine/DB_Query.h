// A query given by its SQL text, with its output columns; uses keeps the objects it reads from alive.
#pragma once

#include "datalib/engine/DB_Object.h"

class DB_Query : public DB_Object {
public:
    DB_Query();
    static std::shared_ptr<DB_Query> create() { return std::make_shared<DB_Query>(); }

    // Does nothing: a query is made whole by its producer.
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }
    const QString& sql() const { return sql_; }
    void setSql(const QString& v) { sql_ = v; }
    const DB_ObjectsPtr& uses() const { return uses_; }
    void setUses(const DB_ObjectsPtr& v) { uses_ = v; }
    // Always an empty text, whatever the query's sql.
    QString toString() const { return QString(); }
    // True when the objects (or what they read, at any depth) hold a temporary table or view: such an
    // object was made for one extraction and may hold that extraction's values in its own text.
    static bool ReadsTemporaryObjects(const DB_ObjectsPtr& objects, int depth = 0);

    QString className() const override { return QStringLiteral("DB_Query"); }
    const rt::MemberTable* memberTable() const override;

private:
    QString sql_;
    DB_ObjectsPtr uses_;
};
