// The crawl of the whole program on copies of the shipped databases: every menu row of the main
// window, every department and button of the home screen and every row of the windows they open is
// triggered as a click triggers it. The crawl fails, naming the row, on a system error, an error the
// row is not meant to show, a message that shows enquiry or SQL text, a message shown twice for one
// click, a main window left disabled, a new window that is not the active one or lies behind another,
// a window left behind, and a button of the home screen (or of its sub-menu window) that shows
// nothing: no window, no question or message, no document. Pictures of every step and the record of
// the crawl (crawl.txt) go to the build folder's crawl/<database> folder.
#include "crawl/Crawler.h"

#include <gtest/gtest.h>

namespace {

using crawl::Excused;
using crawl::Expected;

// Rows the main window's menus offer that the crawl does not click: the program's end.
const QSet<QString> kSkippedItems = {QStringLiteral("Menu_File_Exit")};

// Messages the rows are meant to show, as the crawl meets them (a row pattern and the logged error).
const QList<Expected> kExpected = {
    // Dialling without a modem port in the settings.
    {"> Dial|button Dial", "^\\(18989\\) Invalid port number specified"},
    // Saving the blank record Add made.
    {"button Save$", "^\\(18700\\) Please enter values in mandatory field"},
    // Deleting a customer that still has contacts.
    {"> Delete Selected$", "^\\(18500\\) The records cannot be deleted: table \\w+ holds related records"},
    // Running an enquiry with nothing to show.
    {"Edit Enquiry > button Run$", "^\\(18300\\) Please specify what data you want to see"},
    {"Load the data of the last import set-up", "^\\(18500\\) Please set up the field map"},
    {"Communications from the messages of the mail store", "^\\(15121\\) Cannot connect to"},
    {"Add-on modules", "^\\(18500\\) No add-ons are installed"},
};
// On the new-database template: its lists are empty.
const QList<Expected> kExpectedOnTheTemplate = {
    {"", "^\\(18500\\) No records found$"},
    // The commands of a list's selection, on a list without rows.
    {"> right-click > Update Selected\\.\\.\\.$", "^\\(18766\\) Please specify new values$"},
    {"> right-click > Delete Selected$", "^\\(18500\\) There is nothing to delete$"},
    {"> right-click > (Add to|Remove from) lists\\.\\.\\.$|> right-click > Apply communication plan", "^\\(18500\\) No contacts selected$"},
    // Templates of letters and labels are set up on a record.
    {"Mail merge template|Mailing labels", "^\\(18500\\) You must have at least one record in your database before setting up label template$"},
};

// Rows still failing for a cause owned by another part of the program (row, observed fault); the crawl
// records their faults without failing on them.
const QList<Excused> kStillFailingForCausesOwnedElsewhere = {};

void crawlDatabase(const QString& shipped, const QString& label, const QList<Expected>& expected)
{
    crawl::Program program(shipped);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(Clientbook::frmSwitchboard::Current()) << "the program starts on the home screen";
    crawl::Crawler crawler(program, label, expected, kStillFailingForCausesOwnedElsewhere);
    crawler.crawlHome();
    crawler.crawlMainMenus(kSkippedItems);
    const QString report = crawler.report();
    std::fputs(report.toUtf8().constData(), stdout);
    const QStringList faults = crawler.faults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(Crawl, DemonstrationDatabase)
{
    crawlDatabase(QStringLiteral("Database/VurAvazeDevu.mdb"), QStringLiteral("demonstration"), kExpected);
}

TEST(Crawl, NewDatabaseTemplate)
{
    crawlDatabase(QStringLiteral("Clientbook.dbtmpl"), QStringLiteral("template"), kExpected + kExpectedOnTheTemplate);
}

}  // namespace
