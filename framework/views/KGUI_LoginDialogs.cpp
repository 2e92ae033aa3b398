/*
 * Asks the user for a login and for an ODBC data source on the session's behalf. Login reuses one
 * form, made by dialog() on first use, so the user name stays in its box between calls while the
 * password box is emptied around each showing. Install registers a shared instance as the
 * session's dialogs.
 */
#include "framework/views/KGUI_LoginDialogs.h"
#include "common/Proc.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/frmLogin.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QInputDialog>
#include <QLineEdit>

KGUI_LoginDialogs::~KGUI_LoginDialogs()
{
    delete login_.data();
}

frmLogin* KGUI_LoginDialogs::dialog()
{
    if (!login_)
        login_ = new frmLogin;
    return login_.data();
}

bool KGUI_LoginDialogs::Login(QString& userName, QString& password)
{
    frmLogin* dlg = dialog();
    if (Proc::IsBlank(rt::Variant(dlg->txtUserName->text())))
        dlg->txtUserName->setText(userName);
    // The dialog is kept between logins: a password typed for one database (or a refused one) is
    // never offered again, nor kept while the dialog waits hidden.
    dlg->txtPassword->clear();
    // Reset on each use; otherwise the OK of an earlier login would make a cancelled one count as
    // accepted.
    dlg->OK_Pressed = false;
    KGUI_Dialogs::ShowDialog(KGUI_Interface::instance().HandleFor(dlg), true);
    // The QPointer turns null if the form is destroyed while shown, so it is tested before dlg,
    // which would then dangle.
    if (!login_ || !dlg->OK_Pressed) {
        if (login_)
            dlg->txtPassword->clear();
        return false;
    }
    userName = dlg->txtUserName->text().trimmed();
    password = dlg->txtPassword->text();
    dlg->txtPassword->clear();
    return true;
}

QString KGUI_LoginDialogs::ChooseDataSource(const QStringList& names)
{
    if (names.isEmpty()) {
        KGUI_Application::ShowMessage(QStringLiteral("No ODBC data sources are defined"));
        return QString();
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(nullptr, QStringLiteral("Select Data Source"),
                                                 QStringLiteral("Data source:"), names, 0, false, &ok);
    return ok ? chosen : QString();
}

void KGUI_LoginDialogs::Install()
{
    KGUI_ISessionDialogs::Install(std::make_shared<KGUI_LoginDialogs>());
}
