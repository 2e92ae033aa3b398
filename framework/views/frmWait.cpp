/*
 * Tells the user that work is running and lets them ask for it to stop. Building the window marks
 * the interface busy, and Unload, not the destructor, clears that mark, so a finished window needs
 * its Unload call. Cancel and Escape merely set StopProcessing, which the running work has to look
 * at. Form_Resize lays the window out after a change of size, state or Cancel's visibility, and
 * makes the main window follow when this one is minimised or restored.
 */
#include "framework/views/frmWait.h"
#include "framework/core/KGUI_MainWindowLock.h"
#include "datalib/engine/QX_Lib2.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QCloseEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// An inch is 1440 twips or 96 pixels, hence 15; the design size of 5400 by 2250 comes to 360 by
// 150 pixels.
constexpr double kTwipsPerPixel = 15.0;
// Design, in twips: the window's inner size, the message's top left, the Cancel button.
constexpr int kWidth = 5400;
constexpr int kHeight = 2250;
constexpr int kTxtMargin = 120;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;

// The window state seen at the last resize, kept from one wait window to the next.
Qt::WindowStates lastState = Qt::WindowNoState;

// Rounds to the nearest pixel: 7 twips give 0, 8 give 1. Pixels turned into twips and back come
// out unchanged, so repeated layouts do not drift.
int toPixels(int twips) { return int(std::lround(twips / kTwipsPerPixel)); }
int toTwips(int pixels) { return int(std::lround(pixels * kTwipsPerPixel)); }

QRect toPixels(const QRect& r) { return QRect(toPixels(r.left()), toPixels(r.top()), toPixels(r.width()), toPixels(r.height())); }

QString caption() { return QX_Lib2::TranslateString(QStringLiteral("Please wait ...")); }

QWidget* mainWindow()
{
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    return main ? qobject_cast<QWidget*>(main->qObject()) : nullptr;
}

}  // namespace

frmWait::frmWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      cmdCancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      LabelStop_(new QLabel(QStringLiteral("Hit Esc or press Cancel to stop processing"), this)),
      Txt_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmWait"));
    setProperty("TypeName", QStringLiteral("frmWait"));
    setModal(false);
    setWindowTitle(QStringLiteral("Please wait ..."));
    resize(toPixels(kWidth), toPixels(kHeight));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Push buttons in a dialog are auto-default, so Return would otherwise press Cancel.
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->resize(toPixels(kButtonWidth), toPixels(kButtonHeight));
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { StopProcessing = true; });
    LabelStop_->setObjectName(QStringLiteral("LabelStop"));
    LabelStop_->setTextFormat(Qt::PlainText);
    LabelStop_->setAlignment(Qt::AlignCenter);
    Txt_->setObjectName(QStringLiteral("Txt"));
    Txt_->setTextFormat(Qt::PlainText);
    Txt_->setWordWrap(true);
    Txt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Txt_->move(toPixels(kTxtMargin), toPixels(kTxtMargin));

    // Load.
    rt::runIgnoringErrors({
        [] { KGUI_Interface::instance().setBusy(true); },
        [this] {
            const QString appPath = FrameworkState::instance().AppPath;
            const QString icon = appPath + QStringLiteral("/Orvo.ico");
            if (!appPath.isEmpty() && QFileInfo(icon).isFile())
                setWindowIcon(QIcon(icon));
        },
        [this] { LabelStop_->setText(QX_Lib2::TranslateString(LabelStop_->text())); },
        [this] { setWindowTitle(caption()); },
        [this] {
            const FrameworkState& fs = FrameworkState::instance();
            QFont f(fs.StdFontName);
            f.setPointSize(fs.StdFontSize + 1);
            Txt_->setFont(f);
            LabelStop_->setFont(f);
            // Arrange works from the label's actual size, so the label must fit its translated
            // text and font before the first Form_Resize.
            LabelStop_->adjustSize();
        },
    });
    Form_Resize();
}

frmWait::~frmWait() = default;

void frmWait::DisplayText(const QString& msg)
{
    Txt_->setText(msg);
    // A minimised window shows just its title, so the message goes there.
    rt::tryRun([&] { setWindowTitle(isMinimized() ? msg : caption()); });
}

QString frmWait::Message() const { return Txt_->text(); }

void frmWait::setCancelVisible(bool visible)
{
    cmdCancel_->setVisible(visible);
    LabelStop_->setVisible(visible);
    Form_Resize();
}

