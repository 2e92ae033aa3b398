/*
 * Draws the home screen, a column of departments beside a panel of command buttons, and passes
 * clicks to a presenter that calls back to fill it. Instance() builds the one current form inside
 * the main window's document area, and it stays open until Unload() sets unloading_. Layout flows
 * downwards: updatePageSize() sets the least page size, the page's resize event runs
 * arrangeWindow(), and the panels' own resize events, caught in eventFilter(), place what lies in
 * them. showCommands() rebuilds the button rows and must have run once before anything is
 * measured, because the layout reads element 0. Two popups, held by guarded pointers, are closed
 * along with the form.
 */
#include "contacts/app/frmSwitchboard.h"
#include "platform/widgets/HelperWindowPlacement.h"
#include "platform/widgets/MdiChildWindow.h"

#include "common/Proc.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "contacts/app/SwitchboardWindow.h"
#include "contacts/app/frmNewDBDone.h"
#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard2.h"
#include "platform/runtime/AccessKeys.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace Clientbook {

namespace {

constexpr double kSwitchboardTwips = 15.0;
// The command buttons' height as designed, and the least they shrink to where the rows are close
// together (a small window); below that the page scrolls. Twips.
constexpr int kCommandHeight = 495;
constexpr int kLeastCommandHeight = 300;
// Twips kept free between one button and the next. A row step of 450 gives a button 390 high; 700
// would give 640 and is cut to 495; 330 would give 270 and is raised to 300.
constexpr int kCommandGap = 60;
// The presenter's layout works in twips and the widgets in pixels, at 15 to 1: 495 twips are 33
// pixels.
int swbPx(double twips) { return int(std::lround(twips / kSwitchboardTwips)); }
int swbTw(int pixels) { return int(std::lround(pixels * kSwitchboardTwips)); }

// The guarded pointer turns null by itself when the form is destroyed, so Current() does not
// return a dead window. As a local static it is built on first use.
QPointer<frmSwitchboard>& currentSwitchboard()
{
    static QPointer<frmSwitchboard> form;
    return form;
}

QMdiArea* switchboardArea()
{
    return MdiChildWindow::AreaOf(frmSwitchboard::MainScreen());
}

QFont switchboardFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Changes one role in a copy of the widget's palette and puts the copy back, so the other colours
// stay as they were.
void setSwitchboardColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

}  // namespace

