// Real windows under the offscreen platform: an enquiry opens as a child window of the main window's
// MDI area with its records in a table, the close box leaves it open until the idle routine has run
// "cmdClose", and the open-window limit closes the oldest window that is not frozen.
#include "framework/RoadWindowFakes.h"
#include "framework/core/modCommands.h"
#include "framework/enquiry/KGUI_MdiForm.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A results view with a table widget that lists the enquiry's data items as its rows.
class TableView : public FakeResultsView {
public:
    // The table starts without a parent and is handed over through Widget(), after which the
    // form's widget owns it. QPointer turns null when that owner deletes the table, so a test can
    // check it without touching freed memory.
    TableView() : table(new QTableWidget) { table->setObjectName(QStringLiteral("grdResults")); }
    QPointer<QTableWidget> table;
    QWidget* Widget() override { return table; }
    void Show(const OP_DescriptionPtr& ReqDesc) override
    {
        FakeResultsView::Show(ReqDesc);
        // Data items count from 1 and table rows from 0. For "get (Name, Town)" the count is 2,
        // and item 2, Town, lands in row 1. The table takes ownership of the cells it is given.
        const OP_ExpressionsPtr data = ReqDesc->Data();
        table->setColumnCount(1);
        table->setRowCount(data->Count());
        for (int i = 1; i <= data->Count(); ++i)
            table->setItem(i - 1, 0, new QTableWidgetItem(data->item(i)->toString()));
    }
};

// Builds a real main window with an MDI area, registers its handle as the main window, and gives
// the factory a maker for "frmResults". A test calls open() to send an enquiry down the road,
// which ends in that maker, and then compares the Qt sub-windows with the framework's own list of
// open windows. Qt finishes part of its work through posted events, so settle() has to run before
// results are read.
class FormHandlerWindowTest : public EnquiryRoadFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the factory that receives the maker below comes from
        // it.
        EnquiryRoadFixture::SetUp();
        window = new QMainWindow;
        area = new QMdiArea(window);
        window->setCentralWidget(area);
        window->show();
        auto handle = KGUI_QtWindow::create(window);
        // The provider asks the area each time it is called, so it follows activation. It returns
        // the content widget and not the surrounding sub-window, since the form is tied to the
        // content. The test on area covers calls after the main window has been deleted, when the
        // QPointer is null.
        handle->setActiveFormProvider([this]() -> QObject* {
            QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
            return sub ? sub->widget() : nullptr;
        });
        KGUI_Interface::instance().RegisterHandle(window, handle);
        KGUI_Interface::instance().setMainWindow(handle);
        mainHandle = handle;
        factory->makers[QStringLiteral("frmResults")] = [this](const rt::ObjectPtr&) {
            auto* widget = new QWidget;
            widget->setWindowTitle(QStringLiteral("Results"));
            auto* layout = new QVBoxLayout(widget);
            auto* bar = new QWidget(widget);
            bar->setObjectName(QStringLiteral("PicButtonBar"));
            auto* close = new QPushButton(QStringLiteral("Close"), bar);
            // The object name is what the close road looks for when it moves the focus, so it must
            // stay "cmdClose".
            close->setObjectName(QStringLiteral("cmdClose"));
            layout->addWidget(bar);
            auto form = KGUI_MdiForm::create(widget, QStringLiteral("frmResults"));
            auto view = std::make_shared<TableView>();
            form->setCtlObject(view);
            // Both lists hold weak pointers, so they do not keep a closed window alive and
            // expired() shows whether it was really released.
            forms << form;
            views << view;
            return form;
        };
    }
    void TearDown() override
    {
        // The interface drops the main window before the widget behind it is deleted. Deleting the
        // window also deletes the area, and settle() then runs the deletions still queued before
        // the base fixture clears its state.
        KGUI_Interface::instance().setMainWindow(nullptr);
        delete window;
        settle();
        EnquiryRoadFixture::TearDown();
    }
    static void settle()
    {
        // Called outside a running event loop, processEvents leaves objects marked by deleteLater
        // in place, so their deletion events are sent explicitly. Without the second call a closed
        // sub-window could still be counted.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(const QString& text)
    {
        road->LoadQuery(enquiry(text), true, QStringLiteral("Customers"), QStringLiteral("frmResults"));
        settle();
    }
    int childWindows() const { return area->subWindowList().size(); }

    QMainWindow* window = nullptr;
    QPointer<QMdiArea> area;
    KGUI_WindowPtr mainHandle;
    QList<std::weak_ptr<KGUI_MdiForm>> forms;
    QList<std::weak_ptr<TableView>> views;
};

