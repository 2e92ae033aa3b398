/*
 * Brings the tables of a SQL Server database in line with the ZuRez_ design tables.
 * ImplementServer::Run first drops the objects marked deleted and clears their rows, then loads
 * the field dictionary, and only then reviews the tables one by one. For each table SrvTableReview
 * builds a complete list of statements, either to create it or to alter it, and srvRunScript
 * executes that list, going on after a failed statement. Names of altered tables are handed to
 * DependentViews, which recompiles after the last table. The dictionary and the object's refreshed
 * field list must be in place before a review starts, because columns are compared against them.
 */
#include "schema/ImplementServer.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/DB_TableAccessory.h"
#include "schema/DependentViews.h"
#include "schema/SchemaRunSupport.h"
#include "schema/SqlNames.h"
#include "schema/modAlterDB3.h"
#include "schema/modSchemasmith.h"
#include <QStringList>
#include <QVector>
#include <memory>

namespace {

QString srvSource() { return QStringLiteral("Schemasmith"); }
QString srvCrLf() { return QStringLiteral("\r\n"); }
bool srvSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
QString srvKind() { return QStringLiteral("SQLSRV"); }
QString srvWritten(const QString& name) { return SqlNames::Written(name, srvKind()); }
QString srvLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

[[noreturn]] void srvFieldMissing(const QString& field)
{
    rt::raise(18901, srvSource(), QStringLiteral("Field ") + field + QStringLiteral(" not found in ZuRez_Fields"));
}

// True when the server lists the table (sp_tables gives a row).
bool srvTableExists(dao::Database& db, const QString& name)
{
    auto rs = db.OpenRecordset(QStringLiteral("sp_tables ") + srvWritten(name), dao::dbOpenSnapshot);
    const bool exists = !rs->Eof();
    rs->Close();
    return exists;
}

// Null when no dictionary is loaded. Callers must test the result, and they turn a null into
// srvFieldMissing, which ends the run.
QX_FieldPtr srvDictionaryField(const QString& name)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields ? fields->item(name) : nullptr;
}

// The text the server gives for a failed statement: its own first error, else the error raised.
QString srvFailureText(const rt::RuntimeError& error)
{
    const auto errors = dao::DBEngine::instance().Errors();
    // The error collection is consulted only for a failed ODBC call; other errors never reached
    // the server, so their own description is used. The collection is read from index 0, and
    // srvRunScript clears it before each statement so that an older error is not quoted here.
    if (errors && errors->Count() > 0 && error.number() == dao::errOdbcCallFailed)
        return errors->Item(0)->Description();
    return error.description();
}

// The accessory of key i with a name neither the server nor this table's new accessories use.
DB_TableAccessoryPtr srvKeyAccessory(const DB_Object& dbo, int keyIndex, const rt::CollectionPtr& taken)
{
    // The name proposed by KeyAccessory is kept unless this table already uses it. The numbered
    // names are tried only after such a clash.
    auto accessory = modAlterDB3::KeyAccessory(dbo, keyIndex);
    if (!taken->Exists(accessory->Name))
        return accessory;
    // Key 1 is the primary key and the later ones are unique keys. For key 2 of a table Orders the
    // candidates run UID_Orders01, UID_Orders02 and so on to UID_Orders99.
    const QString suggestion = (keyIndex == 1 ? QStringLiteral("PK_") : QStringLiteral("UID_")) + dbo.Name();
    for (int i = 1; i < 100; ++i) {
        const QString candidate = suggestion + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        // Both tests are needed: taken holds names given out for this table whose statements have
        // not run yet, while FreeObjectName returning the candidate unchanged means it had no
        // reason to replace it.
        if (!taken->Exists(candidate) && modAlterDB3::FreeObjectName(candidate) == candidate) {
            accessory->Name = candidate;
            return accessory;
        }
    }
    rt::raise(18906, srvSource(),
              QStringLiteral("Cannot find suitable database name for suggested name ") + suggestion +
                  QStringLiteral(" - all names starting with it are taken"));
}

// One row of the server's column catalogue.
struct SrvColumn {
    QString name;
    QString type;
    // Kept as a variant so that a null, meaning a type without a length, stays distinct from a
    // width of zero; reviewColumn relies on the difference.
    rt::Variant width;
    bool allowsNulls = true;
};

