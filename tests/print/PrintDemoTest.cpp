// Printouts of the demonstration database, end to end: a customer's details window printed by its
// "cmdPrint" with the pages ticked in the page chooser, and the customer list printed as a table; the
// print dialog (scripted) chooses a PDF file, which pdftotext reads back: the title, the header row
// on every page, the company on the left of the footer, "Printed by ... on <date>" on the right and
// "Page n of m". Page images go to the folder named by CB_PRINT_IMAGES when it is set.
#include "detailtabs/Details2Fixture.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_FormPage.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_QtFormHost.h"
#include "platform/widgets/SSDBGrid.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmPrintPages.h"
#include "framework/views/modPrint.h"
#include "print/PrintTestSupport.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>

using namespace details2test;

namespace {

void savePageImages(const PrintDocument& doc, const QString& name)
{
    const QString folder = qEnvironmentVariable("CB_PRINT_IMAGES");
    if (folder.isEmpty())
        return;
    for (int p = 1; p <= std::min(doc.PageCount(), 2); ++p)
        doc.PageImage(p, 100).save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(p));
}

class PrintDemoTest : public Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "pdftotext is not installed";
        print = modPrint::instance();
        ASSERT_EQ(KGUI_IPrint::Current(), print);
        print->PrintFilter.clear();
        print->LoadedTemplateName.clear();
        date = rt::Locale::current().formatShortDate(rt::HostServices::clock().now());
        pdf = dir.filePath("printout.pdf");
        rt::PrintJob job;
        job.outputFile = pdf;
        host.printDialogs->jobs.enqueue(job);
    }
    void TearDown() override
    {
        KGUI_Dialogs::setShower(nullptr);
        if (print) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
            print->PrintListObject.reset();
        }
        Details2Test::TearDown();
    }
    // Footer and page number checks of every page.
    void expectFooters(const QStringList& pages)
    {
        for (int p = 0; p < pages.size(); ++p) {
            const QString& page = pages[p];
            EXPECT_TRUE(page.contains("Larkspur & Finch Trading (demonstration)")) << page.toStdString();
            EXPECT_TRUE(page.contains("Printed by joe on " + date)) << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size()))) << page.toStdString();
            // The company on the left, the user and date on the right of the same line.
            for (const QString& line : page.split('\n'))
                if (line.contains("Larkspur & Finch Trading (demonstration)"))
                    EXPECT_LT(line.indexOf("Larkspur"), line.indexOf("Printed by joe"));
        }
    }

    // The customer list the database's AutoExec opened, made the active window.
    frmResults* customerList()
    {
        frmResults* list = nullptr;
        for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
            if (auto* l = qobject_cast<frmResults*>(sub->widget()))
                list = l;
        if (!list)
            return nullptr;
        settle();
        screen->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
        return list;
    }

    // The list printed through the print dialog, which names the PDF file.
    void printList(frmResults* list)
    {
        print->PrintWindow = KGUI_Interface::instance().HandleFor(list);
        print->PrintForm.reset();
        print->PrintControl = std::dynamic_pointer_cast<rt::Object>(list->Grid()->grid());
        print->PrintListObject = list->ctlObject();
        print->PrintActiveForm(false, false);
    }

    std::shared_ptr<modPrint> print;
    QString date;
    QString pdf;
};

