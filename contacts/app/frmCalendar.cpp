#include "contacts/app/frmCalendar.h"

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBCombo.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <cmath>

namespace Clientbook {

namespace {

int calPx(double twips) { return int(std::lround(twips / 15.0)); }

}  // namespace

frmCalendar::frmCalendar(QWidget* parent) : QWidget(parent), presenter_(this)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setProperty("TypeName", QStringLiteral("frmCalendar"));
    // The page of the program's help that F1 opens for this window.
    setProperty("HelpContextID", 17);
    setWindowTitle(QStringLiteral("Calendar"));
    resize(calPx(10740), calPx(7050));

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("Title"));
    TitleLabel->setFrameShape(QFrame::Box);
    TitleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont(QStringLiteral("Arial"), 9);
    titleFont.setItalic(true);
    TitleLabel->setFont(titleFont);
    TitleLabel->setGeometry(0, 0, calPx(4755), calPx(480));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGeometry(calPx(240), calPx(480), calPx(4215), calPx(3375));
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Today by the program's clock.
    rt::tryRun([&] {
        int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
        rt::DateParts(rt::HostServices::clock().now(), y, m, d, hh, mm, ss);
        Calendar->setSelectedDate(QDate(y, m, d));
    });

    chkToDo = new QCheckBox(QStringLiteral("Only include \"To Do\" items"), this);
    chkToDo->setObjectName(QStringLiteral("chkToDo"));
    chkToDo->setGeometry(calPx(480), calPx(4080), calPx(3495), calPx(330));

    Staff = new SSDBComboWidget(QStringLiteral("Staff"), this);
    Staff->setGeometry(calPx(480), calPx(4680), calPx(3495), calPx(315));
    // The staff box says what it narrows the list to; its access key leads into it.
    lblStaff = new QLabel(QStringLiteral("&Staff:"), this);
    lblStaff->setObjectName(QStringLiteral("lbl_Staff"));
    lblStaff->setBuddy(Staff);
    lblStaff->setGeometry(calPx(480), calPx(4440), calPx(3495), calPx(240));

    GridWidget = new SSDBGridWidget(QStringLiteral("Grid"), this);
    GridWidget->setGeometry(calPx(4560), calPx(600), calPx(5775), calPx(5055));

    picButtonBar = new QWidget(this);
    picButtonBar->setObjectName(QStringLiteral("picButtonBar"));
    picButtonBar->setGeometry(calPx(5640), calPx(60), calPx(4320), calPx(375));
    auto* bar = new QHBoxLayout(picButtonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    QFont buttonFont(QStringLiteral("Arial"), 8);
    buttonFont.setBold(true);
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, picButtonBar);
        b->setObjectName(QLatin1String(name));
        b->setFont(buttonFont);
        b->setAutoDefault(false);
        bar->addWidget(b);
        // A button travels the command road by its name: the window answers its own commands, and the
        // framework runs the menu row of a name it does not answer ("MnuNewComm2"). A button the
        // window's form handler bound goes to the road that way: once per click.
        connect(b, &QPushButton::clicked, this, [b] {
            if (KGUI_Interface::instance().Busy() || KGUI_QtWindow::IsBound(b))
                return;
            if (const auto road = QX_LibGlobals::QX_CommandHandler())
                rt::tryRun([&] { road->Execute(b->objectName(), b->property("Tag").toString()); });
        });
        return b;
    };
    MnuNewComm2 = button("MnuNewComm2", QStringLiteral("New C&ommunication or Event"));
    cmdToExcel = button("cmdToExcel", QStringLiteral("E&xcel"));
    cmdToExcel->setToolTip(QStringLiteral("Copies the table into Excel"));
    // Alt+C closes: no other key of the window is C (New C&ommunication, E&xcel).
    cmdClose = button("cmdClose", QStringLiteral("&Close"));
    // At least the designed width, wide enough for the captions in the font at hand.
    picButtonBar->resize(std::max(picButtonBar->width(), bar->sizeHint().width()), picButtonBar->height());

    connect(Calendar, &QCalendarWidget::selectionChanged, this, [this] { presenter_.Calendar_Changed(); });
    connect(chkToDo, &QCheckBox::clicked, this, [this] { presenter_.chkToDo_Click(); });

    presenter_.Load();
}

frmCalendar::~frmCalendar() { presenter_.Unload(); }

QDate frmCalendar::CalendarDate() const { return Calendar->selectedDate(); }

void frmCalendar::setCalendarDate(const QDate& date)
{
    const QSignalBlocker quiet(Calendar);
    Calendar->setSelectedDate(date);
}

bool frmCalendar::ToDoChecked() const { return chkToDo->isChecked(); }

void frmCalendar::setToDoChecked(bool checked)
{
    const QSignalBlocker quiet(chkToDo);
    chkToDo->setChecked(checked);
}

QString frmCalendar::Title() const { return TitleLabel->text(); }

void frmCalendar::setTitle(const QString& title) { TitleLabel->setText(title); }

rt::ObjectPtr frmCalendar::Grid() { return GridWidget->grid(); }

rt::ObjectPtr frmCalendar::StaffCombo() { return Staff->combo(); }

KGUI_WindowPtr frmCalendar::StaffControl()
{
    if (!staffHandle_) {
        auto handle = KGUI_QtWindow::create(Staff);
        handle->setTypeName(QStringLiteral("SSDBCombo"));
        staffHandle_ = handle;
    }
    return staffHandle_;
}

void frmCalendar::UnloadWindow()
{
    presenter_.Unload();
    QWidget* top = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
    top->close();
}

QSize frmCalendar::minimumSizeHint() const
{
    // The buttons keep to the right edge, 200 twips in; the title stays left of them.
    const int width = std::max(TitleLabel->x() + TitleLabel->width() + calPx(200) + picButtonBar->width() + calPx(200),
                               GridWidget->x() + calPx(200));
    const int height = std::max(Staff->y() + Staff->height(), Calendar->y() + Calendar->height()) + calPx(240);
    return QSize(width, height);
}

void frmCalendar::keyPressEvent(QKeyEvent* event)
{
    // Escape that no pop-up took (the month calendar's date or year box, the staff list) closes the
    // window as its Close button does.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (cmdClose->isVisible() && cmdClose->isEnabled())
            cmdClose->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmCalendar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    GridWidget->resize(std::max(0, w - GridWidget->x() - calPx(200)), std::max(0, h - GridWidget->y() - calPx(600)));
    picButtonBar->move(std::max(0, w - picButtonBar->width() - calPx(200)), picButtonBar->y());
}

}  // namespace Clientbook
