#include "contacts/app/modOlderMenus.h"

#include "common/Proc.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

#include <QHash>
#include <QList>

namespace Clientbook {

namespace {

// The rows that open the details of a record by name, and the list's details row whose tabs they
// show (a communication's details have none).
struct DetailsRow {
    const char* item;
    const char* tabsFrom;
};
const DetailsRow kDetailsRows[] = {{"MnuViewSaleDetails", "MnuSaleDetails"},
                                   {"MnuViewCommDetails", "MnuCommDetails"},
                                   {"MnuReminderDetails", "MnuCommDetails"},
                                   {"MnuGenCommDetails", "MnuCommDetails"}};

// Rows whose parameters earlier versions wrote otherwise, and what they are now; mended only while they
// are still exactly as written then.
struct ParamsMend {
    const char* item;
    const char* command;
    const char* before;
    const char* now;
};
const ParamsMend kParamsMends[] = {
    // The report of possible duplicates, sorted by the customer's number, now by the name it matches, so
    // that the records of a pair stand together.
    {"MnuRepDuplicates", "cmdListView", "get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer), ()",
     "get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer) Sort by (Customer_Name ASC), ()"},
    // "Export..." of the lists' right-click menus wrote columns of its own, now the enquiry the list
    // holds, with the columns the user gave it.
    {"MnuCustExport", "ExportData", "get (Customer Details (Customer_Name, Company, City, Phone, email, Salesperson)) @(), (Customer=?)",
     "get () @(), (Customer=?)"},
    {"MnuContExport", "ExportData", "get (Contact Details (Contact_Name, Customer, Position, Phone, Mphone, email)) @(), (Contact=?)",
     "get () @(), (Contact=?)"},
    {"MnuCommExport", "ExportData",
     "get (Communication Details (Com_Date, Com_Time, Com_Type, Com_Status, Subject, Customer, Contact, Staff)) @(), (Communication=?)",
     "get () @(), (Communication=?)"},
    {"MnuSaleExport", "ExportData",
     "get (Sale Details (Sale_Date, Customer, Sale_Status, Itm_Amount, Disc_Amount, Amount, Tax_Amount, Ttl_Amount, Salesperson)) @(), "
     "(Sale=?)",
     "get () @(), (Sale=?)"},
    // Things to do, listed by their scheduled date rather than in the order they were made.
    {"MnuToDoList", "cmdListEdit",
     "get (Communication Details (SDate, Com_Time, Com_Type, Subject, Customer, Contact, Staff, Recurrence)) @(Com_Status=\"TO DO\"), ()",
     "get (Communication Details (SDate, Com_Time, Com_Type, Subject, Customer, Contact, Staff, Recurrence)) @(Com_Status=\"TO DO\") "
     "Sort by (SDate ASC, Com_Time ASC), ()"},
    // The calendar's new communication, which now also takes the time slot of the row chosen.
    {"MnuNewComm2", "NewCommA", "(Customer=?(Mandatory Single)), (SDate=?(Single))",
     "(Customer=?(Mandatory Single), TimeSlot=?(Single)), (SDate=?(Single))"},
};

// Captions whose access keys earlier versions wrote so that two items of one menu shared a key (the
// Records menu shared R with the Reports menu), or left out; the words stay, only the key moves. A row is mended
// only while its menu and caption are still exactly as shipped then.
struct CaptionMend {
    const char* item;
    const char* menu;
    const char* before;
    const char* now;
};
const CaptionMend kCaptionMends[] = {
    {"CapOperations", "Menu_Dynamic_Operations", "&Records", "Rec&ords"},
    {"MnuPivSalesByCustDate", "Menu_Dynamic_Reports", "Sales by Customer and &Date", "Sales by C&ustomer and Date"},
    {"MnuRepCustOfCity", "Menu_Dynamic_Reports", "Customers of a &City...", "Customers &of a City..."},
    {"MnuCustMailing", "Menu_Dynamic_List_Customer", "&Mailing...", "Mailin&g..."},
    {"MnuCustNewSale", "Menu_Dynamic_List_Customer", "New &Sale", "&New Sale"},
    {"MnuCustNewComm", "Menu_Dynamic_List_Customer", "New Co&mmunication", "New Comm&unication"},
    {"MnuCustNewContact", "Menu_Dynamic_List_Customer", "New C&ontact", "Ne&w Contact"},
    {"MnuCustBulkUpdate", "Menu_Dynamic_List_Customer", "&Update Selected...", "U&pdate Selected..."},
    {"MnuCustBulkDelete", "Menu_Dynamic_List_Customer", "&Delete Selected", "Delete Se&lected"},
    {"MnuCustListAdd", "Menu_Dynamic_List_Customer", "Add to &lists...", "&Add to lists..."},
    {"MnuCustListRemove", "Menu_Dynamic_List_Customer", "Remove from lists...", "&Remove from lists..."},
    {"MnuCustLinkToPlan", "Menu_Dynamic_List_Customer", "Apply communication &plan...", "Appl&y communication plan..."},
    {"MnuContNewSale", "Menu_Dynamic_List_Contact", "New &Sale", "&New Sale"},
    {"MnuContNewComm", "Menu_Dynamic_List_Contact", "New Co&mmunication", "New Comm&unication"},
    {"MnuContNewContact", "Menu_Dynamic_List_Contact", "New C&ontact", "Ne&w Contact"},
    // The Mailings department's items of the Tools menu shared B and H with the Tools menu's own.
    {"MnuMailPrintLabels", "Menu_Dynamic_Tools1", "Print La&bels...", "Print L&abels..."},
    {"MnuMailHtmlEmail", "Menu_Dynamic_Tools1", "&HTML E-mail...", "HTML E-ma&il..."},
    // The report editor's buttons had no keys, though the editor's tips tell the user to press them.
    {"CusReport_Save", "Menu_CusReport_Edit_Query", "Save Report", "Sa&ve Report"},
    {"CusReport_Run", "Menu_CusReport_Edit_Query", "Save and Preview", "Save and &Preview"},
};

struct MenuRow {
    QString item, menu, title, caption, command, params;
    rt::Variant seqNo;
};

QString key(const QString& name) { return name.trimmed().toLower(); }

bool sameName(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// Parameters as written, without blanks and case, for comparing with what a version wrote.
QString plainParams(const QString& params) { return params.simplified().remove(QLatin1Char(' ')).toLower(); }

// The rows the mends look at, in one read: by their MenuItem, and the tab rows by their menu.
void readRows(dao::Database& db, QHash<QString, MenuRow>& items, QHash<QString, QList<MenuRow>>& tabs)
{
    QStringList names{QStringLiteral("MF"), QStringLiteral("SwbEditUser"), QStringLiteral("MnuEditUser")};
    for (const ParamsMend& m : kParamsMends)
        names << QLatin1String(m.item);
    for (const CaptionMend& c : kCaptionMends)
        names << QLatin1String(c.item);
    QStringList tabMenus;
    for (const DetailsRow& d : kDetailsRows) {
        names << QLatin1String(d.item);
        tabMenus << QStringLiteral("Tab_") + QLatin1String(d.item) << QStringLiteral("Tab_") + QLatin1String(d.tabsFrom);
    }
    tabMenus.removeDuplicates();
    dao::Params params;
    QStringList marks;
    for (const QString& n : names) {
        params << rt::Variant(n);
        marks << QStringLiteral("?");
    }
    QStringList menuMarks;
    for (const QString& m : tabMenus) {
        params << rt::Variant(m);
        menuMarks << QStringLiteral("?");
    }
    auto rs = db.OpenRecordset(QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params FROM ZuRez_Menus "
                                              "WHERE MenuItem IN (%1) OR Menu IN (%2) ORDER BY Menu, Seq_No")
                                   .arg(marks.join(QStringLiteral(", ")), menuMarks.join(QStringLiteral(", "))),
                               params, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        MenuRow row{RecordValues::text(rs->value(0)), RecordValues::text(rs->value(1)), RecordValues::text(rs->value(3)),
                    RecordValues::text(rs->value(4)),  RecordValues::text(rs->value(5)), RecordValues::text(rs->value(6)),
                    rs->value(2)};
        if (names.contains(row.item, Qt::CaseInsensitive))
            items.insert(key(row.item), row);
        if (tabMenus.contains(row.menu, Qt::CaseInsensitive))
            tabs[key(row.menu)] << row;
    }
    rs->Close();
}

bool rowExists(dao::Database& db, const QString& item)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Menus WHERE MenuItem = ?"), dao::Params{rt::Variant(item)},
                               dao::dbOpenSnapshot);
    const bool found = !rs->Eof() && rs->value(0).toLong() > 0;
    rs->Close();
    return found;
}

