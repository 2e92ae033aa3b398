/*
 * Goes through the registered views and stores in each one's row the field list worked out from
 * the columns it delivers. Run walks the View rows of ZuRez_DBObjects, and DictionaryFieldsOf
 * opens one view and compares its columns with ZuRez_Fields. An error in one view is caught inside
 * the loop, so the rows after it are still handled.
 */
#include "schema/ViewReviewPass.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/CategoriesPass.h"
#include "schema/ConfigureRun.h"
#include "schema/SqlNames.h"
#include "schema/modConfigure.h"
#include "schema/modSchemasmith.h"
#include <QScopeGuard>

namespace {

std::shared_ptr<dao::Database> viewReviewDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ViewReviewPass::Run"));
    return db;
}

void viewReviewStatus(const QString& text)
{
    if (auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

}  // namespace

// The condition 1=2 is met by no row, so opening the view gives its columns without reading data.
// A column whose lookup in ZuRez_Fields comes back blank is left out.
QString ViewReviewPass::DictionaryFieldsOf(const QString& view)
{
    auto db = viewReviewDatabase();
    // The name comes from the system table: it is checked, and quoted where it is a reserved word.
    auto columns = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + SqlNames::Written(view, QX_LibGlobals::DB_DatabaseType()) +
                                         QStringLiteral(" WHERE 1=2"),
                                     dao::dbOpenSnapshot);
    // Close runs on each way out, a raised error included; tryRun keeps an error of Close itself
    // from leaving the guard's destructor, which would end the program.
    auto closeColumns = qScopeGuard([&] { rt::tryRun([&] { columns->Close(); }); });
    QString list;
    const auto& fields = columns->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        const QString name = fields->Item(i)->Name();
        if (!Proc::IsBlank(QX_Lib::QXLookup(QStringLiteral("1"), QStringLiteral("ZuRez_Fields"), QStringLiteral("Field=") + modConfigure::Literal(name))))
            list = CategoriesPass::Appended(list, SqlNames::Token(name));
    }
    return list;
}

void ViewReviewPass::Run(ConfigureRun&)
{
    auto db = viewReviewDatabase();
    auto views = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_DBObjects WHERE Class='View'"), dao::dbOpenDynaset);
    auto closeViews = qScopeGuard([&] { rt::tryRun([&] { views->Close(); }); });
    for (; !views->Eof();) {
        const QString view = views->value(QStringLiteral("dbObject")).toString();
        // The failure may come before Edit or between Edit and Update. CancelUpdate drops an edit
        // left open, and tryRun covers the case that there is none.
        auto report = [&](const QString& description) {
            viewReviewStatus(QString());
            rt::tryRun([&] { views->CancelUpdate(); });
            modSchemasmith::DiscardMessage(QX_Lib2::FormatString(QStringLiteral("Error in view %s1: \r\n%s2"),
                                                                 {rt::Variant(view), rt::Variant(description)}));
        };
        try {
            viewReviewStatus(QStringLiteral("Reviewing database ") + views->value(QStringLiteral("Class")).toString() + QLatin1Char(' ') + view);
            const QString list = DictionaryFieldsOf(view);
            views->Edit();
            views->setValue(QStringLiteral("fieldsList"), rt::Variant(list));
            views->Update();
        } catch (const rt::RuntimeError& e) {
            report(e.description());
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        }
        // Stands outside the try block so that a failed view is stepped over too; inside it, an
        // error would keep the loop on the same row.
        views->MoveNext();
        if (auto app = QX_LibGlobals::QX_Application())
            app->CheckEvents();
    }
}
