// The password window: a new password typed twice. The caller reads OK_Pressed and takes the
// password with TakePassword, which empties both boxes.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Clientbook {

class frmPassword : public QDialog {
    Q_OBJECT
public:
    explicit frmPassword(QWidget* owner = nullptr);

    // OK: equal, non-blank texts hide the window with OK_Pressed set; otherwise a message and the
    // focus on txtPassword with its text selected.
    void cmdOK_Click();
    void cmdCancel_Click();
    // The confirmed password; both boxes are cleared.
    QString TakePassword();

    // Shows the window modally over the main window; false on Cancel.
    static bool AskPassword(QString& password);

    bool OK_Pressed = false;
    QLineEdit* txtPassword1;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace Clientbook
