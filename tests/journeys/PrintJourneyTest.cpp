// Journeys of printing and help on the demonstration database: the customer list's print preview
// reached through the File menu and the list's own button, paged with its chooser and exported to HTML
// and RTF files that hold the list's rows; a list filtered on a coded field titled in words; the
// context tips of the home screen and a details window; labels printed to a PDF file.
#include "journeys/JourneyFixture.h"

#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Parse.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_ITipsWindow.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_TipsWindow.h"
#include "framework/views/frmDetails2.h"
#include "framework/views/frmHelp.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/office/SystemDocRenderer.h"
#include "platform/widgets/PrintPreview.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QStandardPaths>

namespace {

using journeys::JourneyFixture;

class PrintJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        exports = dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(exports);
        KGUI_ListExchange::setExportFolder(exports);
        // The modal preview is shown without a loop of its own: the journey plays the user on it.
        KGUI_Dialogs::setShower([this](const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr&) {
            if (auto* preview = qobject_cast<frmPrint*>(window->qObject())) {
                EXPECT_TRUE(modal);
                ++previews;
                preview->show();
            }
        });
    }
    void TearDown() override
    {
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        KGUI_ListExchange::setExportFolder(QString());
        JourneyFixture::TearDown();
    }
    // The File menu's row of this name, as the menu shows it now.
    QAction* fileRow(const char* name)
    {
        QMenu* file = screen->menuNamed(QStringLiteral("Menu_File"));
        if (!file)
            return nullptr;
        emit file->aboutToShow();
        for (QAction* a : file->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return nullptr;
    }
    static QString fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString exports;
    int previews = 0;
};

TEST_F(PrintJourney, TheCustomerListPreviewsFromTheFileMenuPagesAndExportsItsRows)
{
    startOnDemo();
    choose(QStringLiteral("Customers"));
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 1) << windowTitles().join(" | ").toStdString();
    frmResults* list = lists.first();
    QTableView* grid = list->Grid();
    int nameColumn = -1;
    for (int c = 0; c < grid->model()->columnCount() && nameColumn < 0; ++c)
        if (!grid->isColumnHidden(c) && grid->model()->headerData(c, Qt::Horizontal).toString().contains(QLatin1String("Name")))
            nameColumn = c;
    ASSERT_GE(nameColumn, 0) << headings(grid).join(" | ").toStdString();
    const QString first = grid->model()->index(0, nameColumn).data().toString();
    const QString tenth = grid->model()->index(9, nameColumn).data().toString();
    ASSERT_FALSE(first.isEmpty());

    // File > Print Preview is offered while the list is in front.
    settle(400);
    QAction* row = fileRow("cmdPrintPreview");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible() && row->isEnabled());
    ASSERT_TRUE(fileRow("cmdPrint"));
    EXPECT_TRUE(fileRow("cmdPrint")->isVisible());
    row->trigger();
    settle(100);
    frmPrint* preview = frmPrint::Loaded();
    ASSERT_TRUE(preview && preview->isVisible()) << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(previews, 1);
    const int pages = preview->vp->PageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(preview->txtPage->value(), 1);
    EXPECT_EQ(preview->lblPageCount->text(), QStringLiteral("of %1").arg(pages));
    EXPECT_FALSE(preview->cmdPrevPage->isEnabled());
    preview->grab().save(QStringLiteral("/tmp/journey-preview-1.png"));

    // Forward a page, then to the last page typed into the chooser, then back with Page Up.
    click(preview->cmdNextPage);
    EXPECT_EQ(preview->vp->PreviewPage(), 2);
    EXPECT_EQ(preview->txtPage->value(), 2);
    preview->txtPage->setFocus();
    preview->txtPage->selectAll();
    typeText(QString::number(pages));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(preview->vp->PreviewPage(), pages);
    EXPECT_FALSE(preview->cmdNextPage->isEnabled());
    pressKey(Qt::Key_PageUp);
    EXPECT_EQ(preview->vp->PreviewPage(), pages - 1);
    EXPECT_EQ(preview->txtPage->value(), pages - 1);
    preview->grab().save(QStringLiteral("/tmp/journey-preview-2.png"));

    // The exports hold the list's rows.
    click(preview->cmdButton[frmPrint::HtmlExportButton]);
    const QString html = fileText(preview->LastExport());
    EXPECT_TRUE(preview->LastExport().endsWith(QLatin1String(".htm"))) << preview->LastExport().toStdString();
    EXPECT_TRUE(html.contains(first.toHtmlEscaped())) << first.toStdString();
    EXPECT_TRUE(html.contains(tenth.toHtmlEscaped())) << tenth.toStdString();
    click(preview->cmdButton[frmPrint::RtfExportButton]);
    const QString rtf = fileText(preview->LastExport());
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf"))) << preview->LastExport().toStdString();
    EXPECT_TRUE(rtf.contains(first)) << first.toStdString();
    EXPECT_TRUE(rtf.contains(tenth)) << tenth.toStdString();
    click(preview->cmdButton[frmPrint::CloseButton]);
    EXPECT_FALSE(preview->isVisible());

    // The list's own Preview button opens the same preview again.
    QPushButton* button = list->findChild<QPushButton*>(QStringLiteral("cmdPrintPreview"));
    ASSERT_TRUE(button);
    click(button);
    EXPECT_EQ(previews, 2);
    EXPECT_TRUE(frmPrint::Loaded() && frmPrint::Loaded()->isVisible());
    EXPECT_EQ(frmPrint::Loaded()->vp->PreviewPage(), 1);
}

