// Journeys of the user's own reports: a report grouped by a field, made with "New report..." through
// the enquiry editor, saved under a name and run from the Reports menu, totals each group as the same
// GROUP BY in SQL does.
#include "journeys/StepsFixture.h"
#include "support/ValuePickerAnswer.h"

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/clauses/Edit_BreakByClause.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"
#include "platform/widgets/DCubeCore.h"
#include "platform/widgets/DCubeWidget.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QDialog>
#include <cmath>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabBar>

namespace {

using journeys::StepsFixture;

class ReportsJourney : public StepsFixture {
protected:
    static void openTab(frmEditQuery* editor, int tab)
    {
        QTabBar* tabs = editor->SSTab1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        settle();
    }
};

// Analysis > New report...: Name, City and Amount of the customers, filtered to salesperson BRAMO and
// grouped by City, saved as "Bram customers by city"; run from the Reports menu it lists the customers
// city by city, each city closed by its total row, whose count is the city's count in SQL.
TEST_F(ReportsJourney, AGroupedReportRunsFromTheReportsMenuWithItsGroupsTotals)
{
    startOnDemo();
    QPushButton* add = homeButton(QStringLiteral("Analysis"), QStringLiteral("SwbReportAdd"));
    ASSERT_TRUE(add);
    bool edited = false;
    journeys::whenShown<QDialog>(screen.get(), [&](QDialog* dialog) {
        auto* editor = dialog->findChild<frmEditQuery*>();
        ASSERT_TRUE(editor);
        edited = true;
        openTab(editor, 0);
        auto* fields = dynamic_cast<Edit_DataClause*>(editor->ClauseWidget(1));
        ASSERT_TRUE(fields);
        includeFields(fields, {QStringLiteral("Name"), QStringLiteral("City"), QStringLiteral("Amount")});
        openTab(editor, 1);
        auto* filter = dynamic_cast<Edit_FixedClause*>(editor->ClauseWidget(2));
        ASSERT_TRUE(filter);
        bool seen = false;
        testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Salesperson")}, &seen);
        click(filter->cmdFilterMore);
        settle(100);
        ASSERT_TRUE(seen);
        journeys::typeInto(filter->Txt(1), QStringLiteral("BRAMO"), true);
        openTab(editor, 2);
        auto* groups = dynamic_cast<Edit_BreakByClause*>(editor->ClauseWidget(3));
        ASSERT_TRUE(groups);
        includeFields(groups, {QStringLiteral("City")});
        dialog->grab().save(QStringLiteral("/tmp/journey-report-editor.png"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("cmdModalSave")));
    });
    host.inputBox->answers.enqueue(QStringLiteral("Bram customers by city"));
    click(add);
    settle(300);
    ASSERT_TRUE(edited);
    const QString saved = scalar("SELECT Params FROM ZuRez_Menus WHERE Caption = 'Bram customers by city'").toString();
    ASSERT_FALSE(saved.isEmpty()) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("by (City)"))) << saved.toStdString();

    // The Reports menu: the report asks for its customers (none given: all), then lists them.
    const QList<frmResults*> before = windows<frmResults>();
    choose(QStringLiteral("Bram customers by city"));
    settle(200);
    for (frmSpecifyParams* ask : windows<frmSpecifyParams>())
        click(ask->cmdOK);
    settle(300);
    frmResults* report = opened(before);
    ASSERT_TRUE(report) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_FALSE(host.messageBox->prompts.join(" | ").contains(QStringLiteral("SYSTEM ERROR"))) << host.messageBox->prompts.join(" | ").toStdString();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(report->parentWidget()))
        sub->resize(screen->mdiArea()->size());
    settle();
    report->grab().save(QStringLiteral("/tmp/journey-report-grouped.png"));

    // The total rows the list holds: each city's count of customers and total amount, as SQL groups
    // them (the amount of a customer being the sum of its sales).
    struct Total {
        long count = 0;
        double amount = 0;
    };
    QMap<QString, Total> shown;
    const auto controller = report->ctlObject();
    controller->CompleteFill();
    const auto rs = controller->DataRs;
    ASSERT_TRUE(rs);
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        const auto members = rs->Fields();
        const QString label = members->item(QStringLiteral("Customer"))->Value().toString();
        const QString city = members->item(QStringLiteral("City"))->Value().toString();
        if (label.startsWith(QLatin1String("Total: ")) && !city.isEmpty())
            shown.insert(city, Total{label.mid(7).toLong(), members->item(QStringLiteral("Amount"))->Value().toDouble()});
    }
    QMap<QString, Total> expected;
    const auto sql = QX_LibGlobals::QX_DB()->OpenRecordset(
        QStringLiteral("SELECT c.City, COUNT(*), COALESCE(SUM(s.Total), 0) FROM Customer c "
                       "LEFT JOIN (SELECT Customer, SUM(Amount) AS Total FROM Sale GROUP BY Customer) s ON s.Customer = c.Customer "
                       "WHERE c.Salesperson = 'BRAMO' GROUP BY c.City"),
        dao::Params{}, dao::dbOpenSnapshot);
    for (; !sql->Eof(); sql->MoveNext())
        expected.insert(sql->value(0).toString(), Total{sql->value(1).toLong(), sql->value(2).toDouble()});
    sql->Close();
    ASSERT_GT(expected.size(), 1);
    EXPECT_EQ(shown.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(shown.value(it.key()).count, it.value().count) << it.key().toStdString();
        EXPECT_NEAR(shown.value(it.key()).amount, it.value().amount, 0.005) << it.key().toStdString();
    }
}

// Reports > Sales by Customer and Date: the average sale is shown in the number format of the total
// beside it, so that where a customer's day has one sale the two cells read the same (thousands
// separated in both).
TEST_F(ReportsJourney, TheAverageSaleReadsLikeTheTotalBesideIt)
{
    startOnDemo();
    choose(QStringLiteral("Sales by Customer and Date"));
    const auto pivots = windows<frmResults2>();
    ASSERT_EQ(pivots.size(), 1) << windowTitles().join(" | ").toStdString();
    DCubeCore& cube = pivots.first()->Grid()->core();
    // The first column of each figure, by its heading at any level.
    const auto headed = [&cube](const QString& caption) {
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
            for (int level = 1; level <= cube.ColHeadingLevels(); ++level)
                if (cube.ColHeading(level, c).trimmed() == caption)
                    return c;
        return -1;
    };
    const auto caption = [](const char* field) {
        const auto fields = QX_LibGlobals::QX_Fields();
        const QX_FieldPtr f = fields ? fields->item(QLatin1String(field)) : nullptr;
        return f ? f->Caption() : QString();
    };
    const int count = headed(caption("Num_Sale"));
    const int total = headed(caption("Ttl_Amount"));
    const int average = headed(caption("Avg_Sale"));
    QStringList headings;
    for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
        for (int level = 1; level <= cube.ColHeadingLevels(); ++level)
            headings << cube.ColHeading(level, c);
    ASSERT_TRUE(count >= 0 && total >= 0 && average >= 0) << headings.join(" | ").toStdString();
    int compared = 0;
    bool thousands = false;
    for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r)) {
        if (cube.CellText(count, r).trimmed() != QLatin1String("1"))
            continue;
        EXPECT_EQ(cube.CellText(average, r), cube.CellText(total, r)) << cube.RowHeading(1, r).toStdString();
        ++compared;
        thousands = thousands || cube.CellText(total, r).contains(QLatin1Char(','));
    }
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(thousands) << "a single sale of a thousand or more among them";
    picture(QStringLiteral("average-sale"));
}

}  // namespace
