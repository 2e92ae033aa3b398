/*
 * Shows the result of an enquiry in an unbound grid: it opens a record set, copies its rows into
 * an in-memory set, builds the columns and hands rows to the grid by number as it asks for them.
 * Without an editor object the first slice of rows is read at once and later slices are scheduled;
 * with one, the rows are loaded in one step and bound to it. A generation number, raised by a new
 * request, makes older slices and interrupted steps stop. A grid must be bound before anything is
 * drawn, and the grid is served rows only once the show has marked the list ready. Selected rows
 * are turned back into conditions for another enquiry.
 */
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/modHelp.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/views/KGUI_FormatValue.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListCommands.h"
#include "framework/views/KGUI_ListEditMenus.h"
#include "framework/views/KGUI_ListFill.h"
#include "framework/views/KGUI_ListKeys.h"
#include "framework/views/KGUI_ListRowEditing.h"
#include "framework/views/KGUI_ListRowDrawer.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSGridCore.h"
#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QString kClass = QStringLiteral("KGUI_ListEdit");
// Named as the source of errors raised or passed on while showing, and also by openRows, which
// opens rows the same way.
const QString kShowSource = QStringLiteral("KGUI_ListEdit::Show");

// Colours as the old colour numbers: the system's button face, and yellow (0x00BBGGRR).
constexpr std::uint32_t kButtonFace = 0x8000000F;
constexpr std::uint32_t kYellow = 0x0000FFFF;
// Room around a cell's text and a heading's (twips).
constexpr double kListCellPad = 180;
constexpr double kListHeadPad = 240;

// The static lives inside the function, so it exists from the first call on, whatever the order in
// which other statics are set up. A reference is returned so that the setter can replace it for
// all lists without an opener of their own.
KGUI_ListEdit::RecordSetOpener& defaultOpener()
{
    static KGUI_ListEdit::RecordSetOpener opener;
    return opener;
}

KGUI_ListEdit::Scheduler& defaultScheduler()
{
    static KGUI_ListEdit::Scheduler scheduler;
    return scheduler;
}

// Names of fields, commands and enquiries are compared through this, so upper and lower case count
// as equal.
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString textOf(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

// Gives the list a description of its own, so later changes to the caller's do not reach it. Null
// stays null, and a copy that is not a description also gives null.
OP_DescriptionPtr copyOf(const OP_DescriptionPtr& d)
{
    return d ? std::dynamic_pointer_cast<OP_Description>(d->Copy()) : nullptr;
}

// True when the enquiry asks for any data.
bool hasData(const OP_DescriptionPtr& d)
{
    if (!d)
        return false;
    const OP_ExpressionPtr data = d->position(OP_Description::DataPos);
    if (!data)
        return false;
    // A list counts as data when it has at least one item; an expression of another kind counts by
    // being there.
    if (std::dynamic_pointer_cast<OP_List>(data)) {
        const OP_ExpressionsPtr items = data->Arguments();
        return items && items->Count() > 0;
    }
    return true;
}

// A value that cannot be turned into text gives an empty string instead of an error, so callers
// can use it while drawing or comparing.
QString valueText(const rt::Variant& v)
{
    try {
        return v.toString();
    } catch (...) {
        return QString();
    }
}

void setAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

// Called from catch blocks, while the error is still the current one: ReportError is given no
// argument.
void reportError()
{
    if (auto app = QX_LibGlobals::QX_Application())
        rt::tryRun([&] { app->ReportError(); });
}

}  // namespace

KGUI_ListEdit::KGUI_ListEdit() = default;

KGUI_ListEdit::~KGUI_ListEdit()
{
    // Raised first, so that a step which compares its own number with this one no longer takes
    // itself for current.
    ++fillGeneration_;
    disconnectGrid();
    fieldsConnection_.disconnect();
}

// Applies to lists without an opener of their own: Show and openRows look at the list's opener
// first and then at this one.
void KGUI_ListEdit::setDefaultRecordSetOpener(RecordSetOpener opener) { defaultOpener() = std::move(opener); }

// An empty scheduler is allowed: scheduleFill then uses a zero timer or, without an application
// object, finishes the fill at once.
void KGUI_ListEdit::setDefaultScheduler(Scheduler scheduler) { defaultScheduler() = std::move(scheduler); }

// ---- Binding the grid --------------------------------------------------------------------------------

void KGUI_ListEdit::Initialise(const rt::ObjectPtr& ctl)
{
    // The handlers of the old grid go first, otherwise a list bound to a second grid would still
    // answer the first. An object that is not an SSDBGrid, or null, leaves the list without a
    // grid.
    disconnectGrid();
    grid_ = std::dynamic_pointer_cast<SSDBGrid>(ctl);
    if (!grid_)
        return;
    // Made once and kept when another grid is bound. It uses shared_from_this, so the list must
    // already be owned by a shared pointer when a grid is bound.
    if (!menus_)
        menus_ = std::make_shared<KGUI_ListEditMenus>(
            std::weak_ptr<QX_ICommandHandler>(std::static_pointer_cast<KGUI_ListEdit>(shared_from_this())));
    addStyleSets();
    connectGrid();
}

void KGUI_ListEdit::Disconnect()
{
    // Binding null takes the handlers off and clears the grid pointer, so nothing from the grid
    // reaches the list while the rest is taken down.
    Initialise(nullptr);
    if (menus_)
        menus_->Release();
    menus_.reset();
    // A slice already handed to the scheduler finds another number when it runs and returns
    // without touching the list.
    ++fillGeneration_;
    fill_.reset();
}

void KGUI_ListEdit::addStyleSets()
{
    SSStyleSets& sets = grid_->StyleSets();
    sets.RemoveAll();
    // The grid has just lost its sets, so the names noted as loaded must go too; LoadStyle would
    // otherwise skip them and cells would name styles the grid does not have.
    loadedStyles_.clear();
    sets.Add(QStringLiteral("Normal"));
    sets.Add(QStringLiteral("Locked")).setBackColor(kButtonFace);
    sets.Add(QStringLiteral("Bold")).setFontBold(true);
    sets.Add(QStringLiteral("Duplicate")).setBackColor(kButtonFace);
    SSStyleSet& total = sets.Add(QStringLiteral("Total"));
    total.setFontBold(true);
    total.setBackColor(kYellow);
}

void KGUI_ListEdit::connectGrid()
{
    // The handlers hold the list weakly: a grid outliving its list calls nothing.
    std::weak_ptr<KGUI_ListEdit> self = std::static_pointer_cast<KGUI_ListEdit>(shared_from_this());
    // When the list is gone the buffer is answered with no rows, so the grid gets an end instead
    // of an unfilled buffer.
    connections_.push_back(grid_->UnboundReadData.connect([self](SSRowBuffer& buf, const rt::Variant& start, bool back) {
        if (auto s = self.lock())
            s->serveRows(buf, start, back);
        else
            buf.setRowCount(0);
    }));
    // serveRows gives the grid row numbers and no texts; the cells get their contents here, when
    // the grid loads the row.
    connections_.push_back(grid_->RowLoaded.connect([self](const rt::Variant& bookmark) {
        if (auto s = self.lock())
            s->drawRow(bookmark);
    }));
    // The user changed the selection, so the conditions built from the old one are dropped and
    // built again when next asked for.
    connections_.push_back(grid_->SelChange.connect([self](int) {
        if (auto s = self.lock())
            s->selCache_.reset();
    }));
    // Row editing, keys and drop-downs.
    KGUI_ListRowEditing::Connect(self.lock(), *grid_, connections_);
    KGUI_ListKeys::Connect(self.lock(), *grid_, connections_);
    connections_.push_back(grid_->MouseDown.connect([self](int button, int shift, double x, double y) {
        if (auto s = self.lock())
            s->MouseDown(button, shift, x, y);
    }));
    connections_.push_back(grid_->DblClick.connect([self] {
        if (auto s = self.lock())
            s->DblClick();
    }));
    // The grid shows no message of its own.
    connections_.push_back(grid_->Error.connect([](int, int& response) { response = 0; }));
    // A plain click makes sure the grid has the focus.
    connections_.push_back(grid_->Click.connect([self] {
        // The grid is tested as well as the list, because Disconnect can have cleared it while the
        // list still lives.
        if (auto s = self.lock(); s && s->grid_ && !s->grid_->HasFocus())
            rt::tryRun([&] { s->grid_->SetFocus(); });
    }));
}

void KGUI_ListEdit::disconnectGrid()
{
    // The connections are cut before the vector is emptied; an empty vector makes a second call do
    // nothing.
    for (auto& c : connections_)
        c.disconnect();
    connections_.clear();
}

// ---- Show --------------------------------------------------------------------------------------------

OP_DescriptionPtr KGUI_ListEdit::descript() { return copyOf(shownDesc_); }

// Shows an enquiry, or hides the grid when it asks for no data. The preparation and the first rows
// are done before it returns; what remains of a long list is then scheduled in slices. Errors in
// opening the rows reach the caller, while most errors in filling are reported and leave the rows
// already read.
void KGUI_ListEdit::Show(const OP_DescriptionPtr& ReqDesc)
{
    auto tracer = QX_Lib::EnterTracer(kClass, QStringLiteral("KGUI_IShowResults_Show"), textOf(ReqDesc));
    selCache_.reset();
    // A newer request ends the fill of the older one.
    ++fillGeneration_;
    // The scheduled flag is cleared as well: the old slice will not run its course, and a flag
    // left set would keep scheduleFill from starting the new fill.
    fill_.reset();
    fillScheduled_ = false;

    if (!hasData(ReqDesc)) {
        if (grid_)
            rt::tryRun([&] { grid_->setVisible(false); });
        curDesc_ = copyOf(ReqDesc);
        DataRs.reset();
        // An empty name differs from the next layout's name, so the next Show builds its columns
        // from the start.
        lastLayout_.clear();
        // From here serveRows answers with no rows until a later Show has finished.
        ready_ = false;
        return;
    }
    showSteps(ReqDesc, tracer);
    // With an editor there is no fill object and nothing is scheduled. If a newer Show ran inside
    // the steps, this is its fill, and the scheduled flag prevents a second slice beside the one
    // it already asked for.
    if (fill_ && !fill_->Done())
        scheduleFill();
}

