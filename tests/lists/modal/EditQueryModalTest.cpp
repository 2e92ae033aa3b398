// The modal enquiry editor that "cmdEditQueryModal" shows, through the framework's command handler on
// a copy of the demonstration database: Save hands the enquiry back, Cancel leaves the global alone.
#include "lists/ListsFixture.h"

#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/views/KGUI_EditQueryModal.h"
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

class EditQueryModalTest : public ListsFixture {
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        openDemo();
        QX_LibGlobals::setQX_CommandHandler(app);
    }
    // Sends the command; once the dialog shows, presses the named button of it.
    bool runPressing(const QString& enquiry, const char* button)
    {
        bool found = false;
        // Looks for the dialog until it shows, then presses the button.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* dialog = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == QLatin1String("EditQueryModal") && w->isVisible())
                    dialog = qobject_cast<QDialog*>(w);
            if (!dialog)
                return;
            poll.stop();
            shown = dialog->windowTitle();
            if (const QByteArray folder = qgetenv("CB_SCREENSHOT_DIR"); !folder.isEmpty())
                dialog->grab().save(QString::fromLocal8Bit(folder) + "/editquerymodal.png");
            if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(button))) {
                found = true;
                b->click();
            } else {
                dialog->reject();
            }
        });
        poll.start(20);
        const bool handled = QX_LibGlobals::QX_CommandHandler()->Execute(QStringLiteral("cmdEditQueryModal"), enquiry);
        EXPECT_TRUE(found) << button;
        return handled;
    }
    static QString global()
    {
        const auto v = std::dynamic_pointer_cast<OP_Expression>(QX_LibGlobals2::QX_GetGlobal(KGUI_EditQueryModal::globalName()));
        return v ? OP_Lib::OP_GetValue(v).toString() : QStringLiteral("<none>");
    }
    QString shown;
};

TEST_F(EditQueryModalTest, SaveHandsTheEnquiryBackAndCancelDoesNot)
{
    QX_LibGlobals2::QX_SetGlobal(KGUI_EditQueryModal::globalName(), nullptr);
    EXPECT_FALSE(runPressing("get (Customer Details (Customer_Name, City)) @(City=\"Leeds\")", "cmdModalCancel"));
    EXPECT_EQ(global(), "<none>");
    EXPECT_EQ(shown, "Edit Enquiry");

    EXPECT_TRUE(runPressing("get (Customer Details (Customer_Name, City)) @(City=\"Leeds\")", "cmdModalSave"));
    EXPECT_EQ(global(), "get (Customer Details (Customer_Name, City)) @(City=\"Leeds\")");
}
