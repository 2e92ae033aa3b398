/*
 * Builds a fixed-size dialog by hand from twip coordinates and records how it was left. OK,
 * Cancel, Esc and the close box all end in one of two slots, which set OK_Pressed and then hide
 * the dialog.
 */
#include "framework/views/frmLogin.h"
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr double kTwipsPerPixel = 15.0;

// Converts to pixels, rounding to the nearest: the dialog's 3750 by 1545 twips become 250 by 103
// pixels.
QRect twips(int left, int top, int width, int height)
{
    auto px = [](int t) { return int(t / kTwipsPerPixel + 0.5); };
    return QRect(px(left), px(top), px(width), px(height));
}

// The password box shows "*" for every character, whatever the platform's style would show.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

frmLogin::frmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setProperty("TypeName", QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setFixedSize(twips(0, 0, 3750, 1545).size());

    lblUserName = new QLabel(QStringLiteral("&User Name:"), this);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    lblUserName->setGeometry(twips(105, 150, 1080, 270));
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setGeometry(twips(1290, 105, 2325, 345));
    lblUserName->setBuddy(txtUserName);

    lblPassword = new QLabel(QStringLiteral("&Password:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->setGeometry(twips(105, 540, 1080, 270));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(twips(1290, 495, 2325, 345));
    // QWidget::setStyle does not take ownership, so the text box is made the style's parent and
    // deletes it with itself.
    auto* stars = new StarPasswordStyle;
    stars->setParent(txtPassword);
    txtPassword->setStyle(stars);
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips(495, 1020, 1140, 390));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twips(2100, 1020, 1140, 390));
    // A focused auto-default button would take Enter for itself; with this off, Enter on Cancel
    // still presses OK, the default button.
    cmdCancel->setAutoDefault(false);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmLogin::~frmLogin() = default;

void frmLogin::cmdOK_Click()
{
    // Set before hide, because hiding ends a modal exec and the caller reads the flag next. Hiding
    // does not set the dialog's result code, so only this flag tells OK from Cancel.
    OK_Pressed = true;
    hide();
}

void frmLogin::cmdCancel_Click()
{
    OK_Pressed = false;
    hide();
}

void frmLogin::reject()
{
    // Going through Cancel's slot also clears a flag left true by an earlier OK on the same
    // dialog.
    cmdCancel_Click();
}
