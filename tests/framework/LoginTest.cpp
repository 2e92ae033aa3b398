// The login dialog, the session's login through it, the row-security hook and the screen blocker.
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/CtlObjFixture.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/modSecurity.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_LoginDialogs.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/frmLogin.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// One dialog instance serves all three cases, so the loop also shows that it can be shown again
// after being closed by OK, Cancel or reject().
TEST(Login, TheDialogAndItsButtons)
{
    frmLogin dlg;
    EXPECT_EQ(dlg.windowTitle(), "Login");
    // A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips: 3750 / 15 = 250 and 1545 / 15 =
    // 103.
    EXPECT_EQ(dlg.size(), QSize(250, 103)) << "3750 by 1545 twips";
    EXPECT_TRUE(dlg.cmdOK->isDefault());
    EXPECT_EQ(dlg.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dlg.txtPassword), '*');
    EXPECT_EQ(dlg.lblUserName->text(), "&User Name:");
    EXPECT_EQ(dlg.lblUserName->buddy(), dlg.txtUserName);

    struct Case {
        std::function<void(frmLogin&)> press;
        bool ok;
    } cases[] = {
        {[](frmLogin& d) { d.cmdOK->click(); }, true},
        {[](frmLogin& d) { d.cmdCancel->click(); }, false},
        {[](frmLogin& d) { d.reject(); }, false},  // Esc and the close box
    };
    for (const Case& c : cases) {
        dlg.show();
        dlg.txtUserName->setText("anna");
        dlg.txtPassword->setText("secret");
        // Start from the opposite of the expected answer, so the check passes only if the press
        // itself writes the flag: the Cancel case starts at true and must end at false.
        dlg.OK_Pressed = !c.ok;
        c.press(dlg);
        EXPECT_EQ(dlg.OK_Pressed, c.ok);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.txtUserName->text(), "anna") << "hidden, not unloaded: the typed values stay";
        EXPECT_EQ(dlg.txtPassword->text(), "secret");
    }
}

class LoginDialogs : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        KGUI_ViewWidgets::Install();
    }
    void TearDown() override
    {
        KGUI_ViewWidgets::Uninstall();
        CtlObjFixture::TearDown();
    }
    // While the dialog is shown modal: type and press a button.
    void answerWith(const QString& name, const QString& password, bool ok)
    {
        // Login blocks in the modal dialog's event loop, so the answer is queued beforehand and
        // runs from inside that loop. The arguments are captured by value because answerWith has
        // returned by then.
        QTimer::singleShot(0, [=, this] {
            frmLogin* d = dialogs.dialog();
            ASSERT_TRUE(d->isVisible());
            ASSERT_TRUE(d->isModal());
            preset = d->txtUserName->text();
            presetPassword = d->txtPassword->text();
            // A null name leaves the box as it is, which lets a test see what an earlier login
            // left there. An empty but non-null string would overwrite it.
            if (!name.isNull())
                d->txtUserName->setText(name);
            d->txtPassword->setText(password);
            (ok ? d->cmdOK : d->cmdCancel)->click();
        });
    }
    KGUI_LoginDialogs dialogs;
    QString preset;
    QString presetPassword;
};

TEST_F(LoginDialogs, LoginShowsTheDialogModalAndKeepsWhatWasTyped)
{
    QString user = QStringLiteral("anna");
    QString password;
    // The spaces tell the two copies apart: the caller gets "bert" trimmed, while the box keeps "
    // bert " as typed, which the second login checks.
    answerWith(QStringLiteral("  bert "), QStringLiteral("pw1"), true);
    EXPECT_TRUE(dialogs.Login(user, password));
    EXPECT_EQ(preset, "anna") << "a blank box takes the user name";
    EXPECT_EQ(user, "bert");
    EXPECT_EQ(password, "pw1");

    EXPECT_TRUE(dialogs.dialog()->txtPassword->text().isEmpty()) << "the password is not kept in the hidden dialog";

    // Shown again (the previous login failed, or another database asks): the typed name stays, the
    // password box is empty.
    user = QStringLiteral("anna");
    // The user passed in is "anna", but the box still holds "  bert ", so it is not blank and is
    // not preset again.
    answerWith(QString(), QStringLiteral("pw2"), false);
    EXPECT_FALSE(dialogs.Login(user, password));
    EXPECT_EQ(preset, "  bert ");
    EXPECT_EQ(presetPassword, "");
    EXPECT_EQ(user, "anna") << "cancelling changes nothing";
    EXPECT_TRUE(dialogs.dialog()->txtPassword->text().isEmpty());
}

