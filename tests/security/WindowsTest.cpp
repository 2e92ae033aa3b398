// The password window, the template chooser and both texts of the welcome window, shown off-screen;
// with CB_SHOT_DIR set, each is also saved as a picture there for looking at.
#include "contacts/app/LibraryState.h"
#include "contacts/app/frmNewDBDone.h"
#include "contacts/app/frmPassword.h"
#include "contacts/app/frmSetup.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Grabbing renders the widget into a pixmap, so a null picture fails the test even when no folder
// is set. The name becomes the file name, so two shots with the same name would overwrite each
// other. The window is hidden again but not destroyed, and the caller can go on clicking its
// buttons.
void windowShot(QWidget& w, const QString& name)
{
    w.show();
    const QPixmap picture = w.grab();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    const QByteArray folder = qgetenv("CB_SHOT_DIR");
    if (!folder.isEmpty())
        picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    w.hide();
}

}  // namespace

TEST(WindowsTest, PasswordWindowStaysOpenOnDifferentTextsAndClearsItsBoxes)
{
    // Declared before the window, so it outlives it; the message raised by a refused OK is read
    // back from its prompts.
    rt::FakeHost host;
    const auto& boxes = host.messageBox;
    Clientbook::frmPassword w;
    EXPECT_EQ(w.windowTitle(), "Login");
    EXPECT_EQ(w.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.txtPassword1->echoMode(), QLineEdit::Password);
    // The texts differ only in the case of one letter, so a comparison that ignores case would
    // fail here.
    w.txtPassword1->setText("Secret");
    w.txtPassword->setText("secret");
    windowShot(w, "frmPassword");
    w.cmdOK_Click();
    EXPECT_FALSE(w.OK_Pressed);
    EXPECT_EQ(boxes->prompts, QStringList{"Passwords don't match, try again!"});
    // The refused text stays in the box, fully selected, so the next typing replaces it.
    EXPECT_EQ(w.txtPassword->selectedText(), "secret");

    w.txtPassword->setText("Secret");
    w.cmdOK_Click();
    EXPECT_TRUE(w.OK_Pressed);
    EXPECT_EQ(w.TakePassword(), "Secret");
    EXPECT_TRUE(w.txtPassword->text().isEmpty());
    EXPECT_TRUE(w.txtPassword1->text().isEmpty());

    // Matching texts again, and OK_Pressed is still true from the accepted password: Cancel itself
    // has to reset the flag and empty the box.
    w.txtPassword1->setText("x");
    w.txtPassword->setText("x");
    w.cmdCancel_Click();
    EXPECT_FALSE(w.OK_Pressed);
    EXPECT_TRUE(w.txtPassword->text().isEmpty());
}

TEST(WindowsTest, TemplateChooserListsTheTemplatesAndReturnsTheChosenOne)
{
    Clientbook::frmSetup w;
    EXPECT_EQ(w.windowTitle(), "What database would you like to create ?");
    w.SetTemplates({"Clientbook", "TBK Filing"});
    EXPECT_EQ(w.TmplList->rowCount(), 2);
    // Nothing has been selected by the test yet, so the first row counts as chosen.
    EXPECT_EQ(w.SelectedTemplate(), "Clientbook");
    w.TmplList->selectRow(1);
    windowShot(w, "frmSetup");
    EXPECT_EQ(w.SelectedTemplate(), "TBK Filing");
    w.cmdOK_Click();
    EXPECT_TRUE(w.OK_Pressed);
    w.cmdCancel_Click();
    EXPECT_FALSE(w.OK_Pressed);
}

TEST(WindowsTest, WelcomeWindowNamesTheDepartmentAndEntityOfTheDatabase)
{
    auto& state = Clientbook::LibraryState::instance();
    // The state is a shared instance, so its values are put back at the end. The checks in the
    // loop are EXPECTs, which carry on after a mismatch; a failing ASSERT would return before the
    // restore.
    const QString savedName = state.ApplicationName, savedMain = state.MainEntity;
    struct Case {
        const char* app;
        const char* main;
        const char* text;
    };
    const Case cases[] = {
        {"Clientbook", "Customer", "To enter the data manually, use the Sales department, function Add Customers."},
        {"tbk", "Contact", "To enter the data manually, use the Filing department, function Add Contacts."},
    };
    for (const Case& c : cases) {
        state.ApplicationName = c.app;
        state.MainEntity = c.main;
        // Built afresh for each case, after the state is set, because the label is checked
        // straight after construction.
        Clientbook::frmNewDBDone w;
        EXPECT_EQ(w.lblEnter->text(), c.text);
        windowShot(w, QStringLiteral("frmNewDBDone-") + c.app);
    }
    state.ApplicationName = savedName;
    state.MainEntity = savedMain;
}
