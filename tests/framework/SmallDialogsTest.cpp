// The wait window and the copy and save options dialogs.
#include "framework/core/FrameworkState.h"
#include "framework/core/modCommands.h"
#include "framework/views/KGUI_WaitWindow.h"
#include "framework/views/frmCopy.h"
#include "framework/views/frmSaveWhat.h"
#include "framework/views/frmWait.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <dlfcn.h>

namespace {

// Drives the small dialogs as a user would, by clicks, key presses and window state changes on
// real Qt widgets, then reads the results back. The fixture resets two process-wide singletons
// around each test and registers a shown main window, since the wait window affects the busy flag
// and that window's state. A wait window is created, reached through form() for its widgets, and
// unloaded before its test ends. press() sends its key synchronously, so the effect can be checked
// on the next line.
void press(QWidget* target, Qt::Key key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A fresh process state with a real main window behind the interface object.
class SmallDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameworkState::instance().reset();
        KGUI_Interface::instance().reset();
        main.setObjectName(QStringLiteral("MainScreen"));
        main.resize(800, 600);
        main.show();
        KGUI_Interface::instance().setMainWindow(KGUI_QtWindow::create(&main));
    }
    // Runs while main still exists, since gtest destroys the fixture and its members only after
    // TearDown; the singletons are reset before the window they were given goes away.
    void TearDown() override
    {
        FrameworkState::instance().reset();
        KGUI_Interface::instance().reset();
    }

    QMainWindow main;
};

TEST_F(SmallDialogs, WaitWindowArrangement)
{
    // The expected rectangles, as x, y, width and height. Cancel and the label are centred: (5400
    // - 1215) / 2 is 2092 with the half dropped, and (5400 - 3000) / 2 is 1200. The message keeps
    // a margin of 120 on both sides, so it is 5400 - 240 = 5160 wide.
    struct Case {
        bool cancelVisible;
        QRect cmd, label, txt;
    };
    // A window of 5400 x 2250 twips, Cancel 1215 x 375, the label 3000 x 240, the message at 120, 120.
    const Case cases[] = {
        {true, {2092, 1375, 1215, 375}, {1200, 1035, 3000, 240}, {120, 120, 5160, 815}},
        {false, {2092, 1375, 1215, 375}, {1200, 1035, 3000, 240}, {120, 120, 5160, 1530}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelVisible ? "with Cancel" : "without Cancel");
        // Hiding Cancel changes just the message height, from 815 to 1530; the button and label
        // keep their computed places.
        const frmWait::Layout l = frmWait::Arrange({5400, 2250}, {1215, 375}, {3000, 240}, {120, 120}, c.cancelVisible);
        EXPECT_EQ(l.cmdCancel, c.cmd);
        EXPECT_EQ(l.LabelStop, c.label);
        EXPECT_EQ(l.Txt, c.txt);
    }
    // Too small a window gives an empty message area, never a negative one.
    const frmWait::Layout tiny = frmWait::Arrange({100, 100}, {1215, 375}, {3000, 240}, {120, 120}, true);
    // With the same margins the width would be 100 - 240 = -140, so it is cut off at 0.
    EXPECT_EQ(tiny.Txt.width(), 0);
    EXPECT_EQ(tiny.Txt.height(), 0);
}

TEST_F(SmallDialogs, WaitWindowLoadAndUnload)
{
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    auto wait = KGUI_WaitWindow::create();
    frmWait* form = wait->form();
    ASSERT_NE(form, nullptr);
    // Creating the window already sets the busy flag, before it is shown, and Unload clears it.
    EXPECT_TRUE(KGUI_Interface::instance().Busy());
    EXPECT_EQ(form->windowTitle(), "Please wait ...");
    EXPECT_EQ(form->cmdCancel()->text(), "Cancel");
    EXPECT_EQ(form->LabelStop()->text(), "Hit Esc or press Cancel to stop processing");
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The framework's standard font, one point larger.
    EXPECT_EQ(form->Txt()->font().pointSize(), FrameworkState::instance().StdFontSize + 1);

    wait->ShowModeless(KGUI_Interface::instance().MainWindow());
    EXPECT_TRUE(wait->Visible());
    EXPECT_EQ(form->parentWidget(), &main);
    wait->DisplayText(QStringLiteral("Reading customers"));
    EXPECT_EQ(wait->Text(), "Reading customers");
    EXPECT_EQ(wait->Caption(), "Please wait ...");
    wait->setCancelVisible(false);
    EXPECT_FALSE(form->cmdCancel()->isVisible());
    EXPECT_FALSE(form->LabelStop()->isVisible());
    wait->setCancelVisible(true);
    EXPECT_TRUE(form->cmdCancel()->isVisible());

    // The main window the status services disabled comes back with the unload.
    main.hide();
    main.setEnabled(false);
    wait->Unload();
    EXPECT_FALSE(KGUI_Interface::instance().Busy());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(wait->Visible());
    // The wrapper outlives its form: after Unload its getters answer false or empty text, and the
    // raw form pointer taken above is not used again.
    EXPECT_EQ(wait->form(), nullptr);
    EXPECT_FALSE(wait->StopProcessing());
    EXPECT_EQ(wait->Text(), "");
}

