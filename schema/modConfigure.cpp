/*
 * Configures the database from the designer tables: it checks the design, brings the schema and
 * the system tables into line with it, and records which system objects came or went for the
 * module. ConfigureCurrent drives the steps in a fixed order, and one ConfigureRun carries the
 * target database and the names taken beforehand from step to step. The designer check raises to
 * the caller before the schema is touched, while the recording of module objects only logs its
 * failures. The later phases can be replaced by callbacks kept in one process-wide set, and
 * Install makes ConfigureCurrent the body that modSchemasmith calls.
 */
#include "schema/modConfigure.h"

#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/CategoriesPass.h"
#include "schema/ConfigureRun.h"
#include "schema/DesignerRow.h"
#include "schema/FieldDictionaryPass.h"
#include "schema/ListObjectPass.h"
#include "schema/MaintenanceMenuPass.h"
#include "schema/SqlNames.h"
#include "schema/ViewReviewPass.h"
#include "schema/modSchemasmith.h"
#include <QScopeGuard>
#include <cmath>

namespace {

QString configureSource() { return QStringLiteral("Schemasmith"); }

// Raises instead of returning null, so callers can use the result without a test. The member name
// serves only the error source, for example "modConfigure::CheckDesigner".
std::shared_ptr<dao::Database> configureDatabase(const char* member)
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modConfigure::") + QLatin1String(member));
    return db;
}

DB_IDatabase& configureService(const char* member)
{
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modConfigure::") + QLatin1String(member));
    return *service;
}

// Decides between a database file with a separate back end and a database the session works on
// directly. CheckDesigner takes its text width limit from this, OpenTargetDatabase its choice of
// database.
bool configureIsJet() { return QX_LibGlobals::DB_DatabaseType().compare(QLatin1String("ACCESS"), Qt::CaseInsensitive) == 0; }

