// The list results window of the demonstration database's customer list: its title, button bar, grid,
// footnote and print border mark; a footnote with an empty text gives its room back to the grid; a
// menu's button ("RightClick" and its tag) goes to "ExecModalParam"; "cmdClose" deep in traced work
// waits in the delayed-command slot; "cmdPrint" prints to a PDF file and "cmdPrintPreview" opens the
// preview. A screenshot goes to the folder named by CB_PRINT_IMAGES when it is set.
#include "detailtabs/Details2Fixture.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListWindow.h"
#include "framework/views/frmPrint.h"
#include "framework/views/frmResults.h"
#include "framework/views/modPrint.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/widgets/PrintPreview.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

using namespace details2test;

namespace {

class ResultsRecordingHandler : public QX_ICommandHandler {
public:
    QStringList calls;
    bool answer = true;
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& command, const QString& tag) override
    {
        calls << command + QLatin1Char('|') + tag;
        return answer;
    }
};

class ResultsWindowDemoTest : public Details2Test {
protected:
    void TearDown() override
    {
        frmPrint::Unload();
        KGUI_Dialogs::setShower(nullptr);
        if (const auto print = modPrint::instance()) {
            print->PrintWindow.reset();
            print->PrintForm.reset();
            print->PrintControl.reset();
            print->PrintListObject.reset();
        }
        FrameworkState::instance().DelayedCommand.clear();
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
    std::shared_ptr<KGUI_ListWindow> handleOf(frmResults* list)
    {
        return std::dynamic_pointer_cast<KGUI_ListWindow>(KGUI_Interface::instance().HandleFor(list));
    }
    QStringList barButtons(frmResults* list)
    {
        QList<QAbstractButton*> buttons = list->picButtonBar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QStringList names;
        for (auto* b : buttons)
            if (b->isVisible())
                names << b->objectName();
        return names;
    }
};

TEST_F(ResultsWindowDemoTest, TheListWindowShowsTitleBarGridFootnoteAndPrintBorder)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    auto handle = handleOf(list);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->TypeName(), "frmResults");
    EXPECT_EQ(list->objectName(), "frmResults");
    EXPECT_FALSE(list->Title->text().isEmpty());
    EXPECT_EQ(list->windowTitle(), list->Title->text().left(50));

    // The bar: Print, Excel and Inquire as the standard menus are in use, the menu's own buttons, then
    // Freeze and Close (Close alone without the window menu).
    const auto menus = KGUI_Menus::Current();
    ASSERT_TRUE(menus);
    const QStringList bar = barButtons(list);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.first(), "cmdPrint");
    EXPECT_EQ(bar.contains("cmdToExcel"), menus->EditMenuOn());
    EXPECT_EQ(bar.contains("cmdEditQuery"), menus->EnquiryMenuOn());
    EXPECT_EQ(bar.last(), "cmdClose");
    EXPECT_EQ(bar.contains("cmdFreeze"), menus->WindowMenuOn());
    if (menus->WindowMenuOn()) {
        EXPECT_EQ(bar[bar.size() - 2], "cmdFreeze");
    }
    // The bar sits at the right of the title, above the grid.
    EXPECT_GE(list->picButtonBar->x(), list->Title->geometry().right());
    EXPECT_LT(list->picButtonBar->geometry().bottom(), list->Grid()->y() + 5);

    // The print border mark: above the grid at the printable width.
    KGUI_Dialogs::setShower([](const KGUI_WindowPtr&, bool, const KGUI_WindowPtr&) {});
    list->Execute("cmdPrintPreview", QString());
    settle();
    frmPrint::Unload();
    const double border = modPrint::instance()->PrintBorderWidth;
    ASSERT_GT(border, 0);
    EXPECT_TRUE(list->PrintBorder->isVisible());
    EXPECT_NEAR(list->PrintBorder->x(), list->Grid()->x() + border / 15.0, 1);
    EXPECT_EQ(list->PrintBorder->toolTip(), "Print border");

    // A footnote takes room below the grid; an empty one gives it back.
    const int fullHeight = list->Grid()->height();
    EXPECT_FALSE(handle->Execute("FootNote", "Customers marked * are on hold; balances as of last night's run."));
    EXPECT_TRUE(list->txt1FootNote->isVisible());
    EXPECT_LT(list->Grid()->height(), fullHeight);
    EXPECT_GT(list->txt1FootNote->y(), list->Grid()->geometry().bottom());
    settle();
    if (!qEnvironmentVariable("CB_PRINT_IMAGES").isEmpty())
        screen->grab().save(qEnvironmentVariable("CB_PRINT_IMAGES") + "/results-customers.png");
    handle->Execute("FootNote", QString());
    EXPECT_FALSE(list->txt1FootNote->isVisible());
    EXPECT_EQ(list->Grid()->height(), fullHeight);
}

