/*
 * Brings the tables, columns and indexes of the database into line with the design held in
 * ZuRez_Fields and ZuRez_dbObjects. ImplementSchema loads both into memory, hands over to the path
 * for the database type and reloads the objects afterwards. For a database file, ImplementAccess
 * first drops what is marked as deleted, then creates each missing table or compares the existing
 * one with its design. Two connections are in play: the design is read through the session, while
 * structure changes go to the back end. The differences of a table become a list of statements
 * that runs in one transaction for that table.
 */
#include "schema/modDBAlter.h"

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
#include "platform/dao/Index.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/DB_TableAccessory.h"
#include "schema/ImplementServer.h"
#include "schema/SchemaRunSupport.h"
#include "schema/SqlNames.h"
#include "schema/modAlterDB3.h"
#include "schema/modSchemasmith.h"
#include <QScopeGuard>
#include <QStringList>

namespace {

QString dbAlterSource() { return QStringLiteral("Schemasmith"); }
QString dbAlterCrLf() { return QStringLiteral("\r\n"); }
bool dbAlterSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

std::shared_ptr<dao::Database> dbAlterOpenDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modDBAlter::ImplementSchema"));
    return db;
}

DB_IDatabase& dbAlterService()
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modDBAlter::ImplementSchema"));
    return *service;
}

// Refreshes the in-memory objects from ZuRez_dbObjects. ImplementAccess looks its tables up among
// them, so this has to run before it, and again after it because it changes and deletes rows
// there.
void dbAlterReloadObjects(const std::shared_ptr<dao::Database>& db)
{
    QX_Lib::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
    QX_Lib::QX_LoadDBobjects(rs);
}

// Column types the file stores differently from the design without the column being different.
bool dbAlterToleratedPair(int columnType, int designedType)
{
    // Only 10 and 12 are tolerated in both directions. A column of type 8 with a design of 25
    // passes, but a column of type 25 with a design of 8 counts as changed.
    return (columnType == 8 && (designedType == 25 || designedType == 22)) || (columnType == 10 && designedType == 22) ||
           (columnType == 12 && designedType == 10) || (columnType == 10 && designedType == 12);
}

// An index name as it stands between brackets: blanks are fine, a closing bracket or a control
// character is not.
QString dbAlterBracketed(const QString& name)
{
    bool ok = !name.trimmed().isEmpty() && name.size() <= SqlNames::MaxWrittenLength;
    // There is no escape for a bracket here, so a name holding one is refused instead of
    // rewritten: "My Index" becomes "[My Index]", "My]Index" raises.
    for (QChar c : name)
        ok = ok && c != QLatin1Char(']') && c != QLatin1Char('[') && c.unicode() >= 32;
    if (!ok)
        rt::raise(rt::errInvalidCall, dbAlterSource(), QStringLiteral("Invalid name for a database object: ") + name);
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// One table's script, run on the back end in one transaction and logged statement by statement.
void dbAlterRunScript(dao::Database& backEnd, const QString& table, const QStringList& script, QString& summary)
{
    // A table that already matches its design yields no statements and so leaves no trace in the
    // log or the summary.
    if (script.isEmpty())
        return;
    Proc::WriteLog(QStringLiteral("BEGINNING ALTERING ") + table);
    summary += QStringLiteral("Altered table ") + table + dbAlterCrLf();
    // The transaction covers this table alone. When a later table fails, the changes already
    // committed for earlier ones stay.
    backEnd.BeginTrans();
    for (const QString& statement : script) {
        Proc::WriteLog(QStringLiteral("EXEC: ") + statement);
        QString description;
        bool ok = true;
        // The error is only noted inside the handler; rollback, log line and the new error with
        // the failing statement follow below, outside it.
        try {
            backEnd.Execute(statement, dao::dbFailOnError);
        } catch (const rt::RuntimeError& e) {
            ok = false;
            description = e.description();
        }
        if (!ok) {
            // A rollback that fails itself must not hide the error that caused it, so its failure
            // is not passed on.
            rt::tryRun([&] { backEnd.Rollback(); });
            Proc::WriteLog(QStringLiteral("ROLLBACK ") + table);
            rt::raise(18907, dbAlterSource(),
                      QStringLiteral("An error occurred when executing SQL: ") + dbAlterCrLf() + statement + dbAlterCrLf() +
                          QStringLiteral("Database returns: ") + description);
        }
    }
    backEnd.CommitTrans();
    Proc::WriteLog(QStringLiteral("FINISHED ALTERING ") + table);
}

// The name suggested, or the first of it followed by 01 to 99 that neither the back end's catalogue
// nor the accessories of this table use.
QString dbAlterFreeName(dao::Database& backEnd, const QString& suggestion, const rt::CollectionPtr& taken)
{
    for (int i = 0; i < 100; ++i) {
        // The first try is the plain suggestion, later ones carry two digits: "Orders_K",
        // "Orders_K01", up to "Orders_K99".
        const QString candidate = i == 0 ? suggestion : suggestion + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        // Names planned for this table are checked apart from the catalogue, because their
        // statements have not run yet and the catalogue does not know them.
        if (taken->Exists(candidate))
            continue;
        // The catalogue holds tables, views and indexes together, so the name must be free among
        // all of them. NOCASE is needed because SQLite treats names that differ only in case as
        // the same.
        auto rs = backEnd.OpenRecordset(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name=? COLLATE NOCASE"),
                                        {rt::Variant(candidate)}, dao::dbOpenSnapshot, dao::dbSQLPassThrough);
        const bool used = !rs->Eof();
        rs->Close();
        if (!used)
            return candidate;
    }
    rt::raise(18906, dbAlterSource(),
              QStringLiteral("Cannot find suitable database name for suggested name ") + suggestion +
                  QStringLiteral(" - all names starting with it are taken"));
}

// The accessory of key i, named so that no other accessory of the file or of this table has its name.
DB_TableAccessoryPtr dbAlterKeyAccessory(dao::Database& backEnd, const DB_Object& dbo, int keyIndex,
                                         const rt::CollectionPtr& taken)
{
    auto accessory = modAlterDB3::KeyAccessory(dbo, keyIndex);
    // Key 1 keeps the name that KeyAccessory gives it, even if that name is in use; the further
    // keys search for a free one.
    if (keyIndex > 1)
        accessory->Name = dbAlterFreeName(backEnd, accessory->Name, taken);
    return accessory;
}

}  // namespace

