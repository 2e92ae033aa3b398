/*
 * Asks the user how to lay out a details window and hands back the answer as two texts. Ask drives
 * it: it builds the dialog on the stack, lets the caller's fill put in the present values, usually
 * through Fill, runs it, and reads the combo boxes before the dialog goes. The Save button's
 * handler and Ask share the OK_Pressed flag, which alone decides whether there is a result.
 */
#include "framework/views/frmDetails2Layout.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <cmath>

frmDetails2Layout::frmDetails2Layout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDetails2Layout"));
    setWindowTitle(QStringLiteral("Specify layout parameters"));
    // CustomizeWindowHint with just the title hint leaves the title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* grid = new QGridLayout(this);
    auto* lblColumns = new QLabel(QStringLiteral("Number of columns to arrange fields into :"), this);
    lblColumns->setObjectName(QStringLiteral("lblColumns"));
    cmbColumns_ = new QComboBox(this);
    cmbColumns_->setObjectName(QStringLiteral("cmbColumns"));
    cmbColumns_->setEditable(true);
    auto* lblSplit = new QLabel(QStringLiteral("% of space allocated to the common area:"), this);
    lblSplit->setObjectName(QStringLiteral("lblSplit"));
    cmbSplit_ = new QComboBox(this);
    cmbSplit_->setObjectName(QStringLiteral("cmbSplit"));
    cmbSplit_->setEditable(true);
    cmdOK_ = new QPushButton(QStringLiteral("&Save"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    grid->addWidget(lblColumns, 0, 0);
    grid->addWidget(cmbColumns_, 0, 1);
    grid->addWidget(lblSplit, 1, 0);
    grid->addWidget(cmbSplit_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(cmdOK_, &QPushButton::clicked, this, [this] {
        // Set before the dialog is hidden and accepted, so that Ask finds it once the modal loop
        // has ended.
        OK_Pressed = true;
        hide();
        accept();
    });
    // Escape and Cancel hide the dialog without a choice.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        hide();
        reject();
    });
    KGUI_ViewWidgets::TranslateForm(this);
}

void frmDetails2Layout::Fill(int columnCount, double commonAreaShare, bool hasSubLists, bool tensOnly)
{
    cmbColumns_->clear();
    for (int i = 1; i <= 5; ++i)
        cmbColumns_->addItem(QString::number(i));
    cmbColumns_->setEditText(QString::number(columnCount));
    cmbSplit_->clear();
    for (int d = 1; d <= 9; ++d) {
        cmbSplit_->addItem(QString::number(d) + QStringLiteral("0%"));
        if (!tensOnly)
            cmbSplit_->addItem(QString::number(d) + QStringLiteral("5%"));
    }
    // The share is a fraction, rounded to a whole percent: 0.35 shows "35%" and 0.333 shows "33%".
    // The box is editable, so a value outside the list can still be shown.
    cmbSplit_->setEditText(QString::number(std::lround(commonAreaShare * 100)) + QLatin1Char('%'));
    // A disabled box keeps its text, so Ask still returns the present share when there are no
    // sub-lists.
    cmbSplit_->setEnabled(hasSubLists);
}

bool frmDetails2Layout::Ask(QWidget* fallbackOwner, const std::function<void(frmDetails2Layout&)>& fill,
                            const std::function<void(frmDetails2Layout&)>& runner, QString& columnsText, QString& splitText)
{
    // deleteLater puts off the destruction, so no dialog dies while its own code may still be
    // running.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* old = qobject_cast<frmDetails2Layout*>(w))
            old->deleteLater();
    QWidget* owner = nullptr;
    if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
        owner = qobject_cast<QWidget*>(main->qObject());
    frmDetails2Layout dialog(owner ? owner : fallbackOwner);
    fill(dialog);
    if (runner)
        runner(dialog);
    else
        dialog.exec();
    // The flag is used instead of the result of exec because runner returns nothing. On false both
    // output texts stay as the caller had them.
    if (!dialog.OK_Pressed)
        return false;
    columnsText = dialog.cmbColumns()->currentText();
    splitText = dialog.cmbSplit()->currentText();
    return true;
}
