// Fixture of the later passes of a configuration run on a small database file made for the test: the
// designer tables, the system tables the passes write and the tables of the test's entities. Each test
// adds its rows with plain statements and calls a pass directly with a run state of its own.
#pragma once

#include "../../schema/SchemaBackEndFixture.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_Lib.h"
#include "schema/CategoriesPass.h"
#include "schema/ConfigureRun.h"
#include "schema/MaintenanceMenuPass.h"
#include "schema/ViewReviewPass.h"
#include "schema/modConfigure.h"

namespace configtest {

class ConfigSmallDesignerTest : public schematest::SchemaBackEndTest {
protected:
    void TearDown() override
    {
        QX_LibGlobals::setDB_Objects(nullptr);
        SchemaBackEndTest::TearDown();
    }

    // The file with the tables, then the statements, installed as the engine's database of the kind.
    void make(const QStringList& statements, const QString& kind = QStringLiteral("ACCESS"), bool withIncInFilter = true)
    {
        auto file = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("small%1.mdb").arg(++files)));
        const QString setFields = QStringLiteral("CREATE TABLE SetFields (Entity TEXT(64), Field TEXT(64), Field_Name TEXT(100), Type SMALLINT, "
                                                 "Seq_No INTEGER, LovType SMALLINT") +
                                  (withIncInFilter ? QStringLiteral(", IncInFilter SMALLINT)") : QStringLiteral(")"));
        for (const QString& sql :
             {QStringLiteral("CREATE TABLE SetEntities (Entity TEXT(64))"), setFields, QStringLiteral("CREATE TABLE SysFields (Field TEXT(64))"),
              QStringLiteral("CREATE TABLE ZuRez_Fields (Field TEXT(64) PRIMARY KEY, Field_Name TEXT(100))"),
              QStringLiteral("CREATE TABLE ZuRez_Categories (Category TEXT(50), Field TEXT(64), PRIMARY KEY (Category, Field))"),
              QStringLiteral("CREATE TABLE ZuRez_DBObjects (dbObject TEXT(64) PRIMARY KEY, Class TEXT(10), FieldsList LONGTEXT)"),
              QStringLiteral("CREATE TABLE ZuRez_Menus (MenuItem TEXT(64) PRIMARY KEY, Menu TEXT(64), Seq_No INTEGER, Title TEXT(255), "
                             "Caption TEXT(255), Command TEXT(64), Params LONGTEXT, Params_Template LONGTEXT, FunctionGroup INTEGER)"),
              QStringLiteral("CREATE TABLE ZuRez_QueryRules (QueryRule TEXT(64) PRIMARY KEY, Class TEXT(64), Descript LONGTEXT, "
                             "Descript_Template LONGTEXT)")})
            file->Execute(sql);
        for (const QString& sql : statements)
            file->Execute(sql);
        install(file, kind);
    }

    QString rows(const QString& sql) { return DaoRows(db, sql); }
    QString inOrder(const QString& sql) { return DaoRows(db, sql, DaoRowsFormat{false}); }
};

}  // namespace configtest
