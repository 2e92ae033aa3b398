// The interface library's window handle over a real main window (offscreen), and the interface
// object's view of the active window.
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include "framework/FrameworkFakes.h"
#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Builds a fresh main window for each test, with an MDI area, a File menu of two actions and a
// button, and a handle over it. The tests reach these items by the object names given in SetUp, so
// a renamed item must be changed in both places.
class ZantGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The interface object is shared by the whole process, so it is cleared before each test
        // and again in TearDown, before the window and handle it may refer to are destroyed.
        KGUI_Interface::instance().reset();
        window.setObjectName("MainScreen");
        mdi = new QMdiArea(&window);
        window.setCentralWidget(mdi);
        QMenu* file = window.menuBar()->addMenu("&File");
        QAction* open = file->addAction("&Open Database");
        open->setObjectName("cmdOpenDatabase");
        // Starts hidden, so that the item test can see it go from invisible to visible through the
        // handle.
        open->setVisible(false);
        open->setProperty("Tag", "tagOpen");
        QAction* dynamic = file->addAction("");
        dynamic->setObjectName("cmd_Dynamic_File1");
        dynamic->setProperty("Index", 0);
        auto* button = new QPushButton("Run", &window);
        button->setObjectName("cmdRun");
        handle = KGUI_QtWindow::create(&window);
        // Gives the widget inside the active subwindow, not the QMdiSubWindow frame around it, and
        // null while no subwindow is active. The lambda keeps this, so it must not be called after
        // the fixture is gone.
        handle->setActiveFormProvider([this]() -> QObject* {
            QMdiSubWindow* sub = mdi->activeSubWindow();
            return sub ? sub->widget() : nullptr;
        });
    }
    void TearDown() override { KGUI_Interface::instance().reset(); }

    // Members are destroyed in reverse order, so the fixture lets go of its handle before the
    // window goes. The MDI area is a child of the window and is deleted with it.
    QMainWindow window;
    QMdiArea* mdi = nullptr;
    std::shared_ptr<KGUI_QtWindow> handle;
};

TEST_F(ZantGuiTest, HandleDrivesTheWindowWithoutWidgetCode)
{
    EXPECT_EQ(handle->Name(), "MainScreen");
    // No TypeName property is set on this window, so the Qt class name is given.
    EXPECT_EQ(handle->TypeName(), "QMainWindow");
    EXPECT_FALSE(handle->Visible());
    handle->Show();
    EXPECT_TRUE(window.isVisible());
    handle->setCaption("Tallybook");
    EXPECT_EQ(window.windowTitle(), "Tallybook");
    handle->setEnabled(false);
    EXPECT_FALSE(window.isEnabled());
    EXPECT_FALSE(handle->Enabled());
    handle->setEnabled(true);
    // Starts at a value that differs from the hourglass, so the check shows that the applier
    // really was called.
    int applied = -1;
    handle->setPointerApplier([&](int p) { applied = p; });
    handle->setMousePointer(KGUI_Window::vbHourglass);
    EXPECT_EQ(applied, KGUI_Window::vbHourglass);
    EXPECT_EQ(handle->MousePointer(), KGUI_Window::vbHourglass);
    // Unloading only takes the window off the screen here: the object is a fixture member and can
    // still be asked.
    handle->Unload();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ZantGuiTest, NamedItemsAndTheirClicks)
{
    EXPECT_TRUE(handle->ItemNames().contains("cmdOpenDatabase"));
    EXPECT_TRUE(handle->ItemNames().contains("cmdRun"));
    // Every named item is found by name, as the list has it; nothing else is.
    for (const QString& name : handle->ItemNames())
        EXPECT_TRUE(handle->HasItem(name)) << name.toStdString();
    EXPECT_FALSE(handle->HasItem("cmdNoSuchItem"));
    EXPECT_FALSE(handle->HasItem(QString()));
    EXPECT_FALSE(handle->ItemVisible("cmdOpenDatabase"));
    EXPECT_TRUE(handle->setItemVisible("cmdOpenDatabase", true));
    EXPECT_TRUE(window.findChild<QAction*>("cmdOpenDatabase")->isVisible());
    // An unknown name is reported by the return value and not by an exception.
    EXPECT_FALSE(handle->setItemVisible("cmdNoSuchItem", true));
    EXPECT_TRUE(handle->setItemEnabled("cmdRun", false));
    EXPECT_FALSE(handle->ItemEnabled("cmdRun"));
    // A disabled QPushButton ignores click(), so without this the click on cmdRun further down
    // would not be recorded.
    handle->setItemEnabled("cmdRun", true);

    // A user control placed on the window keeps its buttons: no item of the window, no click bound.
    auto* control = new QWidget(&window);
    // The mark goes on the container, and the button inside it is then left out of lookup, listing
    // and binding alike.
    control->setProperty(KGUI_QtWindow::kOwnItems, true);
    auto* own = new QPushButton("Edit", control);
    own->setObjectName("cmdEdit");
    EXPECT_FALSE(handle->HasItem("cmdEdit"));
    EXPECT_FALSE(handle->ItemNames().contains("cmdEdit"));

    QStringList clicks;
    handle->BindItems([&](const QString& name, const QString& tag) { clicks << name + "|" + tag; });
    window.findChild<QAction*>("cmdOpenDatabase")->trigger();
    window.findChild<QPushButton*>("cmdRun")->click();
    // Leaves no entry in clicks, as the final list confirms.
    own->click();
    EXPECT_FALSE(KGUI_QtWindow::IsBound(own));
    // Binding again replaces the handler: one call per click.
    handle->BindItems([&](const QString& name, const QString&) { clicks << "again " + name; });
    window.findChild<QAction*>("cmdOpenDatabase")->trigger();
    // The text after the bar is the Tag property, empty for cmdRun, which has none. The last click
    // adds one entry only, so the first handler is no longer called.
    EXPECT_EQ(clicks, QStringList({"cmdOpenDatabase|tagOpen", "cmdRun|", "again cmdOpenDatabase"}));
}

