#include "contacts/app/frmQuickSearch.h"

#include "contacts/app/frmSwitchboard.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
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
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), presenter_(this)
{
    setObjectName(QStringLiteral("frmQuickSearch"));
    setProperty("TypeName", QStringLiteral("frmQuickSearch"));
    setWindowTitle(QStringLiteral("Quick Search"));
    setFixedSize(qsPx(7545), qsPx(390));

    // Two small icons at the left edge.
    for (int k = 0; k < 2; ++k) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Picture%1").arg(k + 1));
        const QStyle::StandardPixmap which = k == 0 ? QStyle::SP_FileDialogContentsView : QStyle::SP_ArrowRight;
        icon->setPixmap(style()->standardIcon(which).pixmap(qsPx(210), qsPx(210)));
        icon->setGeometry(qsPx(20 + 220 * k), qsPx(60), qsPx(210), qsPx(240));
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
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
        l->setCursor(Qt::PointingHandCursor);
        l->setGeometry(qsPx(480 + 150 * k), qsPx(50), qsPx(150), qsPx(260));
        l->installEventFilter(this);
        letter << l;
    }
    cmbName = new QLineEdit(this);
    cmbName->setObjectName(QStringLiteral("cmbName"));
    cmbName->setProperty("TypeName", QStringLiteral("TextBox"));
    cmbName->setGeometry(qsPx(4440), qsPx(50), qsPx(1400), qsPx(285));
    cmdFind = new QPushButton(QStringLiteral("F&ind"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setDefault(true);
    cmdFind->setGeometry(qsPx(5880), 0, qsPx(480), qsPx(375));
    cmdChooseField = new QPushButton(QStringLiteral("Search Field"), this);
    cmdChooseField->setObjectName(QStringLiteral("cmdChooseField"));
    cmdChooseField->setGeometry(qsPx(6375), 0, qsPx(1140), qsPx(375));
    connect(cmdFind, &QPushButton::clicked, this, [this] { find(); });
    connect(cmbName, &QLineEdit::returnPressed, this, [this] { find(); });
    connect(cmdChooseField, &QPushButton::clicked, this, [this] { presenter_.cmdChooseField_Click(); });

    // The top right corner of the screen.
    rt::tryRun([&] {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().right() - width() - qsPx(200), 0);
    });
    currentQuickSearch() = this;
    presenter_.Load();
}

frmQuickSearch::~frmQuickSearch() { presenter_.Unloading(); }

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

void frmQuickSearch::setCaption(const QString& caption) { setWindowTitle(caption); }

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
    raise();
}

bool frmQuickSearch::eventFilter(QObject* watched, QEvent* event)
{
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