// A list of the customers up to a coded customer is titled with the customer's name after the
// operator, the operator named once.
TEST_F(PrintJourney, AFilterOnACodedFieldIsTitledInWords)
{
    startOnDemo();
    choose(QStringLiteral("Customers"));
    ASSERT_EQ(windows<frmResults>().size(), 1);
    const OP_DescriptionPtr desc = std::dynamic_pointer_cast<OP_Description>(windows<frmResults>().first()->ctlObject()->descript()->Copy());
    ASSERT_TRUE(desc);
    auto parser = OP_Parse::create();
    parser->Initialise(QStringLiteral("Customer<=101"));
    OP_ExpressionPtr item;
    ASSERT_TRUE(parser->FixedItem(item) && item);
    desc->Fixed()->Add(item);
    const QString name = scalar("SELECT Customer_Name FROM Customer WHERE Customer = 101").toString();
    ASSERT_FALSE(name.isEmpty());

    KGUI_IEnquiryRoad::Current()->LoadQuery(desc, true, QStringLiteral("Customers"), QString());
    settle(200);
    const auto lists = windows<frmResults>();
    ASSERT_EQ(lists.size(), 2) << windowTitles().join(" | ").toStdString();
    const QString title = lists.last()->Title->text();
    EXPECT_TRUE(title.contains(QStringLiteral("Customer <= ") + name)) << title.toStdString();
    EXPECT_FALSE(title.contains(QLatin1String("=<="))) << title.toStdString();
}

// Help > Context Tips on the customer's details window, the cursor on no field: the tips window shows
// what the details window does, from its help page; the home screen shows its own.
TEST_F(PrintJourney, ContextTipsOfTheMainWindowsComeFromTheirHelpPages)
{
    const QString help = program + QStringLiteral("/help/Clientbook");
    QDir().mkpath(help);
    for (const QString& page : QDir(shipped(QStringLiteral("help/Clientbook"))).entryList({QStringLiteral("*.html")}, QDir::Files))
        QFile::copy(shipped(QStringLiteral("help/Clientbook/")) + page, help + QLatin1Char('/') + page);
    // The tips window as the framework's registration installs it (the fixtures of earlier tests take
    // it away).
    KGUI_ITipsWindow::Install(std::make_shared<KGUI_TipsWindow>());
    startOnDemo();
    settle(300);

    // The home screen in front: Help > Context Tips shows what the home screen offers.
    QAction* tipsRow = screen->itemNamed(QStringLiteral("cmdDisplayTips"));
    ASSERT_TRUE(tipsRow);
    EXPECT_TRUE(tipsRow->isVisible() && tipsRow->isEnabled());
    tipsRow->trigger();
    settle(1000);
    frmHelp* tips = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* h = qobject_cast<frmHelp*>(w); h && h->isVisible())
            tips = h;
    ASSERT_TRUE(tips) << host.messageBox->prompts.join(" | ").toStdString();
    tips->Timer1_Timer();
    EXPECT_TRUE(tips->txt()->toPlainText().contains(QLatin1String("The home screen"))) << tips->txt()->toPlainText().toStdString();
    EXPECT_FALSE(tips->txt()->toPlainText().contains(QLatin1String("No tips available")));

    // A customer's details, the cursor on no field: the details window's page.
    choose(QStringLiteral("Customers"));
    ASSERT_EQ(windows<frmResults>().size(), 1);
    clickCell(windows<frmResults>().first()->Grid(), 0, 1, true);
    settle(300);
    ASSERT_EQ(windows<frmDetails2>().size(), 1) << windowTitles().join(" | ").toStdString();
    frmDetails2* details = windows<frmDetails2>().first();
    details->setFocus();
    settle(300);
    tips->Timer1_Timer();
    const QString shown = tips->txt()->toPlainText();
    EXPECT_FALSE(shown.contains(QLatin1String("No tips available"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("The details window"))) << shown.toStdString();
    tips->grab().save(QStringLiteral("/tmp/journey-tips-details.png"));
    tips->close();
}