// The per-table work of the review: the script and the columns it changes.
class SrvTableReview {
public:
    // The database, the object and the trace are held by reference and must outlive the review.
    // The written form of the table name is worked out once for all the column statements.
    SrvTableReview(dao::Database& db, DB_Object& dbo, const QString& table, SchemaRunSupport::Trace& trace)
        : db_(db), dbo_(dbo), table_(table), written_(srvWritten(table)), trace_(trace)
    {
    }

    // Returns the CREATE TABLE statement first, followed by one statement per key, since a key can
    // only be added once its table exists. Nothing is executed here.
    QStringList createScript(const QStringList& fieldNames)
    {
        trace_.action(QStringLiteral("Generating create statement for table ") + dbo_.Name());
        QString statement = QStringLiteral("CREATE TABLE ") + written_ + QStringLiteral(" (") + srvCrLf();
        bool first = true;
        for (const QString& fieldName : fieldNames) {
            const QX_FieldPtr definition = srvDictionaryField(fieldName);
            if (!definition)
                srvFieldMissing(fieldName);
            if (!first)
                statement += QStringLiteral(", ") + srvCrLf();
            first = false;
            // The second argument says whether the column may hold nulls. Key columns pass false,
            // because SQL Server accepts no nullable column in a primary key.
            statement += modAlterDB3::ColumnDDL(*definition, !SchemaRunSupport::IsKeyColumn(dbo_, fieldName));
        }
        statement += QLatin1Char(')');
        QStringList script{statement};
        auto taken = rt::Collection::create();
        for (int i = 1; i <= dbo_.Uids()->Count(); ++i) {
            trace_.action(QStringLiteral("Scripting Uid #") + QString::number(i) + QStringLiteral(" for new table ") + dbo_.Name());
            auto accessory = srvKeyAccessory(dbo_, i, taken);
            // The server does not know this name until the script runs, so it is recorded here to
            // keep the next key of the table from receiving it too.
            taken->Add(rt::Variant(accessory->Name), accessory->Name);
            script << modAlterDB3::AccessoryDDL(*accessory);
        }
        return script;
    }

