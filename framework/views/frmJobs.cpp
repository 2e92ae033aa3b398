/*
 * Shows jobs in a grid and lets a timer refresh them without losing the user's place. Init shows a
 * first enquiry, whose columns are kept, and starts the timer; each tick goes to the presenter,
 * which calls back through the View methods for the field names, the current job and the display
 * of new rows. New rows reach the list control through a temporary opener that replaces its own
 * reading for a single Show. Buttons and shortcuts work on the same list control and window.
 */
#include "framework/views/frmJobs.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_HelpContext.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include "framework/views/modPrint.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// Twips of the window's design, fifteen to a pixel.
int jobsPx(double twips) { return int(twips / 15.0 + 0.5); }

// This is only how often the presenter is asked; it decides by its own interval whether a tick
// becomes a pass.
constexpr int kJobsTimerMs = 5000;
// Twips: the button bar at the top, the grid below it.
constexpr double kJobsBarTop = 40, kJobsBarHeight = 400, kJobsGridTop = 500;

}  // namespace

frmJobs::frmJobs(QWidget* parent) : QWidget(parent), presenter_(*this)
{
    setObjectName(QStringLiteral("frmJobs"));
    KGUI_HelpContext::ApplyOwn(this, KGUI_HelpContext::JobList);
    setWindowTitle(QStringLiteral("Job List"));
    grid_ = new SSDBGridWidget(QStringLiteral("Grid"), this);
    // The control is handed the grid made just before it, and the destructor parts the two again.
    ctlObject_ = KGUI_ListEdit::create();
    ctlObject_->Initialise(grid_->grid());
    // The timer refreshes the list between the user's own work: no wait window, no log line.
    ctlObject_->Background = true;
    // Escape and Alt+F4 close the list, as its frame's close button does.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_F4)}) {
        auto* shortcut = new QShortcut(keys, this);
        // The keys work while the focus is in this window or one of its children, the grid
        // included, and leave other windows alone.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(kJobsTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    // The button bar of every list: Print, Excel and Close.
    picButtonBar = new QWidget(this);
    picButtonBar->setObjectName(QStringLiteral("PicButtonBar"));
    picButtonBar->setGeometry(0, jobsPx(kJobsBarTop), jobsPx(3000), jobsPx(kJobsBarHeight));
    // A failure here leaves the list usable without its buttons; the loop below connects whatever
    // buttons exist.
    rt::tryRun([&] {
        KGUI_ViewWidgets::BuildButtonBar(this, QString(), KGUI_ViewWidgets::ButtonPairs({{"cmdPrint", "&Print"}, {"cmdToExcel", "E&xcel"}}),
                                         KGUI_ViewWidgets::ButtonPairs({{"cmdClose", "&Close"}}), nullptr);
    });
    for (auto* button : picButtonBar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAutoDefault(false);
        // The button's object name is the command passed to Execute, so renaming a button breaks
        // it. Clicks are dropped while the interface is busy.
        connect(button, &QPushButton::clicked, this, [this, button] {
            if (!KGUI_Interface::instance().Busy())
                rt::tryRun([&] { Execute(button->objectName()); });
        });
    }
    resize(jobsPx(10500), jobsPx(4500));
    // Called directly because Qt holds back the resize event of a widget that has not been shown
    // yet.
    layoutGrid();
}

frmJobs::~frmJobs()
{
    timer_->stop();
    // The control is shared and may outlive the window, so it must not keep an opener that
    // captures this window.
    ctlObject_->setRecordSetOpener(nullptr);
    // Done while the grid still exists; as a child widget it is destroyed only after this body
    // ends.
    ctlObject_->Disconnect();
}

void frmJobs::Init()
{
    rt::tryRun([&] {
        // Having no recent jobs is a normal state of this list, not an error.
        ctlObject_->ErrorIfEmpty = false;
        const auto description = std::dynamic_pointer_cast<OP_Description>(
            modOPLib::OP_ReadDescription(frmJobsPresenter::InitialEnquiry(rt::HostServices::clock().now().serial)));
        ShowDescription(description);
    });
    // Outside the guarded block, so the ticks begin even if the first enquiry failed. Until a
    // description has been shown there are no columns_, and ShowJobs does nothing.
    timer_->start();
}

void frmJobs::ShowDescription(const OP_DescriptionPtr& description)
{
    // Show comes first, because the columns read afterwards belong to the description just shown.
    // The copy keeps them independent of the control's later changes, and each further description
    // replaces them.
    ctlObject_->Show(description);
    // The columns of this enquiry are the ones the presenter's rows fill.
    if (const auto columns = ctlObject_->Columns())
        columns_ = columns->Copy();
}

bool frmJobs::Visible() const { return isVisible(); }

