/*
 * Puts an application object in front of the engine's current one and turns Details enquiries into
 * record editors. The object it replaced stays in previous_, which receives the error, status and
 * event calls and the class names not handled here, until Disconnect reinstalls it. An enquiry
 * comes in through CreateObject and goes to GetAppObject, which reads the entity's name from it
 * and tries the fixed names first, then a global naming an editor class, and last the library's
 * record editor. The connect string and the member table for calls by name stand apart from that
 * path.
 */
#include "contacts/app/clsApplication.h"
#include "contacts/app/CalendarWindow.h"
#include "contacts/app/clsEditUser.h"

#include "common/Proc.h"
#include "contacts/app/modSale.h"
#include "contacts/records/clsEditComm.h"
#include "contacts/records/clsEditCustomer.h"
#include "contacts/records/clsEditField.h"
#include "contacts/records/clsEditFieldMap.h"
#include "contacts/records/clsEditMenuItem.h"
#include "contacts/records/clsEditSale.h"
#include "contacts/records/clsEditSaleItem.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

bool appSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Table and entity are given separately because they can differ: "1Field" edits table "SetFields"
// as entity "Field".
std::shared_ptr<ObjGeneral> appGenericEditor(const QString& table, const QString& entity)
{
    auto editor = ObjGeneral::create();
    editor->tableName = table;
    editor->entName = entity;
    return editor;
}

// The record editor of a business entity: keys from EntityMaxId, stamps, designed flags and defaults.
std::shared_ptr<clsObjGeneral> appRecordEditor(const QString& entity)
{
    auto editor = clsObjGeneral::create();
    editor->setEntName(entity);
    return editor;
}

// The entity of a Details enquiry: the variable after the function's name in its first data item.
QString appDetailsEntity(const std::shared_ptr<OP_Description>& desc)
{
    if (!desc || !desc->Data() || desc->Data()->Count() < 1)
        return QString();
    const OP_ExpressionPtr first = desc->Data()->item(1);
    if (!appSame(OP_Lib::OP_FunctionName(first), "Details"))
        return QString();
    const OP_ExpressionsPtr args = first->Arguments();
    if (!args || args->Count() < 2)
        return QString();
    // A second argument that is not a variable gives an empty name, which GetAppObject answers
    // with nothing.
    const auto var = std::dynamic_pointer_cast<OP_Variable>(args->item(2));
    return var ? var->Name() : QString();
}

}  // namespace

std::shared_ptr<clsApplication> clsApplication::create()
{
    auto app = std::make_shared<clsApplication>();
    // The current application must be read before the new one is installed; the other way round
    // previous_ would be this object itself, and every forwarded call would recurse.
    app->previous_ = QX_LibGlobals::QX_Application();
    QX_LibGlobals::setQX_Application(app);
    return app;
}

clsApplication::~clsApplication() = default;

void clsApplication::Disconnect()
{
    // previous_ is kept afterwards, so calls that still reach this object go on being forwarded.
    if (QX_LibGlobals::QX_Application().get() == this)
        QX_LibGlobals::setQX_Application(previous_);
}

void clsApplication::Release()
{
    rt::runIgnoringErrors({
        [] { Proc::WriteLog(QStringLiteral("Terminate")); },
        [] { modSale::ResetPrivelegedDB(); },
        [this] { Disconnect(); },
    });
}

void clsApplication::ReportError()
{
    // Without a previous application the report is dropped silently, as in the two methods below;
    // CreateObject raises instead, since its caller expects an object.
    if (previous_)
        previous_->ReportError();
}

void clsApplication::ReportStatus(const QString& statusText, bool CanCancel)
{
    if (previous_)
        previous_->ReportStatus(statusText, CanCancel);
}

void clsApplication::CheckEvents()
{
    if (previous_)
        previous_->CheckEvents();
}

rt::ObjectPtr clsApplication::CreateObject(const QString& className, const rt::ObjectPtr& Parameters)
{
    // Parameters of another type become null in the cast, and the answer is then no editor rather
    // than an error.
    if (appSame(className, "GetAppObject"))
        return GetAppObject(std::dynamic_pointer_cast<OP_Description>(Parameters));
    if (appSame(className, "frmCalendar"))
        return CalendarWindow::create();
    if (!previous_)
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsApplication::CreateObject"));
    return previous_->CreateObject(className, Parameters);
}