    // Collects accessories to drop and to make again, then builds the script in three layers:
    // drops in front, column changes in the middle, re-creations at the end. The column review has
    // to come before the accessory decisions, since those depend on the lists of changed and
    // dropped columns it fills.
    QStringList alterScript()
    {
        existing_ = modAlterDB3::ReadServerConstraints(table_);
        const int keyCount = dbo_.Uids()->Count();
        auto taken = rt::Collection::create();
        // Seeds the used names with those on the server, so that srvKeyAccessory gives a new key a
        // name that clashes with no existing accessory of the table.
        for (const rt::Variant& v : *existing_) {
            const auto accessory = v.as<DB_TableAccessory>();
            if (!taken->Exists(accessory->Name))
                taken->Add(rt::Variant(accessory->Name), accessory->Name);
        }

        // Drop candidates: a primary key that is not the first key, unique constraints that are none
        // of the others.
        auto dropList = rt::Collection::create();
        auto recreateList = rt::Collection::create();
        // Null when the design has no keys. The keyCount test below comes first in its condition,
        // so the null is never passed to AccessoryMatchesKey.
        const OP_ExpressionsPtr firstKey = keyCount > 0 ? dbo_.Uids()->Item(rt::Variant(1)).as<OP_Expressions>() : nullptr;
        for (const rt::Variant& v : *existing_) {
            const auto accessory = v.as<DB_TableAccessory>();
            if (srvSame(accessory->actype, "PRIMARY KEY")) {
                if (keyCount == 0 || !modAlterDB3::AccessoryMatchesKey(*accessory, firstKey))
                    SchemaRunSupport::AddAccessory(dropList, accessory);
            } else if (srvSame(accessory->actype, "UNIQUE")) {
                // Starts at key 2 because key 1 belongs to the primary key. With keys (Id) and
                // (Code), a unique constraint on Code stays, while one on Name goes on the drop
                // list.
                bool matches = false;
                for (int i = 2; i <= keyCount && !matches; ++i)
                    matches = modAlterDB3::AccessoryMatchesKey(*accessory, dbo_.Uids()->Item(rt::Variant(i)).as<OP_Expressions>());
                if (!matches)
                    SchemaRunSupport::AddAccessory(dropList, accessory);
            }
        }

        // The columns the server has.
        QVector<SrvColumn> columns;
        {
            // The columns are read into memory and the recordset closed before the review begins,
            // so no catalogue read is open while columns are judged.
            auto rs = db_.OpenRecordset(ImplementServer::ColumnsSql(table_), dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                columns.push_back({rt::Nz(rs->value(QStringLiteral("field"))).toString(),
                                   rt::Nz(rs->value(QStringLiteral("data_type"))).toString(), rs->value(QStringLiteral("width")),
                                   srvSame(rt::Nz(rs->value(QStringLiteral("is_nullable"))).toString(), "YES")});
            rs->Close();
        }
        QStringList script;
        auto existingColumns = rt::Collection::create();
        QStringList changed;  // altered and dropped columns, in the order handled
        QStringList dropped;
        for (const SrvColumn& column : columns) {
            // Columns are registered before they are reviewed, including those the review leaves
            // alone, so the loop over the designed columns does not try to add one that is already
            // there.
            if (!existingColumns->Exists(column.name))
                existingColumns->Add(rt::Variant(column.name), column.name);
            reviewColumn(column, script, changed, dropped);
        }

        // Designed columns the table lacks; a new column is nullable (a key column is tightened by the
        // next run).
        for (const OP_ExpressionPtr& ex : *dbo_.Fields()) {
            const auto variable = std::dynamic_pointer_cast<OP_Variable>(ex);
            const QString fieldName = variable ? variable->Name() : OP_Expression::textOf(ex);
            if (existingColumns->Exists(fieldName))
                continue;
            const QX_FieldPtr definition = variable ? variable->Field() : nullptr;
            if (!definition)
                srvFieldMissing(fieldName);
            // Nulls are allowed even for a key column, because SQL Server refuses to add a NOT
            // NULL column without a default to a table that has rows. On the next run reviewColumn
            // sees the difference and alters the column.
            script << QStringLiteral("ALTER TABLE ") + written_ + QStringLiteral(" ADD ") + modAlterDB3::ColumnDDL(*definition, true);
        }

        // The accessories of changed columns are dropped first; made again unless they are statistics
        // or cover a dropped column.
        for (const QString& column : changed) {
            for (const rt::Variant& v : *existing_) {
                const auto accessory = v.as<DB_TableAccessory>();
                // An accessory covering two changed columns is met twice, and one without a
                // matching key may already be listed; both are passed over here. One listed by the
                // key check above is therefore not queued for re-creation by this loop.
                if (dropList->Exists(accessory->Name) || !SchemaRunSupport::Covers(*accessory, column))
                    continue;
                SchemaRunSupport::AddAccessory(dropList, accessory);
                bool coversDropped = false;
                // Checked against all dropped columns, not just the current one. An index on (A,
                // B) with A altered and B dropped is removed but not made again, as its column B
                // will be gone.
                for (const QString& d : dropped)
                    coversDropped = coversDropped || SchemaRunSupport::Covers(*accessory, d);
                if (!srvSame(accessory->actype, "STATISTICS") && !coversDropped)
                    SchemaRunSupport::AddAccessory(recreateList, accessory);
            }
        }

        // Keys: one the table lacks is made; one that is dropped for a column change is made again.
        for (int i = 1; i <= keyCount; ++i) {
            const auto key = dbo_.Uids()->Item(rt::Variant(i)).as<OP_Expressions>();
            DB_TableAccessoryPtr match;
            for (const rt::Variant& v : *existing_) {
                const auto accessory = v.as<DB_TableAccessory>();
                if (modAlterDB3::AccessoryMatchesKey(*accessory, key)) {
                    match = accessory;
                    break;
                }
            }
            // The new accessory also joins existing_, so a later key that matches it finds it
            // there and does not produce a second constraint. Through the re-creation list it is
            // scripted after the column statements, when columns added in this run exist.
            if (!match) {
                auto accessory = srvKeyAccessory(dbo_, i, taken);
                taken->Add(rt::Variant(accessory->Name), accessory->Name);
                SchemaRunSupport::AddAccessory(existing_, accessory);
                // Uses the same list as re-creations, so new keys and restored ones are scripted
                // by one loop.
                SchemaRunSupport::AddAccessory(recreateList, accessory);
            } else if (dropList->Exists(match->Name) && !recreateList->Exists(match->Name)) {
                bool coversDropped = false;
                for (const QString& d : dropped)
                    coversDropped = coversDropped || SchemaRunSupport::Covers(*match, d);
                if (!coversDropped)
                    SchemaRunSupport::AddAccessory(recreateList, match);
            }
        }

        // The drops run first, in the reverse order of the drop list.
        for (const rt::Variant& v : *dropList) {
            const auto accessory = v.as<DB_TableAccessory>();
            QString statement;
            // The test looks for the word anywhere in the type, so variants of an index share this
            // form. Indexes and statistics are dropped as table.name, whereas constraints are
            // dropped through ALTER TABLE.
            if (accessory->actype.contains(QLatin1String("INDEX"), Qt::CaseInsensitive))
                statement = QStringLiteral(" DROP INDEX ") + srvWritten(accessory->tblName) + QLatin1Char('.') +
                            SqlNames::Bracketed(accessory->Name);
            else if (srvSame(accessory->actype, "STATISTICS"))
                statement = QStringLiteral(" DROP STATISTICS ") + srvWritten(accessory->tblName) + QLatin1Char('.') +
                            SqlNames::Bracketed(accessory->Name);
            else
                statement = QStringLiteral("ALTER TABLE ") + srvWritten(dbo_.Name()) + QStringLiteral(" DROP CONSTRAINT ") +
                            srvWritten(accessory->Name);
            // Put in front because SQL Server rejects altering or dropping a column that a
            // constraint or index still depends on. Column statements S and drops A, B end up as
            // B, A, S.
            script.prepend(statement);
        }
        for (const rt::Variant& v : *recreateList) {
            const auto accessory = v.as<DB_TableAccessory>();
            if (accessory->Name.startsWith(QLatin1Char('{')))
                continue;
            // A default is rebuilt from its stored expression. The result may be an empty string,
            // which srvRunScript skips.
            if (srvSame(accessory->actype, "DEFAULT"))
                script << defaultStatement(*accessory);
            else
                script << modAlterDB3::AccessoryDDL(*accessory);
        }
        return script;
    }

private:
    // A default made again from its expression; one the statement cannot carry is reported and left
    // out (its column keeps no default).
    QString defaultStatement(const DB_TableAccessory& accessory)
    {
        const QString column = accessory.Fields->Count() > 0 ? accessory.Fields->Item(rt::Variant(1)).toString() : QString();
        const QString statement = ImplementServer::DefaultDDL(accessory.tblName, accessory.Name, column, accessory.Expression);
        if (statement.isEmpty())
            modSchemasmith::DiscardMessage(QStringLiteral("The default ") + accessory.Name + QStringLiteral(" of column ") + column +
                                           QStringLiteral(" in table ") + table_ +
                                           QStringLiteral(" could not be made again; please re-create it by hand"));
        return statement;
    }

    // Compares one server column with its design, appends at most one statement and records the
    // column in the lists that alterScript uses for the accessories. The early returns leave a
    // column untouched or drop it; only a recognised type reaches the width and null comparisons.
    void reviewColumn(const SrvColumn& column, QStringList& script, QStringList& changed, QStringList& dropped)
    {
        if (!SqlNames::IsValidName(column.name)) {
            modSchemasmith::DiscardMessage(QStringLiteral("Column ") + column.name + QStringLiteral(" of table ") + table_ +
                                           QStringLiteral(" has a name the structure engine cannot use; it was left as it is"));
            return;
        }
        if (!dbo_.Fields()->Contains(rt::Variant(column.name))) {
            script << QStringLiteral("ALTER TABLE ") + written_ + QStringLiteral(" DROP COLUMN ") + srvWritten(column.name);
            // Entered in both lists: changed makes alterScript drop the accessories covering the
            // column, and dropped keeps them from being made again.
            changed << column.name;
            dropped << column.name;
            return;
        }
        const bool nullable = !SchemaRunSupport::IsKeyColumn(dbo_, column.name);
        const QX_FieldPtr definition = srvDictionaryField(column.name);
        if (!definition)
            srvFieldMissing(column.name);
        const int designed = definition->dataType();

        bool typeChanged = false;
        // A datetime column already serves designed types 22 and 25, so it skips the comparison of
        // type codes that could report a difference.
        const bool sameDate = srvSame(column.type, "smalldatetime") ||
                              (srvSame(column.type, "datetime") && (designed == 22 || designed == 25));
        if (!sameDate) {
            // An unknown server type yields no code. The column is then reported and left alone,
            // as altering it without knowing its present type could damage its data.
            const auto code = modAlterDB3::ServerTypeCode(column.type);
            if (!code) {
                modSchemasmith::DiscardMessage(QStringLiteral("Field type ") + column.type + QStringLiteral(" not recognized: column ") +
                                               column.name + QStringLiteral(" of table ") + table_ +
                                               QStringLiteral(" was left as it is"));
                return;
            }
            typeChanged = *code != designed;
        }
        bool isChanged = typeChanged;
        // Widths matter only for designed type 10, and only when the type has not already forced a
        // change.
        if (!isChanged && designed == 10) {
            const bool longText = srvSame(column.type, "text") || srvSame(column.type, "ntext");
            // A column without a length (a unique identifier) is not compared by width; one of
            // unlimited length (max, -1) counts as long text.
            if (longText || !column.width.isNull()) {
                double length = longText ? 1000 : rt::Nz(column.width, rt::Variant(0)).toDouble();
                // Unlimited length arrives as -1 and is raised to 1000 to sit on the long side of
                // the 500 boundary.
                if (length < 0)
                    length = 1000;
                const int width = definition->width();
                // Short designs need the exact width, long ones only a long column. Designed 50
                // against 80 is a change; designed 1000 against an unlimited column (counted as
                // 1000) is not, but against 255 it is.
                isChanged = (width < 500 && width != length) || (width > 500 && length < 500);
            }
        }
        // True when the two sides disagree. A key column has nullable false, so a server column
        // allowing nulls gives true == true and is altered; a non-key column that refuses nulls
        // gives false == false and is altered too.
        if (!isChanged)
            isChanged = column.allowsNulls == !nullable;
        if (!isChanged)
            return;
        script << QStringLiteral("ALTER TABLE ") + written_ + QStringLiteral(" ALTER COLUMN ") + modAlterDB3::ColumnDDL(*definition, nullable);
        changed << column.name;
    }

    dao::Database& db_;
    DB_Object& dbo_;
    QString table_;
    QString written_;
    SchemaRunSupport::Trace& trace_;
    // Filled at the start of alterScript and null before that; createScript does not use it.
    rt::CollectionPtr existing_;
};

// Runs a table's script: every statement logged; a failing one reported and the next one run.
// True when the script had statements.
bool srvRunScript(DB_IDatabase& service, const QString& table, const QStringList& script, QString& summary)
{
    // An empty script means the table already fits its design: nothing is logged, and the false
    // result keeps its views from being collected. The result is true even if statements failed,
    // since others may have changed the table.
    if (script.isEmpty())
        return false;
    Proc::WriteLog(QStringLiteral("BEGINNING ALTERING ") + table);
    summary += QStringLiteral("Altered table ") + table + srvCrLf();
    for (const QString& statement : script) {
        // Blank entries come from defaults that could not be rebuilt; they have been reported
        // already.
        if (Proc::IsBlank(rt::Variant(statement)))
            continue;
        Proc::WriteLog(QStringLiteral("EXEC: ") + statement);
        // Without this, srvFailureText could quote an error left behind by an earlier statement.
        dao::DBEngine::clearErrors();
        try {
            service.Execute(statement);
        } catch (const rt::RuntimeError& e) {
            // The user's stop must end the whole run, so it is passed on and not reported as a
            // failed statement.
            if (e.number() == rt::errCancelled)
                throw;
            modSchemasmith::DiscardMessage(QStringLiteral("An error occurred when executing SQL: ") + srvCrLf() + statement + srvCrLf() +
                                           QStringLiteral("Database returns: ") + srvFailureText(e) + srvCrLf() +
                                           QStringLiteral("You can correct the problem and then re-run the SQL from the log file"));
        }
    }
    Proc::WriteLog(QStringLiteral("FINISHED ALTERING ") + table);
    return true;
}

}  // namespace

