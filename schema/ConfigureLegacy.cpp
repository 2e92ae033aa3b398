/*
 * Brings the tables of the target database into line with the designer: it adds missing columns,
 * adjusts text widths, creates indexes and drops columns that are no longer designed. Run
 * validates the design first, then handles the entities one after another and lets the template
 * and menu passes follow if all of them succeeded. A LegacyRun carries the shared state: the
 * target database, the object names from before the run, the columns whose menus must go and the
 * wish to reopen. Essential steps raise errors or stop the run, whereas cleanup steps go through
 * Ignoring, so that one failure does not hold up the rest.
 */
#include "schema/ConfigureLegacy.h"

#include "common/Proc.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Index.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/DesignerRow.h"
#include "schema/LegacyFieldRow.h"
#include "schema/LegacyMenusPass.h"
#include "schema/LegacyRun.h"
#include "schema/LegacyTemplatesPass.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"
#include "schema/modSchemasmith.h"
#include <QScopeGuard>

namespace {

QString legacySource() { return QStringLiteral("Schemasmith"); }

std::shared_ptr<dao::Database> legacySessionDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ConfigureLegacy::Run"));
    return db;
}

// Status text is optional: without an application object the call does nothing.
void legacyStatus(const QString& text)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

// Null and Empty both become an empty string, so callers can compare names without testing for
// them.
QString legacyText(const rt::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

}  // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

rt::Variant ConfigureLegacy::Lookup(const LegacyRun& run, const QString& field, const QString& table, const QString& condition)
{
    auto target = run.targetDatabase;
    if (!target)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ConfigureLegacy::Lookup"));
    // The callback runs the SQL on the target database and returns the first column of the first
    // row, or Null when no row matches. Callers must have set run.targetDatabase.
    return Proc::LookupValue(
        [&](const QString& sql) {
            auto rs = target->OpenRecordset(sql, dao::dbOpenSnapshot);
            auto closeRs = qScopeGuard([&] { rt::tryRun([&] { rs->Close(); }); });
            return rs->Eof() ? rt::Variant::null() : rs->value(0);
        },
        field, table, condition);
}

bool ConfigureLegacy::Ignoring(const QString& step, const std::function<void()>& body) { return modConfigure::IgnoringFailure(step, body); }

QString ConfigureLegacy::Literal(const QString& text) { return modConfigure::Literal(text); }

// Maps designer subtypes to the type a column is created with: 81, 82 and 91 become 10, 22 becomes
// 8, and other codes pass through, so 4 stays 4.
int ConfigureLegacy::ColumnType(int designerType)
{
    if (designerType == 81 || designerType == 82 || designerType == 91)
        return 10;
    if (designerType == 22)
        return 8;
    return designerType;
}

// ---- The run -------------------------------------------------------------------------------------------

