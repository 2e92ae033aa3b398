// Export... of a list's right-click menu writes the list as the user made it: the communications list
// with Details added through Inquire exports a file whose heading line holds Details beside the list's
// other columns, and one line for the selected row with that row's details.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"

#include "framework/clauses/Edit_DataClause.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>

namespace {

using journeys::StepsFixture;

class ExportJourney : public StepsFixture {};

TEST_F(ExportJourney, ExportOfAListWritesTheColumnsTheUserAdded)
{
    startOnDemo({"UPDATE Communication SET Com_Details = 'Asked for the price list, call back ' || Communication"});
    QList<frmResults*> before = windows<frmResults>();
    choose(QStringLiteral("Communications"));
    frmResults* list = opened(before);
    ASSERT_TRUE(list) << windowTitles().join(" | ").toStdString();
    EXPECT_EQ(columnHeaded(list->Grid(), QStringLiteral("Details")), -1) << "the shipped list has no details";

    // Inquire, Details added to the fields, Run: the list with its new column.
    auto* inquire = list->findChild<QPushButton*>(QStringLiteral("cmdEditQuery"));
    ASSERT_TRUE(inquire);
    click(inquire);
    settle(200);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(" | ").toStdString();
    frmEditQuery* editor = editors.first();
    QTabBar* tabs = editor->SSTab1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    settle();
    auto* fields = dynamic_cast<Edit_DataClause*>(editor->ClauseWidget(1));
    ASSERT_TRUE(fields);
    includeFields(fields, {QStringLiteral("Details")});
    before = windows<frmResults>();
    click(editor->cmdOK);
    settle(300);
    frmResults* mine = opened(before);
    ASSERT_TRUE(mine) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(mine->parentWidget()))
        sub->showMaximized();
    settle(100);
    SSDBGridWidget* grid = mine->Grid();
    const int details = columnHeaded(grid, QStringLiteral("Details"));
    ASSERT_GE(details, 0) << headings(grid).join(" | ").toStdString();

    // The first row selected, right-click > Export..., a file named.
    const QString file = dir.filePath(QStringLiteral("communications.txt"));
    host.fileDialog->answers.enqueue(QStringList{file});
    host.messageBox->prompts.clear();
    selectRow(grid, 0);
    picture(QStringLiteral("export-list-with-details"));
    rightClickCell(grid, 0, details, QStringLiteral("Export..."));
    settle(200);
    EXPECT_EQ(host.messageBox->prompts, QStringList{QStringLiteral("Exported 1 record(s) into ") + file});

    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(out.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(" / ").toStdString();
    const QStringList heading = lines[0].split(QLatin1Char('\t'));
    for (const char* caption : {"Date", "Subject", "Details"})
        EXPECT_TRUE(heading.contains(QLatin1String(caption))) << caption << " in " << lines[0].toStdString();
    const QStringList cells = lines[1].split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), heading.size()) << lines[1].toStdString();
    const QString key = testsupport::ListColumn(mine, QStringLiteral("Communication"), 1).value(0);
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(cells[heading.indexOf(QStringLiteral("Details"))], QStringLiteral("Asked for the price list, call back ") + key);
}

}  // namespace