// Works in four stages: it notes where the user was, opens the record set, fills and binds the
// rows with their columns, then sets the grid's final state and position. Stages that let events
// through are followed by a generation check, because a newer Show may have replaced the members
// meanwhile.
void KGUI_ListEdit::showSteps(const OP_DescriptionPtr& ReqDesc, const std::shared_ptr<QX_ITracer>& tracer)
{
    const int generation = fillGeneration_;
    const QString reqText = textOf(ReqDesc);

    // Preparation, each step on its own.
    long oldPosition = 0;
    bool wasOnAddRow = false;
    int oldCol = -1;
    if (grid_) {
        // The order matters: the add-new state, the column and the bookmark are read before the
        // column is set to 0, and the first two also before the pending edit is cancelled, since
        // those calls change what would be read. One failing step does not stop the others.
        rt::runIgnoringErrors({
            [&] { wasOnAddRow = grid_->IsAddRow(); },
            [&] { oldCol = grid_->Col(); },
            [&] { grid_->CancelUpdate(); },
            [&] { grid_->setDataChanged(false); },
            [&] { grid_->setDataMode(ssDataModeUnbound); },
            [&] {
                // Bookmarks are row numbers counted from 1, as serveRows hands them out. No
                // bookmark, as on the add-new row, becomes position 0, which later means that
                // there is no row to return to.
                const rt::Variant bm = grid_->Bookmark();
                oldPosition = bm.isEmpty() || bm.isNull() ? 0 : bm.toLong();
            },
            [&] { grid_->setCol(0); },
        });
    }
    if (!Background)
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("----Details display for ") + reqText); });

    // A copy is read for the layout name, so taking the name leaves the caller's description
    // alone.
    const OP_DescriptionPtr req = copyOf(ReqDesc);
    // The title names the layout when there is one; otherwise the name is the text of the data, "
    // by " and the text of the break-by items. Enquiries with equal names share their stored
    // widths, sort and totals.
    const QString layoutName = !Proc::IsBlank(rt::Variant(TitleStr))
                                   ? TitleStr
                                   : req->Data()->toString() + QStringLiteral(" by ") + req->BreakBy()->toString();
    // Kept now because curDesc_ is replaced below; the comparison at the end needs the enquiry
    // shown before this one.
    const OP_DescriptionPtr previous = curDesc_;
    // Decides whether the columns are built anew or kept. lastLayout_ must keep its old value
    // until buildColumns has run, as that makes the same test.
    const bool newLayout = layoutName != lastLayout_;

    std::shared_ptr<QX_IRecordset> rs;
    OP_ExpressionsPtr outputs;
    OP_DescriptionPtr expanded;
    bool notedEmpty = false;
    try {
        // Comes before the totals and the sort, because a stored layout replaces the texts both
        // are made from.
        if (newLayout)
            LoadTemplateSettings(layoutName);

        // An empty list first: when the clause cannot be parsed, the list has no totals clause of
        // its own and the show goes on.
        totalsList_ = OP_Expressions::create();
        rt::tryRun([&] {
            auto parser = OP_Parse::create();
            parser->Initialise(totalsText_);
            OP_ExpressionPtr clause;
            if (parser->BreakByClause(clause) && clause && clause->Arguments())
                totalsList_ = clause->Arguments();
        });
        // Without totals of its own, a list of records grouped by fields totals each group.
        if (totalsList_->Count() == 0 && Proc::IsBlank(rt::Variant(totalsText_)))
            rt::tryRun([&] { totalsList_ = KGUI_EnquiryData::GroupingFields(copyOf(ReqDesc)); });

        // Expansion: the output columns and the break-by levels.
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        // The expansion gets a copy to work on, since the request itself is still needed for
        // sorting, binding and the comparison with the enquiry before.
        OP_DescriptionPtr toExpand = copyOf(ReqDesc);
        auto expandedOutputs = OP_Expressions::create();
        QX_Lib::QX_ExpandDesc(toExpand, expandedOutputs, expanded);
        const OP_ExpressionsPtr breakBy = expanded ? expanded->BreakBy() : OP_Expressions::create();
        // The columns must at least cover the break-by levels: one output with two levels raises
        // the error, two outputs with two levels pass.
        if (expandedOutputs->Count() < breakBy->Count())
            rt::raise(9870, kShowSource, QStringLiteral("Call to FormDetals must have at least 1 parameters"));
        // An enquiry without a break-by item keeps the entity it had and shows its rows.
        if (breakBy->Count() > 0)
            if (const OP_VariablePtr last = OP_Lib::OP_GetVariable(breakBy->item(breakBy->Count()))) {
                // Items count from 1, so item(Count()) is the last level, the one whose records
                // the rows stand for. A field that is not an entity clears the entity of the
                // enquiry before.
                const QX_FieldPtr f = last->Field();
                Entity = f && f->IsEntity() ? f : nullptr;
            }

        // Stays set while the members are only partly replaced; it is cleared at the end or before
        // an error is passed on.
        loading_ = true;
        columnList_.reset();

        // The list's own sort replaces the enquiry's.
        const OP_DescriptionPtr sorted = copyOf(ReqDesc);
        // One direction holds for all sort fields: names A and B with ascending_ false give "A
        // DESC,B DESC". If the clause cannot be parsed, the enquiry keeps the sort it came with.
        if (!sortFields_.isEmpty()) {
            QStringList parts;
            for (const QString& name : sortFields_)
                parts << name + (ascending_ ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
            rt::tryRun([&] {
                auto parser = OP_Parse::create();
                parser->Initialise(parts.join(QLatin1Char(',')));
                OP_ExpressionPtr clause;
                if (parser->SortClause(clause) && clause && clause->Arguments())
                    sorted->setSort(clause->Arguments());
            });
        }
        // This one carries the list's own sort and is what descript() gives out. curDesc_ keeps
        // the request as it came, so sorting does not make it look like another enquiry.
        shownDesc_ = copyOf(sorted);
        const RecordSetOpener& open = opener_ ? opener_ : defaultOpener();
        if (!open)
            rt::raise(rt::errObjectNotSet, kShowSource, QStringLiteral("No record set service for the list"));
        outputs = OP_Expressions::create();
        rs = open(sorted, outputs);
        if (!rs)
            rt::raise(rt::errObjectNotSet, kShowSource);
        if (!outputs)
            outputs = OP_Expressions::create();
        const auto rsFields = rs->Fields();
        // The lesser count is used so that each data column has both an expression and a field:
        // five outputs over four fields give four columns.
        dataCols_ = std::min(outputs->Count(), rsFields ? rsFields->Count() : 0);

        const bool empty = rs->Eof();
        const bool errorIfEmpty = ErrorIfEmpty;
        // The flag holds for one Show. It is read and cleared before the test can raise, so the
        // next Show starts without it.
        ErrorIfEmpty = false;
        if (empty && errorIfEmpty) {
            // Without an editor an empty result is an error at once. With one it must wait,
            // because an editor that offers AddNew can use an empty list; that is known after
            // binding.
            if (!ObjectToEdit)
                rt::raise(18500, kShowSource, QStringLiteral("No records found"));
            notedEmpty = true;
        }

        // The object to edit is handed over for this showing and then forgotten: a later Show gets
        // an editor only if the object is set again.
        AppObj = ObjectToEdit;
        ObjectToEdit.reset();
        curDesc_ = copyOf(ReqDesc);
        DataRs = rs;
        // The grid must not ask for rows while its columns and the set behind them are being
        // replaced.
        ready_ = false;

        if (grid_) {
            if (newLayout) {
                grid_->setVisible(true);
                grid_->Columns().RemoveAll();
                showCodes_.clear();
                // The lists belong to the layout shown before. At the first Show there was none,
                // so lists given to the view beforehand are kept.
                if (!lastLayout_.isEmpty()) {
                    lockList_.reset();
                    mandatoryList_.reset();
                    commandsList_.reset();
                }
            } else {
                // The same layout keeps its columns, with the widths the user gave them, and loses
                // just its rows.
                grid_->setRows(0);
            }
            grid_->setDataChanged(false);
            // Drawing is held back until the rows and the position are set, and is turned on again
            // also when "No records found" is passed on.
            grid_->setRedraw(false);
            grid_->setAllowUpdate(false);
        }
        // Events run here can start another Show on this same list, hence the generation check
        // that follows the catch block.
        if (auto app = QX_LibGlobals::QX_Application(); app && !Background)
            app->CheckEvents();
    } catch (const rt::RuntimeError& e) {
        // Both flags are cleared before the error leaves, so a failed Show does not leave the list
        // loading or the next one raising on an empty result.
        ErrorIfEmpty = false;
        loading_ = false;
        throw e.withSource(kShowSource);
    }
    // Events let through may have started a newer Show, which has shown its own rows.
    if (generation != fillGeneration_)
        return;

    // Filling, binding and building the columns: errors are reported and the list shows what it read.
    memSet_ = QX_RSEdit::create();
    // Zero until rows are in the set; RecordCount falls back on this number while DataRs is
    // another record set.
    recordCount_ = 0;
    const auto app = editor();
    try {
        if (!app) {
            setAction(tracer, QStringLiteral("Filling the grid"));
            // Set before the fill, so that row counts asked for meanwhile come from the set that
            // is growing.
            DataRs = memSet_;
            long firstSlice = kFirstSlice;
            // The first slice reaches at least two screens past the row the user was on, so that
            // row can be made current again. From row 400 with 20 visible rows it asks for 440
            // passes, or kFirstSlice if that is more.
            if (grid_)
                firstSlice = std::max(firstSlice, oldPosition + 2L * grid_->VisibleRows());
            Fill_Grid(rs, outputs, expanded ? expanded->BreakBy() : OP_Expressions::create(), firstSlice);
            // The fill can let events through; a newer Show then owns the members and nothing more
            // may be written here.
            if (generation != fillGeneration_)
                return;
            Fields = memSet_->Fields();
            if (grid_) {
                grid_->setAllowAddNew(false);
                grid_->setAllowUpdate(false);
                grid_->setAllowDelete(false);
            }
        } else {
            setAction(tracer, QStringLiteral("Initialising QX_RSEdit"));
            // With an editor the set takes the rows from the record set itself, without a
            // KGUI_ListFill, so FillPending is false for such a list.
            memSet_->Initialise(rs);
            if (generation != fillGeneration_)
                return;
            DataRs = memSet_;
            recordCount_ = memSet_->RecordCount();
            setAction(tracer, QStringLiteral("Binding to AppObj"));
            // The editor is bound before its commands and fields are asked for, and DataRs is by
            // now the in-memory set, so the editor and the grid work on the same rows.
            app->Bind(ReqDesc, outputs, DataRs);
            // A command list given to the view beforehand is kept and decides what the grid
            // allows; the editor's own is a fallback.
            if (!commandsList_)
                commandsList_ = app->CommandsList();
            Fields = app->Fields();
            // The test put off above: an empty result is accepted when rows can be added to it.
            if (notedEmpty && !holdsCommand(QStringLiteral("AddNew")))
                rt::raise(18500, kShowSource, QStringLiteral("No records found"));
            if (grid_) {
                grid_->setAllowAddNew(holdsCommand(QStringLiteral("AddNew")));
                grid_->setAllowDelete(holdsCommand(QStringLiteral("Delete")));
                grid_->setAllowUpdate(false);
            }
        }
        // From here columns have expressions for their captions and stored names; until then
        // columnSqlName falls back on numbered names.
        columnList_ = outputs;
        KGUI_ListRowEditing::ConnectFields(std::static_pointer_cast<KGUI_ListEdit>(shared_from_this()));
        // Needs Fields and columnList_, both set just before, and lastLayout_ still holding the
        // name of the layout shown earlier.
        if (grid_)
            buildColumns(layoutName);
        rt::tryRun([&] { widenForTotals(); });
    } catch (const rt::RuntimeError& e) {
        // "No records found" is meant for the caller and is passed on, after drawing is turned on
        // again. Other errors are reported here and the show goes on with the rows it has.
        if (e.number() == 18500) {
            loading_ = false;
            if (grid_)
                rt::tryRun([&] { grid_->setRedraw(true); });
            throw e.withSource(kShowSource);
        }
        reportError();
    } catch (...) {
        reportError();
    }
    // Set after the columns are built: buildColumns compares it with the new name to see whether
    // to create them.
    lastLayout_ = layoutName;

    // Final settings.
    setAction(tracer, QStringLiteral("Final settings"));
    // Must come before the rows are set and bound below, as serveRows hands out nothing while this
    // is false.
    ready_ = true;
    // What row editing remembers belongs to the rows shown before, so it starts afresh with the
    // new set.
    editorRow_ = 0;
    insertedRow_ = 0;
    newRow_ = false;
    modified_ = false;
    keepFocus_ = false;
    lastRow_ = 0;
    lastVisibleRow_ = rt::Variant();
    dropMap_.clear();
    const long count = RecordCount();
    if (grid_) {
        // Updating was refused while the grid was being set up; now it is allowed when there is an
        // editor and the Edit command is held.
        rt::runIgnoringErrors({
            [&] { grid_->setAllowUpdate(app && holdsCommand(QStringLiteral("Edit"))); },
            [&] { grid_->setVisible(true); },
            // The row count is the record count: the scroll bar reaches every row.
            [&] { grid_->setRows(int(count)); },
        });
    }

    // The row the user was on stays current when the same enquiry is shown again.
    const bool sameEnquiry = ReqDesc && previous && same(textOf(ReqDesc), textOf(previous));
    // Row 1 needs no restoring, since binding again starts at the top; a position of 0 means there
    // was no row.
    const bool keepPosition = sameEnquiry && oldPosition > 1;
    // Returning to a row comes first. The add-new row is kept for the same enquiry or a list that
    // showed none before, and only if the grid still allows adding.
    const bool keepAddRow = !keepPosition && (sameEnquiry || !previous) && wasOnAddRow && grid_ && grid_->AllowAddNew();
    curDesc_ = copyOf(ReqDesc);
    if (grid_) {
        rt::runIgnoringErrors({
            [&] {
                if (keepPosition) {
                    grid_->Refresh();
                    // The list may have become shorter: a user on row 12 of a list that now has 9
                    // rows lands on row 9.
                    grid_->setBookmark(rt::Variant(int(std::min(oldPosition, count))));
                } else if (keepAddRow) {
                    // The user was on the add-new row (a row just stored by leaving it), in this list
                    // or in the grid a window's refresh bound this list to: typing goes on there, not
                    // in the first row.
                    grid_->Refresh();
                    // A null bookmark stands for the add-new row, just as it reads when the user
                    // is there.
                    grid_->setBookmark(rt::Variant::null());
                } else {
                    // Binding again makes the grid ask for its rows from the start; the row count
                    // is set once more afterwards.
                    grid_->ReBind();
                    grid_->setRows(int(count));
                }
            },
            [&] { grid_->setRedraw(true); },
        });
    }
    firstEntry_ = true;
    if (auto host = QX_LibGlobals::QX_Application(); host && !Background)
        rt::tryRun([&] { host->CheckEvents(); });
    // Cleared after the events have been let through, so handlers run by them still see a list
    // that is loading.
    loading_ = false;
    // No cell is current in a list just shown; on the add-new row kept after a store the user types on
    // in the column they were in, entered afresh (the row's defaults shown, locked columns passed).
    if (grid_)
        rt::tryRun([&] { grid_->setCol(keepAddRow && oldCol >= 0 ? oldCol : -1); });
    // The window puts the columns in the order of the layout, after the grid rebuilt them.
    if (grid_ && columnOrderView_)
        rt::tryRun([&] { columnOrderView_(columnOrder_); });
}