void ConfigureLegacy::Validate()
{
    // The design is checked through the session database, before Run opens its target. The first
    // violation raises an error and ends the check.
    auto db = legacySessionDatabase();
    const QString first = QStringLiteral("newfield0");
    const QString last = QStringLiteral("newfield9");
    {
        // One hash serves the whole loop, so look-alike names are found across entities and not
        // just within one.
        QHash<QString, QString> seen;
        auto fields = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields"), dao::dbOpenSnapshot);
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            const QString name = legacyText(fields->value(QStringLiteral("Field")));
            // The width of a text field is checked on every kind of database.
            if (DesignerRow::TypeOf(*fields) == 10) {
                const rt::Variant width = fields->value(QStringLiteral("Width"));
                // Exactly 255 is accepted and 256 is refused. A missing width passes.
                if (!width.isNull() && !width.isEmpty() && width.toDouble() > 255)
                    rt::raise(19891, legacySource(),
                              QX_Lib2::FormatString(
                                  QStringLiteral("Field %s1 is of type Text and is longer than 255 characters. Please change its type to 'Comments'."),
                                  {rt::Variant(name)}));
            }
            const QString folded = name.toLower();
            // This is a text comparison and not a numeric one: "NewField12" folds to "newfield12",
            // which sorts between the two bounds and is refused, while plain "newfield" sorts
            // below the first and passes.
            if (folded >= first && folded <= last)
                rt::raise(19892, legacySource(),
                          QX_Lib2::FormatString(QStringLiteral("Please replace field identifier %s1 with a meaningful name."), {rt::Variant(name)}));
            modConfigure::CheckDesignerName(name, legacySource());
            const QString entity = legacyText(fields->value(QStringLiteral("Entity")));
            modConfigure::CheckDesignerName(entity, legacySource());
            if (const QString earlier = SqlNames::LookAlike(seen, name); !earlier.isEmpty())
                rt::raise(19893, legacySource(),
                          QX_Lib2::FormatString(QStringLiteral("Field %s1 of %s2 looks the same as field %s3. Please give one of them another name."),
                                                {rt::Variant(name), rt::Variant(entity), rt::Variant(earlier)}));
        }
    }
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const QString name = legacyText(entities->value(QStringLiteral("Entity")));
        modConfigure::CheckDesignerName(name, legacySource());
    }
    // The recordset is closed by hand so that it is shut before ComposeDesignerNames works on the
    // same database. Dismissing the guard first avoids a second Close, and a failure here is
    // reported instead of swallowed.
    closeEntities.dismiss();
    entities->Close();
    modConfigure::ComposeDesignerNames(db, legacySource());
}

void ConfigureLegacy::Run()
{
    Validate();
    legacyStatus(QStringLiteral("Configuring the database"));
    LegacyRun run;
    // Taken before anything is created, because Close hands these names to UpdateModuleObjects as
    // the state before the run.
    run.objectsBefore = modConfigure::SystemObjectNames();
    run.targetDatabase = modConfigure::OpenTargetDatabase();
    // The target may be the session database itself. That one belongs to the session and must stay
    // open, so the guard closes just a separately opened target.
    const bool ownTarget = run.targetDatabase != QX_LibGlobals::QX_DB();
    auto closeTarget = qScopeGuard([&] {
        if (ownTarget && run.targetDatabase)
            rt::tryRun([&] { run.targetDatabase->Close(); });
    });

    bool complete = true;
    {
        auto entities = run.targetDatabase->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
        auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
        // The first entity that returns false ends the loop, since complete is tested before the
        // next one is processed.
        for (; !entities->Eof() && complete; entities->MoveNext())
            complete = ProcessEntity(run, legacyText(entities->value(QStringLiteral("Entity"))));
    }
    // An incomplete run skips the templates, the menus and the request to reopen, but Close still
    // records the module objects. An exception bypasses Close as well and leaves just the guards
    // to run.
    if (complete) {
        LegacyTemplatesPass::Run(run);
        LegacyMenusPass::Run(run);
        run.reopen = true;
    }
    Close(run);
}

