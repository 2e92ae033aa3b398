// The print preview of the demonstration database's customer list, end to end: the preview shows the
// list's pages, Page Up and Page Down stop at either end, the preview follows the window's size; a
// page set-up chosen in the preview rebuilds the open window's document, is saved with "Sa&ve", used
// again when the list prints again after the window was closed, and brought back by "Restore"; the
// HTML and RTF exports write new files of the user's own that the desktop opens, and a failed write
// or open is reported. Screenshots go to the folder named by CB_PRINT_IMAGES when it is set.
#include "detailtabs/Details2Fixture.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmPrint.h"
#include "framework/views/modPrint.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintPreview.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QXmlStreamReader>

using namespace details2test;

namespace {

void saveShot(QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("CB_PRINT_IMAGES");
    if (!folder.isEmpty())
        widget.grab().save(QStringLiteral("%1/%2.png").arg(folder, name));
}

void pressKey(QObject* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class PrintPreviewDemoTest : public Details2Test {
protected:
    void SetUp() override
    {
        Details2Test::SetUp();
        if (HasFatalFailure())
            return;
        print = modPrint::instance();
        print->PrintFilter.clear();
        print->LoadedTemplateName.clear();
        print->setPageSetup(rt::PageSetup());
        exports = dir.filePath("exports");
        QDir().mkpath(exports);
        KGUI_ListExchange::setExportFolder(exports);
        // The modal preview shows without waiting: the test plays the user afterwards.
        KGUI_Dialogs::setShower([this](const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr&) {
            auto* preview = qobject_cast<frmPrint*>(window->qObject());
            EXPECT_TRUE(preview && modal);
            ++shown;
            if (preview)
                preview->show();
        });
    }
    void TearDown() override
    {
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        KGUI_ListExchange::setExportFolder(QString());
        if (print) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
            print->PrintListObject.reset();
            print->setPageSetup(rt::PageSetup());
            print->LoadedTemplateName.clear();
        }
        Details2Test::TearDown();
    }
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
    // The list's print preview, as its "cmdPrintPreview" asks for it.
    frmPrint* previewList(frmResults* list)
    {
        print->PrintWindow = KGUI_Interface::instance().HandleFor(list);
        print->PrintForm.reset();
        print->PrintControl = std::dynamic_pointer_cast<rt::Object>(list->Grid()->grid());
        print->PrintListObject = list->ctlObject();
        print->PrintActiveForm(true, false);
        settle();
        return frmPrint::Loaded();
    }
    QStringList reported() const { return host.messageBox->prompts; }

    std::shared_ptr<modPrint> print;
    QString exports;
    int shown = 0;
};

TEST_F(PrintPreviewDemoTest, TheCustomerListsPreviewPagesThroughItsDocumentAndFollowsTheWindowsSize)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    frmPrint* preview = previewList(list);
    ASSERT_TRUE(preview);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Print Preview");
    const QStringList captions{"Page Setup", "Printer Setup", "Print", "Close", "HTML Export", "RTF Export", "Sa&ve", "Restore"};
    ASSERT_EQ(preview->cmdButton.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(preview->cmdButton[i]->text(), captions[i]);
    EXPECT_TRUE(preview->cmdButton[frmPrint::HtmlExportButton]->isEnabled());
    PrintPreview* vp = preview->vp;
    const int count = print->Document().PageCount();
    ASSERT_GT(count, 2);
    EXPECT_EQ(vp->PageCount(), count);
    EXPECT_EQ(vp->PreviewPage(), 1);
    saveShot(*preview, "preview-customers");

    // Page Up on the first page stays there; Page Down, pressed on a button or in the preview, goes on
    // to the last page and stays there.
    pressKey(preview->cmdButton[frmPrint::PrintButton], Qt::Key_PageUp);
    EXPECT_EQ(vp->PreviewPage(), 1);
    pressKey(preview->cmdButton[frmPrint::PrintButton], Qt::Key_PageDown);
    EXPECT_EQ(vp->PreviewPage(), 2);
    for (int i = 0; i < count + 2; ++i)
        pressKey(vp, Qt::Key_PageDown);
    EXPECT_EQ(vp->PreviewPage(), count);
    pressKey(preview, Qt::Key_PageUp);
    EXPECT_EQ(vp->PreviewPage(), count - 1);
    pressKey(preview, Qt::Key_A);  // other keys do nothing
    EXPECT_EQ(vp->PreviewPage(), count - 1);

    // The preview keeps its left and top and reaches to 200 twips (13 pixels) from the right and bottom.
    const QPoint topLeft = vp->pos();
    for (const QSize size : {QSize(900, 700), QSize(500, 400)}) {
        preview->resize(size);
        EXPECT_EQ(vp->pos(), topLeft);
        EXPECT_EQ(vp->geometry().right() + 1, size.width() - 13);
        EXPECT_EQ(vp->geometry().bottom() + 1, size.height() - 13);
    }
    // Fitted to the width, the page is as wide as the preview less its desk.
    EXPECT_NEAR(vp->PageRect().width(), vp->viewport()->width() - 24, 2);

    // The close box hides the window with its document; printing again re-uses it.
    preview->close();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(frmPrint::Loaded(), preview);
    EXPECT_EQ(previewList(list), preview);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(vp->PreviewPage(), 1);
}

TEST_F(PrintPreviewDemoTest, APageSetUpIsAppliedInTheOpenWindowSavedUsedAgainAndRestored)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    frmPrint* preview = previewList(list);
    ASSERT_TRUE(preview);
    const int portraitPages = print->Document().PageCount();
    rt::PageSetup wide;
    wide.orientation = 1;
    wide.marginLeft = wide.marginRight = wide.marginTop = wide.marginBottom = 2000;
    host.printDialogs->pageSetups.enqueue(wide);
    preview->cmdButton[frmPrint::PageSetupButton]->click();
    settle();
    // Rebuilt in the open window: no second modal loop.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(print->Document().Orientation, PrintDocument::Landscape);
    EXPECT_EQ(print->Document().MarginLeft, 2000);
    EXPECT_EQ(print->Document().MarginTop, 2000);
    EXPECT_NE(print->Document().PageCount(), portraitPages);
    EXPECT_EQ(preview->vp->PageCount(), print->Document().PageCount());
    saveShot(*preview, "preview-landscape");
    // A cancelled dialog changes nothing.
    host.printDialogs->pageSetups.enqueue(std::nullopt);
    preview->cmdButton[frmPrint::PageSetupButton]->click();
    EXPECT_EQ(print->Document().Orientation, PrintDocument::Landscape);