// isVisible would be false until the window itself is shown, and the constructor's layout would
// then leave no room for the button.
bool frmWait::CancelVisible() const { return !cmdCancel_->isHidden(); }

void frmWait::ShowOver(QWidget* owner)
{
    // The flags must be passed on: setParent with the owner alone would turn the dialog into a
    // child inside it. Either form hides the window, which show below undoes.
    if (parentWidget() != owner)
        setParent(owner, windowFlags());
    QRect around;
    if (owner)
        around = owner->frameGeometry();
    else if (QScreen* s = screen())
        around = s->availableGeometry();
    if (around.isValid())
        move(around.center() - rect().center());
    show();
    raise();
}

void frmWait::Unload()
{
    if (unloaded_)
        return;
    // Must be set before close, since closeEvent refuses a close without it.
    unloading_ = true;
    close();
    unloaded_ = true;
    // Unload.
    rt::runIgnoringErrors({
        [] { KGUI_Interface::instance().setBusy(false); },
        [] {
            if (auto main = KGUI_Interface::instance().MainWindow(); main && !main->Visible())
                main->Show();
        },
        // The wait window's hold on the main window goes with it.
        [] { KGUI_MainWindowLock::HoldForWaitWindow(false); },
    });
}

// Works in twips, from the bottom up. In a window 2250 high, a button of 375 has its top at 1375
// and a label of 255 at 1020, so text starting at 120 is 800 high; with Cancel hidden it gets
// 1530. The text's left offset serves as its right margin too, and its size stops at 0 when the
// window is too small.
frmWait::Layout frmWait::Arrange(QSize window, QSize button, QSize label, QPoint txtTopLeft, bool cancelVisible)
{
    Layout l;
    const int cmdTop = window.height() - button.height() - 500;
    l.cmdCancel = QRect((window.width() - button.width()) / 2, cmdTop, button.width(), button.height());
    const int labelTop = cmdTop - label.height() - 100;
    l.LabelStop = QRect((window.width() - label.width()) / 2, labelTop, label.width(), label.height());
    const int txtBottom = cancelVisible ? labelTop : window.height() - 500;
    l.Txt = QRect(txtTopLeft.x(), txtTopLeft.y(), std::max(window.width() - 2 * txtTopLeft.x(), 0),
                  std::max(txtBottom - txtTopLeft.y() - 100, 0));
    return l;
}

void frmWait::Form_Resize()
{
    rt::tryRun([this] {
        const QSize window(toTwips(width()), toTwips(height()));
        const QSize button(toTwips(cmdCancel_->width()), toTwips(cmdCancel_->height()));
        const QSize label(toTwips(LabelStop_->width()), toTwips(LabelStop_->height()));
        const QPoint txt(toTwips(Txt_->x()), toTwips(Txt_->y()));
        const Layout l = Arrange(window, button, label, txt, CancelVisible());
        cmdCancel_->setGeometry(toPixels(l.cmdCancel));
        LabelStop_->setGeometry(toPixels(l.LabelStop));
        Txt_->setGeometry(toPixels(l.Txt));
    });
    rt::tryRun([this] { windowStateChanged(); });
}

void frmWait::windowStateChanged()
{
    // The mask drops the active flag, so gaining or losing focus counts as no change.
    const Qt::WindowStates state = windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    // Form_Resize comes here on each resize; without this test an ordinary resize would restore a
    // minimised main window. As lastState outlives the window, one built after another ended
    // minimised takes the restoring branch in its constructor.
    if (state == lastState)
        return;
    QWidget* main = mainWindow();
    if (state & Qt::WindowMinimized) {
        if (main)
            main->setWindowState(main->windowState() | Qt::WindowMinimized);
        setWindowTitle(Txt_->text());
    } else {
        // Back from minimised: the main window comes back as it was before (maximised stays
        // maximised), and the caption is the usual one again.
        if (main && main->isMinimized())
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        setWindowTitle(caption());
    }
    lastState = state;
}

void frmWait::reject()
{
    // Escape presses Cancel; the window stays.
    if (!cmdCancel_->isHidden() && cmdCancel_->isEnabled())
        cmdCancel_->click();
}

void frmWait::closeEvent(QCloseEvent* event)
{
    // Only the program closes the wait window.
    if (unloading_)
        event->accept();
    else
        event->ignore();
}

void frmWait::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmWait::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A state change need not bring a resize event, so it starts Form_Resize itself, which ends in
    // windowStateChanged.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}