// The 0-based position of a column (any case), -1 when the record set has none.
int configureColumn(const dao::Recordset& rs, const char* name)
{
    const auto& fields = rs.Fields();
    for (int i = 0; i < fields->Count(); ++i)
        if (fields->Item(i)->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An empty member means that the built-in pass runs; ConfigureCurrent tests each member when its
// turn comes.
struct ConfigurePhases {
    modConfigure::Phase categories;
    modConfigure::Phase maintenanceMenus;
    modConfigure::Phase viewReview;
    modConfigure::Phase moduleObjects;
};

// The set is created on the first call and lives as long as the process, so the setters and
// ConfigureCurrent see the same phases, and an installed phase stays in force for later runs.
ConfigurePhases& configurePhases()
{
    static ConfigurePhases phases;
    return phases;
}

// An installed entry replaces the pass (tests watch the run through one); otherwise the pass runs.
void runConfigurePhase(const modConfigure::Phase& phase, ConfigureRun& run, void (*pass)(ConfigureRun&))
{
    if (phase)
        phase(run);
    else
        pass(run);
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

bool modConfigure::IgnoringFailure(const QString& step, const std::function<void()>& body)
{
    // The runtime error is caught first because its number belongs in the log line as well. An
    // exception of neither kind passes through to the caller.
    try {
        body();
        return true;
    } catch (const rt::RuntimeError& e) {
        Proc::WriteLog(QStringLiteral("Configuration continues past a failure in ") + step + QStringLiteral(": error ") +
                       QString::number(e.number()) + QStringLiteral(" ") + e.description());
    } catch (const std::exception& e) {
        Proc::WriteLog(QStringLiteral("Configuration continues past a failure in ") + step + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()));
    }
    return false;
}

// Names go into the SQL text through this, so a quote inside a name cannot end the literal early.
// The 10 is the same type code that CheckDesigner treats as Text.
QString modConfigure::Literal(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

// Each name gets its own IgnoringFailure, so one refused insert does not keep the names after it
// from being recorded. The database is fetched inside the guarded step too: without an open
// database the result is one log line for each name, not an exception. A null collection counts as
// empty.
void modConfigure::AddModuleObjects(const rt::CollectionPtr& names, int module)
{
    if (!names)
        return;
    for (const rt::Variant& name : *names) {
        IgnoringFailure(QStringLiteral("recording module object ") + name.toString(), [&] {
            configureDatabase("AddModuleObjects")
                ->Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects (Module, Object) VALUES (") + QString::number(module) +
                          QStringLiteral(", ") + Literal(name.toString()) + QStringLiteral(")"));
        });
    }
}

// The mirror of AddModuleObjects, with the same failure handling. The WHERE clause names the
// module as well as the object, so rows that other modules hold for the same object stay.
void modConfigure::RemoveModuleObjects(const rt::CollectionPtr& names, int module)
{
    if (!names)
        return;
    for (const rt::Variant& name : *names) {
        IgnoringFailure(QStringLiteral("removing module object ") + name.toString(), [&] {
            configureDatabase("RemoveModuleObjects")
                ->Execute(QStringLiteral("DELETE FROM ZuRez_Modules_Objects WHERE Module = ") + QString::number(module) +
                          QStringLiteral(" AND Object = ") + Literal(name.toString()));
        });
    }
}

rt::CollectionPtr modConfigure::GeoFieldList()
{
    auto names = rt::Collection::create();
    // Each name is its own key, so a caller can test a field with Exists instead of walking the
    // list.
    for (const char* name : {"City", "Locality", "Region", "State", "Country", "Area", "CPostCode", "ZipCode"})
        names->Add(rt::Variant(QString::fromLatin1(name)), QString::fromLatin1(name));
    return names;
}

QString modConfigure::ExpandTemplateList(const QString& templateText, const QString& placeholder, const rt::Variant& list)
{
    // Null and Empty are turned into an empty string here, so toString is not asked to convert
    // them.
    const QString listText = list.isNull() || list.isEmpty() ? QString() : list.toString();
    QString text = templateText;
    // A blank list must not leave a stray comma in the SQL. With placeholder P, "P, B" becomes "
    // B" through the first replacement and "A, P" becomes "A" through the second. The comma after
    // the placeholder is tried first, so "A, P, B" loses just that one and keeps the comma between
    // A and B. A placeholder with no comma beside it falls to the last replacement.
    if (Proc::IsBlank(list)) {
        text = Proc::ReplaceAll(text, placeholder + QStringLiteral(","), listText);
        text = Proc::ReplaceAll(text, QStringLiteral(", ") + placeholder, listText);
        text = Proc::ReplaceAll(text, QStringLiteral(",") + placeholder, listText);
    }
    return Proc::ReplaceAll(text, placeholder, listText);
}

// LovType has the last word whenever the row has that column, even when it is Null: hasList true
// with LovType Null gives 0, hasList true with LovType 2 gives 2, and hasList true without the
// column gives 1.
int modConfigure::ListOfValuesMode(const dao::Recordset& row)
{
    int mode = 0;
    if (const int has = configureColumn(row, "hasList"); has >= 0) {
        const rt::Variant v = row.value(has);
        mode = !v.isNull() && !v.isEmpty() && v.toBool() ? 1 : 0;
    }
    if (const int lov = configureColumn(row, "LovType"); lov >= 0) {
        const rt::Variant v = row.value(lov);
        mode = v.isNull() || v.isEmpty() ? 0 : int(v.toInt());
    }
    return mode;
}

void modConfigure::CollectNames(const QString& sql, const rt::CollectionPtr& names)
{
    auto query = DB_Query::create();
    query->setSql(sql);
    const auto opened = configureService("CollectNames").OpenRecordSet(query, QStringLiteral("QX_RecordSet"));
    // The rows are read through the engine's own record set, so a result of another kind, or one
    // without that record set, is treated as a failure to open.
    auto rs = std::dynamic_pointer_cast<QX_RecordSet>(opened);
    if (!rs || !rs->engineRecordset())
        rt::raise(rt::errObjectNotSet, QStringLiteral("modConfigure::CollectNames"));
    const auto& rows = rs->engineRecordset();
    for (; !rows->Eof(); rows->MoveNext()) {
        const rt::Variant value = rows->value(0);
        if (value.isNull() || value.isEmpty())
            continue;
        const QString name = value.toString();
        // The test keeps the first spelling met and avoids adding a key twice. It also lets
        // several statements fill the same collection, as SystemObjectNames does.
        if (!names->Exists(name))
            names->Add(rt::Variant(name), name);
    }
}

// The five tables share one list without a note of the source. A name that moves from one table to
// another during a run therefore counts as unchanged, and a name found in two tables counts as
// vanished only when it is gone from both.
rt::CollectionPtr modConfigure::SystemObjectNames()
{
    auto names = rt::Collection::create();
    for (const char* sql : {"SELECT Field FROM ZuRez_Fields", "SELECT DBObject FROM ZuRez_DBObjects",
                            "SELECT QueryRule FROM ZuRez_QueryRules", "SELECT Command FROM ZuRez_Commands",
                            "SELECT MenuItem FROM ZuRez_Menus"})
        CollectNames(QString::fromLatin1(sql), names);
    return names;
}

rt::CollectionPtr modConfigure::NamesNotIn(const rt::CollectionPtr& a, const rt::CollectionPtr& b)
{
    if (!a || !b)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modConfigure::NamesNotIn"));
    auto names = rt::Collection::create();
    for (const rt::Variant& item : *a) {
        const QString name = item.toString();
        // The second test drops repeats within a, which would otherwise be added under a key
        // already in use.
        if (!b->Exists(name) && !names->Exists(name))
            names->Add(rt::Variant(name), name);
    }
    return names;
}

// The two differences are taken in opposite directions. With A and B before and B and C after, C
// is recorded for the module and the row for A is removed.
void modConfigure::UpdateModuleObjects(const rt::CollectionPtr& before, int module)
{
    rt::CollectionPtr after;
    // Without the names now, every name before would count as vanished: record nothing instead.
    if (!before || !IgnoringFailure(QStringLiteral("reading the system objects after the run"), [&] { after = SystemObjectNames(); }))
        return;
    IgnoringFailure(QStringLiteral("recording the module objects"), [&] {
        AddModuleObjects(NamesNotIn(after, before), module);
        RemoveModuleObjects(NamesNotIn(before, after), module);
    });
}

// ---- The run -------------------------------------------------------------------------------------------

namespace {

// Shared by CheckDesignerName and ComposeDesignerNames so that both refuse a long name with the
// same number and text. It never returns, which is why the Length case in CheckDesignerName needs
// no break.
[[noreturn]] void configureNameTooLong(const QString& name, const QString& source)
{
    rt::raise(19893, source,
              QX_Lib2::FormatString(QStringLiteral("Field %s1 is longer than %s2 characters. Please give it a shorter name."),
                                    {rt::Variant(name), rt::Variant(SqlNames::MaxNameLength)}));
}

}  // namespace

void modConfigure::CheckDesignerName(const QString& name, const QString& source)
{
    switch (DB_Object::nameFault(name, SqlNames::MaxNameLength)) {
    case DB_Object::NameFault::None: return;
    case DB_Object::NameFault::Length: configureNameTooLong(name, source);
    case DB_Object::NameFault::Form:
        rt::raise(19893, source,
                  QX_Lib2::FormatString(QStringLiteral("Field %s1 is not a valid identifier. Please use letters, digits, blanks and underscores only."),
                                        {rt::Variant(name)}));
    }
}

// Expects names that CheckDesignerName has already accepted. It works in three passes: collect the
// rows whose spelling is too long, refuse any that a table column already uses, then write the
// composed spelling. A refusal in the second pass thus leaves SetFields untouched.
void modConfigure::ComposeDesignerNames(const std::shared_ptr<dao::Database>& db, const QString& source)
{
    struct Row {
        QString entity, field;
    };
    QList<Row> rows;
    {
        auto fields = db->OpenRecordset(QStringLiteral("SELECT Entity, Field FROM SetFields"), dao::dbOpenSnapshot);
        // Closes the record set on the way out even when reading a row raises; a failure of the
        // close itself must not replace that error.
        auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
        for (; !fields->Eof(); fields->MoveNext()) {
            const rt::Variant field = fields->value(1);
            const QString name = field.isNull() ? QString() : field.toString();
            // The size counts UTF-16 units as the name is spelt, so a letter followed by a
            // combining mark counts as two where its composed form counts as one. Names within the
            // limit are left as they are.
            if (name.size() > SqlNames::MaxNameLength)
                rows << Row{fields->value(0).isNull() ? QString() : fields->value(0).toString(), name};
        }
    }
    // Every row is looked at before any is written.
    for (const Row& row : rows) {
        // A column of the table spelt so (made by another program) keeps the name as it is spelt, which
        // is longer than a name may be.
        bool column = false;
        // WHERE 1=2 fetches the columns without any rows. The comparison is exact, because only a
        // column with the very same spelling ties the name to it. An entity whose table cannot be
        // opened leaves the flag false and does not stop the check.
        rt::tryRun([&] {
            auto table = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + SqlNames::Written(row.entity) + QStringLiteral(" WHERE 1=2"),
                                           dao::dbOpenSnapshot);
            for (int i = 0; i < table->Fields()->Count(); ++i)
                column = column || table->Fields()->Item(i)->Name() == row.field;
            table->Close();
        });
        if (column)
            configureNameTooLong(row.field, source);
    }
    // The old spelling is part of the condition, so the update reaches the row that was read and
    // not another field of the same entity. The values are bound as parameters and need no
    // quoting.
    for (const Row& row : rows)
        db->Execute(QStringLiteral("UPDATE SetFields SET Field = ? WHERE Entity = ? AND Field = ?"),
                    {rt::Variant(DB_Object::lookAlikeKey(row.field)), rt::Variant(row.entity), rt::Variant(row.field)});
}

void modConfigure::CheckDesigner()
{
    auto db = configureDatabase("CheckDesigner");
    const bool jet = configureIsJet();
    auto lookAlike = [](const QString& name, const QString& earlier, const QString& entity) {
        rt::raise(19893, configureSource(),
                  QX_Lib2::FormatString(QStringLiteral("Field %s1 of %s2 looks the same as field %s3. Please give one of them another name."),
                                        {rt::Variant(name), rt::Variant(entity), rt::Variant(earlier)}));
    };
    // One table of names for the whole designer, not one for each entity: two fields that look
    // alike are refused even when they belong to different entities.
    QHash<QString, QString> seen;
    auto fields = db->OpenRecordset(QStringLiteral("SELECT * FROM SetFields"), dao::dbOpenSnapshot);
    auto closeFields = qScopeGuard([&] { rt::tryRun([&] { fields->Close(); }); });
    const QString first = QStringLiteral("newfield0");
    const QString last = QStringLiteral("newfield9");
    for (; !fields->Eof(); fields->MoveNext()) {
        const int type = DesignerRow::TypeOf(*fields);
        const rt::Variant field = fields->value(QStringLiteral("Field"));
        const QString name = field.isNull() ? QString() : field.toString();
        // The limit applies to type 10 on a database file alone. A missing width passes, 255
        // passes and 256 is refused.
        if (type == 10 && jet) {
            const rt::Variant width = fields->value(QStringLiteral("Width"));
            if (!width.isNull() && !width.isEmpty() && width.toDouble() > 255)
                rt::raise(19891, configureSource(),
                          QX_Lib2::FormatString(
                              QStringLiteral("Field %s1 is of type Text and is longer than 255 characters. Please change its type to 'Comments'."),
                              {rt::Variant(name)}));
        }
        const QString folded = name.toLower();
        // This is a comparison of text, not of numbers: "NewField3" is folded to "newfield3" and
        // refused, and "newfield12" also lies between the two bounds because "1" sorts before "9".
        if (folded >= first && folded <= last)
            rt::raise(19892, configureSource(),
                      QX_Lib2::FormatString(QStringLiteral("Please replace field identifier %s1 with a meaningful name."), {rt::Variant(name)}));
        // Entity and field names go into statements quoted where they are no plain identifiers.
        CheckDesignerName(name, configureSource());
        const rt::Variant entity = fields->value(QStringLiteral("Entity"));
        const QString entityName = entity.isNull() ? QString() : entity.toString();
        CheckDesignerName(entityName, configureSource());
        if (const QString earlier = SqlNames::LookAlike(seen, name); !earlier.isEmpty())
            lookAlike(name, earlier, entityName);
    }
    // The guard is dismissed before the explicit close, so the record set is closed once and an
    // error from this close is reported. Closing here also ends the read of SetFields before
    // ComposeDesignerNames updates that table.
    closeFields.dismiss();
    fields->Close();
    auto entities = db->OpenRecordset(QStringLiteral("SELECT * FROM SetEntities"), dao::dbOpenSnapshot);
    auto closeEntities = qScopeGuard([&] { rt::tryRun([&] { entities->Close(); }); });
    for (; !entities->Eof(); entities->MoveNext()) {
        const rt::Variant entity = entities->value(QStringLiteral("Entity"));
        const QString name = entity.isNull() ? QString() : entity.toString();
        CheckDesignerName(name, configureSource());
    }
    closeEntities.dismiss();
    entities->Close();
    // Comes last, when every field and entity name has passed, so a refused design is not partly
    // rewritten.
    ComposeDesignerNames(db, configureSource());
}

// The text is cut at the first "pwd=" and keeps its own spelling and whatever follows:
// "Mode=1;PWD=x" becomes ";PWD=x". A command string without a password part gives an empty connect
// text.
QString modConfigure::BackEndConnect(const QString& commandString)
{
    const qsizetype at = commandString.indexOf(QLatin1String("pwd="), 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : QStringLiteral(";") + commandString.mid(at);
}

// For anything but a database file this is the session's own database, which the caller must not
// close. For a database file it is a new connection to the back end behind the linked SetEntities,
// and closing it is the caller's duty.
std::shared_ptr<dao::Database> modConfigure::OpenTargetDatabase()
{
    auto db = configureDatabase("OpenTargetDatabase");
    if (!configureIsJet())
        return db;
    const auto tables = db->TableDefs();
    QString connect;
    if (tables->Exists(QStringLiteral("SetEntities")))
        connect = tables->Item(QStringLiteral("SetEntities"))->Connect();
    const qsizetype at = connect.indexOf(QLatin1String("DATABASE="), 0, Qt::CaseInsensitive);
    // A SetEntities that is no linked table names no back end either.
    if (at < 0)
        rt::raise(19899, configureSource(), QStringLiteral("Cannot find table SetEntities!"));
    // Skips the nine characters of "DATABASE=" and takes the rest of the connect text as the path,
    // so that part has to stand last: ";DATABASE=C:\data\back.mdb" gives "C:\data\back.mdb".
    const QString path = connect.mid(at + 9);
    QString commandString;
    // The command string is optional. When it is not published or cannot be read, the text stays
    // empty and the back end is opened without a password.
    rt::tryRun([&] {
        if (const rt::ObjectPtr published = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("CommandString")))
            commandString = published->defaultValue().toString();
    });
    return dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), false, BackEndConnect(commandString));
}