    preview->cmdButton[frmPrint::SaveButton]->click();
    ASSERT_FALSE(reported().isEmpty());
    EXPECT_EQ(reported().last(), "Done!");
    preview->close();

    // Another set-up in force; the list prints again and its saved set-up comes back.
    print->setPageSetup(rt::PageSetup());
    print->LoadedTemplateName.clear();
    ASSERT_EQ(previewList(list), preview);
    EXPECT_EQ(print->Document().Orientation, PrintDocument::Landscape);
    EXPECT_EQ(print->Document().MarginRight, 2000);

    // "Restore" brings the saved set-up back after a change.
    rt::PageSetup narrow;
    narrow.marginLeft = 500;
    host.printDialogs->pageSetups.enqueue(narrow);
    preview->cmdButton[frmPrint::PageSetupButton]->click();
    EXPECT_EQ(print->Document().Orientation, PrintDocument::Portrait);
    EXPECT_EQ(print->Document().MarginLeft, 500);
    preview->cmdButton[frmPrint::RestoreButton]->click();
    EXPECT_EQ(print->Document().Orientation, PrintDocument::Landscape);
    EXPECT_EQ(print->Document().MarginLeft, 2000);
    EXPECT_EQ(preview->vp->PageCount(), print->Document().PageCount());

    // The printer dialog chooses the paper; the margins stay.
    rt::PageSetup letter = print->PageSetup();
    letter.paperWidth = 12240;
    letter.paperHeight = 15840;
    letter.marginLeft = 1;
    host.printDialogs->printerSetups.enqueue(letter);
    preview->cmdButton[frmPrint::PrinterSetupButton]->click();
    EXPECT_EQ(print->Document().PaperWidth, 12240);
    EXPECT_EQ(print->Document().MarginLeft, 2000);
}