TEST_F(SmallDialogs, WaitWindowStopsButStays)
{
    auto wait = KGUI_WaitWindow::create();
    frmWait* form = wait->form();
    wait->ShowModeless(nullptr);
    ASSERT_TRUE(form->isVisible());

    // Escape presses Cancel: the stop is asked for and the window stays.
    press(form, Qt::Key_Escape);
    EXPECT_TRUE(wait->StopProcessing());
    EXPECT_TRUE(form->isVisible());
    // The flag stays set until it is cleared; without this line the check after the click would
    // pass on the answer Escape left behind.
    wait->setStopProcessing(false);
    form->cmdCancel()->click();
    EXPECT_TRUE(wait->StopProcessing());

    // Without Cancel there is nothing to stop.
    wait->setStopProcessing(false);
    wait->setCancelVisible(false);
    press(form, Qt::Key_Escape);
    EXPECT_FALSE(wait->StopProcessing());

    // The close box does nothing.
    EXPECT_FALSE(form->close());
    // close() answers false because the form refuses the close event; Unload below is what takes
    // the window down.
    EXPECT_TRUE(form->isVisible());
    wait->Unload();
}

TEST_F(SmallDialogs, WaitWindowOwnerWithoutAWindowIsRefused)
{
    auto wait = KGUI_WaitWindow::create();
    // Built directly over a null widget, which gives an owner object that exists but has no window
    // behind it, unlike the null owner accepted below.
    auto windowless = std::make_shared<KGUI_QtWindow>(nullptr);
    try {
        wait->ShowModeless(windowless);
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 373);
    }
    EXPECT_FALSE(wait->Visible());
    wait->ShowModeless(nullptr);
    EXPECT_TRUE(wait->Visible());
    wait->Unload();
}

TEST_F(SmallDialogs, MinimisingTheWaitWindowMinimisesTheMainWindow)
{
    // Maximised first so that the restore has something to prove: a main window brought back at
    // normal size would pass the isMinimized check but fail isMaximized.
    main.showMaximized();
    auto wait = KGUI_WaitWindow::create();
    frmWait* form = wait->form();
    wait->ShowModeless(KGUI_Interface::instance().MainWindow());
    wait->DisplayText(QStringLiteral("Printing page 3"));

    form->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(main.isMinimized());
    EXPECT_EQ(form->windowTitle(), "Printing page 3");
    wait->DisplayText(QStringLiteral("Printing page 4"));
    EXPECT_EQ(form->windowTitle(), "Printing page 4");

    // Restored: the main window comes back as it was, and so does the caption.
    form->setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isMaximized());
    EXPECT_EQ(form->windowTitle(), "Please wait ...");
    wait->Unload();
}

