/*
 * Keeps the data engine's process-wide holders in one lazily built object and hands them out
 * through static getters and setters. A getter returns a shared pointer by value, so a caller
 * keeps its holder alive even if another is installed meanwhile. Many setters, among them those
 * for the database, the dictionary sets and the query rules, also raise a generation number, by
 * which a plan made under earlier holders can be recognised as stale. The dependency set can be
 * finished late: a completion installed after the set runs on its first read. When the process
 * ends, the holders are released in a fixed order.
 */
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_IToString.h"
#include "platform/dao/Database.h"
#include "platform/runtime/RuntimeError.h"

namespace {
// The database service and the database are declared first so that they go last when the process
// ends: temporary objects held by the other holders still find them while they are released.
struct State {
    std::shared_ptr<DB_IDatabase> database;
    std::shared_ptr<dao::Database> db;
    rt::CollectionPtr commands;
    QString databaseType;
    std::shared_ptr<QX_ICommandHandler> commandHandler;
    rt::CollectionPtr commandObjects;
    std::shared_ptr<QX_IConvert> convert;
    rt::CollectionPtr functionList;
    rt::CollectionPtr resources;
    QX_FieldsPtr fields;
    QX_FieldsPtr entities;
    QX_RelatedPtr categories;
    QX_RelatedPtr parents;
    QX_RelatedPtr depends;
    std::function<void()> completeDepends;  // run on the first read of depends
    QX_RelatedPtr children;
    std::shared_ptr<QX_IApplication> application;
    std::shared_ptr<OP_IToString> captionObj;
    std::shared_ptr<OP_IToString> sqlObj;
    rt::CollectionPtr operators;
    std::shared_ptr<DB_Objects> dbObjects;
    std::shared_ptr<QX_QueryRules> queryRules;
    std::shared_ptr<QX_IQueryRule> rule;
    // Starts at 1, so a remembered 0 can stand for no plan yet.
    std::uint64_t planGeneration = 1;

    // Letting go of a holder can run code that reaches back into this state (closing the database lets
    // go of the dictionary): everything is let go here, while every member still stands, the database
    // and the database service last.
    ~State()
    {
        // Dropped before the holders: a read of depends during the releases below must not start
        // the completion on a half-emptied state.
        completeDepends = nullptr;
        // reset() empties the member before the object it held is destroyed, so code reaching back
        // from a destructor finds null here and in the members already released, and live holders
        // in those still to come.
        rule.reset();
        queryRules.reset();
        dbObjects.reset();
        operators.reset();
        sqlObj.reset();
        captionObj.reset();
        application.reset();
        children.reset();
        depends.reset();
        parents.reset();
        categories.reset();
        entities.reset();
        fields.reset();
        resources.reset();
        functionList.reset();
        convert.reset();
        commandObjects.reset();
        commandHandler.reset();
        commands.reset();
        // The service goes before the database, so its destructor can still reach an open holder
        // in db.
        database.reset();
        db.reset();
    }
};
// Built on the first call, so the holders can be used even from another file's static
// initialisers, whatever order those run in.
State& state()
{
    static State s;
    return s;
}
}  // namespace