TEST_F(PrintPreviewDemoTest, ExportsWriteNewFilesThatTheDesktopOpensAndFailuresAreReported)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    frmPrint* preview = previewList(list);
    ASSERT_TRUE(preview);
    const int count = print->Document().PageCount();

    preview->cmdButton[frmPrint::HtmlExportButton]->click();
    ASSERT_EQ(host.desktopOpen->opened.size(), 1);
    const QString html = host.desktopOpen->opened[0];
    EXPECT_TRUE(html.startsWith(exports)) << html.toStdString();
    EXPECT_TRUE(html.endsWith(".htm"));
    EXPECT_EQ(QFileInfo(html).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QXmlStreamReader xml(text);
    QString plain;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isCharacters())
            plain += xml.text();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(text.contains("Larkspur &amp; Finch Trading (demonstration)"));
    EXPECT_TRUE(plain.contains("Larkspur & Finch Trading (demonstration)"));
    for (int p = 1; p <= count; ++p)
        EXPECT_TRUE(plain.contains(QStringLiteral("Page %1 of %2").arg(p).arg(count))) << p;
    QTextBrowser browser;
    browser.resize(900, 700);
    browser.setHtml(text);
    browser.show();
    settle();
    EXPECT_TRUE(browser.toPlainText().contains("Larkspur & Finch Trading (demonstration)"));
    saveShot(browser, "export-html");
    browser.scrollToAnchor("page2");

    // Each export is a new file.
    preview->cmdButton[frmPrint::HtmlExportButton]->click();
    ASSERT_EQ(host.desktopOpen->opened.size(), 2);
    EXPECT_NE(host.desktopOpen->opened[1], html);
    EXPECT_TRUE(QFile::exists(html));

    preview->cmdButton[frmPrint::RtfExportButton]->click();
    ASSERT_EQ(host.desktopOpen->opened.size(), 3);
    const QString rtf = host.desktopOpen->opened[2];
    EXPECT_TRUE(rtf.endsWith(".rtf"));
    if (!QStandardPaths::findExecutable("unrtf").isEmpty()) {
        QProcess p;
        p.start(QStandardPaths::findExecutable("unrtf"), {"--text", rtf});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString read = QString::fromUtf8(p.readAllStandardOutput());
        const QString firstCaption = list->Grid()->grid()->Columns().Item(1).Caption();
        EXPECT_TRUE(read.contains(firstCaption.left(5))) << read.left(1000).toStdString();
    }

    // The desktop has no program for it: reported with the path.
    host.desktopOpen->result = false;
    const int before = int(reported().size());
    preview->cmdButton[frmPrint::RtfExportButton]->click();
    ASSERT_GT(reported().size(), before);
    EXPECT_TRUE(reported().last().contains(preview->LastExport())) << reported().last().toStdString();
    EXPECT_TRUE(reported().last().contains("No program associated")) << reported().last().toStdString();

    // A folder that cannot be written: reported, nothing opened.
    host.desktopOpen->result = true;
    KGUI_ListExchange::setExportFolder(dir.filePath("no/such/folder"));
    const int opened = int(host.desktopOpen->opened.size());
    const int reports = int(reported().size());
    preview->cmdButton[frmPrint::HtmlExportButton]->click();
    EXPECT_EQ(host.desktopOpen->opened.size(), opened);
    ASSERT_GT(reported().size(), reports);
    EXPECT_TRUE(reported().last().contains("Path/File access error")) << reported().last().toStdString();

    // After a field form the exports are not offered.
    print->ExportEnabled = false;
    preview->ShowPreview();
    EXPECT_FALSE(preview->cmdButton[frmPrint::HtmlExportButton]->isEnabled());
    EXPECT_FALSE(preview->cmdButton[frmPrint::RtfExportButton]->isEnabled());
}

}  // namespace
