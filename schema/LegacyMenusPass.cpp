/*
 * Brings the maintenance menus in line with the name sets the field rows left in the run, then
 * rewrites the field list of each registered view. Entries are added and removed first, because
 * the place of the parent entry depends on how many are left. A failure in the menu steps ends the
 * run, while a failing view is reported and the review goes on with the next one. The review works
 * on a single open recordset, whose current row is shared by the editing, reporting and moving
 * code.
 */
#include "schema/LegacyMenusPass.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/ConfigureLegacy.h"
#include "schema/LegacyRun.h"
#include "schema/LegacyTemplatesPass.h"
#include "schema/SqlNames.h"
#include "schema/modSchemasmith.h"
#include <QScopeGuard>

namespace {

void legacyMenusStatus(const QString& text)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

// The lookup asks for the constant 1, so the result is null exactly when no row matches and never
// because of a null column.
bool legacyMenuExists(LegacyRun& run, const QString& item)
{
    return !ConfigureLegacy::Lookup(run, QStringLiteral("1"), QStringLiteral("ZuRez_Menus"), QStringLiteral("MenuItem=") + ConfigureLegacy::Literal(item))
                .isNull();
}

// Rethrows the stored exception to read its text by type. An exception that is neither of the two
// types leaves this function again.
QString legacyErrorText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rt::RuntimeError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

void LegacyMenusPass::Run(LegacyRun& run)
{
    // Removal wins over adding. A field that is a table list in one entity and a view list in
    // another stands in both sets: it is skipped here and its entries are deleted below.
    for (const rt::Variant& item : *run.tableListSet) {
        const QString field = item.toString();
        if (!run.menuRemovalSet->Exists(field))
            AddEntry(run, field);
    }
    for (const rt::Variant& item : *run.menuRemovalSet)
        RemoveEntry(run, item.toString());
    // Must follow both loops, since it counts the entries they leave.
    PlaceParent(run);
    ReviewViews(run);
}

void LegacyMenusPass::AddEntry(LegacyRun& run, const QString& field)
{
    // The name stands in the statements as literals and in the entry's enquiry as a token.
    SqlNames::CheckName(field, QStringLiteral("Field"));
    Proc::WriteLog(QStringLiteral("Maintenance menu for ") + field + QStringLiteral(": Creating Menu_MF"));
    // The caption is read before the first insert, so a field without one fails with neither of
    // its two menu rows written.
    const rt::Variant caption =
        QX_Lib::QXLookup(QStringLiteral("Field_Name"), QStringLiteral("ZuRez_Fields"), QStringLiteral("Field=") + ConfigureLegacy::Literal(field));
    // A field without a caption has no title for its entry.
    if (caption.isNull() || caption.isEmpty())
        rt::raise(rt::errInvalidUseOfNull, QStringLiteral("LegacyMenusPass::AddEntry"));
    const QString title = ConfigureLegacy::Literal(QStringLiteral("Maintain ") + caption.toString());
    auto target = run.targetDatabase;
    const QString token = SqlNames::Token(field);
    // The two rows are tested separately, so a run that finds only the main entry still adds the
    // editor row. For Region the main entry is Maint_Region; with T as the token of the field its
    // Params read get (T Details(T)) @(), ().
    if (!legacyMenuExists(run, QStringLiteral("Maint_") + field))
        target->Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, FunctionGroup) VALUES(\r\n") +
                        ConfigureLegacy::Literal(QStringLiteral("Maint_") + field) + QStringLiteral(", 'Menu_MF',100, ") + title +
                        QStringLiteral(", ") + title + QStringLiteral(", 'cmdListEdit', ") +
                        ConfigureLegacy::Literal(QStringLiteral("get (") + token + QStringLiteral(" Details(") + token + QStringLiteral(")) @(), ()")) +
                        QStringLiteral(", 10) "));
    Proc::WriteLog(QStringLiteral("Maintenance menu for ") + field + QStringLiteral(": Setting standard editor"));
    // The editor row hangs under a menu of its own, Sub_Maint_Region for Region, and its Params
    // name the list table Q_ListOf_Region followed by the field. That table name must stay the one
    // LegacyFieldRow::WriteValueList builds.
    if (!legacyMenuExists(run, QStringLiteral("Sub1_Maint_") + field))
        target->Execute(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Command, Params, FunctionGroup) VALUES(\r\n") +
                        ConfigureLegacy::Literal(QStringLiteral("Sub1_Maint_") + field) + QStringLiteral(", ") +
                        ConfigureLegacy::Literal(QStringLiteral("Sub_Maint_") + field) + QStringLiteral(", 'SetStandardEditor', ") +
                        ConfigureLegacy::Literal(SqlNames::Token(QStringLiteral("Q_ListOf_") + field) + QStringLiteral(", ") + token) +
                        QStringLiteral(", 1)"));
}

