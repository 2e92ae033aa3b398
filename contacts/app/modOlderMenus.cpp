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

// The report of possible duplicates as earlier versions wrote it, sorted by the customer's number, and
// as it is now: sorted by the name it matches, so that the records of a pair stand together.
const char* const kDuplicatesReport = "MnuRepDuplicates";
const char* const kDuplicatesReportBefore = "get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer), ()";
const char* const kDuplicatesReportNow =
    "get (Customer_Name, City, CPostCode) @(DuplField = Customer_Name) by (Customer) Sort by (Customer_Name ASC), ()";

// Buttons of the report editor's bar that earlier versions wrote without access keys, though the
// editor's tips tell the user to press them: the row, its command, the caption then and now.
struct CaptionMend {
    const char* item;
    const char* command;
    const char* before;
    const char* now;
};
const CaptionMend kCaptionMends[] = {{"CusReport_Save", "ReportUpdate", "Save Report", "Sa&ve Report"},
                                     {"CusReport_Run", "ReportPreview", "Save and Preview", "Save and &Preview"}};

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
    QStringList names{QStringLiteral("MF"), QStringLiteral("SwbEditUser"), QStringLiteral("MnuEditUser"),
                      QLatin1String(kDuplicatesReport),
                      QStringLiteral("CapOperations")};
    for (const CaptionMend& m : kCaptionMends)
        names << QLatin1String(m.item);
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
    const MenuRow duplicates = items.value(key(QLatin1String(kDuplicatesReport)));
    const bool sortDuplicates = sameName(duplicates.command, QStringLiteral("cmdListView")) &&
                                plainParams(duplicates.params) == plainParams(QLatin1String(kDuplicatesReportBefore));
    // The Records menu shared its access key R with the Reports menu.
    const MenuRow records = items.value(QStringLiteral("capoperations"));
    const bool mendRecords = sameName(records.command, QStringLiteral("MenuCaption")) &&
                             sameName(records.menu, QStringLiteral("Menu_Dynamic_Operations")) &&
                             records.caption == QLatin1String("&Records");
    QList<const CaptionMend*> captions;
    for (const CaptionMend& m : kCaptionMends) {
        const MenuRow row = items.value(key(QLatin1String(m.item)));
        if (sameName(row.command, QLatin1String(m.command)) && row.caption == QLatin1String(m.before))
            captions << &m;
    }
    if (newRows.isEmpty() && !mendLists && !asksFirst && !addAsking && !sortDuplicates && !mendRecords && captions.isEmpty())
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
            if (sortDuplicates) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Params = ? WHERE MenuItem = ? AND Command = 'cmdListView'"),
                           dao::Params{rt::Variant(QLatin1String(kDuplicatesReportNow)), rt::Variant(QLatin1String(kDuplicatesReport))},
                           dao::dbFailOnError);
                mended << duplicates.item;
            }
            if (mendRecords) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Caption = 'Rec&ords' WHERE MenuItem = 'CapOperations' "
                                          "AND Command = 'MenuCaption' AND Caption = '&Records'"),
                           dao::Params{}, dao::dbFailOnError);
                mended << records.item;
            }
            for (const CaptionMend* m : captions) {
                db.Execute(QStringLiteral("UPDATE ZuRez_Menus SET Caption = ? WHERE MenuItem = ? AND Command = ? AND Caption = ?"),
                           dao::Params{rt::Variant(QLatin1String(m->now)), rt::Variant(QLatin1String(m->item)),
                                       rt::Variant(QLatin1String(m->command)), rt::Variant(QLatin1String(m->before))},
                           dao::dbFailOnError);
                mended << QLatin1String(m->item);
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
