/*
 * Puts a possible duplicate before the user and hands the answer to a presenter. ShowList goes
 * straight to the presenter, which was given this window as its view; button clicks travel back to
 * it, and callers read the outcome from OK_Pressed() and Fixed(). The controls are built once in
 * the constructor, and arrange() places them again after a resize or a change of the TreatSame
 * box. Layout sums are done in twips and widget calls in pixels.
 */
#include "contacts/app/frmSelectRecord.h"

#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Window.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace Clientbook {

namespace {

constexpr double kSelectRecordTwips = 15.0;

// Fifteen twips make a pixel, rounded to the nearest: the 8790 by 4320 window becomes 586 by 288
// pixels.
int selRecPx(double twips) { return int(std::lround(twips / kSelectRecordTwips)); }
int selRecTw(int pixels) { return int(std::lround(pixels * kSelectRecordTwips)); }

}  // namespace

frmSelectRecord::frmSelectRecord(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      presenter_(RecordPickerPresenter::Kind::SelectRecord, this)
{
    setObjectName(QStringLiteral("frmSelectRecord"));
    setProperty("TypeName", QStringLiteral("frmSelectRecord"));
    setWindowTitle(QStringLiteral("Select Record"));
    setModal(true);
    // Qt holds back the resize event of a hidden window until it is shown, so arrange() does not
    // run here while the control pointers are still unset.
    resize(selRecPx(8790), selRecPx(4320));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    Label1->setFont(font);
    Label1->setGeometry(selRecPx(120), selRecPx(120), selRecPx(8295), selRecPx(735));

    GridWidget = new SSDBGridWidget(QStringLiteral("Grid"), this);
    GridWidget->setGeometry(selRecPx(120), selRecPx(960), selRecPx(8535), selRecPx(2175));

    TreatSame = new QCheckBox(QStringLiteral("Treat remaining records similarly"), this);
    TreatSame->setObjectName(QStringLiteral("TreatSame"));
    TreatSame->setVisible(false);

    cmdLink = new QPushButton(QStringLiteral("&Use this record"), this);
    cmdLink->setObjectName(QStringLiteral("cmdLink"));
    cmdLink->setDefault(true);
    cmdCreateNew = new QPushButton(QStringLiteral("&Create New"), this);
    cmdCreateNew->setObjectName(QStringLiteral("cmdCreateNew"));
    // Without autoDefault this button does not become the default one when it gets the focus.
    cmdCreateNew->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    for (QPushButton* b : {cmdLink, cmdCreateNew, cmdCancel})
        b->resize(selRecPx(1575), selRecPx(375));
    TreatSame->resize(selRecPx(4000), selRecPx(255));

    connect(cmdLink, &QPushButton::clicked, this, [this] { presenter_.cmdLink(); });
    connect(cmdCreateNew, &QPushButton::clicked, this, [this] { presenter_.cmdCreateNew(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { presenter_.cmdCancel(); });
    arrange();
}

frmSelectRecord::~frmSelectRecord() = default;

QWidget* frmSelectRecord::PickerOwner()
{
    QWidget* owner = nullptr;
    if (const auto main = KGUI_Interface::instance().MainWindow())
        owner = qobject_cast<QWidget*>(main->qObject());
    return owner ? owner : QApplication::activeWindow();
}

std::shared_ptr<ISelectRecord> frmSelectRecord::CreatePicker()
{
    // A program without windows has no picker.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto* window = new frmSelectRecord(PickerOwner());
    // The interface pointer is cast back so that the delete runs through the window's own class.
    return std::shared_ptr<ISelectRecord>(window, [](ISelectRecord* p) { delete static_cast<frmSelectRecord*>(p); });
}

rt::ObjectPtr frmSelectRecord::Grid() { return GridWidget->grid(); }

void frmSelectRecord::setExplanation(const QString& text) { Label1->setText(text); }

void frmSelectRecord::setTreatSameVisible(bool visible)
{
    // The flag, not isVisible(), drives the layout: Qt reports a child as not visible until its
    // window is shown, yet arrange() needs the answer before that.
    treatSameShown_ = visible;
    TreatSame->setVisible(visible);
    arrange();
}

bool frmSelectRecord::TreatSameVisible() const { return treatSameShown_; }
// A tick left in a box that has since been hidden does not count.
bool frmSelectRecord::TreatSameChecked() const { return treatSameShown_ && TreatSame->isChecked(); }

void frmSelectRecord::ShowModal()
{
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    exec();
}

// Escape arrives here as well. The presenter is told only while the window is visible, so a
// reject() after it has been hidden is not reported as another cancel.
void frmSelectRecord::reject()
{
    // The title bar's close button is Cancel.
    if (isVisible())
        presenter_.cmdCancel();
    QDialog::reject();
}

void frmSelectRecord::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    arrange();
}

void frmSelectRecord::arrange()
{
    // Only the grid's top left corner goes in; its size comes back in l.grid.
    const QRect gridTw(selRecTw(GridWidget->x()), selRecTw(GridWidget->y()), 0, 0);
    const auto l = RecordPickerPresenter::Arrange(selRecTw(width()), selRecTw(height()), gridTw, selRecTw(cmdCancel->height()),
                                                  selRecTw(TreatSame->height()), treatSameShown_);
    auto px = [](const QRect& r) { return QRect(selRecPx(r.left()), selRecPx(r.top()), selRecPx(r.width()), selRecPx(r.height())); };
    GridWidget->setGeometry(px(l.grid));
    if (treatSameShown_)
        TreatSame->move(selRecPx(l.treatSame.left()), selRecPx(l.treatSame.top()));
    const int top = selRecPx(l.buttons.top());
    const int gap = selRecPx(120);
    cmdLink->move(GridWidget->x(), top);
    // With the grid 8 pixels in and buttons 105 pixels wide, this one starts at 8 + 105 + 8 = 121.
    cmdCreateNew->move(cmdLink->x() + cmdLink->width() + gap, top);
    cmdCancel->move(GridWidget->x() + GridWidget->width() - cmdCancel->width(), top);
}

}  // namespace Clientbook