TEST_F(ResultsWindowDemoTest, CommandsOfTheListWindow)
{
    frmResults* list = customerList();
    ASSERT_TRUE(list);
    auto handle = handleOf(list);
    ASSERT_TRUE(handle);

    // Assess: cmdEditPaste is left as it is without a record editor, else available.
    EXPECT_EQ(handle->Assess("cmdEditPaste", QString()), list->ctlObject()->AppObj ? cmdAvailable : -1);
    EXPECT_EQ(handle->Assess("cmdPrint", QString()), cmdAvailable);

    // A menu's button goes to "ExecModalParam" with its tag; the answer is the handler's.
    const auto road = QX_LibGlobals::QX_CommandHandler();
    auto recorder = std::make_shared<ResultsRecordingHandler>();
    QX_LibGlobals::setQX_CommandHandler(recorder);
    EXPECT_TRUE(handle->Execute("RightClickCustomerSales", QString()));
    recorder->answer = false;
    EXPECT_FALSE(handle->Execute("rightclickOther", QString()));
    QX_LibGlobals::setQX_CommandHandler(road);
    EXPECT_EQ(recorder->calls, (QStringList{"ExecModalParam|CustomerSales", "ExecModalParam|Other"}));

    // "cmdClose" deep in traced work waits in the delayed-command slot; the window stays.
    {
        auto t1 = QX_Lib::EnterTracer("ResultsTest", "One", QString());
        auto t2 = QX_Lib::EnterTracer("ResultsTest", "Two", QString());
        auto t3 = QX_Lib::EnterTracer("ResultsTest", "Three", QString());
        EXPECT_FALSE(handle->Execute("cmdClose", QString()));
    }
    settle();
    EXPECT_EQ(FrameworkState::instance().DelayedCommand, "cmdClose");
    EXPECT_EQ(customerList(), list);
    FrameworkState::instance().DelayedCommand.clear();

    // "cmdPrint" prints the list through the print dialog (to a PDF file).
    rt::PrintJob job;
    job.outputFile = dir.filePath("list.pdf");
    host.printDialogs->jobs.enqueue(job);
    EXPECT_TRUE(handle->Execute("cmdPrint", QString()));
    EXPECT_TRUE(QFileInfo(job.outputFile).size() > 0);
    EXPECT_GT(modPrint::instance()->Document().PageCount(), 1);

    // "cmdPrintPreview" shows the preview of the list.
    int shown = 0;
    KGUI_Dialogs::setShower([&](const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr&) {
        EXPECT_TRUE(qobject_cast<frmPrint*>(window->qObject()) && modal);
        ++shown;
    });
    EXPECT_TRUE(handle->Execute("cmdPrintPreview", QString()));
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(frmPrint::Loaded());
    EXPECT_EQ(frmPrint::Loaded()->vp->PageCount(), modPrint::instance()->Document().PageCount());

    // Without traced work "cmdClose" closes the window.
    const QPointer<frmResults> guard(list);
    EXPECT_FALSE(handle->Execute("cmdClose", QString()));
    settle();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ResultsWindowDemoTest, TheToDoListShowsTheFootnoteOfItsMenu)
{
    ASSERT_TRUE(app->Execute("cmdExec", "MnuToDoList"));
    settle();
    frmResults* toDo = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l->MenuName() == "MnuToDoList")
            toDo = l;
    ASSERT_TRUE(toDo);
    EXPECT_TRUE(toDo->txt1FootNote->isVisible());
    EXPECT_TRUE(toDo->txt1FootNote->text().startsWith("Communications with the status TO DO."));
    EXPECT_GT(toDo->txt1FootNote->y(), toDo->Grid()->geometry().bottom());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(toDo->parentWidget())) {
        sub->showMaximized();
        settle();
    }
    // Below the grid, centred, at most 80 % of the window's width.
    EXPECT_GT(toDo->txt1FootNote->y(), toDo->Grid()->geometry().bottom());
    EXPECT_LE(toDo->txt1FootNote->width(), toDo->width() * 0.8 + 1);
    EXPECT_NEAR(toDo->txt1FootNote->geometry().center().x(), toDo->width() / 2.0, 15);
    if (!qEnvironmentVariable("CB_PRINT_IMAGES").isEmpty())
        screen->grab().save(qEnvironmentVariable("CB_PRINT_IMAGES") + "/results-todo.png");
    // The customer list has no such row: no footnote.
    int others = 0;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* l = qobject_cast<frmResults*>(sub->widget()); l && l != toDo) {
            ++others;
            EXPECT_TRUE(l->txt1FootNote->text().isEmpty());
            EXPECT_FALSE(l->txt1FootNote->isVisible());
        }
    EXPECT_EQ(others, 1);
}

}  // namespace