// Opens rows for a description without changing what the list shows. The opener is chosen as in
// Show, the caller gets the output columns through the reference, and the result is returned as
// the opener gave it.
std::shared_ptr<QX_IRecordset> KGUI_ListEdit::openRows(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs) const
{
    const RecordSetOpener& open = opener_ ? opener_ : defaultOpener();
    if (!open)
        rt::raise(rt::errObjectNotSet, kShowSource, QStringLiteral("No record set service for the list"));
    return open(desc, outputs);
}

// ---- Row editing -------------------------------------------------------------------------------------

void KGUI_ListEdit::CancelUpdate() { KGUI_ListRowEditing::CancelUpdate(*this); }

bool KGUI_ListEdit::DeleteLines() { return KGUI_ListRowEditing::DeleteLines(*this); }

void KGUI_ListEdit::InsertLines() { KGUI_ListRowEditing::InsertLines(*this); }

void KGUI_ListEdit::SetLine() { KGUI_ListRowEditing::SetLine(*this); }

void KGUI_ListEdit::EditCurrentRow() { KGUI_ListRowEditing::EditCurrentRow(*this); }

void KGUI_ListEdit::RefreshRowFields(const OP_ExpressionsPtr& variables) { KGUI_ListKeys::RefreshRowFields(*this, variables); }

void KGUI_ListEdit::FillDropDown() { KGUI_ListKeys::FillDropDown(*this); }

// An object that is not a QX_IAppObject gives null here, and the list then treats itself as having
// no editor: read only and filled in slices.
std::shared_ptr<QX_IAppObject> KGUI_ListEdit::editor() const { return std::dynamic_pointer_cast<QX_IAppObject>(AppObj); }

// Looks for the name first among the values, in any case, then as a key, so a list can hold its
// commands either way. Without a list no command is held.
bool KGUI_ListEdit::holdsCommand(const QString& name) const
{
    if (!commandsList_)
        return false;
    for (int i = 1; i <= commandsList_->Count(); ++i)
        if (same(valueText(commandsList_->Item(rt::Variant(i))), name))
            return true;
    return commandsList_->Exists(name);
}

long KGUI_ListEdit::RecordCount() const
{
    // While the in-memory set is the record set shown, its live count is used, which follows rows
    // being filled, added or deleted. Otherwise the last number noted is given.
    if (memSet_ && DataRs == std::static_pointer_cast<QX_IRecordset>(memSet_))
        return memSet_->RecordCount();
    return recordCount_;
}

// ---- Filling -----------------------------------------------------------------------------------------