// Returns null when ZuRez_Fields has no such field, and leaves it to the caller to raise. The row
// is copied out before the record set is closed, so both Initialise calls work from the copy.
QX_FieldPtr modDBAlter::LoadFieldDefinition(const QString& fieldName)
{
    auto db = dbAlterOpenDatabase();
    auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(fieldName)),
                                dao::dbOpenSnapshot);
    if (rs->Eof()) {
        rs->Close();
        return nullptr;
    }
    const rt::CollectionPtr row = SchemaRunSupport::EditedRowOf(*rs);
    rs->Close();
    auto field = QX_Field::create();
    field->Initialise(row, 1);
    field->Initialise(row, 2);
    return field;
}

// The field list is loaded before the objects, and both before the database is changed. A database
// type other than the two named here changes nothing: the lists are just loaded.
void modDBAlter::ImplementSchema()
{
    auto db = dbAlterOpenDatabase();
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields ORDER BY Field"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadFieldsList(rs);
        rs->Close();
    }
    dbAlterReloadObjects(db);
    const QString kind = QX_LibGlobals::DB_DatabaseType();
    if (dbAlterSame(kind, "SQLSRV"))
        ImplementServer();
    else if (dbAlterSame(kind, "ACCESS"))
        ImplementAccess();
    dbAlterReloadObjects(db);
}

