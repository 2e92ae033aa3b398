// The login dialog, shown while a session opens when the database asks for a login: a user name and
// a password (shown as "*"), OK (the default button) and Cancel (Esc). Both buttons only hide the
// dialog, so the typed values stay for the caller, who reads OK_Pressed, txtUserName and txtPassword.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    bool OK_Pressed = false;

    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public Q_SLOTS:
    void cmdOK_Click();
    void cmdCancel_Click();
    // Esc and the close box act as Cancel.
    void reject() override;
};
