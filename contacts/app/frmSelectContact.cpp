/*
 * Shows a grid of records with a select and a cancel button, and leaves the choice to the
 * presenter. CreatePicker makes the window and returns it as an ISelectContact; the presenter then
 * fills the grid through Grid and blocks in ShowModal until the window is hidden. Sizes are kept
 * in twips and converted to pixels at 15 to one.
 */
#include "contacts/app/frmSelectContact.h"

#include "contacts/app/frmSelectRecord.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QApplication>
#include <QPushButton>
#include <cmath>

namespace Clientbook {

namespace {

int selConPx(double twips) { return int(std::lround(twips / 15.0)); }

}  // namespace

frmSelectContact::frmSelectContact(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      presenter_(RecordPickerPresenter::Kind::SelectContact, this)
{
    setObjectName(QStringLiteral("frmSelectContact"));
    setProperty("TypeName", QStringLiteral("frmSelectContact"));
    setWindowTitle(QStringLiteral("Select Contact"));
    setModal(true);
    // Qt holds back the resize event of a hidden widget until it is shown. resizeEvent uses
    // GridWidget, which therefore has to exist before the first show.
    resize(selConPx(6660), selConPx(3810));

    GridWidget = new SSDBGridWidget(QStringLiteral("Grid"), this);
    GridWidget->setGeometry(selConPx(120), selConPx(240), selConPx(6375), selConPx(2775));

    cmdLink = new QPushButton(QStringLiteral("Select"), this);
    cmdLink->setObjectName(QStringLiteral("cmdLink"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    // The buttons sit 150 twips below the grid: 240 + 2775 + 150 = 3165, or pixel 211. Cancel ends
    // flush with the grid's right edge.
    const int top = selConPx(240 + 2775 + 150);
    cmdLink->setGeometry(selConPx(120), top, selConPx(1215), selConPx(375));
    cmdCancel->setGeometry(selConPx(120 + 6375 - 1215), top, selConPx(1215), selConPx(375));

    connect(cmdLink, &QPushButton::clicked, this, [this] { presenter_.cmdLink(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { presenter_.cmdCancel(); });
}

frmSelectContact::~frmSelectContact() = default;

std::shared_ptr<ISelectContact> frmSelectContact::CreatePicker()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* window = new frmSelectContact(frmSelectRecord::PickerOwner());
    // The deleter casts back to the window's own type, so the complete dialog is destroyed
    // although the pointer is to the interface.
    return std::shared_ptr<ISelectContact>(window, [](ISelectContact* p) { delete static_cast<frmSelectContact*>(p); });
}

rt::ObjectPtr frmSelectContact::Grid() { return GridWidget->grid(); }

void frmSelectContact::ShowModal()
{
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    exec();
}

void frmSelectContact::reject()
{
    // Escape and the title bar's close button come through here; once the window is hidden the
    // presenter is not told again.
    if (isVisible())
        presenter_.cmdCancel();
    QDialog::reject();
}

void frmSelectContact::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The presenter calculates in twips: a window 444 pixels wide with the grid at 8 passes 6660
    // and 120. Only the grid's width follows the window; its height and the buttons stay put.
    const int gridWidth = RecordPickerPresenter::ContactGridWidth(width() * 15, GridWidget->x() * 15);
    GridWidget->resize(selConPx(gridWidth), GridWidget->height());
}

}  // namespace Clientbook
