// Turns a logical database object into another kind of object of the open database: a query text in
// its dialect, a view, a table or a record set, or drops it. Temporary views and tables are named
// "TEMP_V_" / "TEMP_T_" + the connection's suffix + a five-digit counter and live as long as their
// objects: a converted query or view keeps what it reads from in its uses, and releasing a temporary
// object drops it. Expressions are written by the installed SQL renderer.
#pragma once

#include "framework/db/DB_IObjectConverter.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace dao {
class Database;
}
class DB_Dialect;
class DB_FullJoin;
class DB_IConnectionState;
class DB_JoinInner;
class DB_Query;
class DB_SQLRenderer;
class DB_Table;
class DB_View;
class OP_IToString;
class QX_ITracer;

class DB_ObjectConverter : public DB_IObjectConverter {
public:
    explicit DB_ObjectConverter(std::weak_ptr<DB_IConnectionState> connection);
    ~DB_ObjectConverter() override;

    // Req's kind: DB_Table, DB_Query, DB_View, DB_JoinInner, DB_FullJoin, QX_RecordSet or QX_RSEdit
    // (anything else raises 10002). dboClassName, compared without regard to case: Req's own kind
    // gives Req itself; "DB_Query", "DB_View" or "DB_Domain", "DB_Table", "QX_RecordSet" or
    // "QX_RSEdit" give a new object that takes over Req's Uids; "Nothing" drops Req (errors ignored)
    // and gives nothing, as does any other class name. A blank dboObjName makes views and tables
    // temporary. Traced as clsDatabase::DB_IDatabase_toDBObject.
    DB_ObjectPtr toDBObject(const DB_ObjectPtr& Req, const QString& dboClassName, const QString& dboObjName) override;

protected:
    // The query of a full join: on a database file a chain of queries, each joining the result so far
    // with the next object by a union of two left joins (the second half keeping only the rows without
    // a partner, so that equal rows are all kept); on SQL Server one FULL JOIN statement whose join
    // columns merge through COALESCE. Other dialects raise 9787.
    virtual std::shared_ptr<DB_Query> fullJoinQuery(const std::shared_ptr<DB_FullJoin>& join);
    // The name of a derived table of a full join: the counter is used, then increased.
    QString derivedTableName();

    // What the subclass needs of the state.
    const DB_Dialect& dialect() const;
    std::shared_ptr<DB_IConnectionState> connection() const;
    QString sql(const OP_ExpressionPtr& ex);

private:
    struct JoinParts;

    std::shared_ptr<DB_Query> toQuery(const DB_ObjectPtr& req);
    // The work tables of values the query's text names live as long as the query.
    void holdKeyTables(DB_Query& query);
    std::shared_ptr<DB_View> toView(const DB_ObjectPtr& req, const QString& name, QX_ITracer& tracer);
    std::shared_ptr<DB_Table> toTable(const DB_ObjectPtr& req, const QString& name, QX_ITracer& tracer);
    DB_ObjectPtr toRecordSet(const DB_ObjectPtr& req, const QString& className, const QString& name);
    void drop(const DB_ObjectPtr& req, QX_ITracer& tracer);

    void joinQuery(const std::shared_ptr<DB_JoinInner>& join, DB_Query& query);
    void joinParts(const DB_JoinInner& join, JoinParts& parts);
    std::shared_ptr<DB_JoinInner> rebuildLeftJoin(const DB_JoinInner& join, const QStringList& connected,
                                                  const QStringList& disconnected);
    QString selectList(const OP_ExpressionsPtr& fields);
    std::shared_ptr<DB_Query> unionChainQuery(const DB_FullJoin& join);
    std::shared_ptr<DB_Query> fullJoinStatement(const DB_FullJoin& join);
    // A from item of a union step as a table or view (others become a temporary table).
    DB_ObjectPtr tableOrView(const DB_ObjectPtr& side);
    QString tempName(const QString& prefix);
    QString filePath() const;
    void execute(const QString& statement);
    std::shared_ptr<dao::Database> workDatabase() const;

    std::weak_ptr<DB_IConnectionState> connection_;
    std::shared_ptr<DB_SQLRenderer> ownRenderer_;
};
