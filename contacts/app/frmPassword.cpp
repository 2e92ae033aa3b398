/*
 * Asks for a password typed twice and hands it back once. AskPassword is the whole path: it runs
 * the dialog modally, reads OK_Pressed to tell confirmation from giving up, and empties the boxes
 * through TakePassword in either case. OK_Pressed becomes true only when PasswordPresenter's check
 * of both texts returns no message.
 */
#include "contacts/app/frmPassword.h"

#include "contacts/app/PasswordPresenter.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Clientbook {

frmPassword::frmPassword(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    // Created before txtPassword, so it comes first in the tab order.
    txtPassword1 = new QLineEdit(this);
    txtPassword1->setObjectName(QStringLiteral("txtPassword1"));
    txtPassword1->setEchoMode(QLineEdit::Password);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 0, 0);
    grid->addWidget(txtPassword1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Re-enter password"), this), 1, 0);
    grid->addWidget(txtPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    resize(250, 103);  // 3750 x 1545 twips
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmPassword::cmdOK_Click()
{
    const QString message = PasswordPresenter::Check(txtPassword1->text(), txtPassword->text());
    if (!message.isEmpty()) {
        rt::MsgBox(message, rt::vbOKOnly, windowTitle(), nullptr);
        // The window stays open with both texts kept; selecting the second one lets the next
        // keystroke replace it.
        txtPassword->setFocus();
        txtPassword->selectAll();
        return;
    }
    OK_Pressed = true;
    hide();
    done(QDialog::Accepted);
}

void frmPassword::cmdCancel_Click()
{
    OK_Pressed = false;
    txtPassword1->clear();
    txtPassword->clear();
    hide();
    done(QDialog::Rejected);
}

QString frmPassword::TakePassword()
{
    // The copy is taken before the boxes are cleared, so a second call returns an empty string.
    const QString password = txtPassword->text();
    txtPassword1->clear();
    txtPassword->clear();
    return password;
}

bool frmPassword::AskPassword(QString& password)
{
    // This is whichever window of the program is active at the call; with none active the dialog
    // has no parent.
    QWidget* owner = QApplication::activeWindow();
    frmPassword window(owner);
    window.exec();
    if (!window.OK_Pressed) {
        // Escape and the title bar's close button go to QDialog's own reject, not to
        // cmdCancel_Click, so the boxes may still hold text and are emptied here. The caller's
        // password is left untouched.
        window.TakePassword();
        return false;
    }
    password = window.TakePassword();
    return true;
}

}  // namespace Clientbook
