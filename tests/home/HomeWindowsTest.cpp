// The home screen's windows under the offscreen platform, without a database: the close box does
// not close the home screen but its Unload does, and takes the quick search bar with it; a picture
// file that is not an image leaves the department's picture empty; the welcome window's third line
// names the department and the main entity; the bar carries the letters A to Z, each with room.
#include "home/HomeFakes.h"

#include "contacts/app/NewDBDonePresenter.h"
#include "contacts/app/SwitchboardWindow.h"
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>

using Clientbook::frmQuickSearch;
using Clientbook::frmSwitchboard;
using Clientbook::NewDBDonePresenter;

namespace {

// EnterText is called as a static function here, so this test needs neither the database nor a
// window.
TEST(HomeWindowsText, TheWelcomeNamesTheDepartmentAndTheMainEntity)
{
    struct Case {
        const char* app;
        const char* entity;
        const char* expected;
    };
    // "TBK" gives the Filing department in capitals or small letters, so the application name is
    // compared without regard to case.
    const Case cases[] = {
        {"Clientbook", "Customer", "To enter the data manually, use the Sales department, function Add Customers."},
        {"TBK", "Contact", "To enter the data manually, use the Filing department, function Add Contacts."},
        {"tbk", "Prospect", "To enter the data manually, use the Filing department, function Add Prospects."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewDBDonePresenter::EnterText(NewDBDonePresenter::EnterDesignText(), c.app, c.entity), QLatin1String(c.expected)) << c.app;
    // A text of the test's own shows the two marks: <SALES> becomes the department and <contact>
    // the entity name, and the "s" after the mark stays to form the plural. The application "x"
    // still gives Sales, so Filing is the exception and Sales the default.
    EXPECT_EQ(NewDBDonePresenter::EnterText("Use <SALES>, add <contact>s", "x", "Customer"), "Use Sales, add Customers");
}

// Adds a main window to the home fixture: an MDI area wrapped in a handle and set on the shared
// KGUI_Interface, where frmSwitchboard and frmQuickSearch look for it. That interface is shared
// between tests, so TearDown has to take the handle back.
class HomeWindowsTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        area = std::make_unique<QMdiArea>();
        area->resize(900, 600);
        area->show();
        mainHandle = KGUI_QtWindow::create(area.get());
        KGUI_Interface::instance().setMainWindow(mainHandle);
        // Department A shows because Menu_A holds a command row; with the first row alone the home
        // screen would have no department to open.
        publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "A1", "One", "cmdExec"}});
    }
    void TearDown() override
    {
        // Current() is null when the test opened no such window or has already closed it, so a
        // delete runs just for what is left.
        if (auto* bar = frmQuickSearch::Current())
            delete bar;
        if (auto* home = frmSwitchboard::Current())
            delete home;
        // Undone in the reverse order of SetUp: the interface lets go of the handle first, then
        // the handle goes, then the area it wraps.
        KGUI_Interface::instance().setMainWindow(nullptr);
        mainHandle.reset();
        area.reset();
        HomeFixture::TearDown();
    }
    std::unique_ptr<QMdiArea> area;
    KGUI_WindowPtr mainHandle;
};