// Walks the entity's designer rows in Seq_No order, adding or widening columns, indexing them and
// writing their dictionary rows; undesigned columns are dropped last. Returns false when a column
// cannot be added, which makes Run stop; an unknown entity raises error 19899.
bool ConfigureLegacy::ProcessEntity(LegacyRun& run, const QString& entity)
{
    auto objects = QX_LibGlobals::DB_Objects();
    if (!objects || !objects->item(entity))
        rt::raise(19899, legacySource(), QStringLiteral("Table ") + entity + QStringLiteral(" does not exist!"));
    auto target = run.targetDatabase;
    // The catalogue as it is now: list objects may have been made through the session meanwhile.
    target->TableDefs()->Refresh();
    const dao::TableDefPtr table = target->TableDefs()->Item(entity);
    Proc::WriteLog(QStringLiteral("Processing entity ") + entity);
    legacyStatus(QStringLiteral("Modifying ") + entity + QStringLiteral(" records"));

    auto fields = target->OpenRecordset(QStringLiteral("SELECT * FROM SetFields WHERE Entity=") + Literal(entity) + QStringLiteral(" ORDER BY Seq_No"),
                                        dao::dbOpenSnapshot);
    auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
    for (; !fields->Eof(); fields->MoveNext()) {
        if (auto app = QX_LibGlobals::QX_Application())
            app->CheckEvents();
        const int rawType = DesignerRow::TypeOf(*fields);
        const QString field = legacyText(fields->value(QStringLiteral("Field")));
        const rt::Variant width = fields->value(QStringLiteral("Width"));
        // An existing column keeps the raw designer type here; the mapping by ColumnType applies
        // when the column is created.
        int columnType = rawType;
        if (!table->Fields()->Exists(field)) {
            Proc::WriteLog(QStringLiteral("Adding field ") + field);
            columnType = ColumnType(rawType);
            try {
                // A missing width is passed on as size 0.
                const int size = width.isNull() || width.isEmpty() ? 0 : int(width.toLong());
                table->Fields()->Append(table->CreateField(field, columnType, size));
            } catch (const rt::RuntimeError& e) {
                // The failure is turned into a message and a false result, so the caller can end
                // the run in order and still reach Close.
                modSchemasmith::DiscardMessage(QX_Lib2::FormatString(e.description()));
                return false;
            }
        } else {
            Proc::WriteLog(QStringLiteral("Modifying field ") + field);
            // Only plain text columns follow their width; the text subtypes keep theirs.
            const auto column = table->Fields()->Item(field);
            // With Width 80 and a column of size 50 the statement below sets VARCHAR(80). An equal
            // size issues no statement, so a repeated run leaves the table alone.
            if (rawType == 10 && !width.isNull() && !width.isEmpty() && column->Size() != width.toLong()) {
                target->Execute(QStringLiteral("ALTER TABLE ") + SqlNames::Written(table->Name()) + QStringLiteral(" ALTER COLUMN ") +
                                SqlNames::Written(field) + QStringLiteral(" VARCHAR(") +
                                QString::number(width.toLong()) + QStringLiteral(")"));
                // The change was made by SQL, behind the back of the table objects, so both
                // collections are read again before they are used further.
                target->TableDefs()->Refresh();
                table->Fields()->Refresh();
            }
        }
        const int mode = modConfigure::ListOfValuesMode(*fields);
        const QString indexName = QStringLiteral("IX_") + table->Name() + QLatin1Char('_') + field;
        // Mode 1 gets a one-column index, such as IX_Contact_City for City in Contact. The name
        // test keeps a later run from creating it again.
        if (mode == 1 && !table->Indexes()->Exists(indexName)) {
            auto index = table->CreateIndex(indexName);
            index->Fields()->Append(index->CreateField(field));
            table->Indexes()->Append(index);
        }
        const rt::Variant entities = QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("SetEntities"), QStringLiteral("Entity=") + Literal(field));
        // A field that bears the name of an entity gets no dictionary row here. Null, Empty and 0
        // all count as no such entity.
        if (!(!entities.isNull() && !entities.isEmpty() && entities.toDouble() > 0))
            LegacyFieldRow::Write(run, entity, *fields, rawType, columnType, mode);
    }
    DropUndesignedColumns(run, entity, *table);
    return true;
}

