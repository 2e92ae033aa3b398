/*
 * Switches password protection of the open database on and off, sets users' passwords and edits
 * the filter stored with each user. Users live in the ZuRez_Users table, while the switch is the
 * parameter SecureDatabase, which the administrator check reads again whenever it is asked.
 * Screens are not opened from here directly, apart from messages and the password question:
 * commands are sent to the framework's handler, which runs menu rows by name. Editing a filter
 * therefore takes two calls: EditUser remembers the user and opens the details row, and UpdateUser
 * later writes the result to that remembered user. Refusals and cancelled requests are raised as
 * runtime errors, so nothing after them in the method runs.
 */
#include "contacts/app/modSecurity.h"

#include "contacts/app/frmPassword.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

// The UserId that EnableSecurity writes and IsAdministrator compares with the current user.
// Another value here would no longer match the administrator's row in databases already protected.
const QString kSecAdmin = QStringLiteral("Admin");
const QString kSecCrLf = QStringLiteral("\r\n");

// Holds the installed password question. It is empty until InstallPasswordAsker is called, and
// while it is empty the callers fall back to the dialog of frmPassword. Being a function's static,
// it is created at its first use and so does not depend on the order in which other statics are
// initialised.
modSecurity::PasswordAsker& secAsker()
{
    static modSecurity::PasswordAsker asker;
    return asker;
}

// The user chosen in EditUser, kept for the later UpdateUser, whose parameters hold only filter
// items and do not say whose they are. There is one value for the whole process, so a second
// EditUser replaces the first.
QString& secEditedUser()
{
    static QString user;
    return user;
}

// Raises in the name of the calling operation when no database is open, so callers may dereference
// the result without a check of their own.
std::shared_ptr<dao::Database> secDatabase(const QString& source)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));
    return db;
}

// Without a command handler the command is dropped silently; callers get no sign of it.
void secSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// Runs a SELECT COUNT(*) and answers its first column; a result without rows counts as 0.
// EnableSecurity uses it to choose between INSERT and UPDATE.
int secCount(dao::Database& db, const QString& sql, const dao::Params& params)
{
    auto rs = db.OpenRecordset(sql, params, dao::dbOpenSnapshot);
    const int n = rs->Eof() ? 0 : int(rs->value(0).toLong());
    rs->Close();
    return n;
}

// Runs the statements in one transaction; a failure rolls all of them back and is raised.
void secInTransaction(dao::Database& db, const std::function<void()>& work)
{
    db.BeginTrans();
    try {
        work();
        // The commit stands inside the try, so a commit that fails is rolled back like a failed
        // statement.
        db.CommitTrans();
    } catch (...) {
        // The rollback may fail too; tryRun keeps that second error from replacing the first one,
        // which is then raised again.
        rt::tryRun([&] { db.Rollback(); });
        throw;
    }
}

// dbFailOnError makes a failing statement raise. Without it secInTransaction would not learn of
// the failure and would commit the statements around it.
void secExec(dao::Database& db, const QString& sql, const dao::Params& params = {})
{
    db.Execute(sql, params, dao::dbFailOnError);
}

// The variable a fixed item sets.
QString secItemName(const OP_ExpressionPtr& item)
{
    // An item is either an operation, such as UserId=?, whose first argument is the variable
    // (arguments count from 1), or a bare variable. Anything else gives an empty name.
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1
                         ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                         : std::dynamic_pointer_cast<OP_Variable>(item);
    return var ? var->Name() : QString();
}

// The filter stored for a user, read from the users' table itself: the data engine knows that table
// only while password protection is on, and a user's filter outlives its switching off.
QString secStoredFilter(dao::Database& db, const QString& user)
{
    // A user without a row gives an empty text, which the callers treat as no filter stored.
    QString stored;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT UserFilter FROM ZuRez_Users WHERE UserId = ?"), dao::Params{rt::Variant(user)},
                               dao::dbOpenSnapshot);
    if (!rs->Eof())
        stored = RecordValues::text(rs->value(0));
    rs->Close();
    return stored;
}

