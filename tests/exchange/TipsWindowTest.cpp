// The tips window: the active window's tips every 800 ms, set only when they change, "No tips
// available" for a window without tips, shown while tips are on; Escape and the close box; the
// remembered placement. Also a picture of the window for a look (/tmp/tips.png).
#include "framework/FrameworkFixture.h"
#include "datalib/engine/QX_Field.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/views/KGUI_TipsWindow.h"
#include "framework/views/frmHelp.h"
#include "framework/views/modHelp.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTextBrowser>

namespace {

// Drives the tips window against a fake active window whose tip text a test sets at will. The
// fixture hangs that fake under a fake main window, which is where the tips window finds whose
// tips to ask for. A test sets the text, calls Refresh once to make the form, then calls
// Timer1_Timer itself, so nothing waits for the interval. The switch for tips and the remembered
// placement are shared state that outlives a form, so SetUp puts both back before each test.
class TipsFakeWindow : public FakeWindow, public KGUI_IGetTips {
public:
    TipsFakeWindow() : FakeWindow(QStringLiteral("frmResults")) { visible = true; }
    QString tips;
    int asked = 0;
    QString GetTips() override
    {
        ++asked;
        return tips;
    }
};

class TipsWindowTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        main = std::make_shared<FakeWindow>();
        KGUI_Interface::instance().setMainWindow(main);
        active = std::make_shared<TipsFakeWindow>();
        main->active = active;
        FrameworkState::instance().TipsOn = true;
        // The placement is static in frmHelp, so a size kept by an earlier test would otherwise
        // decide the size of this test's form.
        frmHelp::setRemembered({});
    }
    void TearDown() override
    {
        // A test may end with the form already gone, as after Escape or the close box; form() then
        // gives null and there is nothing to unload.
        if (frmHelp* f = tips.form())
            f->Unload();
        QApplication::processEvents();
        FrameworkFixture::TearDown();
    }
    // Empty both for a missing form and for a form with no text, so a test that needs the form
    // asserts it separately.
    QString shownText() const { return tips.form() ? tips.form()->txt()->toPlainText() : QString(); }

    std::shared_ptr<FakeWindow> main;
    std::shared_ptr<TipsFakeWindow> active;
    KGUI_TipsWindow tips;
};

TEST_F(TipsWindowTest, ShowsTheActiveWindowsTipsOnlyWhenTheyChange)
{
    // The line breaks are raw characters inside the RTF, not paragraph marks; the check on the
    // first shown line relies on the text breaking there.
    active->tips = QStringLiteral("{\\rtf1\\b Field \"Qty\":\\b0\r\nType in the required value \r\n}");
    tips.Refresh();
    frmHelp* form = tips.form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Interval(), 800);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tips - available on many screens by pressing F1"));
    EXPECT_EQ(shownText().split(QLatin1Char('\n')).first().trimmed(), QStringLiteral("Field \"Qty\":"));
    EXPECT_TRUE(shownText().contains(QStringLiteral("Type in the required value")));

    // The same text, whatever its case, is not set again.
    form->txt()->setPlainText(QStringLiteral("untouched"));
    // The marker text was put straight into the browser, behind the form's back, so it survives
    // only if the timer decides that nothing changed. Upper case alters the RTF control words too,
    // which does no harm as this text is not to be rendered.
    active->tips = active->tips.toUpper();
    form->Timer1_Timer();
    EXPECT_EQ(shownText(), QStringLiteral("untouched"));

    active->tips.clear();
    form->Timer1_Timer();
    EXPECT_EQ(shownText().trimmed(), QStringLiteral("No tips available"));

    // A window without tips.
    main->active = std::make_shared<FakeWindow>(QStringLiteral("frmOther"));
    // The message is already on show from the step before; overwriting it proves that the timer
    // writes it again for the new window.
    form->txt()->setPlainText(QStringLiteral("old"));
    form->Timer1_Timer();
    EXPECT_EQ(shownText().trimmed(), QStringLiteral("No tips available"));
    // ShownText gives the tips behind the display, so it is empty although the browser shows the
    // message.
    EXPECT_EQ(form->ShownText(), QString());
    // Loading again keeps the window.
    tips.Load();
    EXPECT_EQ(tips.form(), form);
}

TEST_F(TipsWindowTest, TheWindowShowsOnlyWhileTipsAreOn)
{
    FrameworkState::instance().TipsOn = false;
    active->tips = QStringLiteral("{\\rtf1 x}");
    // Refresh makes the form even with tips off; only its visibility follows the switch, and the
    // next timer call picks up a change.
    tips.Refresh();
    ASSERT_NE(tips.form(), nullptr);
    EXPECT_FALSE(tips.form()->isVisible());
    FrameworkState::instance().TipsOn = true;
    tips.form()->Timer1_Timer();
    EXPECT_TRUE(tips.form()->isVisible());
    EXPECT_GE(active->focusCount, 1);  // the focus goes back to the active window
}

TEST_F(TipsWindowTest, EscapeUnloadsWithTipsOnTheCloseBoxSwitchesThemOff)
{
    active->tips = QStringLiteral("{\\rtf1 x}");
    tips.Refresh();
    // A size chosen here can be told from a default one when it is read back after the form has
    // gone.
    tips.form()->setGeometry(40, 50, 300, 160);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tips.form(), &escape);
    // Events must run before form() is expected to be null.
    QApplication::processEvents();
    EXPECT_EQ(tips.form(), nullptr);
    EXPECT_TRUE(FrameworkState::instance().TipsOn);
    const frmHelp::Placement p = frmHelp::Remembered();
    EXPECT_EQ(p.Width, 300);
    EXPECT_EQ(p.Height, 160);

    // Loaded again: the remembered size.
    tips.Refresh();
    ASSERT_NE(tips.form(), nullptr);
    EXPECT_EQ(tips.form()->size(), QSize(300, 160));
    // Unlike Escape, which leaves the switch on, closing turns tips off for good, so no later
    // timer or Refresh would show them.
    tips.form()->close();  // the close box
    QApplication::processEvents();
    EXPECT_FALSE(FrameworkState::instance().TipsOn);
}

TEST_F(TipsWindowTest, PictureOfTheTipsOfADateList)
{
    auto date = QX_Field::create();
    date->setName(QStringLiteral("LastVisit"));
    date->setCaption(QStringLiteral("Last visit"));
    date->setDataType(8);
    date->setWithLike(false);
    auto attributes = rt::Collection::create();
    attributes->Add(rt::Variant(QStringLiteral("The day of the last visit to the customer.")), QStringLiteral("Description"));
    date->setAttributes(attributes);
    // The text comes from the real tip builder, so this covers the whole way from a field's
    // attributes to the rendered window.
    active->tips = modHelp::GetFieldTips(date, QStringLiteral("OP_List"), true, true);
    tips.Refresh();
    ASSERT_NE(tips.form(), nullptr);
    tips.form()->resize(460, 340);
    // Lets the new size take effect before the picture is taken.
    QApplication::processEvents();
    const QPixmap picture = tips.form()->grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QStringLiteral("/tmp/tips.png")));
    EXPECT_TRUE(shownText().contains(QStringLiteral("ddmmyyyy or ddmmyy for the full date")));
    EXPECT_TRUE(shownText().contains(QStringLiteral("\u00b7")));  // bullets
    // A font name among the shown words would mean that RTF markup had come through as text.
    EXPECT_FALSE(shownText().contains(QStringLiteral("Arial")));
}

}  // namespace