// Marked objects are dropped first, then the tables are reviewed one after the other, and the
// marked fields go last. An error raised on the way ends the run: the tables finished so far keep
// their changes, and the marked fields wait for the next run.
void modDBAlter::ImplementAccess()
{
    // Comes before anything else, ahead of the calls to DaoFieldType and ColumnDDL below.
    modAlterDB3::InitTypeTables();
    SchemaRunSupport::Trace trace;
    auto db = dbAlterOpenDatabase();
    DB_IDatabase& service = dbAlterService();
    const QString path = modAlterDB3::BackEndPath();
    auto backEnd = dao::DBEngine::instance().OpenDatabase(path);
    // Runs on errors too, so the back end does not stay open when a table is refused.
    auto closeBackEnd = qScopeGuard([&] { rt::tryRun([&] { backEnd->Close(); }); });
    const QString jet = QStringLiteral("ACCESS");
    QString summary;

    // Drop phase.
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE IsSystem=0 AND TbDeleted<>0"),
                                    dao::dbOpenDynaset);
        for (; !rs->Eof(); rs->MoveNext()) {
            SchemaRunSupport::CheckEvents();
            const QString name = rs->value(QStringLiteral("dbObject")).toString();
            const QString kindOf = rt::Nz(rs->value(QStringLiteral("Class"))).toString();
            SchemaRunSupport::Status(QStringLiteral("Dropping ") + name, true);
            if (dbAlterSame(kindOf, "Table")) {
                // The object may be gone already, for example when an earlier run dropped it and
                // then stopped before its row was deleted. The summary mentions only what was
                // really dropped.
                if (backEnd->TableDefs()->Exists(name)) {
                    backEnd->TableDefs()->Delete(name);
                    summary += QStringLiteral("Dropped table ") + name + dbAlterCrLf();
                }
                // The session sees the table go at once.
                auto links = db->TableDefs();
                // Only a link is removed. A table with an empty connect text lies in the session's
                // own file and is left alone, even though it has the same name.
                if (links->Exists(name) && !links->Item(name)->Connect().isEmpty())
                    links->Delete(name);
            } else if (dbAlterSame(kindOf, "View")) {
                if (backEnd->QueryDefs()->Exists(name)) {
                    backEnd->QueryDefs()->Delete(name);
                    summary += QStringLiteral("Dropped view ") + name + dbAlterCrLf();
                }
            }
        }
        rs->Close();
    }
    // The field rows have to go first: the subselect finds them through the object rows, which the
    // next statement deletes.
    service.Execute(QStringLiteral("DELETE * FROM ZuRez_dbObjects_Fields WHERE dbObject IN (") +
                    QStringLiteral("SELECT dbObject FROM ZuRez_dbObjects WHERE IsSystem=0 AND TBDeleted<>0)"));
    service.Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects WHERE IsSystem=0 AND TBDeleted<>0"));

    // Review phase.
    auto tables = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE IsSystem=0 AND Class='Table'"),
                                    dao::dbOpenDynaset);
    // Each table gets its own script, while the summary and the trace run on over all of them. The
    // record set is a dynaset because the row of each table is edited below.
    for (; !tables->Eof(); tables->MoveNext()) {
        const QString name = tables->value(QStringLiteral("dbObject")).toString();
        SchemaRunSupport::CheckEvents();
        SchemaRunSupport::Status(QStringLiteral("Reviewing table ") + name, true);
        const QString literal = OP_Lib::OP_WrapForSQL(10, rt::Variant(name));
        QStringList fieldNames;
        {
            // Seq_No decides the order of the columns in a new table and in fieldsList. Rows
            // marked as deleted are left out, which makes their columns candidates for dropping
            // further down.
            auto rows = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields WHERE dbObject=") + literal +
                                              QStringLiteral(" AND TBDeleted = 0 ORDER BY Seq_No"),
                                          dao::dbOpenSnapshot);
            for (; !rows->Eof(); rows->MoveNext())
                fieldNames << rows->value(QStringLiteral("Field")).toString();
            rows->Close();
        }
        // Stops the run here, because a table without columns could not be created and an existing
        // one would lose all of its columns.
        if (fieldNames.isEmpty())
            rt::raise(18901, dbAlterSource(), QStringLiteral("Table ") + name + QStringLiteral(" does not have any fields"));

        trace.action(QStringLiteral("Updating fieldslist of table ") + name);
        const auto objects = QX_LibGlobals::DB_Objects();
        const DB_ObjectPtr dbo = objects ? objects->item(name) : nullptr;
        if (!dbo)
            rt::raise(rt::errObjectNotSet, dbAlterSource(), QStringLiteral("Object ") + name + QStringLiteral(" is not registered"));
        // The list is written and the object initialised again before anything is compared, since
        // the code below asks the object for its fields and keys. With the old list, a newly
        // designed field would not be noticed.
        tables->Edit();
        tables->setValue(QStringLiteral("fieldsList"), rt::Variant(SqlNames::TokenList(fieldNames)));
        tables->Update();
        trace.action(QStringLiteral("Re-initialising dbo ") + dbo->Name());
        dbo->Initialise(SchemaRunSupport::EditedRowOf(*tables));

        trace.action(QStringLiteral("Checking if table ") + dbo->Name() + QStringLiteral(" exists"));
        const QString written = SqlNames::Written(dbo->Name(), jet);
        const int keyCount = dbo->Uids()->Count();
        QStringList script;
        auto taken = rt::Collection::create();  // accessory names of this table's script

        // A missing table is built through a table definition and only its keys are scripted; an
        // existing table is changed by script alone.
        if (!backEnd->TableDefs()->Exists(name)) {
            auto td = backEnd->CreateTableDef(dbo->Name());
            for (const QString& fieldName : fieldNames) {
                const QX_FieldPtr definition = LoadFieldDefinition(fieldName);
                if (!definition)
                    rt::raise(18901, dbAlterSource(), QStringLiteral("Field ") + fieldName + QStringLiteral(" not found in ZuRez_Fields"));
                SqlNames::CheckName(fieldName, QStringLiteral("Invalid field name of table ") + name);
                // Key columns are created as required, the others accept Null.
                const bool nullable = !SchemaRunSupport::IsKeyColumn(*dbo, fieldName);
                trace.action(QStringLiteral("Creating field ") + definition->Name() + QStringLiteral(" in table ") + name);
                auto field = td->CreateField(fieldName, modAlterDB3::DaoFieldType(*definition), definition->width());
                field->setRequired(!nullable);
                td->Fields()->Append(field);
            }
            trace.action(QStringLiteral("Appending tbldef ") + name);
            SqlNames::CheckName(dbo->Name(), QStringLiteral("Invalid table name"));
            // The table exists in the back end from here on, outside the transaction of the
            // script. If a key statement fails later, the table stays, and the next run finds it
            // and adds the missing keys in the branch below.
            backEnd->TableDefs()->Append(td);
            dao::DBEngine::instance().Idle();
            backEnd->TableDefs()->Refresh();
            // The session reads the new table at once, through a link of its own.
            auto links = db->TableDefs();
            // An existing table or link of that name in the session is kept as it is.
            if (!links->Exists(dbo->Name())) {
                auto link = db->CreateTableDef(dbo->Name(), 0, dbo->Name(), QStringLiteral(";DATABASE=") + path);
                links->Append(link);
            }
            // Keys are counted from 1. Each name is added to the taken names at once, so that key
            // 3 cannot be given the name just chosen for key 2, which the back end does not know
            // yet.
            for (int i = 1; i <= keyCount; ++i) {
                trace.action(QStringLiteral("Scripting Uid #") + QString::number(i) + QStringLiteral(" for new table ") + dbo->Name());
                auto accessory = dbAlterKeyAccessory(*backEnd, *dbo, i, taken);
                taken->Add(rt::Variant(accessory->Name), accessory->Name);
                script << modAlterDB3::AccessoryDDL(*accessory);
            }
        } else {
            auto td = backEnd->TableDefs()->Item(name);
            // Existing accessories, from the table's indexes in their order.
            auto existing = rt::Collection::create();
            for (int i = 0; i < td->Indexes()->Count(); ++i) {
                const auto& index = td->Indexes()->Item(i);
                auto accessory = DB_TableAccessory::create();
                accessory->Name = index->Name();
                accessory->tblName = td->Name();
                // Primary is asked first because a primary index is unique as well and would
                // otherwise be taken for a plain unique index.
                accessory->actype = index->Primary() ? QStringLiteral("PRIMARY KEY")
                                    : index->Unique() ? QStringLiteral("UNIQUE INDEX")
                                                      : QStringLiteral("INDEX");
                for (int f = 0; f < index->Fields()->Count(); ++f) {
                    const QString column = index->Fields()->Item(f)->Name();
                    if (!accessory->Fields->Exists(column))
                        accessory->Fields->Add(rt::Variant(column), column);
                }
                SchemaRunSupport::AddAccessory(existing, accessory);
                taken->Add(rt::Variant(accessory->Name), accessory->Name);
            }
            // Three lists steer the rest: the drop list becomes statements at the front of the
            // script, the recreate list statements at its end, and the accessories on dropped
            // columns are kept off the recreate list.
            auto dropList = rt::Collection::create();
            auto recreateList = rt::Collection::create();
            auto droppedColumns = rt::Collection::create();  // accessories that cover a dropped column
            const OP_ExpressionsPtr firstKey = keyCount > 0 ? dbo->Uids()->Item(rt::Variant(1)).as<OP_Expressions>() : nullptr;
            // A primary key that no longer fits the first designed key is dropped, as is one on a
            // table without designed keys. It is not put on the recreate list here; the key loop
            // below decides what replaces it.
            for (const rt::Variant& v : *existing) {
                const auto accessory = v.as<DB_TableAccessory>();
                if (dbAlterSame(accessory->actype, "PRIMARY KEY") &&
                    (keyCount == 0 || !modAlterDB3::AccessoryMatchesKey(*accessory, firstKey)))
                    SchemaRunSupport::AddAccessory(dropList, accessory);
            }

            auto existingColumns = rt::Collection::create();
            // Walks the columns the table really has: those still designed are compared, the
            // others dropped. Their names are kept so that the loop over the design can tell which
            // columns are new.
            for (int c = 0; c < td->Fields()->Count(); ++c) {
                const auto& column = td->Fields()->Item(c);
                const QString columnName = column->Name();
                if (dbo->Fields()->Contains(rt::Variant(columnName))) {
                    const bool nullable = !SchemaRunSupport::IsKeyColumn(*dbo, columnName);
                    const QX_FieldPtr definition = LoadFieldDefinition(columnName);
                    if (!definition)
                        rt::raise(18901, dbAlterSource(), QStringLiteral("Field ") + columnName + QStringLiteral(" not found in ZuRez_Fields"));
                    const int type = column->Type();
                    const int designed = definition->dataType();
                    bool changed = false;
                    // Width counts only when both sides are of type 10: a size of 50 against a
                    // designed width of 80 is a change. For other types the width is ignored and
                    // the type decides, apart from the tolerated pairs.
                    if (type == 10 && designed == 10)
                        changed = column->Size() != definition->width();
                    else
                        changed = type != designed && !dbAlterToleratedPair(type, designed);
                    // A key column must also refuse Null. A required column that is not an
                    // autoincrement one meets this, and so does any column that is part of a
                    // unique index; otherwise the column is altered even though its type fits.
                    if (!changed && !nullable) {
                        bool notNull = column->Required() && (column->Attributes() & dao::dbAutoIncrField) == 0;
                        for (int i = 0; !notNull && i < td->Indexes()->Count(); ++i) {
                            const auto& index = td->Indexes()->Item(i);
                            notNull = index->Unique() && index->Fields()->Exists(columnName);
                        }
                        changed = !notNull;
                    }
                    if (changed) {
                        script << QStringLiteral("ALTER TABLE ") + written + QStringLiteral(" ALTER COLUMN ") +
                                      modAlterDB3::ColumnDDL(*definition, nullable);
                        for (const rt::Variant& v : *existing) {
                            const auto accessory = v.as<DB_TableAccessory>();
                            // An index on an altered column has to go before the change and come
                            // back after it. One that is already on the drop list is skipped, so a
                            // primary key that was given up above is not revived here.
                            if (SchemaRunSupport::Covers(*accessory, columnName) && !dropList->Exists(accessory->Name)) {
                                SchemaRunSupport::AddAccessory(dropList, accessory);
                                SchemaRunSupport::AddAccessory(recreateList, accessory);
                            }
                        }
                    }
                } else {
                    script << QStringLiteral("ALTER TABLE ") + written + QStringLiteral(" DROP COLUMN ") +
                                  SqlNames::Written(columnName, jet);
                    // An index cannot outlast one of its columns, so whatever covers this one is
                    // dropped, including indexes over several columns.
                    for (const rt::Variant& v : *existing) {
                        const auto accessory = v.as<DB_TableAccessory>();
                        if (SchemaRunSupport::Covers(*accessory, columnName)) {
                            SchemaRunSupport::AddAccessory(dropList, accessory);
                            SchemaRunSupport::AddAccessory(droppedColumns, accessory);
                        }
                    }
                }
                if (!existingColumns->Exists(columnName))
                    existingColumns->Add(rt::Variant(columnName), columnName);
            }
            // An accessory on a dropped column is never made again.
            for (const rt::Variant& v : *droppedColumns) {
                const QString accessoryName = v.as<DB_TableAccessory>()->Name;
                if (recreateList->Exists(accessoryName))
                    recreateList->Remove(rt::Variant(accessoryName));
            }

            trace.action(QStringLiteral("Adding new columns in table ") + name);
            // Looks from the design to the table, the opposite direction of the loop above. The
            // definition comes from the field attached to the expression, so an expression that is
            // no variable, or has no field attached, raises.
            for (const OP_ExpressionPtr& ex : *dbo->Fields()) {
                const auto variable = std::dynamic_pointer_cast<OP_Variable>(ex);
                const QString fieldName = variable ? variable->Name() : OP_Expression::textOf(ex);
                if (existingColumns->Exists(fieldName))
                    continue;
                const QX_FieldPtr definition = variable ? variable->Field() : nullptr;
                if (!definition)
                    rt::raise(18901, dbAlterSource(), QStringLiteral("Field ") + fieldName + QStringLiteral(" not found in ZuRez_Fields"));
                trace.action(QStringLiteral("Creating field ") + fieldName + QStringLiteral(" in table ") + name);
                // SQLite cannot add a NOT NULL column without a default: a new column is nullable, and
                // the next run tightens a key column.
                script << QStringLiteral("ALTER TABLE ") + written + QStringLiteral(" ADD COLUMN ") +
                              modAlterDB3::ColumnDDL(*definition, true);
            }

            // Keys.
            for (int i = 1; i <= keyCount; ++i) {
                const auto key = dbo->Uids()->Item(rt::Variant(i)).as<OP_Expressions>();
                DB_TableAccessoryPtr match;
                for (const rt::Variant& v : *existing) {
                    const auto accessory = v.as<DB_TableAccessory>();
                    // Keys are matched by what the index covers, not by its name, so a fitting
                    // index under another name is kept. The first match is enough.
                    if (modAlterDB3::AccessoryMatchesKey(*accessory, key)) {
                        match = accessory;
                        break;
                    }
                }
                if (!match) {
                    auto accessory = dbAlterKeyAccessory(*backEnd, *dbo, i, taken);
                    // The new accessory takes the place of an old one of the same name, so the
                    // keys that follow are compared with what the table will have. This can happen
                    // for key 1, whose name is not checked for being free.
                    if (existing->Exists(accessory->Name))
                        existing->Remove(rt::Variant(accessory->Name));
                    existing->Add(rt::Variant(accessory), accessory->Name);
                    if (!taken->Exists(accessory->Name))
                        taken->Add(rt::Variant(accessory->Name), accessory->Name);
                    SchemaRunSupport::AddAccessory(recreateList, accessory);
                } else if (dropList->Exists(match->Name) && !recreateList->Exists(match->Name) &&
                           !droppedColumns->Exists(match->Name)) {
                    SchemaRunSupport::AddAccessory(recreateList, match);
                }
            }

            // The drops run first, in the reverse order of the drop list.
            for (const rt::Variant& v : *dropList) {
                const auto accessory = v.as<DB_TableAccessory>();
                const QString statement =
                    accessory->actype.contains(QLatin1String("INDEX"), Qt::CaseInsensitive)
                        ? QStringLiteral(" DROP INDEX ") + dbAlterBracketed(accessory->Name) + QStringLiteral(" ON ") +
                              dbAlterBracketed(accessory->tblName)
                        : QStringLiteral("ALTER TABLE ") + SqlNames::Written(dbo->Name(), jet) + QStringLiteral(" DROP CONSTRAINT ") +
                              SqlNames::Written(accessory->Name, jet);
                // Put at the front because a column cannot be altered or dropped while an index
                // still uses it.
                script.prepend(statement);
            }
            // Comes last so that keys can use columns added above. For an index on an altered
            // column the script reads: drop the index, alter the column, add new columns, create
            // the index.
            for (const rt::Variant& v : *recreateList)
                script << modAlterDB3::AccessoryDDL(*v.as<DB_TableAccessory>());
        }

        dbAlterRunScript(*backEnd, name, script, summary);
        // The session keeps its own list of tables, which does not follow changes made through the
        // back end's connection.
        db->TableDefs()->Refresh();
    }
    tables->Close();

    service.Execute(QStringLiteral("DELETE FROM ZuRez_Fields WHERE TBDeleted<>0"));
    // The count belongs to the statement executed last, so it has to be read before anything else
    // runs on the service.
    if (const long deleted = service.RecordsAffected(); deleted > 0)
        summary += QStringLiteral("Deleted ") + QString::number(deleted) + QStringLiteral(" field(s)") + dbAlterCrLf();
    // The same account of the changes as the server's run gives.
    if (!summary.isEmpty())
        Proc::WriteLog(QStringLiteral("Database changes:") + dbAlterCrLf() + summary);
    SchemaRunSupport::Status(QString(), false);
}

// The leading colons are needed: inside this class the plain name means this method, not the class
// of the same name.
void modDBAlter::ImplementServer() { ::ImplementServer::Run(); }

// Registers the two entries that modSchemasmith calls during a configuration; neither runs here.
// Reverse engineering lives in modAlterDB3 but is installed along with the implementation, so one
// call provides both directions.
void modDBAlter::Install()
{
    modSchemasmith::setImplementSchema([] { ImplementSchema(); });
    modSchemasmith::setReverseEngineerSchema([] { modAlterDB3::ReverseEngineerSchema(); });
}