frmSwitchboard::frmSwitchboard(QWidget* parent) : QWidget(parent), presenter_(this)
{
    setObjectName(QStringLiteral("frmSwitchboard"));
    setProperty("TypeName", QStringLiteral("frmSwitchboard"));
    // The page of the program's help that F1 opens for this window.
    setProperty("HelpContextID", 1);
    setWindowTitle(QStringLiteral("Switchboard"));
    // The form is still hidden, so Qt delivers this resize event only once it is shown.
    // resizeEvent() reads page_ and the panels, which do not exist yet at this point.
    resize(swbPx(10860), swbPx(8505));
    setAutoFillBackground(true);
    setSwitchboardColour(this, QPalette::Window, Qt::white);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { presenter_.Timer1_Timer(); });
    // Starting it this early is harmless to the order of construction: a timeout is delivered by
    // the event loop, not in the middle of the constructor.
    Timer1->start();

    // The panels lie on a page that scrolls when the window is lower or narrower than their rows
    // and buttons need: at small sizes the rows keep their room instead of running into each other.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("SwitchboardScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's size but does not go below its own minimum, which
    // updatePageSize() keeps current; past that point the scroll bars take over.
    scroll_->setWidgetResizable(true);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("SwitchboardPage"));
    page_->setAutoFillBackground(true);
    setSwitchboardColour(page_, QPalette::Window, Qt::white);
    scroll_->setWidget(page_);
    // Resizes of the page are handled in eventFilter(), since page_ is a plain QWidget with no
    // resizeEvent() of its own to override.
    page_->installEventFilter(this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll_);

    MainSwitch = new QFrame(page_);
    MainSwitch->setObjectName(QStringLiteral("MainSwitch"));
    MainSwitch->setAutoFillBackground(true);
    setSwitchboardColour(MainSwitch, QPalette::Window, QColor(0x80, 0x80, 0x80));
    MainSwitch->setGeometry(swbPx(120), 0, swbPx(2295), swbPx(8295));
    MainSwitch->installEventFilter(this);
    // Starting captions, which setDepartment() can replace. The array counts from 0 and the
    // departments from 1, hence captions[i - 1] below.
    const char* const captions[] = {"Sales", "Filing", "Mail Merge", "Analysis", "Set-up", "Set-up", "Set-up", "Data Links", "Set-up"};
    for (int i = 1; i <= 9; ++i) {
        auto* pic = new QLabel(MainSwitch);
        pic->setObjectName(QStringLiteral("Picture%1").arg(i));
        pic->setCursor(Qt::PointingHandCursor);
        pic->setAlignment(Qt::AlignCenter);
        // The pixmap is stretched to the label, so arrangeDepartments() can size a picture by
        // setting geometry alone.
        pic->setScaledContents(true);
        // A QLabel has no clicked signal; the mouse release is picked up in eventFilter() and
        // matched against Picture and Label.
        pic->installEventFilter(this);
        Picture[i] = pic;
        auto* label = new QLabel(QLatin1String(captions[i - 1]), MainSwitch);
        label->setObjectName(QStringLiteral("Label%1").arg(i));
        label->setFont(switchboardFont(9.75));
        label->setAlignment(Qt::AlignCenter);
        setSwitchboardColour(label, QPalette::WindowText, Qt::white);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        Label[i] = label;
    }

    Switch2 = new QFrame(page_);
    Switch2->setObjectName(QStringLiteral("Switch2"));
    Switch2->setGeometry(swbPx(2400), 0, swbPx(7965), swbPx(6165));
    Switch2->installEventFilter(this);

    Heading = new QFrame(Switch2);
    Heading->setObjectName(QStringLiteral("Heading"));
    Heading->setAutoFillBackground(true);
    setSwitchboardColour(Heading, QPalette::Window, Qt::white);
    // The heading starts 7 pixels above and to the left of the panel. A title at x 20 inside it
    // therefore appears 13 pixels from the panel's edge.
    Heading->setGeometry(swbPx(-100), swbPx(-100), swbPx(6855), swbPx(1080));
    // Created before lblTitle, so it lies underneath: later siblings are stacked on top. Both
    // labels always get the same text from setTitle().
    lblTitle_Shadow = new QLabel(Heading);
    lblTitle_Shadow->setObjectName(QStringLiteral("lblTitle_Shadow"));
    lblTitle_Shadow->setFont(switchboardFont(24, true));
    setSwitchboardColour(lblTitle_Shadow, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    lblTitle = new QLabel(Heading);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(switchboardFont(24, true));
    setSwitchboardColour(lblTitle, QPalette::WindowText, QColor(0x80, 0x40, 0x00));
    for (QLabel* t : {lblTitle_Shadow, lblTitle}) {
        t->setAttribute(Qt::WA_TranslucentBackground);
        t->resize(swbPx(6000), swbPx(600));
    }

    lblURL = new QLabel(Switch2);
    lblURL->setObjectName(QStringLiteral("lblURL"));
    lblURL->setText(SwitchboardPresenter::WebAddress());
    QFont urlFont = switchboardFont(9);
    urlFont.setUnderline(true);
    lblURL->setFont(urlFont);
    setSwitchboardColour(lblURL, QPalette::WindowText, Qt::blue);
    lblURL->setCursor(Qt::PointingHandCursor);
    lblURL->adjustSize();
    lblURL->installEventFilter(this);
    lblNotice = new QLabel(Switch2);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setFont(switchboardFont(8));
    lblNotice->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    handle_ = std::make_shared<SwitchboardWindow>(this);
    KGUI_Interface::instance().RegisterHandle(this, handle_);
    currentSwitchboard() = this;
    // An empty list still creates the hidden element 0 of each array. leastPageSize() and
    // arrangeCommands() read it, so this has to come before arrangeWindow() and before the first
    // resize event.
    showCommands({});
    arrangeWindow();
}

frmSwitchboard::~frmSwitchboard()
{
    rt::tryRun([] {
        if (auto* bar = frmQuickSearch::Current())
            bar->Unload();
    });
    // Both popups were built with a pointer to this form, so they go while its members still
    // exist. The guarded pointers are null if a popup has already been destroyed.
    if (switchboard2_)
        delete switchboard2_.data();
    if (welcome_)
        delete welcome_.data();
}

frmSwitchboard2* frmSwitchboard::Switchboard2() const { return switchboard2_.data(); }

