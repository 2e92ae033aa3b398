#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_IToString.h"

namespace {
struct State {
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
    QX_RelatedPtr children;
    std::shared_ptr<QX_IApplication> application;
    std::shared_ptr<OP_IToString> captionObj;
    std::shared_ptr<OP_IToString> sqlObj;
    rt::CollectionPtr operators;
};
State& state()
{
    static State s;
    return s;
}
}  // namespace

rt::CollectionPtr QX_LibGlobals::QX_Commands() { return state().commands; }
void QX_LibGlobals::setQX_Commands(const rt::CollectionPtr& v) { state().commands = v; }
QString QX_LibGlobals::DB_DatabaseType() { return state().databaseType; }
void QX_LibGlobals::setDB_DatabaseType(const QString& v) { state().databaseType = v; }
std::shared_ptr<QX_ICommandHandler> QX_LibGlobals::QX_CommandHandler() { return state().commandHandler; }
void QX_LibGlobals::setQX_CommandHandler(const std::shared_ptr<QX_ICommandHandler>& v) { state().commandHandler = v; }
rt::CollectionPtr QX_LibGlobals::QX_CommandObjects() { return state().commandObjects; }
void QX_LibGlobals::setQX_CommandObjects(const rt::CollectionPtr& v) { state().commandObjects = v; }
std::shared_ptr<QX_IConvert> QX_LibGlobals::QX_Convert() { return state().convert; }
void QX_LibGlobals::setQX_Convert(const std::shared_ptr<QX_IConvert>& v) { state().convert = v; }
rt::CollectionPtr QX_LibGlobals::OP_FunctionList() { return state().functionList; }
void QX_LibGlobals::setOP_FunctionList(const rt::CollectionPtr& v) { state().functionList = v; }
rt::CollectionPtr QX_LibGlobals::QX_Resources() { return state().resources; }
void QX_LibGlobals::setQX_Resources(const rt::CollectionPtr& v) { state().resources = v; }
QX_FieldsPtr QX_LibGlobals::QX_Fields() { return state().fields; }
void QX_LibGlobals::setQX_Fields(const QX_FieldsPtr& v) { state().fields = v; }
QX_FieldsPtr QX_LibGlobals::QX_Entities() { return state().entities; }
void QX_LibGlobals::setQX_Entities(const QX_FieldsPtr& v) { state().entities = v; }
QX_RelatedPtr QX_LibGlobals::QX_Categories() { return state().categories; }
void QX_LibGlobals::setQX_Categories(const QX_RelatedPtr& v) { state().categories = v; }
QX_RelatedPtr QX_LibGlobals::QX_Parents() { return state().parents; }
void QX_LibGlobals::setQX_Parents(const QX_RelatedPtr& v) { state().parents = v; }
QX_RelatedPtr QX_LibGlobals::QX_Depends() { return state().depends; }
void QX_LibGlobals::setQX_Depends(const QX_RelatedPtr& v) { state().depends = v; }
QX_RelatedPtr QX_LibGlobals::QX_Children() { return state().children; }
void QX_LibGlobals::setQX_Children(const QX_RelatedPtr& v) { state().children = v; }
std::shared_ptr<QX_IApplication> QX_LibGlobals::QX_Application() { return state().application; }
void QX_LibGlobals::setQX_Application(const std::shared_ptr<QX_IApplication>& v) { state().application = v; }
std::shared_ptr<OP_IToString> QX_LibGlobals::QX_GetCaptionObj() { return state().captionObj; }
void QX_LibGlobals::setQX_GetCaptionObj(const std::shared_ptr<OP_IToString>& v) { state().captionObj = v; }
std::shared_ptr<OP_IToString> QX_LibGlobals::QX_GetSQLObj() { return state().sqlObj; }
void QX_LibGlobals::setQX_GetSQLObj(const std::shared_ptr<OP_IToString>& v) { state().sqlObj = v; }
rt::CollectionPtr QX_LibGlobals::OP_Operators() { return state().operators; }
void QX_LibGlobals::setOP_Operators(const rt::CollectionPtr& v) { state().operators = v; }
