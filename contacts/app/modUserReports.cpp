/*
 * Turns an edited enquiry into a menu row and removes such rows again. ReportAdd collects the
 * user's input first (the enquiry, then the name), so that a cancelled step raises 18000 before
 * the database is touched; only then does it work out the next number and insert. ReportDelete
 * reads the selected rows through the engine, checks them all, asks, and then deletes them one by
 * one. Both methods need the engine's open database and end by telling the command handler to
 * refresh the "MenuItem" entity.
 */
#include "contacts/app/modUserReports.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/clsReports.h"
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
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kUserReportsSource = QStringLiteral("clsOperations");

void userReportsSend(const QString& command, const QString& parameter)
{
    // Without a command handler nothing is sent and no error arises; the handler's answer is not
    // used either.
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

std::shared_ptr<dao::Database> userReportsDb(const QString& member)
{
    // Raises 18100 naming the calling method instead of returning nothing, so callers use the
    // result untested.
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, kUserReportsSource + QStringLiteral("::") + member, QStringLiteral("No database open"));
    return db;
}

}  // namespace

void modUserReports::ReportAdd()
{
    const QString source = kUserReportsSource + QStringLiteral("::ReportAdd");
    const QString main = LibraryState::instance().MainEntityName();
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    // A missing handler and a false answer from the editor both count as Cancel.
    if (!handler || !handler->Execute(QStringLiteral("cmdEditQueryModal"), QStringLiteral("get (") + main + QStringLiteral(" Details) @()")))
        rt::raise(18000, source, QStringLiteral("Request cancelled"));

    QString text;
    // A failed read of the global leaves the text empty, which goes on to the same test as any
    // other unreadable enquiry.
    rt::tryRun([&] {
        const auto edited = std::dynamic_pointer_cast<OP_Expression>(QX_LibGlobals2::QX_GetGlobal(EditedQueryGlobal()));
        text = edited ? OP_Lib::OP_GetValue(edited).toString() : QString();
    });
    // The cast gives nothing when the text reads as something other than a description, and that
    // also ends as a cancelled request.
    const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(text));
    if (!desc)
        rt::raise(18000, source, QStringLiteral("Request cancelled"));
    // The parameter items are taken from the description while it still has its parameters;
    // OP_RemoveParameters then works on a copy, so that "desc" is left alone.
    const QStringList items = clsReports::ParameterItems(desc);
    const OP_DescriptionPtr plain = OP_Lib::OP_RemoveParameters(std::dynamic_pointer_cast<OP_Description>(desc->Copy()));

    QString name;
    const bool given = rt::HostServices::inputBox().ask(QStringLiteral("How would you like to call your report ?"),
                                                        LibraryState::instance().ApplicationTitle, QString(), name);
    // Trimmed before the test so that a name of spaces only counts as blank, and the trimmed text
    // is what gets stored.
    name = name.trimmed();
    if (!given || name.isEmpty())
        rt::raise(18000, source, QStringLiteral("Request cancelled"));

    const auto db = userReportsDb(QStringLiteral("ReportAdd"));
    // Stands only when the query gives no row; otherwise the highest Seq_No of the existing report
    // rows plus 10 is used, so 120 leads to 130.
    long number = 10;
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT MAX(Seq_No) FROM ZuRez_Menus WHERE MenuItem LIKE ?"),
                                    dao::Params{rt::Variant(QStringLiteral("MnuReportCustomer*"))}, dao::dbOpenSnapshot);
        if (!rs->Eof())
            number = long(RecordValues::number(rs->value(0))) + 10;
        rs->Close();
    }
    // Padded to at least three digits: 10 gives "010", while 1000 stays "1000".
    const QString digits = QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
    // With items A and B and the main entity M the text after the enquiry is ", (A, B, ?(M))";
    // without items it is ", ( ?(M))", the comma being added only after an item.
    const QString params = plain->toString() + QStringLiteral(", (") + items.join(QStringLiteral(", ")) +
                           (items.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral(" ?(") + main + QStringLiteral("))");
    // One list serves both the size check and the INSERT, so its order must match the column lists
    // of both. The name goes in twice, as Title and as Caption.
    const dao::Params row{rt::Variant(QStringLiteral("MnuReportCustomer") + digits), rt::Variant(QStringLiteral("Menu_Dynamic_Database")),
                          rt::Variant(int(number)), rt::Variant(name), rt::Variant(name), rt::Variant(QStringLiteral("cmdView")),
                          rt::Variant(params)};
    // A name longer than the menu's caption holds is refused (3163), as the menu-item editor refuses it.
    db->CheckFieldSizes(QStringLiteral("ZuRez_Menus"),
                        {QStringLiteral("MenuItem"), QStringLiteral("Menu"), QStringLiteral("Seq_No"), QStringLiteral("Title"),
                         QStringLiteral("Caption"), QStringLiteral("Command"), QStringLiteral("Params")},
                        row);
    // IsUserReport is written as a fixed 1; the DELETE in ReportDelete removes only rows where it
    // is not 0.
    db->Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) VALUES (\r\n"
                               "?, ?, ?, ?, ?, ?, ?, 1)"),
                row, dao::dbFailOnError);
    userReportsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("MenuItem"));
}

void modUserReports::ReportDelete(const OP_ExpressionsPtr& RepFixed)
{
    const QString source = kUserReportsSource + QStringLiteral("::ReportDelete");
    auto desc = std::dynamic_pointer_cast<OP_Description>(
        OP_Lib::OP_ReadDescription(QStringLiteral("get (MenuItem, Command, Params) by (MenuItem)")));
    desc->setFixed(clsReports::ReportSelection(RepFixed));
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    QStringList items;
    if (rows) {
        // A failing MoveFirst, as on an empty record set, is passed over; the loop's Eof test then
        // ends it at once.
        rt::tryRun([&] { rows->MoveFirst(); });
        for (; !rows->Eof(); rows->MoveNext()) {
            // A row without the field still adds an empty name, so it is counted and has to pass
            // the user report check like the others.
            const QX_DataMemberPtr m = rows->Fields() ? rows->Fields()->item(QStringLiteral("MenuItem")) : nullptr;
            items << (m ? RecordValues::text(m->Value()) : QString());
        }
    }
    if (items.isEmpty())
        rt::raise(18500, source, QStringLiteral("Report not found"));
    // A selection that reaches any system row removes nothing.
    for (const QString& item : items)
        if (!clsReports::IsUserReport(item))
            rt::raise(18500, source, QStringLiteral("Report not found"));

    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(QString(), false);
    // Any answer but OK returns quietly, without an error and without a refresh.
    if (modGlobals::ShowMessage(QStringLiteral("You are about to remove %s1 report(s). \r\nDo you wish to proceed ?"), rt::vbOKCancel,
                                {rt::Variant(int(items.size()))}) != rt::vbOK)
        return;
    const auto db = userReportsDb(QStringLiteral("ReportDelete"));
    // The condition on IsUserReport repeats the earlier check inside the statement itself, so a
    // system row stays even if its name gets this far.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        db->Execute(QStringLiteral("DELETE FROM ZuRez_Menus WHERE MenuItem = ? AND IsUserReport <> 0"), dao::Params{rt::Variant(items[i])},
                    dao::dbFailOnError);
    userReportsSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("MenuItem"));
}

}  // namespace Clientbook