frmNewDBDone* frmSwitchboard::Welcome() const { return welcome_.data(); }

frmSwitchboard* frmSwitchboard::Current() { return currentSwitchboard().data(); }

// Returns the existing form or builds one. The result is null in a program without a QApplication
// and when the main window has no document area, so callers must test it.
frmSwitchboard* frmSwitchboard::Instance()
{
    if (auto* form = Current())
        return form;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // A child of the main window's document area: without one there is no home screen.
    QMdiArea* area = switchboardArea();
    if (!area)
        return nullptr;
    auto* form = new frmSwitchboard;
    // Closing destroys the form, which clears the current pointer; the next call then builds a
    // fresh one.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
    // The frame's Close event goes to the frame, not to the form. Without this filter the frame's
    // close box would not be seen by the test of unloading_ in eventFilter().
    sub->installEventFilter(form);
    return form;
}

// The flag has to be set before close(): both closeEvent() and the filter on the sub-window refuse
// while it is false.
void frmSwitchboard::Unload()
{
    unloading_ = true;
    close();
}

void frmSwitchboard::closeEvent(QCloseEvent* event)
{
    // Only Unload closes the window; the sub-window's close box is refused in the event filter.
    if (!unloading_) {
        event->ignore();
        return;
    }
    event->accept();
    rt::tryRun([] {
        if (auto* bar = frmQuickSearch::Current())
            bar->Unload();
    });
    // The popups belong to the home screen and are closed with it, not left open over an empty
    // document area.
    unloadSwitchboard2();
    unloadWelcome();
    // The frame is closed from the event loop, after this handler has returned. By then the form
    // is either gone or has unloading_ set, so the filter lets the close through. With sub as the
    // context object, the call is dropped if the frame dies first.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        QTimer::singleShot(0, sub, [sub] { sub->close(); });
}

