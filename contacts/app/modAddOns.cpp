/*
 * Lists the add-on modules of the open database and un-installs one of them. DeleteModule runs in
 * a fixed order: it reads the module number from the selection, checks that the module may go,
 * asks the user, and only then writes. The writes share one transaction, so a failure leaves the
 * system tables as they were. Refreshing and re-opening are sent as commands after the commit,
 * through the library's shared command handler.
 */
#include "contacts/app/modAddOns.h"

#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

void addOnsSend(const QString& command, const QString& parameter)
{
    // Without a command handler the command is dropped silently and the caller goes on.
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// The system tables an un-install cleans, with the column that holds the registered key.
struct AddOnTable {
    const char* table;
    const char* key;
};
const AddOnTable kAddOnTables[] = {
    {"ZuRez_Menus", "MenuItem"},     {"ZuRez_Commands", "Command"}, {"ZuRez_DBObjects", "dbObject"},
    {"ZuRez_QueryRules", "QueryRule"}, {"ZuRez_Categories", "Field"}, {"ZuRez_Fields", "Field"},
};

}  // namespace

void modAddOns::ListAddOns()
{
    const rt::Variant count = QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("ZuRez_Modules"), QStringLiteral("IsApplication=0"));
    // A lookup that yields Null or Empty counts as no add-ons, the same as a count of 0.
    if (count.isNull() || count.isEmpty() || count.toLong() < 1)
        rt::raise(18500, QStringLiteral("clsOperations::ListAddOns"), QStringLiteral("No add-ons are installed in this database"));
    addOnsSend(QStringLiteral("cmdListView"),
               QStringLiteral("get (Module Details (Module_Name, IsInstalled, IsReversible)) @(IsApplication=0), ()"));
}

void modAddOns::DeleteModule(const OP_ExpressionsPtr& Fixed)
{
    const QString source = QStringLiteral("clsOperations::DeleteModule");
    // A missing selection becomes an empty list, which finds no module below and ends in error
    // 18501.
    const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    QString value;
    bool found = false;
    for (const OP_ExpressionPtr& item : *normal) {
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1
                             ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                             : nullptr;
        // Looks for an item whose first argument is the variable Module. The loop does not stop at
        // a match, so with several such items the last one's value counts.
        if (var && RecordValues::same(var->Name(), QStringLiteral("Module"))) {
            found = true;
            value = RecordValues::text(OP_Lib::OP_GetSoleValueFromFixed(item)).trimmed();
        }
    }
    bool numeric = false;
    const int module = value.toInt(&numeric);
    // Three cases share this error: no Module item, a blank value, and a text that is not one
    // whole number. "12" passes, "1,2" does not.
    if (!found || value.isEmpty() || !numeric)
        rt::raise(18501, source, QX_Lib2::TranslateString(QStringLiteral("Please select a single module to remove then try again")));

    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
    QString name;
    rt::Variant reversible = rt::Variant::null();
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Module_Name, IsReversible FROM ZuRez_Modules WHERE Module = ?"),
                                    dao::Params{rt::Variant(module)}, dao::dbOpenSnapshot);
        if (!rs->Eof()) {
            name = RecordValues::text(rs->value(0));
            reversible = rs->value(1);
        }
        rs->Close();
    }
    // Null counts as reversible.
    if (!reversible.isNull() && !reversible.isEmpty() && reversible.toLong() == 0)
        rt::raise(18700, source,
                  QStringLiteral("We cannot un-install module '") + name +
                      QStringLiteral("' because it has made irreversible changes to your database.\r\n") +
                      QStringLiteral("To remove it, create a new database using Setup department and load all records from the current one."));
    // Cancel raises an error instead of returning, so the caller learns that nothing was
    // un-installed. No table has been changed up to here.
    if (rt::MsgBox(QStringLiteral("Are you sure you want to un-install ") + name + QStringLiteral("?"), rt::vbOKCancel,
                   QString(), nullptr) != rt::vbOK)
        rt::raise(18000, source, QStringLiteral("Request cancelled"));
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QStringLiteral("Uninistalling ") + name, false);

    // Only rows this module registered and no other module did: the user's own rows, registered by
    // none, stay.
    db->BeginTrans();
    try {
        // The module number is bound twice, once for the IN list and once for the NOT IN list of
        // each statement.
        const dao::Params both{rt::Variant(module), rt::Variant(module)};
        for (const AddOnTable& t : kAddOnTables) {
            const QString key = QLatin1String(t.key);
            // If modules 3 and 5 both registered an object, un-installing 3 keeps its row, because
            // 5 still lists it. Once 3's registrations are gone, un-installing 5 removes the row.
            // Table and column names come from the constant array, as a parameter cannot stand for
            // a name.
            db->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(t.table) + QStringLiteral(" WHERE ") + key +
                            QStringLiteral(" IN (SELECT Object FROM ZuRez_Modules_Objects WHERE Module = ?) AND ") + key +
                            QStringLiteral(" NOT IN (SELECT Object FROM ZuRez_Modules_Objects WHERE Module <> ?)"),
                        both, dao::dbFailOnError);
        }
        // This has to follow the loop: its subqueries read these registrations, and without them
        // no system row would match.
        db->Execute(QStringLiteral("DELETE FROM ZuRez_Modules_Objects WHERE Module = ?"), dao::Params{rt::Variant(module)},
                    dao::dbFailOnError);
        // The module's own row stays and is marked as not installed. With IsReversible at 0,
        // another un-install stops at error 18700 above for as long as the value stays.
        db->Execute(QStringLiteral("UPDATE ZuRez_Modules SET IsInstalled = 0, IsReversible = 0 WHERE Module = ?"),
                    dao::Params{rt::Variant(module)}, dao::dbFailOnError);
        db->CommitTrans();
    } catch (...) {
        // The rollback has its own guard so that a failure in it does not replace the error that
        // is thrown on.
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }

    addOnsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("Module"));
    modGlobals::ShowMessage(QStringLiteral("Done!"), rt::vbOKOnly);
    // Re-opening comes last, after the user has closed the message.
    addOnsSend(QStringLiteral("cmdReopenDatabase"), QString());
}

}  // namespace Clientbook