// The aliases are the names alterScript reads. The width is null for types without a character
// length and -1 for unlimited ones; seq_no counts 10, 20, 30. The table name is compared as a
// value, so it is written as a quoted literal and not as a bracketed name.
QString ImplementServer::ColumnsSql(const QString& tableName)
{
    return QStringLiteral("SELECT column_name as field, data_type , ordinal_position * 10 as seq_no, CHARACTER_MAXIMUM_LENGTH as width, is_nullable ") +
           QStringLiteral("FROM INFORMATION_SCHEMA.Columns WHERE Table_name = ") + srvLiteral(tableName) + QStringLiteral(" ORDER BY Ordinal_Position");
}

// The expression is pasted into the statement unchanged, so it is scanned character by character
// first, and every refusal returns an empty string. For example ((0)) goes through depths 1, 2, 1,
// 0 and is accepted, because zero is reached only at the last character.
QString ImplementServer::DefaultDDL(const QString& tableName, const QString& constraintName, const QString& column,
                                    const QString& expression)
{
    if (!SqlNames::IsValidName(tableName, SqlNames::MaxWrittenLength) ||
        !SqlNames::IsValidName(constraintName, SqlNames::MaxWrittenLength) || !SqlNames::IsValidName(column))
        return QString();
    // One bracketed expression: the brackets balance outside quoted texts and close only at its end,
    // and nothing outside a quoted text ends the statement or starts a comment.
    const QString e = expression.trimmed();
    if (e.size() < 2 || e.front() != QLatin1Char('(') || e.back() != QLatin1Char(')'))
        return QString();
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < e.size(); ++i) {
        const QChar c = e[i];
        // Inside a quoted text brackets, semicolons and dashes are plain characters, so ('a;b') is
        // accepted.
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;  // a doubled quote reopens at the next character
            continue;
        }
        if (c == QLatin1Char('\'')) {
            quoted = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Reaching depth zero early means more than one bracketed expression: (1)+(2) is
            // refused at its third character.
            if (--depth == 0 && i != e.size() - 1)
                return QString();
        } else if (c == QLatin1Char(';') || c.unicode() < 32 ||
                   (c == QLatin1Char('-') && i + 1 < e.size() && e[i + 1] == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && i + 1 < e.size() && e[i + 1] == QLatin1Char('*'))) {
            return QString();
        }
        if (depth < 0)
            return QString();
    }
    // Catches what the end bracket alone does not prove: ('a) ends inside a quoted text, and ((1)
    // ends at depth 1.
    if (quoted || depth != 0)
        return QString();
    return QStringLiteral("ALTER TABLE ") + srvWritten(tableName) + QStringLiteral(" ADD CONSTRAINT ") + srvWritten(constraintName) +
           QStringLiteral(" DEFAULT ") + e + QStringLiteral(" FOR ") + srvWritten(column);
}

