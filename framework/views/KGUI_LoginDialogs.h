// The session dialogs on screen: the login dialog frmLogin (one instance, hidden between uses so that
// it keeps what was typed) shown modal through ShowDialog, and a list of the ODBC data sources to
// choose from.
#pragma once

#include "framework/core/KGUI_ISessionDialogs.h"
#include <QPointer>

class frmLogin;

class KGUI_LoginDialogs : public KGUI_ISessionDialogs {
public:
    ~KGUI_LoginDialogs() override;

    // The user name is preset when the dialog's box is blank; true when OK was pressed, with the typed
    // name (blanks trimmed) and password.
    bool Login(QString& userName, QString& password) override;
    QString ChooseDataSource(const QStringList& names) override;

    // The dialog (made on first use).
    frmLogin* dialog();

    // Installs these dialogs as the session's.
    static void Install();

private:
    QPointer<frmLogin> login_;
};