// Handles the events of widgets that have no class of their own here: the frame's close, the
// resizes of the page and its panels, and clicks on labels. Resizes are not swallowed; they go on
// to the widget after the work is done.
bool frmSwitchboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == parentWidget() && !unloading_) {
        // Ignoring the event tells Qt that the close was refused, and returning true keeps it from
        // reaching the frame.
        event->ignore();
        return true;
    }
    // The branches form a chain. arrangeWindow() resizes MainSwitch and Switch2, and those resizes
    // come back here to place the departments and the two corner labels.
    if (event->type() == QEvent::Resize) {
        if (watched == page_)
            arrangeWindow();
        else if (watched == MainSwitch)
            arrangeDepartments();
        else if (watched == Switch2) {
            // Keeps the link 13 pixels (200 twips) from the bottom right corner: in a panel 500
            // wide, a link 120 wide starts at 367. The notice then stands directly on top of it,
            // so the link must be moved first.
            lblURL->move(Switch2->width() - swbPx(200) - lblURL->width(), Switch2->height() - swbPx(200) - lblURL->height());
            lblNotice->adjustSize();
            lblNotice->move(Switch2->width() - swbPx(200) - lblNotice->width(), lblURL->y() - lblNotice->height());
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblURL) {
            // A page that does not open is reported, naming it.
            try {
                // The error is caught here because an exception must not travel out through Qt's
                // event delivery.
                Proc::OpenWebPage(SwitchboardPresenter::WebAddress());
            } catch (...) {
                if (const auto app = QX_LibGlobals::QX_Application())
                    rt::tryRun([&] { app->ReportError(); });
            }
            return true;
        }
        // A picture and its caption count as the same target.
        for (int i = 1; i <= 9; ++i)
            if (watched == Picture[i] || watched == Label[i]) {
                presenter_.ShowDepartment(i);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* frmSwitchboard::mainWidget() const { return MainScreen(); }

QWidget* frmSwitchboard::MainScreen()
{
    // The shell's "MainScreen" handle, else the interface object's main window.
    KGUI_WindowPtr main;
    // The lookup yields null when the global is not a KGUI_Window. A window without a Qt object
    // behind it is turned down as well, and the interface's main window is used instead.
    rt::tryRun([&] { main = std::dynamic_pointer_cast<KGUI_Window>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MainScreen"))); });
    if (!main || !main->qObject())
        main = KGUI_Interface::instance().MainWindow();
    return main ? qobject_cast<QWidget*>(main->qObject()) : nullptr;
}

// ---- ISwitchboardView --------------------------------------------------------------------------------

void frmSwitchboard::setNotice(const QString& text)
{
    lblNotice->setText(text);
    lblNotice->adjustSize();
}

void frmSwitchboard::setDepartment(int i, const QString& caption, const QString& title)
{
    if (i < 1 || i > 9)
        return;
    Label[i]->setText(caption);
    // The title is kept on the label as a dynamic property; only the caption is shown.
    Label[i]->setProperty("Tag", title);
}

bool frmSwitchboard::setDepartmentPicture(int i, const QString& path)
{
    if (i < 1 || i > 9)
        return false;
    // Read as an image only, whatever the file's name says.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // A missing or unreadable picture gives a null image. The method then returns false and the
    // label keeps the pixmap it had.
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    Picture[i]->setPixmap(QPixmap::fromImage(image));
    return true;
}

void frmSwitchboard::setDepartmentVisible(int i, bool visible)
{
    if (i < 1 || i > 9)
        return;
    Picture[i]->setVisible(visible);
    Label[i]->setVisible(visible);
    // The least page height depends on how many departments show, so it is renewed before they are
    // placed. Both steps ask presenter_.DepartmentVisible(), not the widgets, so the presenter's
    // own record must be up to date before it calls this.
    updatePageSize();
    arrangeDepartments();
}

void frmSwitchboard::setSelectedDepartment(int i)
{
    // A number outside 1 to 9, such as 0, matches nothing and clears the frame from all
    // departments.
    for (int d = 1; d <= 9; ++d) {
        const QFrame::Shape shape = d == i ? QFrame::Box : QFrame::NoFrame;
        Picture[d]->setFrameShape(shape);
        Label[d]->setFrameShape(shape);
    }
}

void frmSwitchboard::setTitle(const QString& title)
{
    lblTitle->setText(title);
    lblTitle_Shadow->setText(title);
}

// Rebuilds the rows in three stages: drop everything but element 0, put element 0 back to its
// designed place, then create and fill the elements that the list asks for. Command, cmdHelp,
// lblCommand and lines run in parallel, so one index means the same row in each of them.
void frmSwitchboard::showCommands(const QVector<SwitchboardButton>& buttons)
{
    // Element 0 stays, as the array's design element; the others are loaded anew.
    auto dropAbove0 = [](auto& list) {
        while (list.size() > 1)
            delete list.takeLast();
    };
    dropAbove0(Command);
    dropAbove0(cmdHelp);
    dropAbove0(lblCommand);
    // Rows without a heading hold a null entry here, which qDeleteAll passes over as delete does.
    qDeleteAll(lines);
    lines.clear();
    // True on the first call only. Element 0 survives later calls, so its signals are connected
    // once and a click is not handled twice.
    if (Command.isEmpty()) {
        auto* button = new QPushButton(Switch2);
        button->setObjectName(QStringLiteral("Command"));
        button->setProperty("Index", 0);
        Command << button;
        auto* help = new QPushButton(QStringLiteral("?"), Switch2);
        help->setObjectName(QStringLiteral("cmdHelp"));
        help->setProperty("Index", 0);
        cmdHelp << help;
        auto* label = new QLabel(Switch2);
        label->setObjectName(QStringLiteral("lblCommand"));
        label->setProperty("Index", 0);
        lblCommand << label;
        // The tag is read at the moment of the click. Element 0 is used again for different
        // commands, and so sends the tag it carries now.
        connect(button, &QPushButton::clicked, this, [this, button] { presenter_.Command_Click(button->property("Tag").toString()); });
        connect(help, &QPushButton::clicked, this, [this, help] {
            // Disabled while the help call runs, so that a second click cannot start it again in
            // the meantime.
            help->setEnabled(false);
            presenter_.cmdHelp_Click(help->property("Tag").toString());
            help->setEnabled(true);
        });
    }
    // arrangeCommands() may have lowered this button to as little as 300 twips. New elements copy
    // its x, width and height, so the designed values are restored before any are made.
    Command[0]->setGeometry(swbPx(1200), swbPx(1080), swbPx(615), swbPx(495));
    cmdHelp[0]->setGeometry(swbPx(720), swbPx(1080), swbPx(375), swbPx(495));
    lblCommand[0]->move(swbPx(2400), swbPx(1125));
    // Hidden until an entry with index 0 claims the row.
    Command[0]->hide();
    cmdHelp[0]->hide();
    lblCommand[0]->hide();
    lines.resize(1);
    lines[0] = nullptr;

    for (const SwitchboardButton& b : buttons) {
        const int i = b.index;
        if (i >= Command.size()) {
            // Fills each gap up to the wanted index: with one element present, index 3 creates 1,
            // 2 and 3. The 700-twip steps are provisional, since arrangeCommands() spaces the rows
            // afterwards.
            for (int k = int(Command.size()); k <= i; ++k) {
                auto* button = new QPushButton(Switch2);
                button->setObjectName(QStringLiteral("Command"));
                button->setProperty("Index", k);
                button->setGeometry(Command[0]->x(), Command[k - 1]->y() + swbPx(700), Command[0]->width(), Command[0]->height());
                connect(button, &QPushButton::clicked, this, [this, button] { presenter_.Command_Click(button->property("Tag").toString()); });
                Command << button;
                auto* help = new QPushButton(QStringLiteral("?"), Switch2);
                help->setObjectName(QStringLiteral("cmdHelp"));
                help->setProperty("Index", k);
                help->setGeometry(cmdHelp[0]->x(), button->y(), cmdHelp[0]->width(), cmdHelp[0]->height());
                connect(help, &QPushButton::clicked, this, [this, help] {
                    help->setEnabled(false);
                    presenter_.cmdHelp_Click(help->property("Tag").toString());
                    help->setEnabled(true);
                });
                help->hide();
                cmdHelp << help;
                auto* label = new QLabel(Switch2);
                label->setObjectName(QStringLiteral("lblCommand"));
                label->setProperty("Index", k);
                label->move(lblCommand[0]->x(), lblCommand[k - 1]->y() + swbPx(700));
                lblCommand << label;
                lines << nullptr;
            }
        }
        QPushButton* button = Command[i];
        QLabel* label = lblCommand[i];
        label->setFont(switchboardFont(b.labelPoints, true));
        setSwitchboardColour(label, QPalette::WindowText, QColor(0x80, 0x40, 0x40));
        // From the tenth button on the label's access key presses the button.
        label->setBuddy(b.labelKey ? button : nullptr);
        label->setText(b.label);
        // A heading stands on its line: its blanks cover the line around the caption.
        label->setAutoFillBackground(b.heading);
        setSwitchboardColour(label, QPalette::Window, Qt::white);
        label->raise();
        label->adjustSize();
        label->setVisible(b.labelVisible);
        button->setProperty("Tag", b.tag);
        if (b.heading) {
            button->hide();
            auto* line = new QFrame(Switch2);
            line->setObjectName(QStringLiteral("UUU%1").arg(i));
            line->setFrameShape(QFrame::HLine);
            line->setLineWidth(2);
            line->setAutoFillBackground(true);
            setSwitchboardColour(line, QPalette::Window, QColor(0x80, 0x40, 0x40));
            // Behind its siblings, so that the label's filled background can interrupt it.
            line->lower();
            // A child added to a parent that is already visible stays hidden until it is shown.
            line->show();
            lines[i] = line;
        } else {
            button->setText(b.caption);
            button->show();
        }
        cmdHelp[i]->setProperty("Tag", b.helpTag);
        cmdHelp[i]->setVisible(b.helpVisible);
        // Tab goes from the question mark to the button on its right.
        if (b.helpVisible)
            QWidget::setTabOrder(cmdHelp[i], button);
    }
    // The number of rows feeds the least page height, so that is settled first. The rows are then
    // placed directly, because the page may keep its size and send no resize event.
    updatePageSize();
    arrangeCommands();
}

bool frmSwitchboard::isShown() const
{
    const QWidget* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return isVisible() && (!sub || sub->isVisible());
}

// Inside the document area the frame is what gets maximised and activated; a form standing alone
// maximises itself.
void frmSwitchboard::showMaximised()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->showMaximized();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    } else {
        showMaximized();
    }
}

void frmSwitchboard::showWelcome()
{
    // A welcome window still open is deleted at once, not merely closed, so two cannot stand side
    // by side.
    if (welcome_)
        delete welcome_.data();
    auto* welcome = new frmNewDBDone(this);
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    welcome_ = welcome;
    // In the bottom right corner of the home screen, or beside it where the screen has room; inside
    // the screen and clear of the tips window.
    HelperWindowPlacement::Mark(welcome);
    HelperWindowPlacement::PlaceBeside(welcome, this);
    welcome->show();
}

void frmSwitchboard::unloadWelcome()
{
    if (welcome_)
        welcome_->close();
}

void frmSwitchboard::unloadSwitchboard2()
{
    // Null when no popup is open or the last one has destroyed itself on closing.
    if (switchboard2_)
        switchboard2_->Unload();
}

QString frmSwitchboard::takenAccessKeys() const
{
    // window() is the main window only while the form sits in its document area. Standing alone,
    // the form is its own window, the cast fails and no keys count as taken.
    auto* main = qobject_cast<QMainWindow*>(window());
    if (!main || !main->menuBar())
        return QString();
    QStringList menus;
    // A hidden menu does not hold its access key, so a button may use it.
    for (QAction* menu : main->menuBar()->actions())
        if (menu->isVisible())
            menus << menu->text();
    return rt::AccessKeys::Held(menus);
}

frmSwitchboard2* frmSwitchboard::ShowSwitchboard2(const QString& menuName, bool closeAfterSelect, const QString& title,
                                                  const QString& caption)
{
    // One popup at a time: the previous one is unloaded before switchboard2_ is pointed at the new
    // one.
    unloadSwitchboard2();
    auto* popup = new frmSwitchboard2(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    switchboard2_ = popup;
    QString name = menuName;
    try {
        popup->Init(name, closeAfterSelect);
    } catch (...) {
        // A popup whose Init() failed is not left half filled. Deleting it also resets
        // switchboard2_, and the caller still receives the error.
        delete popup;
        throw;
    }
    popup->TitleStr->setText(title);
    popup->setWindowTitle(caption);
    // At the bottom of the home screen, centred, inside the screen.
    HelperWindowPlacement::Mark(popup);
    const QRect home = HelperWindowPlacement::FrameOf(this);
    const QSize size = HelperWindowPlacement::FrameOf(popup).size();
    // QRect's bottom() is the last row inside the rectangle, hence the + 1. With the home screen
    // 700 high from 0 and a popup 300 high, the top is 699 + 1 - 300 = 400.
    HelperWindowPlacement::PlaceAt(popup, QPoint(home.left() + (home.width() - size.width()) / 2, home.bottom() + 1 - size.height()));
    popup->show();
    return popup;
}

// ---- Layout ------------------------------------------------------------------------------------------

QSize frmSwitchboard::minimumSizeHint() const
{
    // Tiled or cascaded, the home screen keeps its department column and a few rows of buttons; the
    // page scrolls the rest, so that it takes no more room than a list in a strip.
    return QSize(swbPx(4800), swbPx(2100));
}

QSize frmSwitchboard::leastPageSize() const
{
    // Wide enough for the department column and the captions of the buttons; high enough for the
    // departments' captions and for every row of buttons one button high with a small gap.
    int right = Switch2->x();
    // isHidden() tells whether the label itself was hidden, whatever its parents do, so the width
    // comes out right before the window is first shown.
    for (QLabel* l : lblCommand)
        if (!l->isHidden())
            right = std::max(right, Switch2->x() + l->x() + l->width());
    right = std::max(right, Switch2->x() + lblURL->width() + swbPx(400));
    const int buttonRows = std::max<int>(1, int(Command.size()));
    // Counted with the least button height, because rows shrink before the page scrolls. Ten rows
    // below a first top of 1080 need 1080 + 900 + 10 * 360 = 5580 twips.
    const int buttons = swbTw(Command[0]->y()) + 900 + buttonRows * (kLeastCommandHeight + kCommandGap);
    int departments = 0;
    for (int i = 1; i <= 9; ++i)
        if (presenter_.DepartmentVisible(i))
            ++departments;
    // Each visible department needs its caption, 100 twips of space and 450 for a picture. With
    // captions 16 pixels (240 twips) high, six departments need 200 + 6 * 790 = 4940.
    const int panel = 200 + departments * (swbTw(Label[1]->sizeHint().height()) + 100 + 450);
    // The twice MainSwitch->y() and the 300 are what arrangeWindow() takes off the page height
    // again, so the two formulas must change together. The taller side wins: 5580 against 4940
    // gives 5880 twips, or 392 pixels.
    return QSize(right + swbPx(200), swbPx(std::max(buttons, panel) + 2 * swbTw(MainSwitch->y()) + 300));
}

void frmSwitchboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePageSize();
}

void frmSwitchboard::updatePageSize()
{
    const QSize least = leastPageSize();
    if (page_->minimumSize() != least)
        page_->setMinimumSize(least);
}

void frmSwitchboard::arrangeWindow()
{
    const int top = swbTw(MainSwitch->y());
    // A page 567 pixels high with the column at the top leaves 8505 - 300 = 8205 twips, or 547
    // pixels. The lower bound of 0 keeps a tiny page from giving a negative height.
    MainSwitch->resize(MainSwitch->width(), std::max(0, swbPx(swbTw(page_->height()) - 2 * top - 300)));
    // The command panel takes all the width to the right of its own left edge and has the same
    // height as the column.
    Switch2->setGeometry(Switch2->x(), MainSwitch->y(), std::max(0, page_->width() - Switch2->x()), MainSwitch->height());
    const int titleWidth = std::max(0, Switch2->width() - lblTitle->x());
    lblTitle->setGeometry(swbPx(300), swbPx(220), titleWidth, lblTitle->height());
    // The shadow stands 2 pixels to the right of the title and 1 pixel above it.
    lblTitle_Shadow->setGeometry(lblTitle->x() + swbPx(30), lblTitle->y() - swbPx(10), titleWidth, lblTitle->height());
    Heading->resize(Switch2->width() + swbPx(20), lblTitle->y() + lblTitle->height() + swbPx(150));
    // The row spacing depends on the panel height set above, and the resize branch for Switch2 in
    // eventFilter() does not space the rows.
    arrangeCommands();
}

void frmSwitchboard::arrangeDepartments()
{
    const auto l = SwitchboardPresenter::LayoutDepartments(swbTw(MainSwitch->width()), swbTw(MainSwitch->height()),
                                                           swbTw(Label[1]->sizeHint().height()), presenter_.LaidOutDepartments());
    // Without a usable layout the departments stay where they are.
    if (!l.valid)
        return;
    // Kept in twips and rounded afresh for each row, so errors do not add up: from 0, a pitch of
    // 1000 gives 0, 67, 133 and 200 pixels, not 0, 67, 134 and 201.
    int top = l.firstTop;
    const int labelHeight = Label[1]->sizeHint().height();
    for (int i = 1; i <= 9; ++i) {
        // A hidden department takes no slot; the ones after it move up.
        if (!presenter_.DepartmentVisible(i))
            continue;
        const int size = swbPx(l.pictureSize);
        Picture[i]->setGeometry((MainSwitch->width() - size) / 2, swbPx(top), size, size);
        // The caption spans the whole column and is centred in it, 1 pixel below the picture.
        Label[i]->setGeometry(0, Picture[i]->y() + size + swbPx(20), MainSwitch->width(), labelHeight);
        top += l.pitch;
    }
}

void frmSwitchboard::arrangeCommands()
{
    if (Command.isEmpty())
        return;
    // Read back from element 0, which the loop puts at the same height again, so repeated calls do
    // not shift the rows.
    const int firstTop = swbTw(Command[0]->y());
    const int step = SwitchboardPresenter::ArrangeStep(swbTw(Switch2->height()), firstTop, int(Command.size()));
    // Rows closer than a button's height get lower buttons, so that no row runs into the next.
    const int height = swbPx(std::clamp(step - kCommandGap, kLeastCommandHeight, kCommandHeight));
    // Taken before the loop moves element 0. As designed, the label stands at 75 and the button at
    // 72, and each row keeps that 3-pixel offset.
    const int labelOffset = lblCommand[0]->y() - Command[0]->y();
    for (int i = 0; i < Command.size(); ++i) {
        const int y = swbPx(firstTop + i * step);
        Command[i]->setGeometry(Command[i]->x(), y, Command[i]->width(), height);
        cmdHelp[i]->setGeometry(cmdHelp[i]->x(), y, cmdHelp[i]->width(), height);
        lblCommand[i]->move(lblCommand[i]->x(), y + labelOffset);
    }
    for (int i = 0; i < lines.size() && i < Command.size(); ++i)
        if (QFrame* line = lines[i]) {
            // A heading's button is hidden but still gets its row's geometry, and the line is
            // placed by it. A button at 119 and 33 high has its middle at 135, so the 2-pixel line
            // starts at 134 and runs to the panel's right edge.
            const int middle = Command[i]->y() + Command[i]->height() / 2;
            line->setGeometry(Command[i]->x(), middle - 1, std::max(0, Switch2->width() - Command[i]->x()), 2);
        }
}

}  // namespace Clientbook
