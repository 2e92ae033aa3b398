// The focus comes back to the window a dialog was asked from when the window manager's answers come
// late: a dialog closed before the desktop was done handing it the focus can leave the focus with no
// window of the program, and the keys typed next would go nowhere. A loss of the focus long after the
// dialog (the user went to another program), or while a window shown since is to take it, is left alone.
#include "platform/widgets/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DialogFocusReturnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DialogFocusReturn::Install();
        main.resize(400, 300);
        main.show();
        QApplication::setActiveWindow(&main);
        QApplication::processEvents();
    }
    // A modal dialog asked from the main window, answered at once.
    void dialogAnsweredAtOnce()
    {
        QDialog dialog(&main);
        dialog.setModal(true);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
        dialog.hide();
        QApplication::processEvents();
    }
    // The desktop's late answer: the focus leaves the program's windows and no window gets it.
    static void focusLostToNoWindow()
    {
        QApplication::setActiveWindow(nullptr);
        QApplication::processEvents();
    }
    // Whether the main window is active again within a moment of the loss.
    bool mainActiveAgain() { return QTest::qWaitFor([this] { return QApplication::activeWindow() == &main; }, 1000); }

    QMainWindow main;
};

TEST_F(DialogFocusReturnTest, AFocusLostRightAfterADialogClosedReturnsToItsOpener)
{
    dialogAnsweredAtOnce();
    ASSERT_EQ(QApplication::activeWindow(), &main);
    focusLostToNoWindow();
    EXPECT_TRUE(mainActiveAgain());
}

TEST_F(DialogFocusReturnTest, AFocusLostLongAfterTheDialogStaysWithTheOtherProgram)
{
    dialogAnsweredAtOnce();
    QTest::qWait(2300);
    focusLostToNoWindow();
    EXPECT_FALSE(mainActiveAgain());
}

TEST_F(DialogFocusReturnTest, AWindowShownAfterTheDialogKeepsItsTurnForTheFocus)
{
    dialogAnsweredAtOnce();
    QDialog next(&main);
    next.show();
    QApplication::processEvents();
    focusLostToNoWindow();
    EXPECT_FALSE(mainActiveAgain());
}

}  // namespace