void KGUI_ListEdit::Fill_Grid(const std::shared_ptr<QX_IRecordset>& rs, const OP_ExpressionsPtr& outputs,
                              const OP_ExpressionsPtr& breakBy, long firstSlice)
{
    fill_ = std::make_shared<KGUI_ListFill>(rs, outputs, breakBy, totalsList_, memSet_);
    // Runs before Show goes on, so the grid has rows to draw at once. What is left stays in fill_
    // for the scheduled slices.
    fillSlice(firstSlice, true);
    // A member without its column's expression takes it from the output list, for its format.
    rt::tryRun([&] {
        const auto members = memSet_->Fields();
        for (int i = 1; i <= members->Count() && i <= outputs->Count(); ++i)
            if (const auto m = members->item(i); m && !m->expr())
                m->setExpr(outputs->item(i));
    });
}

// Returns true when the caller has nothing to go on with: the fill is done, was given up after an
// error, or has been replaced by a newer one. False means that more slices are needed.
bool KGUI_ListEdit::fillSlice(long passes, bool blocking)
{
    // Held here: a Show started from an event the fill let through replaces the list's own.
    const std::shared_ptr<KGUI_ListFill> fill = fill_;
    const std::shared_ptr<QX_RSEdit> rows = memSet_;
    const int generation = fillGeneration_;
    if (!fill || fill->Done())
        return true;
    // Between slices the list is drawn: its current row stays where it was.
    const long position = rows->AbsolutePosition();
    bool done = true;
    try {
        // Events are let through during the first slice of a list in the foreground. Later slices
        // already run from the event loop, and a background list shows no status either.
        fill->setCheckEvents(blocking && !Background);
        fill->setReportStatus(!Background);
        done = fill->Step(passes);
    } catch (...) {
        // After an error the fill is given up and done is still true, so no further slice is
        // scheduled; the rows read so far remain. The report is left out when a newer Show has
        // taken over.
        fill->Abandon();
        if (generation == fillGeneration_)
            reportError();
    }
    // The rows and the count now belong to another showing, so neither the position nor
    // recordCount_ may be written from here.
    if (generation != fillGeneration_)
        return true;
    // Adding rows moves the set's position. A later slice puts it back, because the list is in use
    // between slices and row editing reads its row from there.
    if (!blocking)
        rows->setAbsolutePosition(position);
    recordCount_ = rows->RecordCount();
    return done;
}

void KGUI_ListEdit::scheduleFill()
{
    // One slice waits at a time; a second request joins the one already waiting.
    if (fillScheduled_)
        return;
    const int generation = fillGeneration_;
    std::weak_ptr<KGUI_ListEdit> self = std::static_pointer_cast<KGUI_ListEdit>(shared_from_this());
    // The slice holds the list weakly and remembers its generation, so it does nothing if the list
    // is gone or has been given another enquiry by the time it runs.
    auto run = [self, generation] {
        auto s = self.lock();
        if (!s || s->fillGeneration_ != generation)
            return;
        // Cleared before the slice runs, otherwise the call that schedules the next one would
        // return at once.
        s->fillScheduled_ = false;
        const bool done = s->fillSlice(kFillSlice, false);
        // The row count grows with each slice, and with it the range of the scroll bar.
        if (s->grid_)
            rt::tryRun([&] { s->grid_->setRows(int(s->RecordCount())); });
        if (done)
            s->fillFinished();
        else
            s->scheduleFill();
    };
    // Set before the slice is handed over: a scheduler that runs it at once clears the flag again,
    // and setting it afterwards would block the slices that follow.
    fillScheduled_ = true;
    if (const Scheduler& scheduler = defaultScheduler())
        scheduler(run);
    else if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), run);
    else {
        // No scheduler and no application means no event loop to come back from, so the remaining
        // rows are read now.
        fillScheduled_ = false;
        CompleteFill();
    }
}

void KGUI_ListEdit::fillFinished()
{
    // The totals seen are kept in the fill object, so the widths must be taken from it before it
    // is released.
    rt::tryRun([&] { widenForTotals(); });
    fill_.reset();
    selCache_.reset();
}

bool KGUI_ListEdit::FillPending() const { return fill_ && !fill_->Done(); }

// Reads the rest of the rows at once, for callers that need the whole list. Without a pending fill
// it does nothing, so it can be called before any work on all rows.
void KGUI_ListEdit::CompleteFill()
{
    if (!FillPending())
        return;
    ++fillGeneration_;  // a slice still scheduled does nothing
    fillScheduled_ = false;
    // The number of passes is practically without limit. The non-blocking form lets no events
    // through and puts the current row back. The generation was raised before this call, so the
    // slice counts itself as current.
    fillSlice(std::numeric_limits<long>::max() / 2, false);
    if (grid_)
        rt::tryRun([&] { grid_->setRows(int(RecordCount())); });
    fillFinished();
}

// ---- Columns -----------------------------------------------------------------------------------------

std::shared_ptr<QX_DataMember> KGUI_ListEdit::member(int col) const
{
    // Members count from 1, like the grid's data columns; a column outside the range, or a list
    // without fields, gives null.
    return Fields && col >= 1 && col <= Fields->Count() ? Fields->item(col) : nullptr;
}

// Creates the columns when the layout changes, and at each showing applies what depends on the
// members: mandatory marks, lengths, alignment. Columns of an unchanged layout keep the widths and
// visibility they have.
void KGUI_ListEdit::buildColumns(const QString& layoutName)
{
    SSColumns& columns = grid_->Columns();
    int entityCol = 0;
    if (layoutName != lastLayout_) {
        if (rowHeight_ > 0)
            grid_->setRowHeight(rowHeight_);
        // A hidden column 0 comes first, so that grid column i is member i and output i. Loops
        // over the columns start at 1 for this reason.
        columns.Add().setVisible(false);
        for (int i = 1; i <= dataCols_; ++i) {
            SSColumn& col = columns.Add();
            const auto dm = member(i);
            const QX_FieldPtr f = dm ? dm->Field() : nullptr;
            col.setCaption(OP_Lib::OP_GetCaption(columnList_->item(i)));
            col.setName(dm ? dm->Name() : QString());
            col.setNumberFormat(f && f->dataType() == 8 ? QStringLiteral("Date") : QString());
        }
        // The columns must exist by now: the layout sets their width, visibility and cell kind,
        // and notes which widths were stored for fitColumnWidths.
        ApplyTemplateColumns(layoutName);
    }
    for (int i = 1; i <= dataCols_; ++i) {
        const auto dm = member(i);
        if (Entity && dm && dm->Field() && same(dm->Field()->Name(), Entity->Name()))
            entityCol = i;
    }
    // The key column shows its code while the entity's name has a column of its own.
    if (entityCol && VisibleFields && VisibleFields->Exists(Entity->Name() + QStringLiteral("_Name")))
        if (const auto dm = member(entityCol); dm && !ShowsCodes(dm->Name()))
            setShowCodes(dm->Name(), true);

    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    // The column count includes the hidden one, so the last valid index is one less than the
    // count.
    for (int i = 1; i <= dataCols_ && i < columns.Count(); ++i) {
        SSColumn& col = columns.Item(i);
        const auto dm = member(i);
        const QX_FieldPtr f = dm ? dm->Field() : nullptr;
        // A column without a dictionary field, such as a computed one, is aligned to the right and
        // has no mandatory mark or length to set.
        if (!f) {
            col.setAlignment(ssCaptionAlignmentRight);
            continue;
        }
        if (mandatoryList_)
            for (const auto& item : *mandatoryList_)
                if (const auto var = OP_Lib::OP_GetVariable(item); var && same(var->Name(), f->Name()))
                    dm->setIsMandatory(true);
        int maxLen = f->width();
        int displayType = f->dataType();
        const bool showsNames = !Proc::IsBlank(f->codeTable()) && !ShowsCodes(dm->Name());
        if (showsNames && dictionary) {
            QX_FieldPtr names;
            rt::tryRun([&] { names = dictionary->item(f->Name() + QStringLiteral("_Name")); });
            if (names) {
                // A column that shows names must take the longer text: a code of width 4 with
                // names of width 30 gives a field length of 30. The type of the name also decides
                // the alignment.
                maxLen = std::max(maxLen, int(names->width()));
                displayType = names->dataType();
            }
        }
        col.setFieldLen(maxLen);
        // A bold heading tells the user that the column must be filled in.
        col.setHeadStyleSet(dm->isMandatory() ? QStringLiteral("Bold") : QStringLiteral("Normal"));
        // Texts, long ones too, stand at the left.
        col.setAlignment(displayType == 10 || displayType == 12 ? ssCaptionAlignmentLeft : ssCaptionAlignmentRight);
    }
    // Fitting happens once per layout; doing it at each requery would undo widths changed by hand.
    if (layoutName != lastLayout_)
        fitColumnWidths();
    grid_->setDataMode(ssDataModeUnbound);
}