rt::ObjectPtr clsApplication::GetAppObject(const std::shared_ptr<OP_Description>& desc)
{
    const QString entity = appDetailsEntity(desc);
    if (entity.isEmpty())
        return nullptr;
    // The business entities get the library's record editor until their own editors come; the
    // designer and set-up tables the engine's generic editor.
    if (appSame(entity, "1Field"))
        return appGenericEditor(QStringLiteral("SetFields"), QStringLiteral("Field"));
    if (appSame(entity, "Product_Id"))
        return appGenericEditor(QStringLiteral("Product"), QStringLiteral("Product_Id"));
    if (appSame(entity, "Communication"))
        return clsEditComm::create();
    // The editor takes this list's spelling, not the enquiry's: "customer" becomes "Customer". The
    // inner mObj has an entity name of its own, which must be set to the same value.
    for (const char* person : {"Customer", "Prospect", "Contact", "Organisation"}) {
        if (appSame(entity, person)) {
            auto editor = clsEditCustomer::create();
            editor->entName = QLatin1String(person);
            editor->mObj->setEntName(editor->entName);
            return editor;
        }
    }
    if (appSame(entity, "MenuItem"))
        return clsEditMenuItem::create();
    if (appSame(entity, "UserId"))
        return clsEditUser::create();
    if (appSame(entity, "Sale"))
        return clsEditSale::create();
    if (appSame(entity, "SaleItem"))
        return clsEditSaleItem::create();
    // "Map" is tested first and wins when both constraints are present. With neither, the answer
    // is nothing, and the lookups below are not tried. desc cannot be null here, because a
    // non-empty entity was read from it.
    if (appSame(entity, "Field")) {
        const OP_ExpressionsPtr constraints = desc->Constraints();
        if (constraints && constraints->Contains(rt::Variant(QStringLiteral("Map"))))
            return clsEditFieldMap::create();
        if (constraints && constraints->Contains(rt::Variant(QStringLiteral("Entity"))))
            return clsEditField::create();
        return nullptr;
    }
    // For an entity "Invoice" the global "EditClass_Invoice" is looked up, and its default value
    // is the class to create. The names handled above never get this far, so a global cannot
    // replace their editors.
    if (const rt::ObjectPtr named = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("EditClass_") + entity)) {
        const rt::ObjectPtr editor = rt::ComponentRegistry::instance().create(named->defaultValue().toString());
        // The cast also fails on a null result, so both a missing object and one of the wrong kind
        // raise here.
        if (!std::dynamic_pointer_cast<QX_IAppObject>(editor))
            rt::raise(rt::errTypeMismatch, QStringLiteral("clsApplication::GetAppObject"));
        return editor;
    }
    // The name is not checked: whatever no earlier test claimed gets this editor.
    return appRecordEditor(entity);
}

std::shared_ptr<dao::Database> clsApplication::LockingDatabase() const { return QX_LibGlobals::QX_DB(); }

// For example, "Driver=SQL Server;Server=abc;APP=x" drops the APP item and gives "ODBC;Driver={SQL
// Server};Server=abc;DSN=".
QString clsApplication::LockingConnectString(const QString& iniDatabase)
{
    static const char* const kept[] = {"Driver", "UID", "PWD", "Server", "Database", "DSN", "Trusted_Connection"};
    QString result = QStringLiteral("ODBC");
    const rt::CollectionPtr items = Proc::SplitToCollection(iniDatabase, QStringLiteral(";"), QStringLiteral("\""));
    for (int i = 1; i <= items->Count(); ++i) {
        const QString item = items->Item(rt::Variant(i)).toString();
        for (const char* word : kept) {
            if (item.contains(QLatin1String(word), Qt::CaseInsensitive)) {
                result += QLatin1Char(';') + item;
                // One match is enough: "Driver=SQL Server" contains both "Driver" and "Server" and
                // would otherwise be added twice.
                break;
            }
        }
    }
    // A driver already in braces is left as it is, since "={SQL Server}" does not contain "=SQL
    // Server".
    result = Proc::ReplaceAll(result, QStringLiteral("=SQL Server"), QStringLiteral("={SQL Server}"));
    if (!result.contains(QLatin1String("DSN="), Qt::CaseInsensitive))
        result += QStringLiteral(";DSN=");
    return result;
}

const rt::MemberTable* clsApplication::memberTable() const
{
    // Built on the first call and shared by all instances, so the returned pointer stays valid
    // after this object is gone.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using A = clsApplication;
        t.method<A>(QStringLiteral("Disconnect"), [](A& a, rt::Args&) {
            a.Disconnect();
            return rt::Variant();
        });
        t.method<A>(QStringLiteral("CreateObject"), [](A& a, rt::Args& args) {
            // A second argument that is not an object is passed as null.
            return rt::Variant(a.CreateObject(args.value(0).toString(), args.value(1).isObject() ? args.value(1).toObject() : nullptr));
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