TEST(RowSecurity, TheCallerWorksOnACopy)
{
    auto original = OP_Description::create();
    original->Data()->Add(OP_Variable::create(QStringLiteral("Surname")));
    const QString before = original->toString();
    auto copy = modSecurity::ApplyRowSecurity(original);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->toString(), before);
    // Changing the copy must not reach the original, so its text is compared with the one taken
    // before the call. A shallow copy sharing the Fixed list could show up here.
    copy->Fixed()->Add(OP_Description::create());
    EXPECT_EQ(original->toString(), before);
    EXPECT_FALSE(modSecurity::ApplyRowSecurity(nullptr));
}

class BlockScreen : public CtlObjFixture {
protected:
    void TearDown() override
    {
        // The finder a test installs captures that test's locals by reference, and they are gone
        // by now, so it must not outlive the test.
        KGUI_BlockScreen::setControlFinder({});
        CtlObjFixture::TearDown();
    }
};

TEST_F(BlockScreen, ShowsTheHourglassForItsLifetime)
{
    {
        KGUI_BlockScreen nothingActive;  // no main window: nothing to block
    }
    auto main = std::make_shared<FakeWindow>();
    auto form = std::make_shared<FakeWindow>(QStringLiteral("frmResults"));
    auto control = std::make_shared<FakeWindow>(QStringLiteral("TextBox"));
    main->active = form;
    KGUI_Interface::instance().setMainWindow(main);
    // The control is returned for the active form alone, so the blocker has to ask about that
    // window to reach it.
    KGUI_BlockScreen::setControlFinder([&](const KGUI_WindowPtr& w) { return w == form ? control : nullptr; });
    form->pointer = KGUI_Window::vbArrow;
    // This value is not restored: after the block the control holds the form's vbArrow, not 3.
    control->pointer = 3;  // a pointer of its own
    {
        KGUI_BlockScreen block;
        EXPECT_EQ(form->pointer, KGUI_Window::vbHourglass);
        EXPECT_EQ(control->pointer, KGUI_Window::vbHourglass);
    }
    EXPECT_EQ(form->pointer, KGUI_Window::vbArrow);
    EXPECT_EQ(control->pointer, KGUI_Window::vbArrow) << "the control gets the window's pointer back";
}

TEST_F(BlockScreen, TheFocusedWidgetShowsTheWaitCursor)
{
    KGUI_ViewWidgets::Install();
    QWidget form;
    auto* edit = new QLineEdit(&form);
    form.show();
    // Qt gives keyboard focus to a widget only in the active window, so the form is shown and
    // activated before setFocus.
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    auto main = std::make_shared<FakeWindow>();
    main->active = KGUI_Interface::instance().HandleFor(&form);
    KGUI_Interface::instance().setMainWindow(main);
    {
        KGUI_BlockScreen block;
        EXPECT_TRUE(edit->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(edit->cursor().shape(), Qt::WaitCursor);
    }
    // Qt sets this attribute in setCursor and clears it in unsetCursor for a child widget, so
    // false means the edit box is left with no cursor of its own, rather than with another shape
    // set on it.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_SetCursor));
    KGUI_ViewWidgets::Uninstall();
}

}  // namespace