// Gives each column without a stored width the room its heading and the values of the first
// screenful need. Values are limited by the length of the field and by a general maximum, while
// the heading is not limited. Hidden columns are measured too.
void KGUI_ListEdit::fitColumnWidths()
{
    SSColumns& columns = grid_->Columns();
    // The least width of a column; the most a value widens it.
    constexpr double kLeast = 300;
    // A quarter of the grid, but at least 4500 twips: a grid 20000 wide allows 5000, one 12000
    // wide allows 4500.
    const double widest = std::max(4500.0, grid_->Width() / 4);
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    // The rows that fit on the screen; a grid not laid out yet counts as a window's worth of rows.
    constexpr long kScreenRows = 30;
    long rows = 0;
    if (memSet_) {
        const double rowHeight = grid_->RowHeight() > 0 ? grid_->RowHeight() : 255;
        // With rows of 255 twips, a grid 6000 high holds 24 rows and counts as 30, one 10200 high
        // counts as 40, and one 30000 high as 100. The number of records limits it further, so 12
        // records measure 12 rows.
        rows = std::min<long>(memSet_->RecordCount(), std::clamp(long(std::ceil(grid_->Height() / rowHeight)), kScreenRows, 100L));
    }
    // The loop below moves the set through its rows; the position is put back afterwards so the
    // current row does not change.
    const long position = memSet_ ? memSet_->AbsolutePosition() : 0;
    QVector<double> content(dataCols_ + 1, 0);
    if (rows > 0 && Fields) {
        // Moving over the rows loads them into the members: nothing may write them back meanwhile.
        const bool wasBusy = busy_;
        busy_ = true;
        rt::tryRun([&] {
            const auto members = memSet_->Fields();
            for (long r = 1; r <= rows; ++r) {
                memSet_->setAbsolutePosition(r);
                for (int i = 1; i <= dataCols_ && i < columns.Count() && members && i <= members->Count(); ++i) {
                    // The user's stored width wins, so measuring the texts would be wasted work.
                    if (storedWidths_.contains(i))
                        continue;
                    const auto m = members->item(i);
                    const rt::Variant v = m ? m->Value() : rt::Variant();
                    QString text;
                    // Measures the text the cell will show, with names in place of codes and
                    // formats applied, not the raw value.
                    rt::tryRun([&] { text = toString(m, v); });
                    if (!text.isEmpty())
                        content[i] = std::max(content[i], grid_->TextWidth(text, false) + kListCellPad);
                }
            }
        });
        rt::tryRun([&] { memSet_->setAbsolutePosition(position); });
        // Put back to what it was rather than to false, because the caller may itself be busy.
        busy_ = wasBusy;
    }
    for (int i = 1; i <= dataCols_ && i < columns.Count(); ++i) {
        if (storedWidths_.contains(i))
            continue;
        SSColumn& col = columns.Item(i);
        const double heading = grid_->TextWidth(col.Caption(), true) + kListHeadPad;
        const auto dm = member(i);
        const QX_FieldPtr f = dm ? dm->Field() : nullptr;
        // A text column's field holds at most its width in characters (the name's width when it
        // shows names in place of codes).
        double fieldRoom = widest;
        if (f) {
            // Zero means there is no limit in characters: columns that are not text keep the
            // general maximum.
            int chars = f->dataType() == 10 ? int(f->width()) : 0;
            if (!Proc::IsBlank(f->codeTable()) && !ShowsCodes(dm->Name()) && dictionary)
                rt::tryRun([&] {
                    if (const QX_FieldPtr names = dictionary->item(f->Name() + QStringLiteral("_Name")); names && names->dataType() == 10)
                        chars = std::max(chars, int(names->width()));
                });
            // A field of 10 characters gets room for ten letters "n" plus the cell padding, but
            // not more than the general maximum.
            if (chars > 0)
                fieldRoom = std::min(widest, grid_->TextWidth(QString(chars, QLatin1Char('n')), false) + kListCellPad);
        }
        // The final width is the largest of the least width, the heading and the limited values.
        // With a heading of 900, values of 2600 and field room of 1500 it is 1500; a heading of
        // 2000 makes it 2000.
        double values = content[i];
        // With no rows to measure, a text column is given room for twelve characters, still
        // limited by its field.
        if (rows == 0 && f && f->dataType() == 10)
            values = grid_->TextWidth(QString(12, QLatin1Char('n')), false) + kListCellPad;
        // Whole twips: a layout keeps a width as a single-precision number, and reads back what it showed.
        col.setWidth(std::ceil(std::max({kLeast, heading, std::min(values, fieldRoom)})));
    }
}

// Runs after the first slice and again when the fill ends, and returns at once until the fill is
// done, because totals are known in full only then. It needs fill_, so it must run before that is
// released.
void KGUI_ListEdit::widenForTotals()
{
    if (!grid_ || !fill_ || !fill_->Done())
        return;
    SSColumns& columns = grid_->Columns();
    const QVector<KGUI_ListFill::TotalCells>& seen = fill_->TotalsSeen();
    // A total row is drawn bold: its texts are measured so. A label shows in the first visible column
    // from its own.
    QVector<double> needed(columns.Count(), 0);
    for (int i = 1; i < seen.size() && i <= dataCols_ && i < columns.Count(); ++i) {
        const KGUI_ListFill::TotalCells& cells = seen[i];
        const auto m = member(i);
        // The low, high and longest values seen stand for all totals of the column, so its total
        // rows need not be read again.
        for (const rt::Variant& v : {cells.low, cells.high, cells.longest}) {
            if (v.isEmpty())
                continue;
            int j = i;
            // A label in column 1 counts for column 2 when column 1 is hidden and column 2 is
            // visible. Numbers are counted for the column they belong to.
            if (KGUI_ListRowDrawer::IsTotalLabel(v))
                while (j < columns.Count() && !columns.Item(j).Visible())
                    ++j;
            if (j >= columns.Count() || j > dataCols_)
                continue;
            QString text;
            rt::tryRun([&] { text = KGUI_ListRowDrawer::IsTotalLabel(v) ? v.toString() : toString(m, v); });
            if (!text.isEmpty())
                needed[j] = std::max(needed[j], grid_->TextWidth(text, true) + kListCellPad);
        }
    }
    // Columns are only made wider here, and those with a stored width are left as the user saved
    // them.
    for (int j = 1; j < needed.size(); ++j)
        if (!storedWidths_.contains(j) && needed[j] > columns.Item(j).Width())
            columns.Item(j).setWidth(std::ceil(needed[j]));
}

// The name under which a column is stored in and found in a layout. Without an SQL name the
// position is used, so column 3 becomes "Fld3"; saving and reading must both go through this.
QString KGUI_ListEdit::columnSqlName(int col) const
{
    QString name;
    if (columnList_ && col >= 1 && col <= columnList_->Count())
        rt::tryRun([&] { name = OP_Lib::OP_GetSQL(columnList_->item(col)); });
    return name.isEmpty() ? QStringLiteral("Fld") + QString::number(col) : name;
}

void KGUI_ListEdit::LoadTemplateSettings(const QString& layoutName)
{
    // Without a profile database or a stored layout of that name nothing is read and the list keeps
    // the settings it was given.
    KGUI_Layouts store;
    if (!store.isOpen())
        return;
    KGUI_Layouts::Settings s;
    rt::tryRun([&] { s = store.Read(layoutName); });
    // A failed read leaves the settings as not found, so it has the same effect as a missing
    // layout.
    if (!s.found)
        return;
    // A stored layout replaces the sort and totals completely; clearing first means that nothing
    // of the layout before remains if one of the steps below fails.
    sortFields_.clear();
    ascending_ = false;
    totalsText_.clear();
    rt::runIgnoringErrors({
        [&] {
            // An empty height leaves the one the list already has; buildColumns applies it when it
            // is above 0.
            if (!s.rowHeight.isEmpty())
                rowHeight_ = s.rowHeight.toLong();
        },
        [&] { sortFields_ = s.sortFields; },
        [&] { ascending_ = s.ascending; },
        [&] { totalsText_ = s.totals; },
    });
}

// Gives the columns their stored width, visibility, place and code display, then the cell kind for
// editing. It also works out the order in which the window shows them. Columns without a stored
// row keep their defaults and are fitted later.
void KGUI_ListEdit::ApplyTemplateColumns(const QString& layoutName)
{
    VisibleFields = rt::Collection::create(rt::Collection::Policy::Lenient);
    // Filled again below; the width fitting leaves alone the columns noted in it, so old entries
    // would keep new columns from being fitted.
    storedWidths_.clear();
    if (!grid_)
        return;
    SSColumns& columns = grid_->Columns();

    // The layout's own rows, or for a new layout the newest rows that show each column.
    KGUI_Layouts store;
    KGUI_Layouts::Settings settings;
    QVector<KGUI_Layouts::Column> rows;
    if (store.isOpen()) {
        rt::tryRun([&] { settings = store.Read(layoutName); });
        rt::tryRun([&] {
            if (!settings.hdrHeight.isEmpty() && settings.hdrHeight.toLong() > 0)
                grid_->setHeadLines(settings.hdrHeight.toLong());
        });
        rt::tryRun([&] { rows = settings.found ? store.Columns(settings.code) : store.NewestColumns(); });
    }

    const auto app = editor();
    rt::CollectionPtr editSpecial;
    if (app)
        rt::tryRun([&] {
            if (const auto menus = KGUI_Menus::Current())
                editSpecial = menus->EditSpecialCommands();
        });
    QVector<std::pair<long, int>> places;  // stored place, column
    bool anyPlace = false;
    for (int i = 1; i <= dataCols_ && i < columns.Count(); ++i) {
        SSColumn& col = columns.Item(i);
        const QString name = columnSqlName(i);
        const auto dm = member(i);
        const QX_FieldPtr f = dm ? dm->Field() : nullptr;
        long place = 0;
        if (!rows.isEmpty()) {
            if (const KGUI_Layouts::Column* stored = store.Find(rows, name)) {
                rt::tryRun([&] { setShowCodes(dm ? dm->Name() : name, stored->showCodes); });
                col.setWidth(stored->width);
                storedWidths_.insert(i);
                col.setVisible(stored->visible);
                // Places are taken from the layout's own rows only. Rows borrowed from other
                // layouts give widths and visibility, but their places belong to another set of
                // columns.
                if (settings.found && !stored->orientation.isEmpty())
                    rt::tryRun([&] { place = stored->orientation.toLong(); });
            }
        }
        anyPlace = anyPlace || place > 0;
        // An unplaced column gets the largest number, so the sort puts it last. Places 2, none and
        // 1 for columns 1 to 3 give the order 3, 1, 2.
        places.push_back({place > 0 ? place : std::numeric_limits<long>::max(), i});
        if (f && f->dataType() == 1)
            col.setStyle(ssStyleCheckBox);
        // The first case that fits decides. A special editing command gives a button; a selectable
        // field gives a drop-down, except the list's own entity when it has no selection
        // description. File references and URLs get an edit button, and a type 1 column keeps its
        // check box.
        if (app && dm && f && dm->isUpdateable()) {
            // The cell kind of an editable column.
            if (editSpecial && editSpecial->Exists(f->Name())) {
                col.setStyle(ssStyleButton);
                col.setButtonsAlways(true);
            } else if (f->Selectable() && !(Entity && same(f->Name(), Entity->Name()) && !dm->SelectDesc())) {
                col.setStyle(ssStyleComboBox);
            } else if (f->dataType() == 10 && (same(f->subType(), QStringLiteral("FileRef")) ||
                                               same(f->subType(), QStringLiteral("URL")))) {
                col.setStyle(ssStyleEditButton);
                col.setButtonsAlways(false);
            } else if (f->dataType() != 1) {
                col.setStyle(ssStyleEdit);
            }
        }
        // A field hidden in the dictionary stays hidden even if the layout shows it. This comes
        // before the test below, so it is left out of VisibleFields too.
        if (f && !f->Visible())
            col.setVisible(false);
        // buildColumns looks here for the entity's name column when it decides whether the key
        // shows its code.
        if (col.Visible())
            VisibleFields->Add(rt::Variant(name), name);
    }
    for (int i = dataCols_ + 1; i < columns.Count(); ++i)
        columns.Item(i).setVisible(false);

    // The order the columns were saved in; columns the layout does not place keep theirs, after it.
    columnOrder_.clear();
    if (anyPlace) {
        // The sort is stable, so columns that share the same place, the unplaced ones among them,
        // stay in their original order.
        std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : places)
            columnOrder_ << p.second;
    } else if (keyLeadsDetails()) {
        // A "Details" list brings its record's key as the first column; the fields the enquiry
        // names come first, in its order, and the key stays at the end for opening details.
        for (int i = 2; i <= dataCols_; ++i)
            columnOrder_ << i;
        // With three columns the order becomes 2, 3, 1.
        columnOrder_ << 1;
    }
}