TEST_F(PrintDemoTest, ACustomersDetailsPrintWithTheTickedPages)
{
    // The customer list's double click opens the customer's details with their tabs.
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    list->Grid()->grid()->SelBookmarks().Add(rt::Variant(3));
    list->ctlObject()->DblClick();
    settle();
    ASSERT_EQ(detailsWindows().size(), 1);
    frmDetails2* w = detailsWindows().first();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        screen->mdiArea()->setActiveSubWindow(sub);
    settle();
    auto h = std::dynamic_pointer_cast<KGUI_Details2Window>(KGUI_Interface::instance().HandleFor(w));
    ASSERT_TRUE(h);
    // The user looks at each tab (a tab's list is read when it is first shown), then goes back.
    QTabWidget* tabs = w->tabControl();
    ASSERT_TRUE(tabs);
    for (int t = tabs->count() - 1; t >= 0; --t) {
        tabs->setCurrentIndex(t);
        settle();
    }
    ASSERT_GT(w->formPages->Count(), 1);
    // The page chooser: the user ticks every page and presses OK.
    int chooserShown = 0;
    KGUI_Dialogs::setShower([&](const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr&) {
        auto* chooser = qobject_cast<frmPrintPages*>(window->qObject());
        ASSERT_TRUE(chooser && modal);
        ++chooserShown;
        EXPECT_EQ(chooser->chkPage.size(), w->formPages->Count());
        EXPECT_TRUE(chooser->chkPage.first()->text().endsWith(" (always printed)"));
        for (QCheckBox* box : chooser->chkPage)
            box->setChecked(true);
        chooser->cmdOK->click();
    });
    ASSERT_TRUE(h->Execute("cmdPrint", QString()));
    EXPECT_EQ(chooserShown, 1);
    ASSERT_EQ(host.printDialogs->shownPageCounts.size(), 1);
    const QStringList pages = pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.size(), print->Document().PageCount());
    const QString title = w->host()->Caption("Title");
    ASSERT_FALSE(title.trimmed().isEmpty());
    EXPECT_TRUE(pages[0].contains(title.trimmed())) << pages[0].toStdString();
    const QString all = pages.join('\n');
    auto* name = w->findChild<QLineEdit*>("Customer_Name");
    if (name && !name->text().isEmpty())
        EXPECT_TRUE(all.contains(name->text())) << all.toStdString();
    EXPECT_TRUE(all.contains("Phone"));  // a label
    // The grids of the ticked tabs print with their header rows and rows.
    for (int g = 1; g <= 3; ++g) {
        const auto grid = std::dynamic_pointer_cast<SSDBGrid>(w->host()->Control(QStringLiteral("Grid_%1").arg(g)));
        ASSERT_TRUE(grid);
        for (int c = 1; c < grid->Columns().Count(); ++c)
            if (grid->Columns().Item(c).Visible())  // a caption may wrap in a narrow column
                EXPECT_TRUE(all.contains(grid->Columns().Item(c).Caption().left(5))) << g << " " << grid->Columns().Item(c).Caption().toStdString();
    }
    expectFooters(pages);
    savePageImages(print->Document(), "details");
}

TEST_F(PrintDemoTest, TheCustomerListPrintsAsATableWithItsHeaderOnEveryPage)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    const auto rows = list->ctlObject()->RecordCount();
    ASSERT_GT(rows, 60);
    printList(list);
    const QStringList pages = pdfPages(pdf);
    ASSERT_GT(pages.size(), 1);
    // The header row: the captions of the visible columns, on every page.
    // In the order the list shows them: a Details list's key comes after the enquiry's own fields.
    SSColumns& cols = list->Grid()->grid()->Columns();
    const QHeaderView* header = list->Grid()->horizontalHeader();
    QStringList captions;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (c >= 1 && c < cols.Count() && cols.Item(c).Visible() && !cols.Item(c).Caption().isEmpty())
            captions << cols.Item(c).Caption();
    }
    ASSERT_FALSE(captions.isEmpty());
    const QString title = print->PrintWindow->Caption();
    EXPECT_TRUE(pages[0].contains(title.trimmed())) << title.toStdString();
    for (const QString& page : pages)
        EXPECT_TRUE(page.contains(captions.first())) << page.toStdString();
    expectFooters(pages);
    savePageImages(print->Document(), "list");
}