// Works in two loops: the first decides which columns go and removes what hangs on their names,
// the second drops them. Deciding first keeps deletions from shifting the positions being read.
void ConfigureLegacy::DropUndesignedColumns(LegacyRun& run, const QString& entity, dao::TableDef& table)
{
    auto target = run.targetDatabase;
    const QString entityLiteral = Literal(entity);
    QStringList columns;
    // The collection is read again so that the list of names reflects the table after the changes
    // made by ProcessEntity.
    table.Fields()->Refresh();
    for (int i = 0; i < table.Fields()->Count(); ++i)
        columns << table.Fields()->Item(i)->Name();
    QStringList dropList;
    for (const QString& column : columns) {
        // Columns ending in _Id or _Name and the column named like the entity are kept even if the
        // designer does not list them: for Contact that covers Contact_Id, Contact_Name and
        // Contact.
        if (column.endsWith(QLatin1String("_Id"), Qt::CaseInsensitive) || column.endsWith(QLatin1String("_Name"), Qt::CaseInsensitive) ||
            column.compare(entity, Qt::CaseInsensitive) == 0)
            continue;
        const QString columnLiteral = Literal(column);
        if (!QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("SysFields"), QStringLiteral("Field=") + columnLiteral).isNull())
            continue;
        if (!QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SetFields"),
                              QStringLiteral("Entity=") + entityLiteral + QStringLiteral(" AND Field=") + columnLiteral)
                 .isNull())
            continue;
        // The column is marked before the next test because it leaves this table either way. If
        // City is gone from Contact but another entity still designs it, the column is dropped
        // here while Q_ListOf_City and the dictionary row stay.
        dropList << column;
        if (!QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SetFields"), QStringLiteral("Field=") + columnLiteral).isNull())
            continue;
        // No entity describes the column any more: its list object and dictionary row go too.
        const QString step = QStringLiteral("removed column ") + column + QStringLiteral(" of ") + entity;
        const QString listObject = QStringLiteral("Q_ListOf_") + column;
        const QString listLiteral = Literal(listObject);
        Ignoring(step, [&] { target->Execute(QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = ") + listLiteral); });
        Ignoring(step, [&] { target->Execute(QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE DBOBject = ") + listLiteral); });
        // The list object may exist as a query or as a table, so both collections are refreshed
        // and tried under the same name.
        Ignoring(step, [&] {
            target->QueryDefs()->Refresh();
            if (target->QueryDefs()->Exists(listObject))
                target->QueryDefs()->Delete(listObject);
        });
        Ignoring(step, [&] {
            target->TableDefs()->Refresh();
            if (target->TableDefs()->Exists(listObject))
                target->TableDefs()->Delete(listObject);
        });
        Ignoring(step, [&] { target->Execute(QStringLiteral("DELETE FROM ZuRez_Fields WHERE Field = ") + columnLiteral); });
        // Remembered in the run, which Run hands on to the template and menu passes.
        run.menuRemovalSet->Add(rt::Variant(column));
    }
    for (const QString& column : dropList) {
        const QString step = QStringLiteral("dropping column ") + column + QStringLiteral(" of ") + entity;
        Ignoring(step, [&] {
            // Index names are gathered before any index is deleted, since deleting inside the
            // counting loop would shift the items. An index over several columns is included if
            // one of them is the dropped column.
            QStringList indexes;
            for (int i = 0; i < table.Indexes()->Count(); ++i) {
                const auto& index = table.Indexes()->Item(i);
                for (int f = 0; f < index->Fields()->Count(); ++f)
                    if (index->Fields()->Item(f)->Name().compare(column, Qt::CaseInsensitive) == 0)
                        indexes << index->Name();
            }
            // Indexes go first, because the database engine refuses to drop a column that an index
            // still uses. A failed deletion does not stop the others or the attempt on the column.
            for (const QString& index : indexes)
                Ignoring(step, [&] { table.Indexes()->Delete(index); });
        });
        Ignoring(step, [&] {
            Proc::WriteLog(QStringLiteral("Dropping field ") + column + QStringLiteral(" of ") + entity);
            table.Fields()->Delete(column);
        });
    }
}

void ConfigureLegacy::Close(LegacyRun& run)
{
    // A failure to record the objects is ignored, so the request to reopen below is still made.
    Ignoring(QStringLiteral("recording the module objects"),
             [&] { modConfigure::UpdateModuleObjects(run.objectsBefore, modSchemasmith::ModuleNumber()); });
    // The flag is set after a complete run; otherwise the session keeps its database as it is.
    if (!run.reopen)
        return;
    Ignoring(QStringLiteral("asking for the database to be re-opened"), [&] {
        if (auto handler = QX_LibGlobals::QX_CommandHandler())
            handler->Execute(QStringLiteral("cmdReopenDatabase"), QString());
    });
}

// Registers Run as a callback with modSchemasmith, which can then start it without a direct call
// to this class.
void ConfigureLegacy::Install() { modSchemasmith::setConfigureLegacy([] { Run(); }); }