void modConfigure::ConfigureCurrent()
{
    CheckDesigner();
    ConfigureRun run;
    run.targetDatabase = OpenTargetDatabase();
    // Comparing with the session's database tells whether OpenTargetDatabase opened a connection
    // of its own. Without this test the guard below would close the database that the rest of the
    // session still uses.
    const bool ownTarget = run.targetDatabase != QX_LibGlobals::QX_DB();
    auto closeTarget = qScopeGuard([&] {
        if (ownTarget && run.targetDatabase)
            rt::tryRun([&] { run.targetDatabase->Close(); });
    });

    modSchemasmith::ReverseEngineerSchema();
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QStringLiteral("Configuring the database"), false);
    // Taken after reverse engineering and before the first pass, so names that reverse engineering
    // brings in are not credited to the module, while those the passes add are.
    run.objectsBefore = SystemObjectNames();
    FieldDictionaryPass::Run(run);
    modSchemasmith::ImplementSchema();
    ListObjectPass::Run(run);

    ConfigurePhases& phases = configurePhases();
    runConfigurePhase(phases.categories, run, &CategoriesPass::Run);
    runConfigurePhase(phases.maintenanceMenus, run, &MaintenanceMenuPass::Run);
    runConfigurePhase(phases.viewReview, run, &ViewReviewPass::Run);
    // Handled apart from the other phases because its default takes the names and the module
    // number instead of the run. It stands last so that the comparison covers what the earlier
    // phases changed.
    if (phases.moduleObjects)
        phases.moduleObjects(run);
    else
        UpdateModuleObjects(run.objectsBefore, modSchemasmith::ModuleNumber());
}

// This and the three setters below replace the phase for later runs too, until an empty one is
// set. There is no lock, so they belong before a run and on the same thread.
void modConfigure::setCategoriesPhase(Phase phase) { configurePhases().categories = std::move(phase); }
void modConfigure::setMaintenanceMenusPhase(Phase phase) { configurePhases().maintenanceMenus = std::move(phase); }
void modConfigure::setViewReviewPhase(Phase phase) { configurePhases().viewReview = std::move(phase); }
void modConfigure::setModuleObjectsPhase(Phase phase) { configurePhases().moduleObjects = std::move(phase); }

// Nothing runs here; the function is only registered, and it has to be registered before
// modSchemasmith is asked to configure.
void modConfigure::Install() { modSchemasmith::setConfigureCurrent([] { ConfigureCurrent(); }); }