// A list wider than the page (the user widened its E-mail column) prints every column inside the
// page's margins, narrowed in proportion: the PDF holds every caption and every value of the list
// whole, the E-mail addresses among them, and no word is broken over two lines.
TEST_F(PrintDemoTest, AListWiderThanThePagePrintsEveryColumnWithItsWordsWhole)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    SSColumns& cols = list->Grid()->grid()->Columns();
    int email = -1;
    double width = 0;
    for (int c = 1; c < cols.Count(); ++c)
        if (cols.Item(c).Visible()) {
            width += cols.Item(c).Width();
            if (cols.Item(c).Caption() == "E-mail")
                email = c;
        }
    ASSERT_GE(email, 1);
    const PrintDocument& doc = print->Document();
    const double printable = doc.PrintableWidth();
    if (width < printable + 1500)
        cols.Item(email).setWidth(cols.Item(email).Width() + printable + 1500 - width);

    printList(list);
    const QStringList pages = pdfPages(pdf);
    ASSERT_GT(pages.size(), 1);
    savePageImages(doc, "wide-list");
    if (!qEnvironmentVariable("CB_PRINT_IMAGES").isEmpty())
        QFile::copy(pdf, qEnvironmentVariable("CB_PRINT_IMAGES") + "/wide-list.pdf");

    // Every caption on every page, and every value of the list as the list shows it.
    QStringList captions, values;
    for (int c = 1; c < cols.Count(); ++c)
        if (cols.Item(c).Visible())
            captions << cols.Item(c).Caption();
    for (const QString& page : pages)
        EXPECT_EQ(wordsNotWhole(captions, page), QStringList()) << page.toStdString();
    KGUI_ListEdit& listObject = *list->ctlObject();
    const auto rs = listObject.DataRs;
    ASSERT_TRUE(rs);
    int addresses = 0;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        for (int c = 1; c < cols.Count(); ++c)
            if (cols.Item(c).Visible()) {
                const auto dm = rs->Fields()->item(c);
                values << listObject.toString(dm, dm->Value());
                addresses += c == email && values.last().contains('@') ? 1 : 0;
            }
    EXPECT_GT(addresses, 50);
    EXPECT_EQ(wordsNotWhole(values, pages.join('\n')), QStringList());

    // Laid out inside the margins on every page.
    for (int p = 1; p <= doc.PageCount(); ++p)
        for (const auto& item : doc.PageItems(p))
            if (item.kind == PrintDocument::Item::RowFrame) {
                EXPECT_GE(item.rect.left(), doc.MarginLeft - 0.01);
                EXPECT_LE(item.rect.right(), doc.PageWidth() - doc.MarginRight + 0.01);
            }
}

TEST_F(PrintDemoTest, ThePageChooserShowsOneBoxAPageAndTheCommonAreaAlwaysTicked)
{
    auto pages = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const char* caption : {"Customer", "Contacts", "Sales"}) {
        auto p = KGUI_FormPage::create();
        p->Caption = caption;
        pages->Add(rt::Variant(rt::ObjectPtr(p)));
    }
    frmPrintPages chooser;
    chooser.Initialise(pages);
    ASSERT_EQ(chooser.chkPage.size(), 3);
    EXPECT_EQ(chooser.chkPage[0]->text(), "Customer (always printed)");
    EXPECT_EQ(chooser.chkPage[2]->text(), "Sales");
    EXPECT_TRUE(chooser.chkPage[0]->isChecked());
    EXPECT_FALSE(chooser.chkPage[1]->isChecked());
    EXPECT_EQ(chooser.chkPage[1]->y(), chooser.chkPage[0]->y() + chooser.chkPage[0]->height() + 1);
    EXPECT_EQ(chooser.height(), chooser.chkPage[2]->y() + 67);
    chooser.chkPage[0]->click();  // cannot be left out
    EXPECT_TRUE(chooser.chkPage[0]->isChecked());
    chooser.chkPage[2]->click();
    EXPECT_EQ(chooser.GetPrintPages(), QVector<int>({1, 3}));
    chooser.cmdOK->click();
    EXPECT_TRUE(chooser.OK_Pressed);
    // Used again with fewer pages: the boxes of the earlier use go.
    pages->Remove(rt::Variant(3));
    chooser.Initialise(pages);
    EXPECT_FALSE(chooser.OK_Pressed);
    EXPECT_EQ(chooser.chkPage.size(), 2);
    EXPECT_EQ(chooser.GetPrintPages(), QVector<int>({1}));
    chooser.cmdCancel->click();
    EXPECT_FALSE(chooser.OK_Pressed);
}

}  // namespace
