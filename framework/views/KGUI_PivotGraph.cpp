// The pivot table and graph handler: its defaults, connection to the cube and the chart, the mouse
// gestures on the table, and showing an enquiry.
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/KGUI_PivotGraphParts.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/expr/OP_Description.h"
#include "framework/core/FrameworkState.h"
#include "framework/db/clsDatabase.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/GraphChartOle.h"

KGUI_PivotGraph::KGUI_PivotGraph()
    : selection_(OP_Expressions::create()), fieldMap_(OP_Expressions::create())
{
}

// Clears the flag that the guarded grid handlers check, then drops the links, since the cube is
// shared and may outlive this handler.
KGUI_PivotGraph::~KGUI_PivotGraph()
{
    *alive_ = false;
    for (auto& c : gridLinks_)
        c.disconnect();
}

std::shared_ptr<KGUI_PivotGraph> KGUI_PivotGraph::create() { return std::make_shared<KGUI_PivotGraph>(); }

void KGUI_PivotGraph::setDefaultConnectionSource(ConnectionSource source) { pivotDefaultConnection() = std::move(source); }
void KGUI_PivotGraph::setDefaultExtractor(Extractor extractor) { pivotDefaultExtractor() = std::move(extractor); }
void KGUI_PivotGraph::setDefaultDrillMenuPopper(DrillMenuPopper popper) { pivotDefaultPopper() = std::move(popper); }
void KGUI_PivotGraph::setDefaultBeeper(std::function<void()> beeper) { pivotDefaultBeeper() = std::move(beeper); }
void KGUI_PivotGraph::setDefaultEventYield(std::function<void()> yield) { pivotDefaultYield() = std::move(yield); }
void KGUI_PivotGraph::setEnquiryMenuCheck(std::function<bool()> check) { pivotEnquiryMenuCheck() = std::move(check); }
void KGUI_PivotGraph::setDefaultMenuPopper(MenuPopper popper) { pivotDefaultMenuPopper() = std::move(popper); }

// The handler's own source wins, then the default for all handlers, and only then the session's
// database. The fall-backs for type and database apply to that last case alone; what a source
// returns is used as it is.
KGUI_PivotGraph::Connection KGUI_PivotGraph::connection() const
{
    if (connection_)
        return connection_();
    if (pivotDefaultConnection())
        return pivotDefaultConnection()();
    Connection c;
    if (const auto db = FrameworkState::instance().TheDatabase) {
        c.connectType = db->Connect_Type;
        c.connectString = db->Connect_String;
        c.databaseType = db->DatabaseType;
        c.workFile = db->System_WorkFile;
        c.database = db->workDatabase();
    }
    if (c.databaseType.isEmpty())
        c.databaseType = QX_LibGlobals::DB_DatabaseType();
    if (!c.database)
        c.database = QX_LibGlobals::QX_DB();
    return c;
}