// True when the enquiry's data is a single "Details" operation with at least three arguments, and
// the first column is the entity named by its second argument. At least two columns are needed, as
// there is nothing to reorder otherwise. An error on the way leaves the answer false.
bool KGUI_ListEdit::keyLeadsDetails() const
{
    bool leads = false;
    rt::tryRun([&] {
        const OP_ExpressionsPtr data = curDesc_ ? curDesc_->Data() : nullptr;
        if (dataCols_ < 2 || !data || data->Count() != 1)
            return;
        const auto details = std::dynamic_pointer_cast<OP_Operation>(data->item(1));
        if (!details || !same(OP_Lib::OP_FunctionName(details), QStringLiteral("Details")) || details->Arguments()->Count() < 3)
            return;
        const auto key = member(1);
        const QX_FieldPtr f = key ? key->Field() : nullptr;
        leads = f && f->IsEntity() && same(f->Name(), OP_Expression::textOf(details->Arguments()->item(2)));
    });
    return leads;
}

void KGUI_ListEdit::SaveTemplateColumns(const QString& layoutName)
{
    // The name is cut to the longest a layout can have before it is used. SaveTemplateSettings
    // cuts it the same way, so both write to the same layout.
    const QString name = KGUI_Layouts::CutName(layoutName, KGUI_Layouts::kMaxName);
    if (Proc::IsBlank(rt::Variant(name)) || !grid_ || grid_->Columns().Count() == 0 || !DataRs)
        return;
    KGUI_Layouts store;
    // The header is saved first because the column rows are stored under the code it returns.
    const long code = store.SaveHeader(name, grid_->HeadLines());
    SSColumns& columns = grid_->Columns();
    // Each column's place from the left, as the window shows them.
    QVector<int> place(dataCols_ + 1, 0);
    // Places start at 1, since 0 means not placed yet. With four columns and the order 3, 1,
    // column 3 gets 1 and column 1 gets 2; columns 2 and 4 then follow with 3 and 4. Repeated or
    // outdated numbers are passed over.
    int next = 0;
    for (int c : columnOrder_)
        if (c >= 1 && c <= dataCols_ && place[c] == 0)
            place[c] = ++next;
    for (int c = 1; c <= dataCols_; ++c)
        if (place[c] == 0)
            place[c] = ++next;
    QVector<KGUI_Layouts::Column> rows;
    for (int i = 1; i <= dataCols_ && i < columns.Count(); ++i) {
        const SSColumn& col = columns.Item(i);
        const auto dm = member(i);
        KGUI_Layouts::Column row;
        row.name = columnSqlName(i);
        row.showCodes = ShowsCodes(dm ? dm->Name() : row.name);
        row.visible = col.Visible();
        row.width = col.Width();
        // Read back by ApplyTemplateColumns as the place of the column, where a number above 0
        // counts as placed.
        row.orientation = rt::Variant(place[i]);
        rows << row;
    }
    store.ReplaceColumns(code, rows);
}

void KGUI_ListEdit::SaveTemplateSettings(const QString& layoutName)
{
    const QString name = KGUI_Layouts::CutName(layoutName, KGUI_Layouts::kMaxName);
    if (Proc::IsBlank(rt::Variant(name)))
        return;
    KGUI_Layouts store;
    // The height comes from the grid, which the user may have changed; without a grid the last
    // known height is saved.
    store.SaveSettings(name, sortFields_, ascending_, totalsText_, grid_ ? grid_->RowHeight() : rowHeight_);
}

double KGUI_ListEdit::PreferredWidth() const
{
    double width = SSGridCore::recordSelectorWidthPx * ssTwipsPerPixel;
    // Column 0 is the hidden one, so the sum starts at 1 and takes the visible columns.
    if (grid_)
        for (int i = 1; i < grid_->Columns().Count(); ++i)
            if (const SSColumn& col = grid_->Columns().Item(i); col.Visible())
                width += col.Width();
    // The vertical scroll bar and the frame.
    return width + 20 * ssTwipsPerPixel;
}

double KGUI_ListEdit::PreferredHeight(int rows) const
{
    if (!grid_)
        return 0;
    // A header line counts as twice the font size in pixels: 16.5 for one line at the default size
    // of 8.25, then turned into twips.
    const double header = grid_->HeadLines() * 2 * grid_->HeadFont().Size.value_or(8.25) * ssTwipsPerPixel;
    // Room for at least one row is kept, so an empty list still has a usable height.
    return header + std::max(rows, 1) * grid_->RowHeight() + 20 * ssTwipsPerPixel;
}

bool KGUI_ListEdit::ShowsCodes(const QString& memberName) const { return showCodes_.contains(memberName.toLower()); }

// Names are stored in lower case and looked up in lower case, so callers may write them in any
// case. buildColumns and toString see the change at their next call; the grid is not redrawn here.
void KGUI_ListEdit::setShowCodes(const QString& memberName, bool on)
{
    if (on)
        showCodes_.insert(memberName.toLower());
    else
        showCodes_.remove(memberName.toLower());
}

// ---- Serving and drawing rows ------------------------------------------------------------------------

void KGUI_ListEdit::serveRows(SSRowBuffer& buffer, const rt::Variant& start, bool readBack)
{
    // Hands out row numbers as bookmarks and leaves the contents to drawRow. While the list is
    // being replaced it answers with no rows.
    if (!DataRs || !ready_) {
        buffer.setRowCount(0);
        return;
    }
    const long count = RecordCount();
    long bookmark;
    // The start row itself is not served again. From 10 the grid gets 11, 12 and on, or 9, 8 and
    // on when reading back. Without a start, reading begins at row 1, or at the last row when
    // going back.
    if (readBack)
        bookmark = start.isNull() || start.isEmpty() ? count : start.toLong() - 1;
    else
        bookmark = start.isNull() || start.isEmpty() ? 1 : start.toLong() + 1;
    int filled = 0;
    while (filled < buffer.RowCount() && bookmark >= 1 && bookmark <= count) {
        buffer.setBookmark(filled++, rt::Variant(int(bookmark)));
        bookmark += readBack ? -1 : 1;
    }
    // A count smaller than the grid asked for tells it that the list ends here.
    buffer.setRowCount(filled);
}

