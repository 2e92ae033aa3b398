// Fixture of the runs on a SQL Server database: the canned server with its store, holding the system
// tables as the application's schema makes them and the server's catalogue as fixture rows. Schema
// changes are not carried out: the statements the run sends are the result, checked as text.
#pragma once

#include "SchemaBackEndFixture.h"
#include "support/CannedServerBackend.h"

namespace schematest {

// One column of a server table as the catalogue lists it.
struct ServerColumn {
    const char* name;
    const char* type;
    int length;  // CHARACTER_MAXIMUM_LENGTH; 0 for Null
    bool nullable;
};

class SchemaServerTest : public SchemaBackEndTest {
protected:
    void SetUp() override
    {
        SchemaBackEndTest::SetUp();
        server = installServer();
        server->useStore();
        server->store(QStringLiteral(
            "CREATE TABLE ZuRez_Parameters (ParamName TEXT, ParamValue TEXT);"
            "CREATE TABLE ZuRez_Fields (Field TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY, Field_Name TEXT(100) COLLATE NOCASE, "
            "  Type SMALLINT, Width SMALLINT, subType TEXT(20), Format TEXT(50), AggrMethod TEXT(20), "
            "  IsEntity BOOLEAN NOT NULL DEFAULT 0, IsCapital BOOLEAN NOT NULL DEFAULT 0, Visible BOOLEAN NOT NULL DEFAULT -1, "
            "  Selectable BOOLEAN NOT NULL DEFAULT 0, InsCaption BOOLEAN NOT NULL DEFAULT 0, FreeForm BOOLEAN NOT NULL DEFAULT 0, "
            "  WithLike BOOLEAN NOT NULL DEFAULT 0, RangeAble BOOLEAN NOT NULL DEFAULT -1, ShowNull BOOLEAN NOT NULL DEFAULT 0, "
            "  codeTable TEXT(64), formula TEXT, NoTTLBy TEXT(255), BreakBy TEXT(255), TBDeleted SMALLINT NOT NULL DEFAULT 0);"
            "CREATE TABLE ZuRez_DBObjects (dbObject TEXT(64) NOT NULL COLLATE NOCASE PRIMARY KEY, Class TEXT(10) COLLATE NOCASE, "
            "  FieldsList TEXT, Uids TEXT(255), CopyOrder SMALLINT, TBDeleted SMALLINT NOT NULL DEFAULT 0, "
            "  IsSystem SMALLINT NOT NULL DEFAULT 0);"
            "CREATE TABLE ZuRez_DBObjects_Fields (dbObject TEXT(64) NOT NULL COLLATE NOCASE, Field TEXT(64) NOT NULL COLLATE NOCASE, "
            "  Seq_No INTEGER, TBDeleted SMALLINT NOT NULL DEFAULT 0, PRIMARY KEY (dbObject, Field));"));
    }

    static QString quoted(const QString& text)
    {
        QString t = text;
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }

    // A dictionary row.
    void field(const QString& name, int type, int width = 0, bool deleted = false)
    {
        server->store(QStringLiteral("INSERT INTO ZuRez_Fields (Field, Field_Name, Type, Width, TBDeleted) VALUES (%1, %1, %2, %3, %4)")
                          .arg(quoted(name))
                          .arg(type)
                          .arg(width ? QString::number(width) : QStringLiteral("NULL"))
                          .arg(deleted ? -1 : 0));
    }
    // A designed table: its object row and one field row per field, numbered by tens.
    void design(const QString& table, const QStringList& fields, const QString& uids = QString(), const QString& kind = QStringLiteral("Table"))
    {
        server->store(QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, Class, Uids, FieldsList) VALUES (%1, %2, %3, %4)")
                          .arg(quoted(table), quoted(kind), uids.isNull() ? QStringLiteral("NULL") : quoted(uids),
                               quoted(fields.join(QStringLiteral(", ")))));
        for (int i = 0; i < fields.size(); ++i)
            server->store(QStringLiteral("INSERT INTO ZuRez_DBObjects_Fields (dbObject, Field, Seq_No) VALUES (%1, %2, %3)")
                              .arg(quoted(table), quoted(fields[i]))
                              .arg((i + 1) * 10));
    }
    // A table (or view) of the server with its columns; without constraints unless given.
    void serverTable(const QString& table, const QVector<ServerColumn>& columns, const QString& type = QStringLiteral("BASE TABLE"))
    {
        server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Tables (TABLE_NAME, TABLE_TYPE) VALUES (%1, %2)").arg(quoted(table), quoted(type)));
        for (int i = 0; i < columns.size(); ++i) {
            const ServerColumn& c = columns[i];
            server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Columns (TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, "
                                         "DATA_TYPE, CHARACTER_MAXIMUM_LENGTH) VALUES (%1, %2, %3, %4, %5, %6)")
                              .arg(quoted(table), quoted(QLatin1String(c.name)))
                              .arg(i + 1)
                              .arg(quoted(c.nullable ? QStringLiteral("YES") : QStringLiteral("NO")), quoted(QLatin1String(c.type)))
                              .arg(c.length ? QString::number(c.length) : QStringLiteral("NULL")));
        }
        server->constraints(table, {});
    }
    // A view of the server on tables or views, with its stored definition.
    void serverView(const QString& view, const QStringList& uses, const QString& definition)
    {
        server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.Tables (TABLE_NAME, TABLE_TYPE) VALUES (%1, 'VIEW')").arg(quoted(view)));
        for (const QString& used : uses)
            server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.VIEW_TABLE_USAGE (VIEW_NAME, TABLE_NAME) VALUES (%1, %2)")
                              .arg(quoted(view), quoted(used)));
        server->store(QStringLiteral("INSERT INTO INFORMATION_SCHEMA.VIEWS (TABLE_NAME, VIEW_DEFINITION) VALUES (%1, %2)")
                          .arg(quoted(view), definition.isNull() ? QStringLiteral("NULL") : quoted(definition)));
    }

    // The run as the contacts library calls it.
    void implement() { callEngine("ImplementDB"); }

    // The schema statements the run sent, in order.
    QStringList sent() const { return server->serverStatements; }

    // The log lines from the first one that begins with head, through the next n - 1 lines.
    QStringList logFrom(const QString& head, int n) const
    {
        const QStringList lines = logLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(head))
                return lines.mid(i, n);
        return {};
    }

    std::shared_ptr<CannedServerBackend> server;
};

}  // namespace schematest