// The UserId values of the users the items select.
QStringList secSelectedUsers(const OP_ExpressionsPtr& Fixed)
{
    // The query is written without conditions; the selection is put in as the description's fixed
    // items, so the data engine does the filtering. With no items it would select without
    // restriction, which is why EnterPassword and EditUser turn an empty selection away before
    // calling.
    const QString query = QStringLiteral("get (UserId) @()");
    auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(query));
    auto fixed = OP_Expressions::create();
    if (Fixed)
        for (const OP_ExpressionPtr& item : *Fixed)
            fixed->Add(item->Copy());
    desc->setFixed(fixed);
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    QStringList users;
    if (!rows)
        return users;
    // Moving to the first row may raise when there are no rows; the error is swallowed and the
    // loop then ends at once on Eof.
    rt::tryRun([&] { rows->MoveFirst(); });
    for (; !rows->Eof(); rows->MoveNext()) {
        const auto fields = rows->Fields();
        const auto id = fields ? fields->item(QStringLiteral("UserId")) : nullptr;
        // A row without the field still adds an entry, so the size of the list stays the number of
        // rows, on which EnterPassword relies.
        users << (id ? RecordValues::text(id->Value()) : QString());
    }
    return users;
}

// The items of the first parameter of "UpdateUser" written in text, normalised by variable.
OP_ExpressionsPtr secFilterItems(const QString& text)
{
    // The text is read as if it were the parameters of an UpdateUser call: its first parameter is
    // the bracketed group, and that group's arguments are the items. UpdateUser stores its filter
    // in brackets for this reason. "()" gives an empty list, not null, so callers can loop over
    // the result directly.
    const OP_ExpressionsPtr params = OP_Lib::OP_GetParameters(QStringLiteral("UpdateUser"), text);
    const OP_ExpressionPtr first = params && params->Count() >= 1 ? params->item(1) : nullptr;
    const OP_ExpressionsPtr items = first ? first->Arguments() : nullptr;
    return OP_Lib::OP_NormaliseFixed(items ? items : OP_Expressions::create());
}

QString secItemsText(const OP_ExpressionsPtr& items)
{
    return items ? items->toString() : QString();
}

// A command of the users run without a selection (a set-up button): with users, the row that asks
// for one runs; a database without users says so instead of asking.
void secAskForUser(const QString& source, const QString& askingRow)
{
    // The count comes first because a prompt for a user would have nothing to offer in an empty
    // table. With users present, the asking row prompts for one, and its command then arrives with
    // a selection and takes the other path.
    const auto db = secDatabase(source);
    if (secCount(*db, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Users"), {}) == 0) {
        modGlobals::ShowMessage(QStringLiteral("There are no users in this database.") +
                                    QStringLiteral("\r\nUsers are kept once password protection is enabled in Set-up."),
                                rt::vbOKOnly);
        return;
    }
    secSend(QStringLiteral("ExecPromptParam"), askingRow);
}

}  // namespace

// Replaces the password question for later calls; installing an empty one brings back the standard
// dialog.
void modSecurity::InstallPasswordAsker(PasswordAsker asker)
{
    secAsker() = std::move(asker);
}

// Protection counts as off without an open database, or when the parameter is absent, blank or
// "No" in any case. Any other value counts as on, so "Yes" is not the only text that protects.
bool modSecurity::ProtectionOn()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return false;
    QString value;
    rt::tryRun([&] {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = ?"),
                                    dao::Params{rt::Variant(QStringLiteral("SecureDatabase"))}, dao::dbOpenSnapshot);
        if (!rs->Eof())
            value = RecordValues::text(rs->value(0)).trimmed();
        rs->Close();
    });
    return !value.isEmpty() && value.compare(QStringLiteral("No"), Qt::CaseInsensitive) != 0;
}

// Reads the global userId, which the engine holds as a pair of name and value. The result is empty
// when there is no such pair.
QString modSecurity::CurrentUser()
{
    const auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"), QString()));
    return pair ? RecordValues::text(pair->Value()).trimmed() : QString();
}

// While protection is off everyone passes as administrator. EnableSecurity needs this: before the
// first switching on there may be no Admin row to log in with.
bool modSecurity::IsAdministrator()
{
    return !ProtectionOn() || CurrentUser().compare(kSecAdmin, Qt::CaseInsensitive) == 0;
}

// Raises 18500 unless the user is the administrator. It must be called before the first change,
// since it undoes nothing.
void modSecurity::RequireAdministrator(const QString& source)
{
    if (!IsAdministrator())
        rt::raise(18500, source, QStringLiteral("Only the administrator can change users and passwords"));
}