void KGUI_ListEdit::drawRow(const rt::Variant& bookmark)
{
    if (bookmark.isEmpty() || bookmark.isNull() || !grid_ || !memSet_ || !DataRs)
        return;
    const bool wasBusy = busy_;
    // Moving the set loads a row into its members, as in fitColumnWidths; the busy mark is set
    // around it so this is not taken for editing.
    busy_ = true;
    try {
        const long row = bookmark.toLong();
        const auto app = std::dynamic_pointer_cast<QX_IAppObject>(AppObj);
        // A row shows what the in-memory set holds for it: drawing never moves the editor nor stores
        // its unwritten values, so a repaint between a cell change and the row write cannot make the
        // editor write another row's values.
        const long editorPosition = memSet_->AbsolutePosition();
        SSColumns& columns = grid_->Columns();
        // Leaves out the hidden column 0. The vectors below get one place more, so they are
        // indexed by column number.
        const int shown = columns.Count() - 1;
        memSet_->setAbsolutePosition(row);
        const auto members = memSet_->Fields();
        const int memberCount = members ? members->Count() : 0;

        KGUI_ListRowDrawer::Row input;
        input.columns = shown;
        input.dataColumns = dataCols_;
        input.visible.resize(shown + 1);
        input.values.resize(shown + 1);
        for (int i = 1; i <= shown; ++i) {
            input.visible[i] = columns.Item(i).Visible();
            input.values[i] = i <= memberCount ? memSet_->valueAt(row, i) : rt::Variant();
        }
        QVector<rt::Variant> above;
        // The drawer compares with the row above to leave out repeated values; the first row has
        // none and is drawn in full.
        if (row > 1 && dataCols_ > 0) {
            above.resize(shown + 1);
            for (int i = 1; i <= shown; ++i)
                above[i] = i <= memberCount ? memSet_->valueAt(row - 1, i) : rt::Variant();
            input.above = &above;
        }
        input.text = [&](int col, const rt::Variant& v) {
            return col <= memberCount ? toString(members->item(col), v) : valueText(v);
        };
        const auto editorFields = app ? app->Fields() : nullptr;
        if (app) {
            input.editStyle = [&](int col) {
                // The editor's member of the same name decides the style, as it knows what may be
                // changed; the set's own member is used when the editor has none.
                const auto own = col <= memberCount ? members->item(col) : nullptr;
                const auto edited = own && editorFields ? editorFields->item(own->Name()) : nullptr;
                return GetCellStyle(edited ? edited : own);
            };
        }
        const QVector<KGUI_ListRowDrawer::Cell> cells = KGUI_ListRowDrawer::Draw(input);
        for (int i = 1; i <= shown; ++i) {
            const KGUI_ListRowDrawer::Cell& cell = cells[i];
            // Nothing is written for such a cell, so the grid keeps what it has there.
            if (cell.kind == KGUI_ListRowDrawer::Kind::None)
                continue;
            SSColumn& col = columns.Item(i);
            if (cell.kind == KGUI_ListRowDrawer::Kind::Repeat) {
                // A repeated cell gets a tab as its value and no text, so it is drawn empty while
                // its value is still not blank.
                col.setValue(rt::Variant(QStringLiteral("\t")));
                col.setText(QString());
            } else {
                // A check box shows the stored Boolean (True is -1), not the text drawn for it.
                if (col.Style() == ssStyleCheckBox)
                    col.setValue(input.values[i]);
                col.setText(cell.text);
            }
            if (!cell.style.isEmpty())
                col.CellStyleSet(cell.style);
        }
        // The set stands where the editor left it: an editor that reads it when writing finds its row.
        memSet_->setAbsolutePosition(editorPosition);
    } catch (...) {
        // A row that cannot be drawn stays blank.
    }
    // Put back to the earlier state, also after an error, since a row can be drawn while the list
    // is already busy.
    busy_ = wasBusy;
}

// ---- Values and styles -------------------------------------------------------------------------------

QString KGUI_ListEdit::toString(const std::shared_ptr<QX_DataMember>& dm, const rt::Variant& value)
{
    // A total row's label is shown as it stands, whatever its column holds otherwise (a code would
    // read it as an unknown code, "Total: 32**"): on the screen, the clipboard and the spreadsheet alike.
    if (!dm || KGUI_ListRowDrawer::IsTotalLabel(value))
        return valueText(value);
    const QX_FieldPtr f = dm->Field();
    if (!f || Proc::IsBlank(f->codeTable())) {
        if (const OP_VariablePtr var = OP_Lib::OP_GetVariable(dm->expr()); var && !Proc::IsBlank(rt::Variant(var->Format())))
            return KGUI_FormatValue::Format(value, var->Format());
        if (!f)
            return valueText(dm->Value());
    }
    // A column set to show codes gives the stored value itself, without asking the converter for
    // the name.
    if (ShowsCodes(dm->Name()))
        return valueText(value);
    if (const auto convert = QX_LibGlobals::QX_Convert()) {
        // A value the converter cannot handle falls through to its plain text, so the cell shows
        // something instead of failing.
        try {
            return convert->toString(f, value, true);
        } catch (...) {
        }
    }
    return valueText(value);
}

// A style set on the member wins over the normal and locked ones, and it is loaded into the grid
// before its name is returned. A column without a member counts as locked.
QString KGUI_ListEdit::GetCellStyle(const std::shared_ptr<QX_DataMember>& dm)
{
    if (!dm)
        return QStringLiteral("Locked");
    if (!Proc::IsBlank(rt::Variant(dm->Style()))) {
        LoadStyle(dm->Style());
        return dm->Style();
    }
    return dm->isUpdateable() ? QStringLiteral("Normal") : QStringLiteral("Locked");
}

// Takes the look from a global collection called "Style:" plus the name and turns it into a style
// set of the grid. Each name is loaded once, until addStyleSets clears the grid's sets.
void KGUI_ListEdit::LoadStyle(const QString& Style)
{
    if (!grid_ || loadedStyles_.contains(Style.toLower()))
        return;
    rt::CollectionPtr look;
    rt::tryRun([&] {
        look = std::dynamic_pointer_cast<rt::Collection>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("Style:") + Style, QString()));
    });
    // The name is not noted as loaded, so the look is asked for again and found if it is defined
    // later.
    if (!look)
        return;
    rt::tryRun([&] {
        SSStyleSet& set = grid_->StyleSets().Exists(Style) ? grid_->StyleSets().Item(Style) : grid_->StyleSets().Add(Style);
        auto has = [&](const char* key) { return look->Exists(QLatin1String(key)); };
        auto get = [&](const char* key) { return look->Item(rt::Variant(QLatin1String(key))); };
        // Only the settings the look contains are changed, and a value that cannot be used does
        // not stop the others.
        rt::runIgnoringErrors({
            [&] { if (has("BackColor")) set.setBackColor(std::uint32_t(get("BackColor").toDouble())); },
            [&] { if (has("ForeColor")) set.setForeColor(std::uint32_t(get("ForeColor").toDouble())); },
            [&] { if (has("Font")) set.setFontName(get("Font").toString()); },
            [&] { if (has("FontSize")) set.setFontSize(get("FontSize").toDouble()); },
            [&] { if (has("FontBold")) set.setFontBold(get("FontBold").toBool()); },
            [&] { if (has("FontItalic")) set.setFontItalic(get("FontItalic").toBool()); },
        });
    });
    loadedStyles_.insert(Style.toLower());
}

// ---- Selection ---------------------------------------------------------------------------------------

OP_ExpressionsPtr KGUI_ListEdit::selected()
{
    // The cache also goes when code changed the selection (the grid tells only of the user's changes).
    const SelectionStamp stamp{grid_ ? &grid_->SelBookmarks() : nullptr,
                               grid_ ? grid_->SelBookmarks().revision() : 0};
    // Both the selection object and its revision are compared: another grid can have the same
    // revision number, and the same grid a newer one.
    if (stamp.selection != selStamp_.selection || stamp.revision != selStamp_.revision)
        selCache_.reset();
    if (!selCache_) {
        selCache_ = buildSelection();
        selStamp_ = stamp;
    }
    // Callers get a copy, so what they do with the conditions does not change the cached ones.
    return selCache_ ? selCache_->Copy() : OP_Expressions::create();
}

// Turns the selected rows into one condition per usable column: the field equals a value, or a
// list of values and ranges. The result is empty when nothing is shown or the grid is hidden.
OP_ExpressionsPtr KGUI_ListEdit::buildSelection()
{
    auto result = OP_Expressions::create();
    if (!curDesc_ || !hasData(curDesc_) || !grid_ || !grid_->Visible() || !DataRs)
        return result;
    const auto rsFields = DataRs->Fields();
    SSSelBookmarks& selection = grid_->SelBookmarks();
    const int n = selection.Count();
    for (int i = 1; i <= dataCols_; ++i) {
        const auto dm = member(i);
        const QX_FieldPtr f = dm ? dm->Field() : nullptr;
        // Entities and fields that are not aggregated can identify rows; a sum or an average
        // cannot serve as a condition.
        if (!f || !(f->IsEntity() || same(f->AggrMethod(), QStringLiteral("NONE"))))
            continue;
        const OP_VariablePtr var = OP_Lib::OP_FormVariable(f->Name());
        // Ranges are used for the first sort field alone, because neighbouring rows are certain to
        // be in order just for that one.
        const bool sortedColumn = !sortFields_.isEmpty() && same(sortFields_.first(), f->Name());
        auto values = OP_Expressions::create();
        auto constant = [&](const rt::Variant& v) { return OP_ExpressionPtr(OP_Lib::OP_FormConstantNew(f, v)); };
        // A text already given (in any case) is not given again.
        QSet<QString> given;
        auto add = [&](const OP_ExpressionPtr& value) {
            const QString key = rt::Collection::foldedKey(value->toString());
            if (given.contains(key))
                return;
            given.insert(key);
            values->AddFast(value);
        };
        // A sorted column gives runs of neighbouring rows as ranges (a run of one row as its value);
        // another column gives each value. A total row's label is never a value.
        std::optional<rt::Variant> runLow;
        rt::Variant runHigh;
        auto closeRun = [&] {
            if (!runLow)
                return;
            OP_ExpressionPtr low = constant(*runLow), high = constant(runHigh);
            if (KGUI_ListFill::sameValue(*runLow, runHigh)) {
                add(low);
            } else {
                // In a list sorted downwards a run goes from high to low: rows with 12, 11 and 10
                // give the range 10 to 12. Values that cannot be compared stay in the order of the
                // rows.
                if (const auto order = rt::compareValues(runHigh, *runLow); order && *order < 0)
                    std::swap(low, high);
                add(OP_Range::create(low, high));
            }
            runLow.reset();
        };
        bool blank = false;
        long previousPosition = -1;
        for (int s = 0; s < n; ++s) {
            DataRs->setAbsolutePosition(selection.Item(s).toLong());
            const long p = DataRs->AbsolutePosition();
            const auto m = rsFields ? rsFields->item(i) : nullptr;
            const rt::Variant v = m ? m->Value() : rt::Variant();
            // One blank value gives up the whole column: a condition made from the other rows
            // would leave the blank one out.
            if (Proc::IsBlank(v)) {
                blank = true;
                break;
            }
            const bool isTotal = valueText(v).contains(QLatin1String("Total:"), Qt::CaseInsensitive);
            if (sortedColumn) {
                // A gap in the row numbers or a total row ends the run. Rows 3, 4, 5 and 9 with
                // values A, B, C and F give the range A to C and the value F. The first row finds
                // no open run and closes nothing.
                if (isTotal || p != previousPosition + 1)
                    closeRun();
                if (!isTotal) {
                    if (!runLow)
                        runLow = v;
                    runHigh = v;
                }
            } else if (!isTotal) {
                add(constant(v));
            }
            previousPosition = p;
        }
        // The last run is still open when the rows end.
        closeRun();
        if (blank)
            continue;
        if (values->Count() == 0)
            continue;
        const OP_ExpressionPtr value =
            values->Count() == 1 ? values->item(1) : OP_ExpressionPtr(OP_Lib::OP_FormList(values));
        result->Add(OP_Operation::create(OP_Equals, {var->Copy(), value}));
    }
    return OP_Lib::OP_NormaliseFixed(result);
}