// These names become the column list of the presenter's SELECT. Without fields the result is
// empty, and the presenter then skips the refresh.
QStringList frmJobs::FieldNames() const
{
    QStringList names;
    // The members are numbered from 1, so the loop runs up to and including Count.
    if (const auto& members = ctlObject_->Fields)
        for (int i = 1; i <= members->Count(); ++i)
            if (const auto member = members->item(i))
                names << member->Name();
    return names;
}

// Finds the job on the grid's current row by moving the list's own recordset there and back. The
// result is empty when there is no list, no current row or no "Job" field.
rt::Variant frmJobs::CurrentJob() const
{
    const auto grid = ctlObject_->grid();
    const auto rows = ctlObject_->rows();
    if (!grid || !rows)
        return rt::Variant();
    const rt::Variant bookmark = grid->Bookmark();
    if (bookmark.isEmpty() || bookmark.isNull())
        return rt::Variant();
    // The recordset is shared with the list, so its position is put back once the value has been
    // read.
    const long saved = rows->AbsolutePosition();
    // The bookmark holds a row number counted from 1, as ShowJobs sets it below.
    rows->setAbsolutePosition(bookmark.toLong());
    const auto members = rows->Fields();
    const auto key = members ? members->item("Job") : nullptr;
    const rt::Variant job = key ? key->Value() : rt::Variant();
    rows->setAbsolutePosition(saved);
    return job;
}

// Puts new rows under the description already on show, then looks for the given job by its number,
// since its row may have moved. The caller must read the job beforehand, because Show replaces the
// rows.
void frmJobs::ShowJobs(const std::shared_ptr<QX_IRecordset>& rows, const rt::Variant& job)
{
    const OP_DescriptionPtr description = ctlObject_->descript();
    if (!columns_ || !description || !rows)
        return;
    // The list takes these rows for its next Show, in the columns of the first enquiry.
    pendingRows_ = rows;
    ctlObject_->setRecordSetOpener([this](const OP_DescriptionPtr&, OP_ExpressionsPtr& outputs) {
        outputs = columns_->Copy();
        // The rows are handed over once; a second call during the same Show would get null.
        return std::exchange(pendingRows_, nullptr);
    });
    // Its destructor runs on every way out, an exception from Show included. Left in place, the
    // opener would answer a later ShowDescription with no rows.
    struct OpenerReset {
        frmJobs* form;
        ~OpenerReset()
        {
            form->ctlObject_->setRecordSetOpener(nullptr);
            form->pendingRows_.reset();
        }
    } reset{this};
    ctlObject_->Show(description);

    // The row of the job that was current stays current.
    const auto grid = ctlObject_->grid();
    const auto set = ctlObject_->rows();
    if (job.isEmpty() || job.isNull() || !grid || !set)
        return;
    const long saved = set->AbsolutePosition();
    // If job 412 stood on row 2 and two higher numbers have arrived above it, it is found on row 4
    // and the bookmark becomes 4.
    for (long row = 1; row <= set->RecordCount(); ++row) {
        set->setAbsolutePosition(row);
        const auto members = set->Fields();
        const auto key = members ? members->item("Job") : nullptr;
        if (key && !key->Value().isNull() && key->Value().toLong() == job.toLong()) {
            // The position is restored before the bookmark changes, so the grid does not react
            // while the recordset stands on the search row.
            set->setAbsolutePosition(saved);
            grid->setBookmark(rt::Variant(int(row)));
            return;
        }
    }
    // The job is no longer in the list, so the grid stays on the row that Show left current.
    set->setAbsolutePosition(saved);
}

bool frmJobs::Execute(const QString& command)
{
    if (command.compare(QLatin1String("cmdPrint"), Qt::CaseInsensitive) == 0) {
        modPrint::instance()->PrintList(KGUI_Interface::instance().HandleFor(this), std::dynamic_pointer_cast<rt::Object>(grid_->grid()),
                                        ctlObject_, false);
        return true;
    }
    if (command.compare(QLatin1String("cmdToExcel"), Qt::CaseInsensitive) == 0) {
        ctlObject_->TableToExcel(windowTitle());
        return true;
    }
    if (command.compare(QLatin1String("cmdClose"), Qt::CaseInsensitive) == 0) {
        // Inside the main window the sub-window is what must close; a form standing alone closes
        // itself.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        frame->close();
        return true;
    }
    return false;
}

void frmJobs::layoutGrid()
{
    // Twips: the bar at the right edge, 200 in; the grid below it, 100 from the left, 300 narrower
    // than the window, 400 above its bottom.
    picButtonBar->move(std::max(0, width() - picButtonBar->width() - jobsPx(200)), picButtonBar->y());
    // At the starting size of 700 by 300 pixels the grid sits at 7,33 and measures 680 by 240. The
    // lower limit of zero keeps a very small window from giving negative sizes.
    const int top = jobsPx(kJobsGridTop);
    grid_->setGeometry(jobsPx(100), top, std::max(0, width() - jobsPx(300)), std::max(0, height() - top - jobsPx(400)));
}

void frmJobs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
}