TEST_F(SmallDialogs, WaitWindowIconFromTheProgramFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is set before either window is created. The first is made while it is empty and
    // the second after the icon file is saved, so each creation must look the file up afresh.
    FrameworkState::instance().AppPath = folder.path();
    {
        auto wait = KGUI_WaitWindow::create();
        EXPECT_EQ(wait->form()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey())
            << "no Orvo.ico: the default icon";
        wait->Unload();
    }
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    ASSERT_TRUE(image.save(folder.filePath(QStringLiteral("Orvo.ico")), "PNG"));
    auto wait = KGUI_WaitWindow::create();
    EXPECT_FALSE(wait->form()->windowIcon().isNull());
    EXPECT_NE(wait->form()->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    wait->Unload();
}

TEST_F(SmallDialogs, WaitWindowIsMadeByName)
{
    // The framework makes it as "frmWait" in its own library.
    EXPECT_EQ(modCommands::LibraryName(), "Orvo2");
    // RTLD_NOLOAD loads nothing: it gives a handle only when the library is already in the
    // process, so null here means it was not brought in.
    void* library = dlopen("libOrvo2.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto entry = reinterpret_cast<void (*)(rt::ComponentRegistry&)>(dlsym(library, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr);
    rt::ComponentRegistry registry;
    entry(registry);
    // This gives back just the reference taken by dlopen; the library was loaded before, so the
    // code the registry now refers to stays in memory.
    dlclose(library);
    FrameworkState::instance().MainRan = true;
    auto wait = std::dynamic_pointer_cast<KGUI_IWaitWindow>(registry.create(QStringLiteral("Orvo2.frmWait")));
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->Name(), "frmWait");
    wait->Unload();
}

TEST_F(SmallDialogs, CopyOptions)
{
    // The dialog is a local with main as its parent. It is destroyed first and takes itself off
    // the parent's child list, so main does not delete it again.
    frmCopy dialog(&main);
    EXPECT_EQ(dialog.windowTitle(), "What would you like to copy ?");
    EXPECT_EQ(dialog.CopySelected->text(), "Copy Highlighted Cells");
    EXPECT_EQ(dialog.CopyTable->text(), "Copy the Whole Table");
    EXPECT_EQ(dialog.incColHeading->text(), "Include column headings");
    EXPECT_EQ(dialog.incFieldNames->text(), "Include Field Names");
    EXPECT_EQ(dialog.IncRowHeading->text(), "Include Row Headings");
    EXPECT_EQ(dialog.cmdOK->text(), "&OK");
    EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
    EXPECT_TRUE(dialog.cmdOK->isDefault());
    EXPECT_FALSE(dialog.OK_Pressed);

    // The list view's use: no heading boxes; the whole table with field names.
    KGUI_CopyOptions asked;
    asked.incColHeadingEnabled = false;
    asked.IncRowHeadingEnabled = false;
    dialog.setOptions(asked);
    EXPECT_FALSE(dialog.incColHeading->isEnabled());
    EXPECT_FALSE(dialog.IncRowHeading->isEnabled());
    dialog.show();
    dialog.CopyTable->click();
    dialog.incFieldNames->click();
    dialog.cmdOK->click();
    EXPECT_FALSE(dialog.isVisible());
    KGUI_CopyOptions got = dialog.Options();
    EXPECT_TRUE(got.OK_Pressed);
    EXPECT_FALSE(got.CopySelected);
    EXPECT_TRUE(got.incFieldNames);
    EXPECT_FALSE(got.incColHeading);

    // Cancel, and Escape, answer no.
    for (bool escape : {false, true}) {
        // The dialog still holds the yes from the OK click, so the first round shows that Cancel
        // really takes it back.
        dialog.show();
        if (escape)
            press(&dialog, Qt::Key_Escape);
        else
            dialog.cmdCancel->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.Options().OK_Pressed);
    }
}

TEST_F(SmallDialogs, SaveOptions)
{
    frmSaveWhat dialog(&main);
    EXPECT_EQ(dialog.windowTitle(), "How do you want to save the enquiry ?");
    EXPECT_EQ(dialog.Save_All->text(), "I will re-use the enquiry with all its parameteres");
    EXPECT_EQ(dialog.Save_WithParams->text(), "I want to use this enquiry for different:");
    EXPECT_EQ(dialog.cmdOK->text(), "&OK");
    EXPECT_EQ(dialog.cmdCancel->text(), "Cancel");
    // The first argument is the caption shown and the second the tag reported back; boxes stand in
    // Param in the order they are added.
    dialog.AddParam(QStringLiteral("Town"), QStringLiteral("Town"));
    dialog.AddParam(QStringLiteral("Customer Type"), QStringLiteral("CustomerType"));
    dialog.AddParam(QStringLiteral("Since"), QStringLiteral("Since"));
    dialog.show();

    // Re-use as it is, chosen at first: no field box can be ticked.
    EXPECT_TRUE(dialog.Save_All->isChecked());
    for (QCheckBox* box : dialog.Param)
        EXPECT_FALSE(box->isEnabled());
    dialog.Save_WithParams->click();
    for (QCheckBox* box : dialog.Param)
        EXPECT_TRUE(box->isEnabled());
    dialog.Param[0]->click();
    dialog.Param[2]->click();
    // Boxes 0 and 2 were ticked, so the tag at 1, CustomerType, is left out.
    EXPECT_EQ(dialog.Choice().ParameterTags(), (QStringList{"Town", "Since"}));

    // Back to re-use: the boxes are disabled again and no field becomes a parameter.
    dialog.Save_All->click();
    for (QCheckBox* box : dialog.Param)
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(dialog.Choice().ParameterTags().isEmpty());

    dialog.Save_WithParams->click();
    dialog.cmdOK->click();
    const KGUI_SaveWhatChoice choice = dialog.Choice();
    EXPECT_TRUE(choice.OKPressed);
    EXPECT_TRUE(choice.Save_WithParams);
    // Params lists each field added, ticked or not, while ParameterTags gives the ticked ones
    // alone.
    ASSERT_EQ(choice.Params.size(), 3);
    EXPECT_EQ(choice.Params[1].Caption, "Customer Type");
    EXPECT_EQ(choice.Params[1].Tag, "CustomerType");
    EXPECT_FALSE(choice.Params[1].Checked);

    frmSaveWhat cancelled(&main);
    cancelled.show();
    cancelled.cmdCancel->click();
    EXPECT_FALSE(cancelled.Choice().OKPressed);
    EXPECT_FALSE(cancelled.isVisible());
}

}  // namespace