// One pair of windows goes through both ways of closing: the close box and the area's close-all,
// which must leave them open, then Unload, which must destroy them.
TEST_F(HomeWindowsTest, OnlyUnloadClosesTheHomeScreenAndTheBarGoesWithIt)
{
    // Both windows belong to the main window: without one there are none.
    KGUI_Interface::instance().setMainWindow(nullptr);
    EXPECT_FALSE(frmSwitchboard::Instance());
    EXPECT_FALSE(frmQuickSearch::Instance());
    KGUI_Interface::instance().setMainWindow(mainHandle);

    ASSERT_FALSE(frmSwitchboard::Current());
    frmSwitchboard* home = frmSwitchboard::Instance();
    ASSERT_TRUE(home);
    home->Init();
    frmQuickSearch* bar = frmQuickSearch::Instance();
    ASSERT_TRUE(bar);
    // With true the bar opens whatever the ini key says. It has to be open here, or its going away
    // later would prove nothing.
    bar->Init(true);
    // A QPointer turns null when its object is destroyed, so the checks after Unload can ask about
    // the windows without touching home or bar, which dangle by then.
    QPointer<frmQuickSearch> barAlive(bar);
    QPointer<frmSwitchboard> homeAlive(home);
    auto* sub = qobject_cast<QMdiSubWindow*>(home->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(home->Handle()->TypeName(), "frmSwitchboard");
    EXPECT_TRUE(home->Handle()->ShowResults()) << "a results window with nothing to show";
    EXPECT_FALSE(home->Handle()->ShowResults()->descript());

    // Both calls end in a close event for the MDI wrapper around the home screen, which is what
    // the close box sends too.
    sub->close();
    area->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_TRUE(homeAlive && home->isVisible()) << "the close box leaves it open";
    EXPECT_TRUE(barAlive);

    home->Handle()->Unload();
    QApplication::processEvents();
    // processEvents() does not carry out deletions asked for with deleteLater() at this level, so
    // they are sent by hand. Without this line the QPointers could still hold both windows.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(homeAlive) << "Unload closes it";
    EXPECT_FALSE(barAlive) << "and the quick search bar goes with it";
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// The steps build on one another, from no main window to the bar alone to both windows, so the
// prompt count is a running total that has to stay at 1.
TEST_F(HomeWindowsTest, TheCommandsOpenTheWindowsOfTheMainWindow)
{
    // Without a main window the commands answer and open nothing.
    KGUI_Interface::instance().setMainWindow(nullptr);
    EXPECT_TRUE(exec("ShowSwitchboard"));
    EXPECT_TRUE(exec("ShowQuickSearch"));
    EXPECT_FALSE(frmSwitchboard::Current());
    EXPECT_FALSE(frmQuickSearch::Current());
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());

    KGUI_Interface::instance().setMainWindow(mainHandle);
    // With no key in the ini file ShowQuickSearch asks its question. The answer is queued
    // beforehand because the message box is answered while the command runs.
    writeLibraryIni(iniName(), {});
    host.messageBox->answers.enqueue(rt::vbNo);
    EXPECT_TRUE(exec("ShowQuickSearch"));
    ASSERT_TRUE(frmQuickSearch::Current());
    EXPECT_TRUE(frmQuickSearch::Current()->isVisible());
    EXPECT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_FALSE(frmSwitchboard::Current());

    EXPECT_TRUE(exec("ShowSwitchboard"));
    frmSwitchboard* home = frmSwitchboard::Current();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->isVisible());
    // Label is indexed by department number, which starts at 1.
    EXPECT_EQ(home->Label[1]->text(), "Alpha");
    EXPECT_TRUE(frmQuickSearch::Current()->isVisible()) << "the bar stays as it was";
    EXPECT_EQ(host.messageBox->prompts.size(), 1) << "the home screen does not ask about the bar";
    EXPECT_TRUE(exec("ShowSwitchboard"));
    EXPECT_EQ(frmSwitchboard::Current(), home) << "one home screen";
    // The bar is open as well, yet the area holds one subwindow: the bar does not live in the
    // area.
    EXPECT_EQ(area->subWindowList().size(), 1);
}

TEST_F(HomeWindowsTest, APictureFileThatIsNoImageLeavesThePictureEmpty)
{
    frmSwitchboard home;
    QTemporaryDir folder;
    QFile notImage(folder.filePath("a.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("#!/bin/sh\necho not a picture\n");
    notImage.close();
    // The file exists and its name ends in .png, so only its content can give it away.
    EXPECT_FALSE(home.setDepartmentPicture(1, notImage.fileName()));
    EXPECT_TRUE(home.Picture[1]->pixmap().isNull());
    // The format has to be named when saving, since "b.dat" gives QImage no suffix to go by.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // An image under a name that does not say so is still read as one.
    ASSERT_TRUE(image.save(folder.filePath("b.dat"), "PNG"));
    EXPECT_TRUE(home.setDepartmentPicture(2, folder.filePath("b.dat")));
    EXPECT_FALSE(home.Picture[2]->pixmap().isNull());
}

TEST_F(HomeWindowsTest, TheBarCarriesTheLettersAndItsGeometry)
{
    frmQuickSearch* bar = frmQuickSearch::Instance();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->letter.size(), 26);
    EXPECT_EQ(bar->letter[0]->text(), "A");
    EXPECT_EQ(bar->letter[25]->text(), "Z");
    // Each letter has room for its text and some space before the next: the letters are not cramped.
    for (int k = 0; k + 1 < 26; ++k) {
        // The gap is measured from the text and not from the label's width: a letter at x 100
        // whose text is 8 wide needs the next one at 112 or beyond.
        const QLabel* l = bar->letter[k];
        EXPECT_GE(bar->letter[k + 1]->x(), l->x() + l->fontMetrics().horizontalAdvance(l->text()) + 4) << l->text().toStdString();
    }
    EXPECT_GE(bar->cmdFind->x(), bar->cmbName->x() + bar->cmbName->width());
    EXPECT_GE(bar->width(), bar->cmdChooseField->x() + bar->cmdChooseField->width());
    EXPECT_EQ(bar->cmdFind->text(), "F&ind");
    EXPECT_TRUE(bar->cmdFind->isDefault());
    EXPECT_EQ(bar->cmdChooseField->text(), "Search Field");
    sent->sent.clear();
    // Qt sets this attribute when the pointer enters a widget. A sent event moves no pointer, so
    // the test sets it by hand before the release.
    bar->letter[2]->setAttribute(Qt::WA_UnderMouse);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), bar->letter[2]->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar->letter[2], &release);
    // Two closing commands go out first, so the filter is the third entry. value(2) gives an empty
    // text, not a crash, if fewer were sent.
    EXPECT_EQ(sent->sent.value(2), "cmdExec [MnuEditContacts, CNLastName=\"C*\"]");
}

}  // namespace
