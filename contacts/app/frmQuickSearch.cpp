#include "contacts/app/frmQuickSearch.h"

#include "contacts/app/frmSwitchboard.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cmath>

namespace Clientbook {

namespace {

int qsPx(double twips) { return int(std::lround(twips / 15.0)); }

QPointer<frmQuickSearch>& currentQuickSearch()
{
    static QPointer<frmQuickSearch> bar;
    return bar;
}

}  // namespace

frmQuickSearch::frmQuickSearch(QWidget* owner)
    : QWidget(qobject_cast<QMainWindow*>(owner) ? nullptr : owner,
              qobject_cast<QMainWindow*>(owner) ? Qt::WindowFlags()
                                                : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      presenter_(this)
{
    setObjectName(QStringLiteral("frmQuickSearch"));
    setProperty("TypeName", QStringLiteral("frmQuickSearch"));
    setWindowTitle(QStringLiteral("Quick Search"));

    // One row, each part at the width its text needs: the letters keep room between them.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(qsPx(60), qsPx(30), qsPx(60), qsPx(30));
    row->setSpacing(qsPx(30));
    // Two small icons at the left edge.
    for (int k = 0; k < 2; ++k) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Picture%1").arg(k + 1));
        const QStyle::StandardPixmap which = k == 0 ? QStyle::SP_FileDialogContentsView : QStyle::SP_ArrowRight;
        icon->setPixmap(style()->standardIcon(which).pixmap(qsPx(210), qsPx(210)));
        row->addWidget(icon);
    }
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    font.setUnderline(true);
    for (int k = 0; k < 26; ++k) {
        auto* l = new QLabel(QuickSearchPresenter::LetterCaption(k), this);
        l->setObjectName(QStringLiteral("letter"));
        l->setProperty("Index", k);
        l->setFont(font);
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(qsPx(30), 0, qsPx(30), 0);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        letter << l;
        row->addWidget(l);
    }
    row->addSpacing(qsPx(90));
    cmbName = new QLineEdit(this);
    cmbName->setObjectName(QStringLiteral("cmbName"));
    cmbName->setProperty("TypeName", QStringLiteral("TextBox"));
    cmbName->setMinimumWidth(qsPx(1800));
    row->addWidget(cmbName);
    cmdFind = new QPushButton(QStringLiteral("F&ind"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    row->addWidget(cmdFind);
    cmdChooseField = new QPushButton(QStringLiteral("Search Field"), this);
    cmdChooseField->setObjectName(QStringLiteral("cmdChooseField"));
    row->addWidget(cmdChooseField);
    connect(cmdFind, &QPushButton::clicked, this, [this] { find(); });
    connect(cmbName, &QLineEdit::returnPressed, this, [this] { find(); });
    connect(cmdChooseField, &QPushButton::clicked, this, [this] { presenter_.cmdChooseField_Click(); });

    if (auto* main = qobject_cast<QMainWindow*>(owner)) {
        // A tool bar of the main window, above its document area; it goes with the bar.
        auto* bar = new QToolBar(QStringLiteral("Quick Search"), main);
        bar->setObjectName(QStringLiteral("QuickSearchBar"));
        bar->setFloatable(false);
        bar->addWidget(this);
        main->addToolBar(Qt::TopToolBarArea, bar);
        bar->hide();
        toolBar_ = bar;
    } else {
        // A window of its own: at the top right corner of the screen, kept inside it.
        adjustSize();
        setFixedSize(sizeHint());
        HelperWindowPlacement::Mark(this);
        rt::tryRun([&] {
            const QRect screen = HelperWindowPlacement::AvailableAt(owner ? owner->geometry().center() : QPoint());
            HelperWindowPlacement::PlaceAt(this, QPoint(screen.right() - HelperWindowPlacement::FrameOf(this).width() - qsPx(200),
                                                        screen.top()));
        });
    }
    currentQuickSearch() = this;
    presenter_.Load();
}

frmQuickSearch::~frmQuickSearch()
{
    presenter_.Unloading();
    if (toolBar_)
        toolBar_->deleteLater();
}

frmQuickSearch* frmQuickSearch::Current() { return currentQuickSearch().data(); }

frmQuickSearch* frmQuickSearch::Instance()
{
    if (auto* bar = Current())
        return bar;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Owned by the main window: without one there is no bar.
    QWidget* owner = frmSwitchboard::MainScreen();
    if (!owner)
        return nullptr;
    auto* bar = new frmQuickSearch(owner);
    bar->setAttribute(Qt::WA_DeleteOnClose);
    return bar;
}

void frmQuickSearch::Unload() { close(); }

void frmQuickSearch::find()
{
    // The typed text reaches the search value when the text box loses the focus; Enter and a click
    // that leaves the focus where it was would skip that, so the text box is told first.
    rt::tryRun([&] {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(cmbName, &out);
    });
    presenter_.cmdFind_Click();
}

void frmQuickSearch::closeEvent(QCloseEvent* event)
{
    presenter_.Unloading();
    QWidget::closeEvent(event);
}

void frmQuickSearch::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // In the tool bar the caption has no title bar: the text box says which field it searches.
    cmbName->setPlaceholderText(caption);
    cmbName->setToolTip(caption);
    if (toolBar_)
        toolBar_->setWindowTitle(caption);
}

KGUI_WindowPtr frmQuickSearch::SearchBox()
{
    // A plain handle over the text box; the framework's resolver makes it a bound control.
    if (!box_) {
        auto handle = KGUI_QtWindow::create(cmbName);
        handle->setTypeName(QStringLiteral("TextBox"));
        box_ = handle;
    }
    return box_;
}

void frmQuickSearch::ShowBar()
{
    show();
    if (toolBar_)
        toolBar_->show();
    else
        raise();
}

void frmQuickSearch::FocusBar()
{
    QWidget* top = window();
    top->raise();
    top->activateWindow();
    if (top->isActiveWindow()) {
        cmbName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The window manager activates the window later (after a message box, once the box has gone);
    // the document area then gives the focus to its active window, so the text box takes it after.
    if (!focusOnActivate_) {
        focusOnActivate_ = true;
        top->installEventFilter(this);
    }
}

bool frmQuickSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::WindowActivate && focusOnActivate_) {
            focusOnActivate_ = false;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, cmbName, [box = cmbName] { box->setFocus(Qt::OtherFocusReason); });
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const int index = letter.indexOf(qobject_cast<QLabel*>(watched));
        if (index >= 0) {
            presenter_.letter_Click(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace Clientbook