// The order of the phases matters: drops, dictionary, review, removal of marked fields, views. An
// error that leaves the run early keeps the fields' deletion marks, because those rows are deleted
// only after the last table.
void ImplementServer::Run()
{
    modAlterDB3::InitTypeTables();
    SchemaRunSupport::Trace trace;
    auto db = QX_LibGlobals::QX_DB();
    auto service = QX_LibGlobals::DB_Database();
    if (!db || !service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modDBAlter::ImplementServer"));
    QString summary;
    DependentViews views;

    // Drop phase.
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE IsSystem=0 AND TbDeleted<>0"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            SchemaRunSupport::CheckEvents();
            const QString name = rt::Nz(rs->value(QStringLiteral("dbObject"))).toString();
            const QString kind = rt::Nz(rs->value(QStringLiteral("Class"))).toString();
            SchemaRunSupport::Status(QStringLiteral("Dropping ") + name, true);
            if (srvSame(kind, "Table")) {
                // A marked table that is already gone is simply passed over. A failing DROP TABLE
                // is not caught here, so it ends the run before the marked rows are deleted and
                // the mark is still there for the next run.
                if (srvTableExists(*db, name)) {
                    service->Execute(QStringLiteral("DROP TABLE ") + srvWritten(name));
                    summary += QStringLiteral("Dropped table ") + name + srvCrLf();
                }
            } else if (srvSame(kind, "View")) {
                rt::tryRun([&] { service->Execute(QStringLiteral("DROP VIEW ") + srvWritten(name)); });
                summary += QStringLiteral("Dropped view ") + name + srvCrLf();
            }
        }
        rs->Close();
    }
    // The membership rows go first, because the subquery finds them through the marks in
    // ZuRez_dbObjects. In the opposite order the marked objects would be gone and their membership
    // rows would stay behind.
    service->Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects_Fields WHERE dbObject IN (") +
                     QStringLiteral("SELECT dbObject FROM ZuRez_dbObjects WHERE IsSystem=0 AND TBDeleted<>0)"));
    service->Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects WHERE IsSystem=0 AND TBDeleted<>0"));
    {
        // Marked fields are loaded as well, since their rows are deleted only at the end of the
        // run.
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields ORDER BY Field"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadFieldsList(rs);
        rs->Close();
    }

    // Review phase.
    auto tables = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE IsSystem=0 AND Class='Table'"), dao::dbOpenSnapshot);
    for (; !tables->Eof(); tables->MoveNext()) {
        const QString name = rt::Nz(tables->value(QStringLiteral("dbObject"))).toString();
        SchemaRunSupport::CheckEvents();
        SchemaRunSupport::Status(QStringLiteral("Reviewing table ") + name, true);
        QStringList fieldNames;
        {
            // Columns marked deleted are left out, so they disappear from the field list below.
            // The sequence number decides the column order of a newly created table.
            auto rows = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields WHERE dbObject=") + srvLiteral(name) +
                                              QStringLiteral(" AND TBDeleted = 0 ORDER BY Seq_No"),
                                          dao::dbOpenSnapshot);
            for (; !rows->Eof(); rows->MoveNext())
                fieldNames << rt::Nz(rows->value(QStringLiteral("Field"))).toString();
            rows->Close();
        }
        // Raised before anything is done to this table, but tables handled earlier in the loop
        // keep their changes.
        if (fieldNames.isEmpty())
            rt::raise(18901, srvSource(), QStringLiteral("Table ") + name + QStringLiteral(" does not have any fields"));

        trace.action(QStringLiteral("Updating fieldslist of table ") + name);
        const auto objects = QX_LibGlobals::DB_Objects();
        const DB_ObjectPtr dbo = objects ? objects->item(name) : nullptr;
        if (!dbo)
            rt::raise(rt::errObjectNotSet, srvSource(), QStringLiteral("Object ") + name + QStringLiteral(" is not registered"));
        const QString fieldsList = SqlNames::TokenList(fieldNames);
        // The server's rows are written by statement.
        db->Execute(QStringLiteral("UPDATE ZuRez_dbObjects SET fieldsList = ? WHERE dbObject = ?"),
                    {rt::Variant(fieldsList), rt::Variant(name)});
        // The recordset is a snapshot and does not show the update just made. The new list is
        // therefore put into a copy of the row, replacing the old entry, before the object is
        // initialised from it.
        auto row = SchemaRunSupport::RowOf(*tables);
        if (row->Exists(QStringLiteral("fieldsList")))
            row->Remove(rt::Variant(QStringLiteral("fieldsList")));
        row->Add(rt::Variant(fieldsList), QStringLiteral("fieldsList"));
        trace.action(QStringLiteral("Re-initialising dbo ") + dbo->Name());
        // Must come before the review, which takes its designed columns and keys from this object.
        dbo->Initialise(row);

        trace.action(QStringLiteral("Checking if table ") + dbo->Name() + QStringLiteral(" exists"));
        SrvTableReview review(*db, *dbo, name, trace);
        // The whole script is built before its first statement runs, so the comparison sees the
        // table in one unchanged state.
        const QStringList script = srvTableExists(*db, name) ? review.alterScript() : review.createScript(fieldNames);
        if (srvRunScript(*service, name, script, summary))
            views.Collect(name);
    }
    tables->Close();

    service->Execute(QStringLiteral("DELETE FROM ZuRez_Fields WHERE TBDeleted<>0"));
    // Read directly after the DELETE, because another statement would replace the count.
    if (const long deleted = service->RecordsAffected(); deleted > 0)
        summary += QStringLiteral("Deleted ") + QString::number(deleted) + QStringLiteral(" field(s)") + srvCrLf();

    // Done once after all tables, so a view over two altered tables is compiled against the final
    // form of both.
    views.Recompile();
    SchemaRunSupport::Status(QString(), false);
    if (Proc::IsBlank(rt::Variant(summary)))
        Proc::WriteLog(QStringLiteral("No changes have been made"));
    else
        Proc::WriteLog(QStringLiteral("The following changes have been made:") + srvCrLf() + summary);
    views.WriteClosingOutputs();
}
