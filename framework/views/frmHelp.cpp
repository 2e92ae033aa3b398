/*
 * Keeps a small tool window in step with whichever window is active. A timer tick asks that window
 * for its tips, falls back to its help page, and redraws the box only when the result differs from
 * what shown_ records. The same tick first makes the window visible, while FrameworkState's TipsOn
 * is set. Closing passes through closeEvent, which stores the placement for the next instance and,
 * unless Unload came first, clears TipsOn.
 */
#include "framework/views/frmHelp.h"
#include "datalib/engine/QX_Lib2.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/views/KGUI_RtfToHtml.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QCloseEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <cmath>

namespace {

// Fifteen twips to a pixel is the 96 dpi scale (1440 twips to the inch); 5400 twips become 360
// pixels and 100 become 7.
constexpr double kTwipsPerPixel = 15.0;
int toPixels(int twips) { return int(std::lround(twips / kTwipsPerPixel)); }

// One placement shared by all instances, since each window deletes itself on closing. It is built
// on first use and lasts until the program ends.
frmHelp::Placement& placement()
{
    static frmHelp::Placement p;
    return p;
}

const QString kNoTips = QStringLiteral("No tips available");

QWidget* mainWidget()
{
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    return main ? qobject_cast<QWidget*>(main->qObject()) : nullptr;
}

}  // namespace

frmHelp::Placement frmHelp::Remembered() { return placement(); }
void frmHelp::setRemembered(const Placement& p) { placement() = p; }

frmHelp::frmHelp(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      txt_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    // The object is deleted after it closes, so a pointer to it must not be used once Unload or
    // the close box has run.
    setAttribute(Qt::WA_DeleteOnClose);
    HelperWindowPlacement::Mark(this);
    txt_->setObjectName(QStringLiteral("txt"));
    // A click on a link does not navigate, so the box cannot drift away from what shown_ says it
    // holds.
    txt_->setOpenLinks(false);
    // With no focus on the box, key presses reach the window itself, where keyPressEvent looks for
    // Escape.
    txt_->setFocusPolicy(Qt::NoFocus);
    resize(toPixels(5400), toPixels(2700));

    // Load.
    rt::runIgnoringErrors({
        [this] {
            // Before the first unload the stored size is zero and the 360 by 180 pixels set above
            // stay. The position matters only without a main window, because Reposition runs next
            // and moves the window again.
            const Placement& p = placement();
            move(p.Left, p.Top);
            if (p.Height > 0 && p.Width > 0)
                resize(p.Width, p.Height);
        },
        [this] { Reposition(); },
        [this] { setWindowTitle(QX_Lib2::TranslateString(QStringLiteral("Tips - available on many screens by pressing F1"))); },
    });
    Timer1.setInterval(kInterval);
    connect(&Timer1, &QTimer::timeout, this, &frmHelp::Timer1_Timer);
    Timer1.start();
}

frmHelp::~frmHelp() = default;

void frmHelp::Reposition()
{
    QWidget* main = mainWidget();
    if (!main)
        return;
    // The bottom right corner of the main window, inside the screen and clear of the other helper
    // windows (a welcome window shown at the same time stays readable).
    const QRect m = main->frameGeometry();
    // The frame is measured, borders included. With a main window of 1000 by 700 at 0,0 and a
    // frame of 360 by 200, the corner asked for is 633,493.
    const QRect own = HelperWindowPlacement::FrameOf(this);
    HelperWindowPlacement::PlaceAt(this, QPoint(m.left() + m.width() - own.width() - toPixels(100),
                                                m.top() + m.height() - own.height() - toPixels(100)));
}

void frmHelp::showTips(const QString& rtf)
{
    // The tips text ends its lines with line breaks alone: each becomes a paragraph mark.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString marked = rtf;
    // The pattern tries the two-character break first, so a carriage return with line feed gives
    // one paragraph mark and not two.
    marked.replace(lineBreak, QStringLiteral(" \\par\r\n"));
    txt_->setHtml(KGUI_RtfToHtml::Convert(marked));
}

void frmHelp::Timer1_Timer()
{
    // Declared outside the try block because the last step still needs it to give the focus back.
    KGUI_WindowPtr active;
    try {
        active = KGUI_Interface::instance().ActiveWindow();
        const auto tips = std::dynamic_pointer_cast<KGUI_IGetTips>(active);
        QString text;
        bool failed = !tips;
        if (tips) {
            try {
                text = tips->GetTips();
            } catch (...) {
                failed = true;
            }
        }
        // Where the window's fields give no tips, its help page tells what the window does.
        const QString page = text.isEmpty() && active ? KGUI_HelpContext::HelpPagePath(active->HelpContextID()) : QString();
        if (!page.isEmpty()) {
            // The prefix keeps a page path distinct from tips text in shown_. An unchanged page is
            // not loaded again, which would otherwise happen at every tick.
            const QString shownPage = QStringLiteral("page:") + page;
            if (shown_ != shownPage) {
                txt_->setSource(QUrl::fromLocalFile(page));
                shown_ = shownPage;
            }
        } else {
            // Raised only to reach the handler below, which shows the notice. A window that
            // answers with empty tips has not failed and goes on to the comparison.
            if (failed)
                rt::raise(rt::errObjectNotSet, QStringLiteral("frmHelp::Timer1_Timer"), kNoTips);
            // A null shown_ means nothing is recorded yet. It compares equal to an empty text, so
            // without the second test the first empty answer would leave the box undrawn.
            if (text.compare(shown_, Qt::CaseInsensitive) != 0 || shown_.isNull()) {
                showTips(text.isEmpty() ? kNoTips : text);
                // Stored as empty but not null, so that the next empty answer counts as unchanged.
                shown_ = text.isNull() ? QStringLiteral("") : text;
            }
        }
    } catch (...) {
        rt::tryRun([&] { showTips(kNoTips); });
        // Back to null, so that the next tick that succeeds draws its text whatever it is.
        shown_ = QString();
    }
    rt::tryRun([&] {
        if (isHidden() && FrameworkState::instance().TipsOn) {
            show();
            // Showing the tips window can take the focus, so it goes back to the window the user
            // was working in.
            if (active)
                active->SetFocus();
        }
    });
}

void frmHelp::Unload()
{
    // Must be set before close, because closeEvent reads it to tell this path from the close box.
    unloading_ = true;
    close();
}

void frmHelp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Unload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmHelp::closeEvent(QCloseEvent* event)
{
    // The close box switches tips off; Escape and the program do not.
    if (!unloading_)
        FrameworkState::instance().TipsOn = false;
    // Deletion comes later than this event; a tick in between could show the window again.
    Timer1.stop();
    // The members run Top, Left, Height, Width, hence y before x and height before width.
    placement() = Placement{y(), x(), height(), width()};
    shown_ = QString();
    event->accept();
}

void frmHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int top = toPixels(50);
    txt_->setGeometry(0, top, width(), std::max(0, height() - top));
}