QStringList modSecurity::UsersWithoutPassword()
{
    QStringList users;
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return users;
    // A password of blanks only counts as missing, in line with the refusal of blank passwords in
    // EnableSecurity and EnterPassword.
    auto rs = db->OpenRecordset(QStringLiteral("SELECT UserId FROM ZuRez_Users WHERE Password IS NULL OR TRIM(Password) = '' ORDER BY UserId"),
                                dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        users << RecordValues::text(rs->value(0));
    rs->Close();
    return users;
}

QString modSecurity::EditedUser()
{
    return secEditedUser();
}

// "Y" switches protection on and "N" off, in either case and with blanks around them ignored;
// another value changes no rows. Questions are asked before the transaction begins, so none is
// held open while a dialog waits. Cancelling raises 18000, which also skips the reopening at the
// end.
void modSecurity::EnableSecurity(const QString& v)
{
    const QString source = QStringLiteral("clsOperations::EnableSecurity");
    const QString choice = v.trimmed();
    if (choice.compare(QStringLiteral("Y"), Qt::CaseInsensitive) == 0) {
        // Switching on over a protected database would let anyone replace the administrator's password.
        RequireAdministrator(source);
        if (modGlobals::ShowMessage(QStringLiteral("This function will make this database password-protected.") + kSecCrLf +
                                        QStringLiteral("Your user name will be 'Admin', with the password you enter next."),
                                    rt::vbOKCancel) != rt::vbOK)
            rt::raise(18000, source, QStringLiteral("Request cancelled"));
        QString password;
        const PasswordAsker asker = secAsker() ? secAsker() : PasswordAsker(&frmPassword::AskPassword);
        if (!asker(password))
            rt::raise(18000, source, QStringLiteral("Request cancelled"));
        if (password.trimmed().isEmpty())
            rt::raise(18503, source, QStringLiteral("The password must not be blank"));
        // Only the hash goes to the database. The characters are overwritten before clear(), which
        // by itself would give up the buffer with the text still in it.
        const QString hash = QX_Lib::QX_HashPassword(password);
        password.fill(QLatin1Char(' '));
        password.clear();

        const auto db = secDatabase(source);
        secInTransaction(*db, [&] {
            // An Admin row may remain from an earlier time of protection, because switching off
            // keeps ZuRez_Users. It is then updated: the new password replaces the old one and the
            // filter goes back to "()", no restriction.
            if (secCount(*db, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Users WHERE UserId = ?"), {rt::Variant(kSecAdmin)}) == 0)
                secExec(*db, QStringLiteral("INSERT INTO ZuRez_Users (UserId, UserFilter, Password) VALUES (?, '()', ?)"),
                        {rt::Variant(kSecAdmin), rt::Variant(hash)});
            else
                secExec(*db, QStringLiteral("UPDATE ZuRez_Users SET UserFilter = '()', Password = ? WHERE UserId = ?"),
                        {rt::Variant(hash), rt::Variant(kSecAdmin)});
            // The user table is a system object: a structure run leaves it alone, as it leaves every
            // table of the program's own (it has no designed fields to review).
            if (secCount(*db, QStringLiteral("SELECT COUNT(*) FROM ZuRez_DBObjects WHERE dbObject = ?"), {rt::Variant(QStringLiteral("ZuRez_Users"))}) == 0)
                secExec(*db, QStringLiteral("INSERT INTO ZuRez_DBObjects (dbObject, CopyOrder, Class, FieldsList, Uids, IsSystem) VALUES "
                                            "('ZuRez_Users', 10, 'Table', 'AutoDetect', 'UserId', 1)"));
            else
                secExec(*db, QStringLiteral("UPDATE ZuRez_DBObjects SET IsSystem = 1 WHERE dbObject = 'ZuRez_Users' AND IsSystem = 0"));
            // This rule and the ZuRez_DBObjects row above describe the users' table to the data
            // engine; switching off deletes both again.
            if (secCount(*db, QStringLiteral("SELECT COUNT(*) FROM ZuRez_QueryRules WHERE QueryRule = ?"), {rt::Variant(QStringLiteral("ZuRez_Users"))}) == 0)
                secExec(*db, QStringLiteral("INSERT INTO ZuRez_QueryRules (QueryRule, Class, DBObject, Entity) VALUES "
                                            "('ZuRez_Users', 'QX_QR_Table2', 'ZuRez_Users', 'UserId')"));
            // The insert covers a database that never had the parameter, the update after it one
            // where switching off left "No".
            if (secCount(*db, QStringLiteral("SELECT COUNT(*) FROM ZuRez_Parameters WHERE ParamName = ?"), {rt::Variant(QStringLiteral("SecureDatabase"))}) == 0)
                secExec(*db, QStringLiteral("INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('SecureDatabase', 'Yes')"));
            secExec(*db, QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue='Yes' WHERE ParamName = 'SecureDatabase'"));
            // The same menu row serves both directions: its caption and parameter are turned
            // round, so the next click passes "N". The switching off below turns them back to "Y".
            secExec(*db, QStringLiteral("UPDATE ZuRez_Menus SET Caption = 'Disable Password Protection', Params='N' WHERE MenuItem = 'MnuEnableSecurity'"));
            secExec(*db, QStringLiteral("UPDATE ZuRez_Menus SET Menu='Menu_Setup' WHERE MenuItem = 'UserList'"));
        });

        QString done = QStringLiteral("Your user name is 'Admin', with the password you entered.") + kSecCrLf +
                       QStringLiteral("Use function Set-up -> Users to change, add or delete user names");
        // Read after the commit, so Admin, whose password has just been set, is not in the list.
        const QStringList blank = UsersWithoutPassword();
        if (!blank.isEmpty())
            done += kSecCrLf + QStringLiteral("These users have no password and cannot log in until one is set: ") +
                    blank.join(QStringLiteral(", "));
        modGlobals::ShowMessage(done, rt::vbOKOnly);
    } else if (choice.compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0) {
        RequireAdministrator(source);
        if (modGlobals::ShowMessage(QStringLiteral("This function will disable password-protection.") + kSecCrLf +
                                        QStringLiteral("Any person will be able to use the database."),
                                    rt::vbOKCancel) != rt::vbOK)
            rt::raise(18000, source, QStringLiteral("Request cancelled"));
        const auto db = secDatabase(source);
        // The mirror of switching on, except that ZuRez_Users keeps its rows: passwords and
        // filters are there again when protection returns.
        secInTransaction(*db, [&] {
            secExec(*db, QStringLiteral("DELETE FROM ZuRez_DBObjects WHERE dbObject = 'ZuRez_Users'"));
            secExec(*db, QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE QueryRule = 'ZuRez_Users'"));
            secExec(*db, QStringLiteral("UPDATE ZuRez_Parameters SET ParamValue='No' WHERE ParamName = 'SecureDatabase'"));
            secExec(*db, QStringLiteral("UPDATE ZuRez_Menus SET Caption = 'Enable Password Protection', Params='Y' WHERE MenuItem = 'MnuEnableSecurity'"));
            secExec(*db, QStringLiteral("UPDATE ZuRez_Menus SET Menu='Menu_None' WHERE MenuItem = 'UserList'"));
        });
    }
    // Sent after the commit, so that the reopened database is read with the new settings.
    secSend(QStringLiteral("cmdReopenDatabase"), QString());
}

// Sets the password of exactly one selected user; a selection of none or of several raises 18101
// before the password is asked for.
void modSecurity::EnterPassword(const OP_ExpressionsPtr& Fixed)
{
    const QString source = QStringLiteral("clsOperations::EnterPassword");
    // Without a selection (the set-up button): the user is asked for, picked from the users.
    if (!Fixed || Fixed->Count() == 0) {
        secAskForUser(source, QStringLiteral("MnuEnterPassword"));
        return;
    }
    const QStringList users = secSelectedUsers(Fixed);
    if (users.size() != 1)
        rt::raise(18101, source, QStringLiteral("Selection must contain a single user only"));
    const QString user = users.first();
    // Anyone sets his own password; another user's only the administrator.
    if (user.compare(CurrentUser(), Qt::CaseInsensitive) != 0)
        RequireAdministrator(source);
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    QString password;
    // The asker is copied, so the call does not depend on what is installed in the meantime. It
    // answers false when the user cancels.
    const PasswordAsker asker = secAsker() ? secAsker() : PasswordAsker(&frmPassword::AskPassword);
    if (!asker(password))
        rt::raise(18000, source, QStringLiteral("Request cancelled"));
    if (password.trimmed().isEmpty())
        rt::raise(18503, source, QStringLiteral("The password must not be blank"));
    const QString hash = QX_Lib::QX_HashPassword(password);
    password.fill(QLatin1Char(' '));
    password.clear();
    const auto db = secDatabase(source);
    secExec(*db, QStringLiteral("UPDATE ZuRez_Users SET Password = ? WHERE UserId = ?"), {rt::Variant(hash), rt::Variant(user)});
    modGlobals::ShowMessage(QStringLiteral("Password changed!"), rt::vbOKOnly);
}

// Opens the details row with the user's stored filter filled in. The administrator check stands
// before the empty selection is handled, so others are refused before they are asked to pick a
// user.
void modSecurity::EditUser(const OP_ExpressionsPtr& Fixed)
{
    const QString source = QStringLiteral("clsOperations::EditUser");
    RequireAdministrator(source);
    // Without a selection (the set-up button): the user is asked for, picked from the users.
    if (!Fixed || Fixed->Count() == 0) {
        secAskForUser(source, QStringLiteral("MnuEditUser"));
        return;
    }
    const QStringList users = secSelectedUsers(Fixed);
    // UpdateUser writes to this user. Of several selected users the first is taken, and an empty
    // selection clears the name left by an earlier edit.
    secEditedUser() = users.isEmpty() ? QString() : users.first();
    const QString stored = users.isEmpty() ? QString() : secStoredFilter(*secDatabase(source), users.first());
    // A user without restriction ("()" or nothing stored) gets the row's own defaults.
    const OP_ExpressionsPtr storedItems = stored.trimmed().isEmpty() ? OP_Expressions::create() : secFilterItems(stored);
    if (storedItems->Count() == 0) {
        secSend(QStringLiteral("cmdExec"), QStringLiteral("EditUserDetails"));
        return;
    }
    // The row's own parameters define which items the screen prompts for, and in which order.
    const QString params = RecordValues::text(QX_Lib::QXLookup(QStringLiteral("Params"), QStringLiteral("ZuRez_Menus"),
                                                               QStringLiteral("MenuItem='EditUserDetails'")));
    const OP_ExpressionsPtr defaults = secFilterItems(params);
    auto merged = OP_Expressions::create();
    // Each default gives way to a stored item on the same variable. With defaults on A and B and
    // stored items on A and C, the screen gets the stored A and the default B. C is not shown;
    // UpdateUser carries it over from the stored filter.
    for (const OP_ExpressionPtr& d : *defaults) {
        OP_ExpressionPtr chosen = d;
        for (const OP_ExpressionPtr& s : *storedItems)
            if (RecordValues::same(secItemName(s), secItemName(d)))
                chosen = s;
        merged->Add(chosen->Copy());
    }
    secSend(QStringLiteral("ExecPromptParam"), QStringLiteral("EditUserDetails, (") + secItemsText(merged) + QLatin1Char(')'));
}

// Writes the filter of the user chosen in EditUser, which must have run before. The old filter is
// replaced as a whole, so items that the screen could not show are first added to the new ones.
void modSecurity::UpdateUser(const OP_ExpressionsPtr& Fixed)
{
    const QString source = QStringLiteral("clsOperations::UpdateUser");
    RequireAdministrator(source);
    const QString user = secEditedUser();
    const auto db = secDatabase(source);
    auto items = OP_Lib::OP_NormaliseFixed(Fixed ? Fixed : OP_Expressions::create());
    // Items the screen did not prompt for stay as they were stored.
    const QString stored = secStoredFilter(*db, user);
    if (!stored.trimmed().isEmpty()) {
        const QString params = RecordValues::text(QX_Lib::QXLookup(QStringLiteral("Params"), QStringLiteral("ZuRez_Menus"),
                                                                   QStringLiteral("MenuItem='EditUserDetails'")));
        const OP_ExpressionsPtr defaults = secFilterItems(params);
        const OP_ExpressionsPtr storedItems = secFilterItems(stored);
        for (const OP_ExpressionPtr& s : *storedItems) {
            bool prompted = false;
            for (const OP_ExpressionPtr& d : *defaults)
                prompted = prompted || RecordValues::same(secItemName(s), secItemName(d));
            bool given = false;
            for (const OP_ExpressionPtr& i : *items)
                given = given || RecordValues::same(secItemName(s), secItemName(i));
            // With defaults on A and B, stored items on A and C, and only B given, the result is B
            // and C. A was prompted for and left out, so it is dropped, while C was never offered
            // and stays. The test on given items keeps a variable from appearing twice.
            if (!prompted && !given)
                items->Add(s->Copy());
        }
    }
    // The brackets make the text readable again for secFilterItems; without items "()" is stored,
    // which EditUser takes as no restriction.
    secExec(*db, QStringLiteral("UPDATE ZuRez_Users SET UserFilter = ? WHERE UserId = ?"),
            {rt::Variant(QLatin1Char('(') + secItemsText(items) + QLatin1Char(')')), rt::Variant(user)});
    secSend(QStringLiteral("cmdCloseParamScreen"), QString());
    // Follows the update, so that whatever shows users is refreshed from the new row.
    secSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("UserId"));
}

}  // namespace Clientbook
