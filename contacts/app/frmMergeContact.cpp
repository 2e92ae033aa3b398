/*
 * Builds a small fixed-size dialog in which one number is picked from a data combo, and passes
 * both buttons to the presenter. The presenter works back through the view methods: RecNum gives
 * it the combo, setDropDownList locks typing, and ShowModal blocks until the dialog is hidden. The
 * Cancel button and Escape both end in the presenter's cmdCancel, the latter by way of reject.
 */
#include "contacts/app/frmMergeContact.h"

#include "datalib/engine/QX_Lib2.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace Clientbook {

namespace {

// Counts 15 twips to the pixel and rounds to the nearest: 4785 x 1620 twips become 319 x 108
// pixels.
int mergePx(double twips) { return int(std::lround(twips / 15.0)); }

}  // namespace

frmMergeContact::frmMergeContact(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), presenter_(this)
{
    setObjectName(QStringLiteral("frmMergeContact"));
    setProperty("TypeName", QStringLiteral("frmMergeContact"));
    setWindowTitle(QStringLiteral("Select record"));
    setModal(true);
    setFixedSize(mergePx(4785), mergePx(1620));

    Label1 = new QLabel(QStringLiteral("Select the number of the record you wish to retain."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    Label1->setFont(font);
    Label1->setWordWrap(true);
    Label1->setGeometry(mergePx(120), mergePx(120), mergePx(4545), mergePx(495));

    RecNumWidget = new SSDBComboWidget(QStringLiteral("RecNum"), this);
    RecNumWidget->setGeometry(mergePx(120), mergePx(720), mergePx(1935), mergePx(315));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Without auto-default, Enter still presses OK while Cancel has the focus.
    cmdCancel->setAutoDefault(false);
    cmdOK->setGeometry(mergePx(2280), mergePx(690), mergePx(1095), mergePx(375));
    cmdCancel->setGeometry(mergePx(3480), mergePx(690), mergePx(1095), mergePx(375));
    connect(cmdOK, &QPushButton::clicked, this, [this] { presenter_.cmdOK(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { presenter_.cmdCancel(); });

    // Load: the texts in the user's language.
    rt::runIgnoringErrors({
        [this] { Label1->setText(QX_Lib2::TranslateString(Label1->text())); },
        [this] { setWindowTitle(QX_Lib2::TranslateString(windowTitle())); },
    });
}

frmMergeContact::~frmMergeContact() = default;

std::shared_ptr<SSDBCombo> frmMergeContact::RecNum() { return RecNumWidget->combo(); }

void frmMergeContact::setDropDownList()
{
    // The data combo keeps its line edit (its text is the choice); the user cannot type into it.
    if (QLineEdit* edit = RecNumWidget->lineEdit())
        edit->setReadOnly(true);
}

void frmMergeContact::ShowModal()
{
    // The owner is settled when the dialog is shown: one made without a parent takes the main
    // window, if there is one by then.
    QWidget* owner = parentWidget();
    if (!owner)
        if (const auto main = KGUI_Interface::instance().MainWindow())
            owner = qobject_cast<QWidget*>(main->qObject());
    if (owner) {
        // The flags are passed again because setParent without them would make the dialog an
        // embedded child. The call also hides the widget, so it has to come before exec.
        setParent(owner, windowFlags());
        move(owner->geometry().center() - rect().center());
    }
    exec();
}

void frmMergeContact::reject()
{
    // Escape arrives here without a click on Cancel. The presenter is told only while the dialog
    // is showing, so a reject after hiding does not cancel twice.
    if (isVisible())
        presenter_.cmdCancel();
    QDialog::reject();
}

}  // namespace Clientbook