rt::CollectionPtr QX_LibGlobals::QX_Commands() { return state().commands; }
void QX_LibGlobals::setQX_Commands(const rt::CollectionPtr& v) { state().commands = v; }
std::shared_ptr<dao::Database> QX_LibGlobals::QX_DB() { return state().db; }
// The new holder is in place before the number rises, so whoever reads the new generation also
// finds the new database. Installing the same pointer again, or null, raises it too.
void QX_LibGlobals::setQX_DB(const std::shared_ptr<dao::Database>& v)
{
    state().db = v;
    InvalidatePlans();
}
std::shared_ptr<DB_Objects> QX_LibGlobals::DB_Objects() { return state().dbObjects; }
// The leading :: is needed because inside the parameter list DB_Objects would name the getter of
// this class, not the type.
void QX_LibGlobals::setDB_Objects(const std::shared_ptr<::DB_Objects>& v)
{
    state().dbObjects = v;
    InvalidatePlans();
}
std::shared_ptr<QX_QueryRules> QX_LibGlobals::QX_QueryRules() { return state().queryRules; }
void QX_LibGlobals::setQX_QueryRules(const std::shared_ptr<::QX_QueryRules>& v)
{
    state().queryRules = v;
    InvalidatePlans();
}
std::shared_ptr<DB_IDatabase> QX_LibGlobals::DB_Database() { return state().database; }
void QX_LibGlobals::setDB_Database(const std::shared_ptr<DB_IDatabase>& v)
{
    state().database = v;
    InvalidatePlans();
}
std::shared_ptr<QX_IQueryRule> QX_LibGlobals::QX_Rule() { return state().rule; }
void QX_LibGlobals::setQX_Rule(const std::shared_ptr<QX_IQueryRule>& v)
{
    state().rule = v;
    InvalidatePlans();
}
QString QX_LibGlobals::DB_DatabaseType() { return state().databaseType; }
void QX_LibGlobals::setDB_DatabaseType(const QString& v)
{
    state().databaseType = v;
    InvalidatePlans();
}
std::shared_ptr<QX_ICommandHandler> QX_LibGlobals::QX_CommandHandler() { return state().commandHandler; }
// Installing a command handler leaves the generation as it is, so existing plans stay current.
void QX_LibGlobals::setQX_CommandHandler(const std::shared_ptr<QX_ICommandHandler>& v) { state().commandHandler = v; }
rt::CollectionPtr QX_LibGlobals::QX_CommandObjects() { return state().commandObjects; }
void QX_LibGlobals::setQX_CommandObjects(const rt::CollectionPtr& v) { state().commandObjects = v; }
std::shared_ptr<QX_IConvert> QX_LibGlobals::QX_Convert() { return state().convert; }
void QX_LibGlobals::setQX_Convert(const std::shared_ptr<QX_IConvert>& v) { state().convert = v; }
rt::CollectionPtr QX_LibGlobals::OP_FunctionList() { return state().functionList; }
void QX_LibGlobals::setOP_FunctionList(const rt::CollectionPtr& v)
{
    state().functionList = v;
    InvalidatePlans();
}
rt::CollectionPtr QX_LibGlobals::QX_Resources() { return state().resources; }
void QX_LibGlobals::setQX_Resources(const rt::CollectionPtr& v) { state().resources = v; }
QX_FieldsPtr QX_LibGlobals::QX_Fields() { return state().fields; }
void QX_LibGlobals::setQX_Fields(const QX_FieldsPtr& v)
{
    state().fields = v;
    InvalidatePlans();
}
QX_FieldsPtr QX_LibGlobals::QX_Entities() { return state().entities; }
void QX_LibGlobals::setQX_Entities(const QX_FieldsPtr& v)
{
    state().entities = v;
    InvalidatePlans();
}
QX_RelatedPtr QX_LibGlobals::QX_Categories() { return state().categories; }
void QX_LibGlobals::setQX_Categories(const QX_RelatedPtr& v)
{
    state().categories = v;
    InvalidatePlans();
}
QX_RelatedPtr QX_LibGlobals::QX_Parents() { return state().parents; }
void QX_LibGlobals::setQX_Parents(const QX_RelatedPtr& v)
{
    state().parents = v;
    InvalidatePlans();
}
// The set is read after the completion has run, so a set the completion installs is the one
// returned. If the completion throws, the error reaches this reader and later reads return the set
// as it then stands, without another attempt.
QX_RelatedPtr QX_LibGlobals::QX_Depends()
{
    State& s = state();
    if (s.completeDepends) {
        // Taken before it runs: it is run once, and may read the sets itself.
        const std::function<void()> complete = std::move(s.completeDepends);
        // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly;
        // otherwise a read from inside the completion could run it again.
        s.completeDepends = nullptr;
        complete();
    }
    return s.depends;
}
// Discards a pending completion, which belonged to the set being replaced. Install the set first
// and its completion second; in the reverse order the completion is lost.
void QX_LibGlobals::setQX_Depends(const QX_RelatedPtr& v)
{
    State& s = state();
    s.completeDepends = nullptr;
    s.depends = v;
    InvalidatePlans();
}
// Replaces a completion still waiting and does not raise the generation; passing an empty function
// cancels it.
void QX_LibGlobals::setQX_DependsCompletion(std::function<void()> complete) { state().completeDepends = std::move(complete); }
QX_RelatedPtr QX_LibGlobals::QX_Children() { return state().children; }
void QX_LibGlobals::setQX_Children(const QX_RelatedPtr& v)
{
    state().children = v;
    InvalidatePlans();
}
std::shared_ptr<QX_IApplication> QX_LibGlobals::QX_Application() { return state().application; }
void QX_LibGlobals::setQX_Application(const std::shared_ptr<QX_IApplication>& v)
{
    state().application = v;
    // Errors that reach no caller (an opened file's program failing after the click returned) are
    // reported by the application installed when they arise.
    rt::setLateErrorReporter([] {
        // The application is looked up when the error arises, so a replaced one is no longer
        // called and after a null nothing is reported. The local pointer keeps it alive during the
        // call.
        if (const auto app = QX_Application())
            app->ReportError();
    });
}
std::shared_ptr<OP_IToString> QX_LibGlobals::QX_GetCaptionObj() { return state().captionObj; }
// Unlike the SQL object below, replacing the caption object leaves the generation unchanged.
void QX_LibGlobals::setQX_GetCaptionObj(const std::shared_ptr<OP_IToString>& v) { state().captionObj = v; }
std::shared_ptr<OP_IToString> QX_LibGlobals::QX_GetSQLObj() { return state().sqlObj; }
void QX_LibGlobals::setQX_GetSQLObj(const std::shared_ptr<OP_IToString>& v)
{
    state().sqlObj = v;
    InvalidatePlans();
}
rt::CollectionPtr QX_LibGlobals::OP_Operators() { return state().operators; }
void QX_LibGlobals::setOP_Operators(const rt::CollectionPtr& v) { state().operators = v; }

std::uint64_t QX_LibGlobals::PlanGeneration() { return state().planGeneration; }
// Two setters that call this take the number from 1 to 3, so compare for inequality, not for a
// step of one. Setters notice only a replaced holder: code that alters a holder's contents in
// place has to see that this is called.
void QX_LibGlobals::InvalidatePlans() { ++state().planGeneration; }