void KGUI_PivotGraph::yieldEvents() const
{
    if (pivotDefaultYield()) {
        pivotDefaultYield()();
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// ---- Connection ----------------------------------------------------------------------------------------

void KGUI_PivotGraph::Connect(const rt::ObjectPtr& pGrid, const rt::ObjectPtr& pGraph)
{
    rt::tryRun([&] {
        // The old links go first, or the former cube would keep driving this handler after Grid
        // points to another one.
        for (auto& c : gridLinks_)
            c.disconnect();
        gridLinks_.clear();
        // An object that is not a DCube leaves Grid null; wireGrid then connects nothing and the
        // other methods that test Grid return early.
        Grid = std::dynamic_pointer_cast<DCube>(pGrid);
        wireGrid();
    });
    // The chart host: an embedded chart ("OLE" holding a "Chart") is plotted by CubeToChart2 when the
    // view switches to it.
    rt::tryRun([&] { Graph = pGraph; });
    rt::tryRun([&] {
        if (Grid)
            Grid->setVisible(false);
        if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
            ole->setVisible(false);
    });
    GraphView = false;
}

void KGUI_PivotGraph::Disconnect()
{
    // Links are cut before Grid is released, so a cube still held elsewhere no longer reports
    // here.
    for (auto& c : gridLinks_)
        c.disconnect();
    gridLinks_.clear();
    Grid.reset();
    Graph.reset();
    // The last holder of a temporary table lets it go: it is dropped.
    rt::tryRun([&] { table_.reset(); });
}

void KGUI_PivotGraph::wireGrid()
{
    if (!Grid)
        return;
    // The handlers capture a bare this. The weak flag lets a notification that arrives during or
    // after destruction be recognised and ignored before this is touched.
    const std::weak_ptr<bool> alive = alive_;
    auto guard = [alive](auto fn) {
        return [alive, fn](auto... args) {
            if (const auto a = alive.lock(); a && *a)
                fn(args...);
        };
    };
    // Menus open on a right button-down only: the button-up, or any further notification of the same
    // click, opens nothing, so one click never stacks two menus. Mouse moves are ignored; a double
    // click switches a field heading's totals.
    gridLinks_.push_back(Grid->MouseDown.connect(guard([this](int button, int shift) { onMouseDown(button, shift); })));
    gridLinks_.push_back(Grid->DblClick.connect(guard([this]() { onFieldHeadingSwitch(); })));
    gridLinks_.push_back(Grid->AfterLayout.connect(guard([this]() { onLayout(); })));
    gridLinks_.push_back(Grid->AfterRecalc.connect(guard([this]() { onRecalc(); })));
    // Pairs with onRecalc, which loads the widths again after the recalculation.
    gridLinks_.push_back(Grid->BeforeRecalc.connect(guard([this]() { rt::tryRun([&] { ColWidth_Save(); }); })));
}

// ---- Gestures -------------------------------------------------------------------------------------------

void KGUI_PivotGraph::onMouseDown(int button, int shift)
{
    if (!Grid)
        return;
    DCube& cube = *Grid;
    if (button == dcRightButton) {
        rt::tryRun([&] { ColWidth_Save(); });
        const int area = cube.MouseArea();
        const bool rows = cube.RowFields().Count() > 0;
        // A field's own heading (its button): a row field's, or a column field's, which has no column.
        const bool fieldHeading = (area == dcAreaRowHeadings && rows && cube.MouseCol() < 0) ||
                                  (area == dcAreaColHeadings && cube.MouseCol() < 0 && cube.MouseRow() < 0);
        // The column headings: the settings of the clicked column.
        if (area == dcAreaColHeadings && rows && !fieldHeading) {
            try {
                const int col = cube.MouseCol();
                // Selects the clicked column over all rows before the menu opens, because
                // SortByData and DisplayAs find their data field from the selection's start
                // column.
                cube.setSelStartRow(0);
                cube.setSelEndRow(cube.RowCount() - 1);
                cube.setSelStartCol(col);
                cube.setSelEndCol(col);
                PopupMenu menu;
                menu.name = QStringLiteral("Menu_Settings");
                menu.checked.insert(QStringLiteral("Menu_Blank_Zeroes"), BlankZeroes);
                popMenu(menu);
            } catch (...) {
                if (const auto app = QX_LibGlobals::QX_Application())
                    app->ReportError();
            }
            return;
        }
        // A field's heading: its totals and its codes or names.
        DCubeField* field = nullptr;
        if (fieldHeading)
            rt::tryRun([&] { field = cube.MouseField(); });
        if (field) {
            rt::tryRun([&] {
                // Remembered before the menu opens, because the chosen item comes back later as a
                // separate command that no longer carries the clicked field.
                rightField_ = field->Name();
                rightArea_ = area;
                PopupMenu menu;
                menu.name = QStringLiteral("Menu_RowFields");
                // Only one of the two totals items is visible. A field without totals offers
                // Menu_Show_Totals, enabled only when TotalsAllowed agrees; a field with totals
                // offers Menu_Hide_Totals.
                const bool shows = field->Totals() != dcTotalsNone;
                menu.visible.insert(QStringLiteral("Menu_Hide_Totals"), shows);
                // Totals the enquiry forbids are offered greyed, so that the menu never opens empty
                // and the user sees that there are none to show.
                menu.visible.insert(QStringLiteral("Menu_Show_Totals"), !shows);
                menu.enabled.insert(QStringLiteral("Menu_Show_Totals"), TotalsAllowed(area, field->Name()));
                const QX_FieldPtr fld = dictionaryField(variableTextOf(*field));
                // Codes are offered only for a field whose dictionary entry has a code table and
                // which shows names now; names are offered whenever codes are showing.
                const bool coded = fld && !pivotBlank(fld->codeTable());
                const bool codes = ShowsCodes(field->Name());
                menu.visible.insert(QStringLiteral("Menu_Show_Codes"), coded && !codes);
                menu.visible.insert(QStringLiteral("Menu_Show_Names"), codes);
                popMenu(menu);
            });
            return;
        }
        // Reached for a right click elsewhere on the table, and also for a field heading whose
        // field could not be obtained.
        try {
            Show_Drill_Down_Menu();
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                app->ReportError();
        }
        return;
    }
    // Only a left click level with a row goes on to make a selection; a negative row, as on the
    // headings above, leaves it alone.
    if (button != dcLeftButton || cube.MouseRow() < 0)
        return;
    try {
        const int row = cube.MouseRow();
        // A click on a row's heading has no column, so the selection is widened to every column.
        if (cube.MouseCol() < 0) {
            cube.setSelStartCol(0);
            cube.setSelEndCol(cube.ColCount() - 1);
        }
        // Shift only ever extends the range. With rows 3 to 5 selected, a click on row 8 gives 3
        // to 8, on row 1 gives 1 to 5, and on row 4 changes nothing.
        if (shift & dcShiftMask) {
            if (row < cube.SelStartRow())
                cube.setSelStartRow(row);
            if (row > cube.SelEndRow())
                cube.setSelEndRow(row);
        }
        // Comes last because it builds the filter items from the selection as just widened.
        SelectInGrid();
    } catch (...) {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportError();
    }
}

void KGUI_PivotGraph::onFieldHeadingSwitch()
{
    if (!Grid)
        return;
    DCube& cube = *Grid;
    DCubeField* field = nullptr;
    rt::tryRun([&] { field = cube.MouseField(); });
    if (!field)
        return;
    // Switching totals can make the cube lay itself out anew; the widths saved here are loaded
    // again at the end, even when the switch fails.
    rt::tryRun([&] { ColWidth_Save(); });
    try {
        const int area = cube.MouseArea();
        const bool rowHeading = area == dcAreaRowHeadings && cube.MouseCol() == -1;
        const bool colHeading = area == dcAreaColHeadings && cube.MouseRow() == -1;
        if (rowHeading || colHeading) {
            // Totals can be switched off at any time, but on only where TotalsAllowed agrees.
            if (field->Totals() != dcTotalsNone)
                field->setTotals(dcTotalsNone);
            else if (TotalsAllowed(area, field->Name()))
                field->setTotals(dcTotalsOn);
        }
    } catch (...) {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportError();
    }
    rt::tryRun([&] { ColWidth_Load(); });
}

void KGUI_PivotGraph::popMenu(const PopupMenu& menu)
{
    // The handler's own popper comes before the default; with neither set, no menu opens.
    const MenuPopper& pop = menuPopper_ ? menuPopper_ : pivotDefaultMenuPopper();
    if (pop)
        pop(menu);
}

void KGUI_PivotGraph::onLayout()
{
    // The filters are folded in before ViewChanged is raised, so that listeners read the new
    // description. Each step has its own tryRun, so a failure in one does not stop the next.
    rt::tryRun([&] { FilterInGrid(); });
    rt::tryRun([&] { ViewChanged.raise(); });
    // A field moved over or under a variable without totals loses its totals.
    rt::tryRun([&] {
        if (!Grid)
            return;
        for (const auto& [fields, area] : {std::pair<DCubeFields*, int>{&Grid->RowFields(), dcAreaRowHeadings},
                                           std::pair<DCubeFields*, int>{&Grid->ColFields(), dcAreaColHeadings}})
            for (int i = 0; i < fields->Count(); ++i) {
                DCubeField& f = fields->Item(i);
                // Checked again after each layout, since moving a field changes which fields are
                // nested in it and so what TotalsAllowed answers.
                if (f.Totals() != dcTotalsNone && !TotalsAllowed(area, f.Name()))
                    f.setTotals(dcTotalsNone);
            }
    });
}

void KGUI_PivotGraph::onRecalc()
{
    // The cube recomputes while the handler configures it; the description is folded at the end.
    if (!DataValid)
        return;
    rt::tryRun([&] { FilterInGrid(); });
    rt::tryRun([&] { ViewChanged.raise(); });
    // Puts back the widths that the BeforeRecalc handler saved.
    rt::tryRun([&] { ColWidth_Load(); });
}

// ---- Show ------------------------------------------------------------------------------------------------

void KGUI_PivotGraph::Show(const OP_DescriptionPtr& desc)
{
    const auto tracer = QX_Lib::EnterTracer(kPivotClass, QStringLiteral("KGUI_IShowResults_Show"),
                                            desc ? desc->toString() : QString());
    // Hidden before anything else, so an enquiry without data items leaves no earlier table on
    // screen, and the user does not watch the cube being configured.
    rt::tryRun([&] {
        if (Grid)
            Grid->setVisible(false);
    });
    if (!desc || !desc->Data() || desc->Data()->Count() == 0)
        return;
    rt::tryRun([&] { Proc::WriteLog(QStringLiteral("--- PivotGraph display for ") + desc->toString()); });
    auto results = OP_Expressions::create();
    std::shared_ptr<DB_Object> table;
    // The handler's own extractor wins over the default; without either, the data engine extracts
    // into a "DB_Table".
    const Extractor& extract = extractor_ ? extractor_ : pivotDefaultExtractor();
    if (extract)
        extract(desc, results, table);
    else
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Table"), results, table, true);
    // The new table is still in a local variable here, so when extraction gives none, the previous
    // table stays held.
    if (!table)
        rt::raise(91, kPivotClass + QStringLiteral("::Show"), QStringLiteral("Object variable or With block variable not set"));
    // The previous table is released only now: the cube reads the new one from here on.
    table_ = table;
    // Built from the data items and the grouping alone: texts "Sales" and "Region" give
    // "Sales-Region". Enquiries that differ only in their filters therefore share one saved
    // arrangement.
    templateKey_ = desc->Data()->toString() + QLatin1Char('-') + desc->BreakBy()->toString();
    // The fields must exist before the saved settings can be applied to them. An error from either
    // call reaches the caller and leaves the table hidden.
    ConfigureCube(desc, rt::Collection::create(rt::Collection::Policy::Lenient), table->Name(), results);
    RestoreTableSettings(templateKey_);
    rt::tryRun([&] {
        // The table reappears only when the configuration completed and the handler is not in
        // graph view.
        if (Grid && DataValid && !GraphView)
            Grid->setVisible(true);
    });
}

// Never null: before a description is set, each call gives a new empty one, so changes made to it
// are not kept.
OP_DescriptionPtr KGUI_PivotGraph::descript() { return shown_ ? shown_ : OP_Description::create(); }

// Hands out the handler's own list, not a copy, so a caller that changes it changes the selection.
OP_ExpressionsPtr KGUI_PivotGraph::selected() { return selection_; }