void insertRow(dao::Database& db, const MenuRow& row, const QString& descParam1 = QString())
{
    const auto orNull = [](const QString& text) { return text.isEmpty() ? rt::Variant::null() : rt::Variant(text); };
    dao::Params params{rt::Variant(row.item), rt::Variant(row.menu), row.seqNo,         orNull(row.title),
                       orNull(row.caption),   rt::Variant(row.command), orNull(row.params)};
    if (descParam1.isEmpty()) {
        db.Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   params, dao::dbFailOnError);
        return;
    }
    params << rt::Variant(descParam1);
    db.Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, Desc_Param1) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               params, dao::dbFailOnError);
}

}  // namespace

QStringList modOlderMenus::Mend(dao::Database& db)
{
    QHash<QString, MenuRow> items;
    QHash<QString, QList<MenuRow>> tabs;
    if (!rt::tryRun([&] { readRows(db, items, tabs); }))
        return {};

    // What to write, worked out from the rows read: nothing is written when nothing is to be mended.
    QList<MenuRow> newRows;
    QList<QPair<QString, QString>> madeFrom;  // a new row and the row it was made from (its module's)
    for (const DetailsRow& d : kDetailsRows) {
        const QString item = QLatin1String(d.item);
        const QString from = QLatin1String(d.tabsFrom);
        if (!items.contains(key(item)) || !tabs.value(key(QStringLiteral("Tab_") + item)).isEmpty())
            continue;
        for (MenuRow row : tabs.value(key(QStringLiteral("Tab_") + from))) {
            const QString prefix = QStringLiteral("Tab") + from;
            const QString suffix = row.item.startsWith(prefix, Qt::CaseInsensitive) ? row.item.mid(prefix.size()) : QLatin1Char('_') + row.item;
            madeFrom << qMakePair(QStringLiteral("Tab") + item + suffix, row.item);
            row.item = madeFrom.last().first;
            row.menu = QStringLiteral("Tab_") + item;
            newRows << row;
        }
    }
    const MenuRow lists = items.value(QStringLiteral("mf"));
    const bool mendLists = sameName(lists.command, QStringLiteral("NullOp"));
    const MenuRow editUser = items.value(QStringLiteral("swbedituser"));
    const bool asksFirst = sameName(editUser.command, QStringLiteral("EditUser")) &&
                           plainParams(editUser.params) == QLatin1String("(userid=?)");
    const bool addAsking = sameName(editUser.command, QStringLiteral("EditUser")) && !items.contains(QStringLiteral("mnuedituser"));
    QList<const ParamsMend*> paramsMends;
    for (const ParamsMend& m : kParamsMends) {
        const MenuRow row = items.value(key(QLatin1String(m.item)));
        if (sameName(row.command, QLatin1String(m.command)) && plainParams(row.params) == plainParams(QLatin1String(m.before)))
            paramsMends << &m;
    }
    QList<const CaptionMend*> captions;
    for (const CaptionMend& c : kCaptionMends) {
        const MenuRow row = items.value(key(QLatin1String(c.item)));
        if (sameName(row.menu, QLatin1String(c.menu)) && row.caption == QLatin1String(c.before))
            captions << &c;
    }
    if (newRows.isEmpty() && !mendLists && !asksFirst && !addAsking && paramsMends.isEmpty() && captions.isEmpty())
        return {};

    QStringList mended;
    try {
        db.BeginTrans();
        try {
            for (const MenuRow& row : newRows)
                if (!rowExists(db, row.item)) {
                    insertRow(db, row);
                    mended << row.item;
                }
            if (mendLists) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Command = 'ShowSwitchboard3' WHERE MenuItem = 'MF' AND Command = 'NullOp'"),
                           dao::Params{}, dao::dbFailOnError);
                mended << QStringLiteral("MF");
            }
            if (addAsking && !rowExists(db, QStringLiteral("MnuEditUser"))) {
                MenuRow asking{QStringLiteral("MnuEditUser"), QStringLiteral("Menu_None"), editUser.title, editUser.caption,
                               QStringLiteral("EditUser"), QStringLiteral("(UserId=?(Mandatory Single))"), rt::Variant(qint32(176))};
                insertRow(db, asking, QStringLiteral("User"));
                madeFrom << qMakePair(asking.item, editUser.item);
                mended << asking.item;
            }
            if (asksFirst) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params = '()' WHERE MenuItem = 'SwbEditUser' AND Command = 'EditUser'"),
                           dao::Params{}, dao::dbFailOnError);
                mended << editUser.item;
            }
            for (const ParamsMend* m : std::as_const(paramsMends)) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params = ? WHERE MenuItem = ? AND Command = ?"),
                           dao::Params{rt::Variant(QLatin1String(m->now)), rt::Variant(QLatin1String(m->item)),
                                       rt::Variant(QLatin1String(m->command))},
                           dao::dbFailOnError);
                mended << items.value(key(QLatin1String(m->item))).item;
            }
            for (const CaptionMend* c : captions) {
                // The caption was compared exactly above (a caption differing only in case is a user's).
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Caption = ? WHERE MenuItem = ? AND Menu = ? AND Caption = ?"),
                           dao::Params{rt::Variant(QLatin1String(c->now)), rt::Variant(QLatin1String(c->item)),
                                       rt::Variant(QLatin1String(c->menu)), rt::Variant(QLatin1String(c->before))},
                           dao::dbFailOnError);
                mended << items.value(key(QLatin1String(c->item))).item;
            }
            db.CommitTrans();
        } catch (...) {
            rt::tryRun([&] { db.Rollback(); });
            throw;
        }
    } catch (const std::exception& e) {
        // A database that cannot be written (a replica, a file without write permission) opens as it is.
        Proc::WriteLog(QStringLiteral("The menu rows of an older database could not be mended: ") + QString::fromUtf8(e.what()));
        return {};
    }
    // A new row belongs to the add-on module of the row it was made from (the application's own).
    for (const auto& made : madeFrom)
        if (mended.contains(made.first))
            rt::tryRun([&] {
                db.Execute(QStringLiteral("INSERT INTO ZuRez_Modules_Objects (Module, Object) SELECT Module, ? FROM ZuRez_Modules_Objects "
                                          "WHERE Object = ?"),
                           dao::Params{rt::Variant(made.first), rt::Variant(made.second)}, dao::dbFailOnError);
            });
    Proc::WriteLog(QStringLiteral("Menu rows of an older database mended: ") + mended.join(QStringLiteral(", ")));
    return mended;
}

void modOlderMenus::MendOpenDatabase()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db || Mend(*db).isEmpty())
        return;
    // The framework read the menu rows before the library heard of the database: it reads them again.
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        rt::tryRun([&] { handler->Execute(QStringLiteral("cmdRefreshEntity"), QStringLiteral("MenuItem")); });
}

}  // namespace Clientbook