TEST_F(ZantGuiTest, ActiveWindowAndResultsThroughTheInterfaceObject)
{
    auto& gui = KGUI_Interface::instance();
    gui.setMainWindow(handle);
    // The main window is registered but holds no subwindow yet, so there is neither an active
    // window nor any results.
    EXPECT_EQ(gui.ActiveWindow(), nullptr);
    EXPECT_EQ(gui.CurrentResults(), nullptr);

    window.show();
    auto* child = new QWidget;
    child->setObjectName("frmDetails");
    // This property takes the place of the class name, which would be QWidget.
    child->setProperty("TypeName", "frmDetails");
    QMdiSubWindow* sub = mdi->addSubWindow(child);
    sub->show();
    // Activated explicitly, as the provider set in SetUp answers from the area's active subwindow.
    mdi->setActiveSubWindow(sub);
    KGUI_WindowPtr active = gui.ActiveWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->TypeName(), "frmDetails");
    EXPECT_EQ(gui.ActiveWindow(), active);  // one handle per window
    EXPECT_EQ(gui.CurrentResults(), nullptr);

    // A window class with its own handle registers it; a results window answers as one.
    auto results = std::make_shared<FakeResultsWindow>();
    // Takes the place of the plain handle that ActiveWindow() gave for this widget above.
    gui.RegisterHandle(child, results);
    EXPECT_EQ(gui.CurrentResults(), std::static_pointer_cast<KGUI_IShowResults>(results));
    EXPECT_EQ(gui.CurrentDesc(), nullptr);

    // The test still holds results, so the null that follows comes from the widget's end and not
    // from the handle's.
    delete child;  // a closed window leaves no stale handle
    EXPECT_EQ(gui.ActiveWindow(), nullptr);
}

TEST_F(ZantGuiTest, NotificationRaisesItsEventsByName)
{
    auto note = KGUI_Interface::instance().Notification();
    QStringList seen;
    auto c1 = note->DataChanged.connect([&] { seen << "DataChanged"; });
    auto c2 = note->DblClick.connect([&] { seen << "DblClick"; });
    // A call by name must reach the same event as the direct call below, hence DataChanged appears
    // twice in the list.
    rt::CallByName(note, "NotifyDataChanged", rt::CallType::Method, {});
    rt::CallByName(note, "NotifyDblClick", rt::CallType::Method, {});
    note->NotifyDataChanged();
    EXPECT_EQ(seen, (QStringList{"DataChanged", "DblClick", "DataChanged"}));
    EXPECT_EQ(KGUI_Interface::instance().Notification(), note);
    // The slots refer to the local list seen, so they are cut off before it goes out of scope.
    c1.disconnect();
    c2.disconnect();
}

}  // namespace