// ---- Commands ----------------------------------------------------------------------------------------

int KGUI_ListEdit::Assess(const QString&, const QString&) { return cmdAvailable; }

bool KGUI_ListEdit::Execute(const QString& cmdControl, const QString& cmdTag)
{
    return KGUI_ListCommands::Execute(*this, cmdControl, cmdTag);
}

void KGUI_ListEdit::MouseDown(int button, int shift, double x, double y)
{
    KGUI_ListCommands::MouseDown(*this, button, shift, x, y);
}

void KGUI_ListEdit::DblClick() { KGUI_ListCommands::DblClick(*this); }

OP_DescriptionPtr KGUI_ListEdit::ListOfValues(const QString& fieldName) const
{
    // A field without a list of its own gives null, and so does an entry that is not a
    // description.
    if (!listOfValues_ || !listOfValues_->Exists(fieldName))
        return nullptr;
    return std::dynamic_pointer_cast<OP_Description>(listOfValues_->Item(rt::Variant(fieldName)).toObject());
}

// ---- Exchange with other programs ---------------------------------------------------------------------

void KGUI_ListEdit::ToClipboard(bool CopySpecial) { KGUI_ListExchange::ToClipboard(*this, CopySpecial); }

void KGUI_ListEdit::FromClipboard() { KGUI_ListExchange::FromClipboard(*this); }

void KGUI_ListEdit::TableToExcel(const QString& Title) { KGUI_ListExchange::TableToExcel(*this, Title); }

// The tips of the current column's field: what it holds and how a value is typed into it.
QString KGUI_ListEdit::GetTips()
{
    const int col = grid_ ? grid_->Col() : 0;
    // Column 0 is the hidden one and -1 means no current cell, so neither has a field to describe.
    if (col <= 0)
        rt::raise(18500, QStringLiteral("KGUI_ListEdit::GetTips"), QStringLiteral("No data"));
    std::shared_ptr<QX_DataMember> m;
    if (const auto app = editor()) {
        // With an editor its own members are asked, since whether a field can be changed or must
        // be filled in depends on the editor.
        const auto members = app->Fields();
        m = members && col <= members->Count() ? members->item(col) : nullptr;
    } else {
        m = member(col);
    }
    if (!m)
        rt::raise(18500, QStringLiteral("KGUI_ListEdit::GetTips"), QStringLiteral("No data"));
    const SSColumn& column = grid_->Columns().Item(col);
    // Both kinds offer the user something to pick from, which the tips then mention.
    const bool hasList = column.Style() == ssStyleComboBox || column.Style() == ssStyleEditButton;
    return modHelp::GetFieldTips(m->Field(), m->isUpdateable() ? QStringLiteral("OP_Constant") : QString(),
                                 m->isMandatory(), hasList);
}

// ---- Late binding ------------------------------------------------------------------------------------

const rt::MemberTable* KGUI_ListEdit::memberTable() const
{
    // Built at the first call and shared by all lists. The entries get the list as an argument and
    // hold none themselves.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using L = KGUI_ListEdit;
        auto obj = [](const auto& p) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(p)); };
        // A value that is not an object becomes null, so setting one of these properties to empty
        // clears it.
        auto asObj = [](const rt::Variant& v) { return v.isObject() ? v.toObject() : nullptr; };
        t.property<L>(QStringLiteral("ObjectToEdit"), [](L& s) { return rt::Variant(s.ObjectToEdit); },
                      [asObj](L& s, const rt::Variant& v) { s.ObjectToEdit = asObj(v); });
        t.property<L>(QStringLiteral("DataRs"), [obj](L& s) { return obj(s.DataRs); },
                      [asObj](L& s, const rt::Variant& v) { s.DataRs = std::dynamic_pointer_cast<QX_IRecordset>(asObj(v)); });
        t.property<L>(QStringLiteral("AppObj"), [](L& s) { return rt::Variant(s.AppObj); },
                      [asObj](L& s, const rt::Variant& v) { s.AppObj = asObj(v); });
        t.property<L>(QStringLiteral("Defaults"), [](L& s) {
            // Created at the first reading, so a caller can add defaults without making the
            // collection first.
            if (!s.Defaults)
                s.Defaults = rt::Collection::create();
            return rt::Variant(s.Defaults);
        }, [asObj](L& s, const rt::Variant& v) { s.Defaults = std::dynamic_pointer_cast<rt::Collection>(asObj(v)); });
        t.property<L>(QStringLiteral("VisibleFields"), [](L& s) { return rt::Variant(s.VisibleFields); },
                      [asObj](L& s, const rt::Variant& v) { s.VisibleFields = std::dynamic_pointer_cast<rt::Collection>(asObj(v)); });
        t.property<L>(QStringLiteral("TitleStr"), [](L& s) { return rt::Variant(s.TitleStr); },
                      [](L& s, const rt::Variant& v) { s.TitleStr = valueText(v); });
        t.property<L>(QStringLiteral("ErrorIfEmpty"), [](L& s) { return rt::Variant(s.ErrorIfEmpty); },
                      [](L& s, const rt::Variant& v) { s.ErrorIfEmpty = v.toBool(); });
        t.property<L>(QStringLiteral("Entity"), [](L& s) { return rt::Variant(s.Entity); },
                      [asObj](L& s, const rt::Variant& v) { s.Entity = std::dynamic_pointer_cast<QX_Field>(asObj(v)); });
        t.property<L>(QStringLiteral("NoClicks"), [](L& s) { return rt::Variant(s.NoClicks); },
                      [](L& s, const rt::Variant& v) { s.NoClicks = v.toBool(); });
        t.property<L>(QStringLiteral("NoRequery"), [](L& s) { return rt::Variant(s.NoRequery); },
                      [](L& s, const rt::Variant& v) { s.NoRequery = v.toBool(); });
        t.property<L>(QStringLiteral("Fields"), [](L& s) { return rt::Variant(s.Fields); },
                      [asObj](L& s, const rt::Variant& v) { s.Fields = std::dynamic_pointer_cast<QX_DataMembers>(asObj(v)); });
        t.method<L>(QStringLiteral("Initialise"), [asObj](L& s, rt::Args& a) {
            s.Initialise(a.isEmpty() ? nullptr : asObj(a[0]));
            return rt::Variant();
        });
        t.method<L>(QStringLiteral("Disconnect"), [](L& s, rt::Args&) {
            s.Disconnect();
            return rt::Variant();
        });
        t.method<L>(QStringLiteral("Show"), [asObj](L& s, rt::Args& a) {
            s.Show(a.isEmpty() ? nullptr : std::dynamic_pointer_cast<OP_Description>(asObj(a[0])));
            return rt::Variant();
        });
        t.property<L>(QStringLiteral("descript"), [](L& s) { return rt::Variant(s.descript()); });
        t.property<L>(QStringLiteral("selected"), [](L& s) { return rt::Variant(s.selected()); });
        t.method<L>(QStringLiteral("SetObjectToEdit"), [asObj](L& s, rt::Args& a) {
            s.SetObjectToEdit(a.isEmpty() ? nullptr : asObj(a[0]));
            return rt::Variant();
        });
        t.method<L>(QStringLiteral("toString"), [asObj](L& s, rt::Args& a) {
            return rt::Variant(s.toString(std::dynamic_pointer_cast<QX_DataMember>(asObj(a.value(0))), a.value(1)));
        });
        t.method<L>(QStringLiteral("GetCellStyle"), [asObj](L& s, rt::Args& a) {
            return rt::Variant(s.GetCellStyle(std::dynamic_pointer_cast<QX_DataMember>(asObj(a.value(0)))));
        });
        t.method<L>(QStringLiteral("LoadStyle"), [](L& s, rt::Args& a) {
            s.LoadStyle(valueText(a.value(0)));
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}

QVector<int> KGUI_ListEdit::ColumnsInShownOrder(int count) const
{
    // Gives the grid's columns in the order the window shows them, without the hidden column 0. A
    // count of 5 with the order 3, 1 gives 3, 1, 2, 4: numbers outside the range or repeated are
    // passed over, and columns not named follow in their own order.
    QVector<int> order;
    for (int c : columnOrder_)
        if (c >= 1 && c < count && !order.contains(c))
            order << c;
    for (int c = 1; c < count; ++c)
        if (!order.contains(c))
            order << c;
    return order;
}