void LegacyMenusPass::RemoveEntry(LegacyRun& run, const QString& field)
{
    // Both rows go in one statement, and a field that has neither simply matches nothing, so
    // callers need not test first.
    Proc::WriteLog(QStringLiteral("Deleting maintenance menus for ") + field);
    // A column that left the designer may carry any name its table had: its rows are named by literals.
    run.targetDatabase->Execute(QStringLiteral("DELETE FROM Zurez_Menus WHERE MenuItem IN (") +
                                ConfigureLegacy::Literal(QStringLiteral("Sub1_Maint_") + field) + QStringLiteral(", ") +
                                ConfigureLegacy::Literal(QStringLiteral("Maint_") + field) + QStringLiteral(")"));
}

void LegacyMenusPass::PlaceParent(LegacyRun& run)
{
    const rt::Variant count = ConfigureLegacy::Lookup(run, QStringLiteral("Count(*)"), QStringLiteral("ZuRez_Menus"), QStringLiteral("Menu='Menu_MF'"));
    // A null or empty count is taken as no entries. With 3 entries MF goes under Menu_Setup, with
    // 0 under Menu_None, so the parent comes back by itself once an entry is added again.
    const bool entries = !count.isNull() && !count.isEmpty() && count.toDouble() > 0;
    run.targetDatabase->Execute(QStringLiteral("UPDATE Zurez_Menus SET Menu='") +
                                (entries ? QStringLiteral("Menu_Setup") : QStringLiteral("Menu_None")) + QStringLiteral("' WHERE MenuItem='MF'"));
}

// The condition 1=2 is never true, so the query delivers the view's columns without any rows. For
// columns Client, Total and Region, with Total unknown to ZuRez_Fields, the result is the tokens
// of Client and Region in that order. A view with no known column gives an empty text.
QString LegacyMenusPass::DictionaryFieldsOf(LegacyRun& run, const QString& view)
{
    // The name comes from the system table: it is checked, and quoted where it is a reserved word.
    auto columns = run.targetDatabase->OpenRecordset(
        QStringLiteral("SELECT * FROM ") + SqlNames::Written(view, QX_LibGlobals::DB_DatabaseType()) + QStringLiteral(" WHERE 1=2"), dao::dbOpenSnapshot);
    auto closeColumns = qScopeGuard([&] { rt::tryRun([&] { columns->Close(); }); });
    QString list;
    const auto& fields = columns->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        if (!Proc::IsBlank(QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("ZuRez_Fields"), QStringLiteral("Field=") + ConfigureLegacy::Literal(name))))
            list = LegacyTemplatesPass::Appended(list, SqlNames::Token(name));
    }
    return list;
}

void LegacyMenusPass::ReviewViews(LegacyRun& run)
{
    auto target = run.targetDatabase;
    // Views made through the session meanwhile are seen by this connection's statements too.
    target->TableDefs()->Refresh();
    target->QueryDefs()->Refresh();
    // A dynaset, because the rows are edited while they are walked.
    auto views = target->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_DBObjects WHERE Class='View'"), dao::dbOpenDynaset);
    auto closeViews = qScopeGuard([&] { rt::tryRun([&] { views->Close(); }); });
    // Clears the status line, drops an edit that was begun and hands the text to the engine.
    // CancelUpdate may fail harmlessly, as the error can have come before Edit.
    auto report = [&](const QString& view, const QString& description) {
        legacyMenusStatus(QString());
        rt::tryRun([&] { views->CancelUpdate(); });
        modSchemasmith::DiscardMessage(QX_Lib2::FormatString(QStringLiteral("Error in view %s1: \r\n%s2"), {rt::Variant(view), rt::Variant(description)}));
    };
    // Called inside error handling, so a name that cannot be read becomes an empty text instead of
    // a second failure.
    auto nameOfRow = [&] {
        QString name;
        rt::tryRun([&] { name = views->value(QStringLiteral("dbObject")).toString(); });
        return name;
    };
    bool review = !views->Eof();
    while (review) {
        const QString view = nameOfRow();
        try {
            legacyMenusStatus(QStringLiteral("Reviewing database ") + views->value(QStringLiteral("Class")).toString() + QLatin1Char(' ') + view);
            // Worked out before Edit, so a view that cannot be opened fails with its row
            // untouched.
            const QString list = DictionaryFieldsOf(run, view);
            views->Edit();
            views->setValue(QStringLiteral("fieldsList"), rt::Variant(list));
            views->Update();
        } catch (...) {
            report(view, legacyErrorText(std::current_exception()));
        }
        // Moving on and letting events through fail like a row: the row reached is reported and skipped.
        for (;;) {
            try {
                views->MoveNext();
            } catch (...) {
                // Without a successful move there is no next row to trust, and trying again could
                // repeat forever, so the review ends here.
                report(nameOfRow(), legacyErrorText(std::current_exception()));
                review = false;
                break;
            }
            if (views->Eof()) {
                review = false;
                break;
            }
            try {
                if (auto app = QX_LibGlobals::QX_Application())
                    app->CheckEvents();
                break;
            } catch (...) {
                // Control goes back to MoveNext. With rows V1, V2 and V3, a failure after the move
                // to V2 reports V2, leaves its field list as it was and continues with V3.
                report(nameOfRow(), legacyErrorText(std::current_exception()));
            }
        }
    }
}