// The system's converter on a machine without a print command, whatever this one has.
class NoPrinterRenderer : public office::SystemDocRenderer {
public:
    bool canPrint() const override { return false; }
    void printPdf(const QString& pdf, const QString&) override { ADD_FAILURE() << "printed " << pdf.toStdString(); }
};

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(120000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Mailings > Print Labels without a print command: the labels of every customer go to the PDF file the
// user names, fourteen to a page of the label layout, and the user is told where they went.
TEST_F(PrintJourney, LabelsPrintToAPdfFileWhenNoPrintCommandExists)
{
    // The mailing library, registered as the shell registers every library of its folder.
    static bool mailing = false;
    if (!mailing) {
        mailing = true;
        RunRegistrationEntryOf("libCBKMailMerge.so");
    }
    auto renderer = std::make_shared<NoPrinterRenderer>();
    if (!renderer->canConvert() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "the office suite or the PDF tools are not installed";
    office::DocRenderer::install(renderer);
    startOnDemo();
    const long customers = scalar("SELECT COUNT(*) FROM Customer").toLong();
    ASSERT_GT(customers, 14);
    QDir().mkpath(program + QStringLiteral("/Templates"));
    QFile::copy(shipped(QStringLiteral("Templates/Labels.docx")), program + QStringLiteral("/Templates/Labels.docx"));
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    host.fileDialog->answers.enqueue(QStringList{pdf});

    QPushButton* labels = homeButton(QStringLiteral("Mailings"), QStringLiteral("SwbMailPrintLabels"));
    ASSERT_TRUE(labels);
    click(labels);
    settle(200);
    const auto prompts = windows<frmSpecifyParams>();
    ASSERT_EQ(prompts.size(), 1) << windowTitles().join(" | ").toStdString();
    // The row's open item is the subject; its other items (type and document) are shown as they stand.
    QLineEdit* subject = nullptr;
    for (QLineEdit* e : prompts.first()->findChildren<QLineEdit*>())
        if (e->isVisible() && e->text() == QLatin1String("?"))
            subject = e;
    ASSERT_TRUE(subject);
    QTest::mouseClick(subject, Qt::LeftButton);
    subject->selectAll();
    typeText(QStringLiteral("Spring labels"));
    click(prompts.first()->cmdOK);
    settle(200);
    office::DocRenderer::install(nullptr);

    const QString said = host.messageBox->prompts.join(" | ");
    EXPECT_TRUE(said.contains(QStringLiteral("You are about to print %1 labels").arg(customers))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("The printout was written to ") + pdf)) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("lp is not installed"))) << said.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << said.toStdString();
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_EQ(pages.captured(1).toInt(), (customers + 13) / 14);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                         QStringLiteral("/tmp/journey-labels")});
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                               QStringLiteral("1"), pdf, QStringLiteral("-")});
    const QString firstName = scalar("SELECT Customer_Name FROM Customer ORDER BY Customer").toString();
    EXPECT_TRUE(text.contains(firstName)) << firstName.toStdString() << "\n" << text.left(400).toStdString();
}

}  // namespace