TEST_F(FormHandlerWindowTest, AnEnquiryOpensAsAChildWindowThatClosesThroughTheIdleRoutine)
{
    open(QStringLiteral("get (Name, Town)"));
    ASSERT_EQ(childWindows(), 1);
    const auto form = forms.first().lock();
    ASSERT_TRUE(form);
    QMdiSubWindow* sub = area->subWindowList().first();
    EXPECT_EQ(sub->widget(), form->widget());
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->TitleStr(), QStringLiteral("Customers"));
    EXPECT_EQ(KGUI_Interface::instance().ActiveWindow(), form);
    // The records are in the window's table.
    const auto view = views.first().lock();
    ASSERT_TRUE(view && view->table);
    EXPECT_TRUE(form->widget()->isAncestorOf(view->table));
    // One row for each item asked for: Name and Town.
    EXPECT_EQ(view->table->rowCount(), 2);
    EXPECT_EQ(view->table->item(1, 0)->text(), QStringLiteral("Town"));
    ASSERT_TRUE(form->formHandler());
    EXPECT_EQ(openKeys().size(), 1);

    // The close box: the window stays until the idle routine runs the delayed command.
    sub->close();
    // Events are run on purpose before the checks, to show that no queued event closes the window;
    // only the idle routine does.
    settle();
    EXPECT_EQ(childWindows(), 1);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(fs().DelayedCommand, QStringLiteral("cmdClose"));
    EXPECT_EQ(form->ActiveControlName(), QStringLiteral("cmdClose"));

    modCommands::OnIdle();
    settle();
    EXPECT_EQ(childWindows(), 0);
    EXPECT_TRUE(openKeys().isEmpty());
    // The local shared pointer keeps the form object alive past its unload, so its state can still
    // be read although its widget is gone.
    EXPECT_TRUE(form->IsUnloaded());
    EXPECT_FALSE(form->widget());
}

TEST_F(FormHandlerWindowTest, TheLimitClosesTheOldestWindowThatIsNotFrozen)
{
    fs().ArrangeMode = 2;  // two windows
    open(QStringLiteral("get (Name)"));
    // Freeze the first through the command road, as the main window's menu item does.
    app->Execute(QStringLiteral("cmdFreeze"), QString());
    // The first window was the active one when the command ran, so it is the one frozen.
    ASSERT_TRUE(forms[0].lock()->formHandler()->Frozen());
    open(QStringLiteral("get (Town)"));
    EXPECT_EQ(childWindows(), 2);
    // This third window exceeds the limit of two. The first is older but frozen, so the second has
    // to go and the count stays at 2.
    open(QStringLiteral("get (Name, Town)"));
    EXPECT_EQ(childWindows(), 2);
    EXPECT_FALSE(forms[0].expired());
    EXPECT_TRUE(forms[1].expired());  // unloaded and gone with its widget
    EXPECT_FALSE(forms[2].expired());
    EXPECT_EQ(openKeys().size(), 2);
}

TEST_F(FormHandlerWindowTest, AWindowWhoseShowFailsIsRemovedFromTheScreen)
{
    // Replaces the fixture's maker for this test only. The view is told to fail with 18500, so the
    // error comes up while the window is being opened.
    factory->makers[QStringLiteral("frmResults")] = [this](const rt::ObjectPtr&) {
        auto form = KGUI_MdiForm::create(new QWidget, QStringLiteral("frmResults"));
        auto view = std::make_shared<TableView>();
        view->failWith = 18500;
        form->setCtlObject(view);
        forms << form;
        return form;
    };
    // The error still reaches the caller, and the half-opened window leaves no sub-window, no
    // registered key and no reference that keeps the form alive.
    EXPECT_THROW(open(QStringLiteral("get (Name)")), rt::RuntimeError);
    settle();
    EXPECT_EQ(childWindows(), 0);
    EXPECT_TRUE(openKeys().isEmpty());
    EXPECT_TRUE(forms.first().expired());
}

}  // namespace
