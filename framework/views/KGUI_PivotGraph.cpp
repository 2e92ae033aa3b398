#include "framework/views/KGUI_PivotGraph.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/views/KGUI_CopyOptions.h"
#include "framework/views/KGUI_Layouts.h"
#include "framework/views/KGUI_ListExchange.h"
#include "framework/views/KGUI_PasteText.h"
#include "framework/views/KGUI_Workbook.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/db/clsDatabase.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/DCube.h"
#include "platform/widgets/DCubeFormula.h"
#include "platform/widgets/GraphChart.h"
#include "platform/widgets/GraphChartControl.h"
#include "platform/widgets/GraphChartOle.h"
#include "platform/widgets/GraphChartSheet.h"
#include "platform/widgets/GraphChartRender.h"
#include "platform/office/PptxPresentation.h"
#include "platform/runtime/HostServices.h"
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <cmath>

namespace {

const QString kPivotClass = QStringLiteral("KGUI_PivotGraph");
// 1 January 1980 as a date serial: the day the cube's day counts start from.
constexpr double kPivotDayZero = 29221.0;

bool pivotSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool pivotBlank(const rt::Variant& v)
{
    return v.isEmpty() || v.isNull() || (v.isString() && (v.toString().trimmed().isEmpty() || v.toString() == QLatin1String("**BLANK**")));
}

// A stored value as a key that tells Null, Empty, numbers and texts apart.
QString pivotValueKey(const rt::Variant& v)
{
    if (v.isEmpty())
        return QStringLiteral("\x01E");
    if (v.isNull())
        return QStringLiteral("\x01N");
    if (v.isNumber() || v.isDate())
        return QStringLiteral("\x01#") + v.toInvariantString();
    return QStringLiteral("\x01T") + v.toString();
}

KGUI_PivotGraph::ConnectionSource& pivotDefaultConnection()
{
    static KGUI_PivotGraph::ConnectionSource source;
    return source;
}
KGUI_PivotGraph::Extractor& pivotDefaultExtractor()
{
    static KGUI_PivotGraph::Extractor extractor;
    return extractor;
}
KGUI_PivotGraph::DrillMenuPopper& pivotDefaultPopper()
{
    static KGUI_PivotGraph::DrillMenuPopper popper;
    return popper;
}
std::function<void()>& pivotDefaultBeeper()
{
    static std::function<void()> beeper;
    return beeper;
}
std::function<bool()>& pivotEnquiryMenuCheck()
{
    static std::function<bool()> check;
    return check;
}
KGUI_PivotGraph::MenuPopper& pivotDefaultMenuPopper()
{
    static KGUI_PivotGraph::MenuPopper popper;
    return popper;
}
std::function<void()>& pivotDefaultYield()
{
    static std::function<void()> yield;
    return yield;
}

// A calculated data field: the output item's expression over its operands' aggregates, computed by
// the data engine's calculator with the operands keyed by their cube names. An item the calculator
// cannot compute (12343) leaves its cells empty; the first such failure is logged.
class PivotItemFormula : public DCubeFormula {
public:
    PivotItemFormula(OP_ExpressionPtr formula, QStringList operands, QString caption)
        : formula_(std::move(formula)), operands_(std::move(operands)), caption_(std::move(caption))
    {
    }
    QStringList Operands() const override { return operands_; }
    std::optional<double> Evaluate(const std::vector<double>& values) const override
    {
        if (failed_)
            return std::nullopt;
        auto collection = rt::Collection::create(rt::Collection::Policy::Lenient);
        for (int i = 0; i < operands_.size() && size_t(i) < values.size(); ++i)
            collection->Add(rt::Variant(values[size_t(i)]), operands_[i]);
        try {
            const rt::Variant v = QX_Lib::QX_Compute(formula_, collection);
            if (v.isEmpty() || v.isNull() || !v.isNumeric())
                return std::nullopt;
            return v.toDouble();
        } catch (const rt::RuntimeError& e) {
            if (e.number() == 12343) {
                failed_ = true;
                rt::tryRun([&] {
                    Proc::WriteLog(QStringLiteral("PivotGraph: cannot compute ") + caption_ + QStringLiteral(": ") + e.description());
                });
            }
            return std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    OP_ExpressionPtr formula_;
    QStringList operands_;
    QString caption_;
    mutable bool failed_ = false;
};

// Walks an expression tree, calling fn on every variable node (inside operations and lists).
void pivotEachVariable(const OP_ExpressionPtr& ex, const std::function<void(const OP_VariablePtr&)>& fn)
{
    if (!ex)
        return;
    if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex)) {
        fn(v);
        return;
    }
    if (auto args = ex->Arguments())
        for (const OP_ExpressionPtr& a : *args)
            pivotEachVariable(a, fn);
}

void pivotRemoveByText(const OP_ExpressionsPtr& list, const QString& text)
{
    if (!list)
        return;
    for (int i = list->Count(); i >= 1; --i)
        if (OP_Expression::textOf(list->item(i)).compare(text, Qt::CaseInsensitive) == 0)
            list->Remove(i);
}

bool pivotContainsText(const OP_ExpressionsPtr& list, const QString& text)
{
    if (!list)
        return false;
    for (const OP_ExpressionPtr& e : *list)
        if (OP_Expression::textOf(e).compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

KGUI_PivotGraph::KGUI_PivotGraph()
    : selection_(OP_Expressions::create()), fieldMap_(OP_Expressions::create())
{
}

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
        for (auto& c : gridLinks_)
            c.disconnect();
        gridLinks_.clear();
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
        // The column headings: the settings of the clicked column.
        if (area == dcAreaColHeadings && rows) {
            try {
                const int col = cube.MouseCol();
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
        // A row field's heading: its totals and its codes or names.
        DCubeField* field = nullptr;
        if (area == dcAreaRowHeadings && rows && cube.MouseCol() < 0)
            rt::tryRun([&] { field = cube.MouseField(); });
        if (field) {
            rt::tryRun([&] {
                rightField_ = field->Name();
                rightArea_ = area;
                PopupMenu menu;
                menu.name = QStringLiteral("Menu_RowFields");
                const bool shows = field->Totals() != dcTotalsNone;
                menu.visible.insert(QStringLiteral("Menu_Hide_Totals"), shows);
                menu.visible.insert(QStringLiteral("Menu_Show_Totals"), !shows && TotalsAllowed(area, field->Name()));
                const QX_FieldPtr fld = dictionaryField(variableTextOf(*field));
                const bool coded = fld && !pivotBlank(fld->codeTable());
                const bool codes = ShowsCodes(field->Name());
                menu.visible.insert(QStringLiteral("Menu_Show_Codes"), coded && !codes);
                menu.visible.insert(QStringLiteral("Menu_Show_Names"), codes);
                popMenu(menu);
            });
            return;
        }
        try {
            Show_Drill_Down_Menu();
        } catch (...) {
            if (const auto app = QX_LibGlobals::QX_Application())
                app->ReportError();
        }
        return;
    }
    if (button != dcLeftButton || cube.MouseRow() < 0)
        return;
    try {
        const int row = cube.MouseRow();
        if (cube.MouseCol() < 0) {
            cube.setSelStartCol(0);
            cube.setSelEndCol(cube.ColCount() - 1);
        }
        if (shift & dcShiftMask) {
            if (row < cube.SelStartRow())
                cube.setSelStartRow(row);
            if (row > cube.SelEndRow())
                cube.setSelEndRow(row);
        }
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
    rt::tryRun([&] { ColWidth_Save(); });
    try {
        const int area = cube.MouseArea();
        const bool rowHeading = area == dcAreaRowHeadings && cube.MouseCol() == -1;
        const bool colHeading = area == dcAreaColHeadings && cube.MouseRow() == -1;
        if (rowHeading || colHeading) {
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
    const MenuPopper& pop = menuPopper_ ? menuPopper_ : pivotDefaultMenuPopper();
    if (pop)
        pop(menu);
}

void KGUI_PivotGraph::onLayout()
{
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
    rt::tryRun([&] { ColWidth_Load(); });
}

// ---- Show ------------------------------------------------------------------------------------------------

void KGUI_PivotGraph::Show(const OP_DescriptionPtr& desc)
{
    const auto tracer = QX_Lib::EnterTracer(kPivotClass, QStringLiteral("KGUI_IShowResults_Show"),
                                            desc ? desc->toString() : QString());
    rt::tryRun([&] {
        if (Grid)
            Grid->setVisible(false);
    });
    if (!desc || !desc->Data() || desc->Data()->Count() == 0)
        return;
    rt::tryRun([&] { Proc::WriteLog(QStringLiteral("--- PivotGraph display for ") + desc->toString()); });
    auto results = OP_Expressions::create();
    std::shared_ptr<DB_Object> table;
    const Extractor& extract = extractor_ ? extractor_ : pivotDefaultExtractor();
    if (extract)
        extract(desc, results, table);
    else
        QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_Table"), results, table, true);
    if (!table)
        rt::raise(91, kPivotClass + QStringLiteral("::Show"), QStringLiteral("Object variable or With block variable not set"));
    // The previous table is released only now: the cube reads the new one from here on.
    table_ = table;
    templateKey_ = desc->Data()->toString() + QLatin1Char('-') + desc->BreakBy()->toString();
    ConfigureCube(desc, rt::Collection::create(rt::Collection::Policy::Lenient), table->Name(), results);
    RestoreTableSettings(templateKey_);
    rt::tryRun([&] {
        if (Grid && DataValid && !GraphView)
            Grid->setVisible(true);
    });
}

OP_DescriptionPtr KGUI_PivotGraph::descript() { return shown_ ? shown_ : OP_Description::create(); }

OP_ExpressionsPtr KGUI_PivotGraph::selected() { return selection_; }

// ---- Table settings ----------------------------------------------------------------------------------

QString KGUI_PivotGraph::settingsName(const DCubeField& field) const
{
    // A field of the enquiry is saved under its expression's text; the placeholder ("0") and the
    // "No breakdowns" page field ("Null") under their cube names, which no other field can carry.
    const OP_ExpressionPtr e = fieldMap_->item(field.Name());
    return e ? OP_Expression::textOf(e) : field.Name();
}

DCubeField* KGUI_PivotGraph::fieldByName(const QString& name) const
{
    if (!Grid || name.isEmpty())
        return nullptr;
    return Grid->Fields().Find(name);
}

void KGUI_PivotGraph::SaveTableSettings(const QString& key)
{
    if (Proc::IsBlank(rt::Variant(key)) || !Grid)
        return;
    DCube& cube = *Grid;
    KGUI_Layouts store;

    // Totals: the variables of the visible row and column fields that show them.
    auto totals = OP_Expressions::create();
    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        if ((f.Orientation() != dcRow && f.Orientation() != dcColumn) || f.Totals() == dcTotalsNone || !f.Visible())
            continue;
        if (const OP_ExpressionPtr e = fieldMap_->item(f.Name()))
            totals->Add(e->Copy());
    }
    const QString totalsText = totals->Count() > 0 ? OP_List::create(totals)->toString() : QString();
    const long code = store.SavePivotSettings(key, totalsText, rankingText_, rankingAscending_);

    // The width of a data field is that of the first grid column showing it.
    QHash<QString, double> widths;
    rt::tryRun([&] {
        const int count = cube.ColCount();
        for (int c = 0; c < count; c = cube.GetNextCol(c)) {
            rt::tryRun([&] {
                const double w = cube.ColWidth(c);
                if (w > 0) {
                    const QString name = GetDataField(c).Name().toLower();
                    if (!widths.contains(name))
                        widths.insert(name, w);
                }
            });
            yieldEvents();
        }
    });

    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        if (!f.Visible() && !dataFields_.contains(f.Name(), Qt::CaseInsensitive))
            continue;
        KGUI_Layouts::Column row;
        row.name = settingsName(f);
        row.showCodes = ShowsCodes(f.Name());
        row.width = f.Visible() && f.Orientation() == dcData ? widths.value(f.Name().toLower(), f.Width()) : f.Width();
        row.visible = f.Visible();
        row.displayAs = rt::Variant(f.DisplayMode());
        row.orientation = rt::Variant(f.Orientation());
        store.SaveColumn(code, row);
    }
}

void KGUI_PivotGraph::RestoreTableSettings(const QString& key)
{
    if (Proc::IsBlank(rt::Variant(key)) || !Grid)
        return;
    KGUI_Layouts store;
    if (!store.isOpen())
        return;
    const KGUI_Layouts::Settings saved = store.Read(key);
    if (!saved.found)
        return;
    DCube& cube = *Grid;

    QSet<QString> savedTotals;  // variable texts, lower case
    rt::tryRun([&] {
        if (Proc::IsBlank(rt::Variant(saved.totals)))
            return;
        auto parser = OP_Parse::create();
        parser->Initialise(saved.totals);
        OP_ExpressionPtr list;
        parser->ListOfExpr(list);
        if (!list || !list->Arguments())
            return;
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(list->Arguments(), vars, false, false);
        for (const OP_ExpressionPtr& v : *vars)
            savedTotals.insert(OP_Expression::textOf(v).toLower());
    });
    rt::tryRun([&] {
        rankingText_ = saved.sortFields.value(0);
        rankingAscending_ = saved.ascending;
    });

    const QVector<KGUI_Layouts::Column> rows = saved.code > 0 ? store.Columns(saved.code) : QVector<KGUI_Layouts::Column>();
    QHash<QString, double> widths;  // data field (cube name, lower case) -> width of its columns
    for (int i = 0; !rows.isEmpty() && i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        const KGUI_Layouts::Column* row = store.Find(rows, settingsName(f));
        // Rows saved before fields without a variable carried their cube name.
        if (!row && !std::dynamic_pointer_cast<OP_Variable>(fieldMap_->item(f.Name())))
            row = store.Find(rows, QStringLiteral("Fld") + QString::number(i));
        if (!row)
            continue;
        if (row->showCodes && !ShowsCodes(f.Name())) {
            showCodes_.insert(f.Name().toLower());
            ShowFieldCodes(f.Name());
        }
        f.setWidth(row->width);
        widths.insert(f.Name().toLower(), row->width);
        if (!row->visible)
            f.setVisible(false);
        rt::tryRun([&] {
            if (!row->orientation.isEmpty())
                f.setOrientation(int(row->orientation.toLong()));
        });
        rt::tryRun([&] {
            if (row->displayAs.isEmpty())
                return;
            const int mode = int(row->displayAs.toLong());
            f.setDisplayMode(mode);
            if (mode == dcDisplayShareOfColumn || mode == dcDisplayShareOfRow)
                f.setNumberFormat(QStringLiteral("0.0%"));
        });
        if (f.Orientation() == dcRow || f.Orientation() == dcColumn) {
            const QString text = variableTextOf(f).toLower();
            f.setTotals(!text.isEmpty() && savedTotals.contains(text) && !noTotals_.contains(text) ? dcTotalsOn : dcTotalsNone);
        }
    }

    if (rankingText_.trimmed().isEmpty())
        // Nothing ranked: a table without a visible data field has nothing to unrank either.
        rt::tryRun([&] { SortByData(dcRankNone, QString()); });
    else
        SortByData(rankingAscending_ ? dcRankAscending : dcRankDescending, rankingText_);

    rt::tryRun([&] {
        const int count = cube.ColCount();
        for (int c = 0; c < count; c = cube.GetNextCol(c)) {
            rt::tryRun([&] {
                const auto w = widths.constFind(GetDataField(c).Name().toLower());
                if (w != widths.constEnd() && *w > 0)
                    cube.setColWidth(c, *w);
            });
            yieldEvents();
        }
        cube.RefreshDisplay();
    });
    FilterInGrid();
    ViewChanged.raise();
}

// ---- Field operations --------------------------------------------------------------------------------

void KGUI_PivotGraph::SortByData(int mode, const QString& text)
{
    if (!Grid)
        return;
    ColWidth_Save();
    DCubeField* data = nullptr;
    if (text.trimmed().isEmpty()) {
        data = &GetDataField(Grid->SelStartCol());
    } else {
        for (int i = 0; i < Grid->DataFields().Count() && !data; ++i) {
            DCubeField& f = Grid->DataFields().Item(i);
            const OP_ExpressionPtr e = fieldMap_->item(f.Name());
            if (e && OP_Expression::textOf(e).compare(text, Qt::CaseInsensitive) == 0)
                data = &f;
        }
    }
    if (!data)
        return;
    rankingText_ = mode == dcRankNone ? QString() : OP_Expression::textOf(fieldMap_->item(data->Name()));
    rankingAscending_ = mode == dcRankAscending;
    for (int i = 0; i < Grid->RowFields().Count(); ++i) {
        DCubeField& f = Grid->RowFields().Item(i);
        f.setRankingDataPos(data->position());
        f.setRankingMode(mode);
    }
    yieldEvents();
    ColWidth_Load();
}

void KGUI_PivotGraph::DisplayAs(int disp)
{
    if (!Grid)
        return;
    DCubeField& f = GetDataField(Grid->SelStartCol());
    f.setDisplayMode(disp);
    rt::tryRun([&] {
        if (disp == dcDisplayShareOfColumn || disp == dcDisplayShareOfRow) {
            f.setNumberFormat(QStringLiteral("0.0%"));
        } else {
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(fieldMap_->item(f.Name()));
            f.setNumberFormat(var ? var->Format() : QString());
        }
    });
}

bool KGUI_PivotGraph::TotalsAllowed(int area, const QString& fieldName)
{
    if (!Grid || (area != dcAreaRowHeadings && area != dcAreaColHeadings))
        return false;
    DCubeFields& fields = area == dcAreaRowHeadings ? Grid->RowFields() : Grid->ColFields();
    DCubeField* named = fields.Find(fieldName);
    if (!named)
        return false;
    const int p = named->position();
    for (int i = 0; i < fields.Count(); ++i) {
        DCubeField& f = fields.Item(i);
        if (f.position() < p)
            continue;
        const OP_ExpressionPtr e = fieldMap_->item(f.Name());
        if (e && noTotals_.contains(OP_Expression::textOf(e).toLower()))
            return false;
    }
    return true;
}

void KGUI_PivotGraph::ShowFieldCodes(const QString& fieldName)
{
    DCubeField* f = fieldByName(fieldName);
    if (!f)
        return;
    const QString text = variableTextOf(*f);
    const QX_FieldPtr fld = dictionaryField(text);
    rt::tryRun([&] {
        const bool codes = ShowsCodes(f->Name());
        const auto convert = QX_LibGlobals::QX_Convert();
        QHash<QString, rt::Variant> map;
        for (int k = 0; k < f->ItemCount(); ++k) {
            const QString v = f->Item(k).ValueText();
            const rt::Variant value = storedValue(fld, f->Item(k).Value());
            QString caption = v;
            if (!codes)
                rt::tryRun([&] {
                    if (convert && fld)
                        caption = convert->toString(fld, value, true);
                });
            f->setItemCaption(k, caption);
            if (!map.contains(caption))
                map.insert(caption, value);
        }
        // The captions shown either way lead back to their stored values.
        if (!text.isEmpty()) {
            QHash<QString, rt::Variant>& kept = valueMaps_[text.toLower()];
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                if (!kept.contains(it.key()))
                    kept.insert(it.key(), it.value());
        }
        if (Grid)
            Grid->RefreshDisplay();
    });
}

void KGUI_PivotGraph::ToggleTotals()
{
    try {
        if (!Grid)
            return;
        DCubeField* f = Grid->MouseField();
        if (!f)
            return;
        const int area = Grid->MouseArea();
        const bool rowHeading = area == dcAreaRowHeadings && Grid->MouseCol() == -1;
        const bool colHeading = area == dcAreaColHeadings && Grid->MouseRow() == -1;
        if (!rowHeading && !colHeading)
            return;
        if (f->Totals() != dcTotalsNone)
            f->setTotals(dcTotalsNone);
        else if (!noTotals_.contains(variableTextOf(*f).toLower()))
            f->setTotals(dcTotalsOn);
    } catch (...) {
        // The field under the mouse went away: nothing to switch.
    }
}

// ---- Configuration ---------------------------------------------------------------------------------------

QString KGUI_PivotGraph::GetSourceExpr(const OP_ExpressionPtr& ex)
{
    if (!ex)
        return QString();
    const OP_ExpressionPtr copy = ex->Copy();
    if (auto v = std::dynamic_pointer_cast<OP_Variable>(copy)) {
        // A variable alone: its column, or its formula in brackets.
        const QString db = v->DBName().toString();
        if (!pivotBlank(v->DBName()))
            return db;
        return v->expr() ? QLatin1Char('(') + GetSourceExpr(v->expr()) + QLatin1Char(')') : v->Name();
    }
    pivotEachVariable(copy, [](const OP_VariablePtr& v) {
        QString text;
        if (!pivotBlank(v->DBName()))
            text = v->DBName().toString();
        else if (v->expr())
            text = QLatin1Char('(') + GetSourceExpr(v->expr()) + QLatin1Char(')');
        else
            text = v->Name();
        v->setExpr(nullptr);
        v->setName(text);
    });
    return copy->toString();
}

QString KGUI_PivotGraph::CubeSourceExpr(const QString& e, int dataType, const QString& databaseType)
{
    // Literals that do not depend on the server's language or date settings.
    if (dataType == 8) {
        if (pivotSame(databaseType, "ACCESS"))
            return QStringLiteral("DateDiff('d',#01-Jan-1980#,") + e + QLatin1Char(')');
        if (pivotSame(databaseType, "SQLSRV"))
            return QStringLiteral("DateDiff(day,'19800101',") + e + QLatin1Char(')');
        return QStringLiteral("TRUNC(") + e + QStringLiteral(") - DATE '1980-01-01'");
    }
    if (dataType == 22) {
        if (pivotSame(databaseType, "ACCESS"))
            return QStringLiteral("DateDiff('s',#00:00:00#,") + e + QLatin1Char(')');
        if (pivotSame(databaseType, "SQLSRV"))
            return QStringLiteral("DateDiff(s,'00:00:00',") + e + QLatin1Char(')');
        return QStringLiteral("((") + e + QStringLiteral(") - TRUNC(") + e + QStringLiteral(")) * 86400");
    }
    return e;
}

int KGUI_PivotGraph::AggregateCode(const QString& method) { return pivotSame(method, "AVG") ? dcAverage : dcSum; }

int KGUI_PivotGraph::TotalCode(const QString& method)
{
    if (pivotSame(method, "SUM"))
        return 1;
    if (pivotSame(method, "AVG"))
        return 2;
    return 0;
}

void KGUI_PivotGraph::resetForConfigure()
{
    fieldMap_ = OP_Expressions::create();
    sourceMap_.clear();
    valueMaps_.clear();
    showCodes_.clear();
    dataFields_.clear();
    noTotals_.clear();
}

QX_FieldPtr KGUI_PivotGraph::dictionaryField(const QString& variableText) const
{
    const auto fields = QX_LibGlobals::QX_Fields();
    return fields && !variableText.isEmpty() ? fields->item(variableText) : nullptr;
}

rt::Variant KGUI_PivotGraph::storedValue(const QX_FieldPtr& fld, const rt::Variant& cubeValue) const
{
    if (cubeValue.isEmpty() || cubeValue.isNull())
        return cubeValue;
    if (cubeValue.isString() && cubeValue.toString().trimmed().isEmpty())
        return rt::Variant::null();
    const int type = fld ? fld->dataType() : 0;
    if (type == 8)
        return rt::Variant::date(kPivotDayZero + cubeValue.toDouble());
    if (type == 22)
        return rt::Variant::date(cubeValue.toDouble() / 86400.0);
    return cubeValue;
}

QString KGUI_PivotGraph::variableTextOf(const DCubeField& field) const
{
    const OP_ExpressionPtr e = fieldMap_->item(field.Name());
    return std::dynamic_pointer_cast<OP_Variable>(e) ? OP_Expression::textOf(e) : QString();
}

OP_ExpressionPtr KGUI_PivotGraph::FieldExpr(const QString& cubeName) const { return fieldMap_->item(cubeName); }

rt::Variant KGUI_PivotGraph::MappedValue(const QString& variable, const QString& shown) const
{
    const auto map = valueMaps_.constFind(variable.toLower());
    if (map == valueMaps_.constEnd())
        return rt::Variant();
    return map->value(shown);
}

void KGUI_PivotGraph::addCalculatedFormula(DCubeField& field, const OP_ExpressionPtr& item)
{
    // The item's formula with each variable reading its cube field's aggregate by cube name.
    std::function<OP_ExpressionPtr(const OP_ExpressionPtr&)> rewrite;
    QStringList operands;
    rewrite = [&](const OP_ExpressionPtr& ex) -> OP_ExpressionPtr {
        if (!ex)
            return ex;
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(ex)) {
            const QString e = GetSourceExpr(v);
            const auto found = sourceMap_.constFind(e.toLower());
            if (found == sourceMap_.constEnd() && v->expr() && pivotBlank(v->DBName()))
                return rewrite(v->expr());
            const QString cube = found != sourceMap_.constEnd() ? *found : e;
            auto operand = OP_Variable::create(cube);
            operand->setDBName(cube);
            if (!operands.contains(cube))
                operands << cube;
            return operand;
        }
        const OP_ExpressionPtr copy = ex->Copy();
        // A function call keeps its name (its first argument); the calculator decides whether it can
        // compute it.
        const auto call = std::dynamic_pointer_cast<OP_Operation>(copy);
        const int first = call && call->Operator() == OP_Function ? 2 : 1;
        if (auto args = copy->Arguments())
            for (int i = first; i <= args->Count(); ++i)
                args->Replace(i, rewrite(args->item(i)));
        return copy;
    };
    const OP_ExpressionPtr formula = rewrite(item);
    field.setCalculated(true, std::make_shared<PivotItemFormula>(formula, operands, OP_Expression::textOf(item)));
}

void KGUI_PivotGraph::ConfigureCube(const OP_DescriptionPtr& desc, const rt::CollectionPtr& horList, const QString& Domain,
                                    const OP_ExpressionsPtr& results)
{
    const auto tracer = QX_Lib::EnterTracer(kPivotClass, QStringLiteral("ConfigureCube"),
                                            (desc ? desc->toString() : QString()) + QStringLiteral(", ... , ") + Domain +
                                                QStringLiteral(", ..."));
    if (!Grid)
        rt::raise(91, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("Object variable or With block variable not set"));
    DCube& cube = *Grid;

    // Dimensions: the group-by items' variables, and the entities among the other items' variables.
    QSet<QString> dimensions;
    const int breakDowns = QX_Lib::NumBreakDowns();
    {
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(OP_Lib::OP_SubList(results, 1, breakDowns), vars, true, false);
        for (const OP_ExpressionPtr& e : *vars)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(e))
                dimensions.insert(v->DBName().toString().toLower());
        auto rest = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(OP_Lib::OP_SubList(results, breakDowns + 1, 32000), rest, true, false);
        for (const OP_ExpressionPtr& e : *rest)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(e); v && v->Field() && v->Field()->IsEntity())
                dimensions.insert(v->DBName().toString().toLower());
    }

    // The column fields of the previous display return to the columns.
    if (horList) {
        const rt::CollectionPtr previous = GetHorFields();
        for (int i = 1; i <= previous->Count(); ++i) {
            const QString text = previous->Item(rt::Variant(i)).toString();
            horList->Add(rt::Variant(text), text);
        }
    }
    cube.Fields().DeleteAll();

    resetForConfigure();
    const OP_ExpressionsPtr noTotals = OP_Lib::OP_GetNoTTLbyList(desc);
    for (const OP_ExpressionPtr& e : *noTotals)
        noTotals_ << OP_Expression::textOf(e).toLower();
    DataValid = false;
    shown_ = desc;

    bool same = false;
    try {
        same = lastConfigured_ && lastConfigured_->Equals(desc);
    } catch (...) {
        same = false;
    }
    lastConfigured_ = std::static_pointer_cast<OP_Description>(desc->Copy());

    const Connection conn = connection();
    rt::tryRun([&] {
        if (!pivotSame(conn.connectType, "ODBC")) {
            if (cube.DCDatabaseName() != conn.workFile) {
                cube.setDCConnectType(dcConnectFile);
                cube.setDCConnect(QStringLiteral("Access"));
                cube.setDCDatabaseName(conn.workFile);
                cube.setDCOptions(256);
            }
        } else if (cube.DCConnect() != conn.connectString.mid(5)) {
            cube.setDCConnectType(dcConnectOdbc);
            cube.setDCConnect(conn.connectString.mid(5));
            cube.setDCODBC(1);
        }
    });
    cube.setDatabase(conn.database);

    QStringList groupBy;
    {
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(desc->BreakBy(), vars, false, false);
        for (const OP_ExpressionPtr& e : *vars)
            groupBy << OP_Expression::textOf(e);
    }

    cube.setDCBuild(true);
    cube.setDCRecordSource(Domain);
    cube.setAutoDataRefresh(false);

    // Nothing to show: the cube stays without data.
    {
        if (!conn.database)
            rt::raise(91, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("Object variable or With block variable not set"));
        auto rs = conn.database->OpenRecordset(QStringLiteral("SELECT 1 FROM ") + DB_Object::sqlName(Domain), dao::dbOpenSnapshot);
        const bool empty = !rs || rs->Eof();
        if (rs)
            rt::tryRun([&] { rs->Close(); });
        if (empty)
            rt::raise(18500, kPivotClass + QStringLiteral("::ConfigureCube"), QStringLiteral("No data found"));
    }

    // One cube field per variable the output uses.
    auto outputVars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(results, outputVars, true, true);
    QVector<std::pair<OP_VariablePtr, QString>> cubeNames;
    for (const OP_ExpressionPtr& e : *outputVars) {
        auto v = std::dynamic_pointer_cast<OP_Variable>(e);
        if (!v)
            continue;
        const QString source = GetSourceExpr(v);
        if (sourceMap_.contains(source.toLower()))
            continue;
        const QX_FieldPtr fld = v->Field();
        const QString c = CubeSourceExpr(source, fld ? fld->dataType() : 0, conn.databaseType);
        sourceMap_.insert(source.toLower(), c);
        fieldMap_->Add(v, c);
        cubeNames.append({v, c});
        if (!cube.Fields().Find(c)) {
            const bool dimension = dimensions.contains(v->DBName().toString().toLower());
            DCubeField& f = cube.Fields().Add(c, OP_Lib::OP_GetCaption(v), dimension ? dcRow : dcData);
            f.setAggregateFunc(AggregateCode(v->AggrMethod()));
            f.setVisible(false);
            if (!dimension)
                rt::tryRun([&] { f.setposition(cube.DataFields().Count() - 1); });
        }
    }

    auto lookup = [&](const OP_ExpressionPtr& item) -> DCubeField* {
        const QString source = GetSourceExpr(item);
        if (DCubeField* f = cube.Fields().Find(source))
            return f;
        const auto found = sourceMap_.constFind(source.toLower());
        return found != sourceMap_.constEnd() ? cube.Fields().Find(*found) : nullptr;
    };

    // Output items, first pass: shown in their order; calculated items get their formula.
    for (int i = 1; i <= results->Count(); ++i) {
        const OP_ExpressionPtr item = results->item(i);
        DCubeField* f = nullptr;
        rt::tryRun([&] { f = lookup(item); });
        if (f) {
            f->setVisible(true);
            rt::tryRun([&] { f->setposition(i); });
            if (f->Orientation() == dcData)
                dataFields_ << f->Name();
            continue;
        }
        if (groupBy.contains(OP_Expression::textOf(item), Qt::CaseInsensitive))
            continue;
        const auto asVar = std::dynamic_pointer_cast<OP_Variable>(item);
        const bool calculated = !asVar || asVar->expr();
        const QString name = GetSourceExpr(item);
        DCubeField& added = cube.Fields().Add(name, OP_Lib::OP_GetCaption(item), dcData);
        rt::tryRun([&] { added.setposition(i); });
        added.setVisible(true);
        dataFields_ << name;
        fieldMap_->Add(item, name);
        if (calculated) {
            addCalculatedFormula(added, item);
            const OP_VariablePtr var = OP_Lib::OP_GetVariable(item);
            const QString method = var ? var->AggrMethod() : QString();
            added.setTotals(method.trimmed().isEmpty() ? dcTotalsOn : TotalCode(method));
        }
    }

    // Second pass: alignment, formats, captions centred over the field's width.
    for (int i = 1; i <= results->Count(); ++i) {
        rt::tryRun([&] {
            const OP_ExpressionPtr item = results->item(i);
            DCubeField* f = lookup(item);
            if (!f)
                return;
            f->setAlignment(2);
            const auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            if (!var) {
                if (OP_Lib::OP_FunctionName(item).compare(QLatin1String("share__"), Qt::CaseInsensitive) == 0)
                    f->setNumberFormat(QStringLiteral("##0%"));
                return;
            }
            if (!var->Format().trimmed().isEmpty())
                f->setNumberFormat(var->Format());
            QString caption = OP_Lib::OP_GetCaption(item);
            const QX_FieldPtr fld = var->Field();
            if (fld && fld->width() > caption.size()) {
                const int pad = int(std::nearbyint((fld->width() - caption.size()) / 2.0));
                caption = QString(pad, QLatin1Char(' ')) + caption + QString(pad, QLatin1Char(' '));
            }
            f->setCaption(caption);
            if (fld && fld->IsEntity())
                f->setTotals(dcTotalsNone);
            if (fld && fld->dataType() == 10)
                f->setAlignment(1);
        });
    }

    if (FrameworkState::instance().DebugQuery) {
        rt::tryRun([&] {
            ConstructRecordSource(Domain);
            cube.RefreshData();
            cube.ShowDiagnostics();
        });
    }

    // Totals per level: the aggregates a data field shows on each group-by field's totals.
    bool anyGroup = false;
    for (const QString& b : groupBy) {
        OP_ExpressionPtr match;
        for (const OP_ExpressionPtr& item : *results)
            if (OP_Expression::textOf(item).compare(b, Qt::CaseInsensitive) == 0) {
                match = item;
                break;
            }
        if (!match)
            continue;
        anyGroup = true;
        rt::tryRun([&] {
            DCubeField* f = lookup(match);
            if (!f)
                return;
            for (const auto& [vField, cName] : cubeNames) {
                // Lambdas capture plain names: a structured binding is not capturable before C++20 in every compiler.
                const auto& v = vField;
                const auto& c = cName;
                rt::tryRun([&] { f->setLevelAggregate(c, TotalCode(v->AggrMethod())); });
                rt::tryRun([&] {
                    const rt::CollectionPtr methods = v->AggrMethods();
                    if (!methods)
                        return;
                    for (int k = 1; k <= methods->Count(); ++k) {
                        const auto pair = std::dynamic_pointer_cast<OP_Pair>(methods->Item(rt::Variant(k)).toObject());
                        if (pair && pair->Name().compare(b, Qt::CaseInsensitive) == 0)
                            f->setLevelAggregate(c, TotalCode(pair->Value().toString()));
                    }
                });
            }
        });
    }
    if (!anyGroup)
        rt::tryRun([&] { cube.Fields().Add(QStringLiteral("Null"), QStringLiteral("No breakdowns"), dcPage); });

    rt::tryRun([&] { ConstructRecordSource(Domain); });
    rt::tryRun([&] { cube.RefreshData(); });
    rt::tryRun([&] { cube.setAutoDataRefresh(true); });

    rt::tryRun([&] { yieldEvents(); });
    DataValid = true;

    rt::tryRun([&] {
        if (cube.DataFields().Count() == 0) {
            const int position = cube.DataFields().Count();
            DCubeField& f = cube.Fields().Add(QStringLiteral("0"), QStringLiteral("***"), dcData);
            f.setAggregateFunc(dcCount);
            f.setVisible(true);
            f.setNumberFormat(QStringLiteral("#"));
            f.setWidth(0.1);
            f.setposition(position);
        }
    });

    // Row items: captions as the dictionary shows their values; the value map keeps the value
    // behind each caption.
    rt::tryRun([&] { yieldEvents(); });
    rt::tryRun([&] {
        const auto convert = QX_LibGlobals::QX_Convert();
        for (int r = 0; r < cube.RowFields().Count(); ++r) {
            DCubeField& f = cube.RowFields().Item(r);
            const QString text = variableTextOf(f);
            if (text.isEmpty())
                continue;
            const QX_FieldPtr fld = dictionaryField(text);
            QHash<QString, rt::Variant> map;
            for (int k = 0; k < f.ItemCount(); ++k) {
                const rt::Variant value = storedValue(fld, f.Item(k).Value());
                QString shown = value.toString();
                rt::tryRun([&] {
                    if (convert && fld)
                        shown = convert->toString(fld, value, true);
                });
                f.setItemCaption(k, shown);
                if (!map.contains(shown))
                    map.insert(shown, value);
            }
            valueMaps_.insert(text.toLower(), map);
        }
    });

    // A new enquiry: group-by fields with a single value go to the pages and into the filter.
    if (!same) {
        for (int r = 0; r < cube.RowFields().Count();) {
            DCubeField& f = cube.RowFields().Item(r);
            if (f.ItemCount() != 1) {
                ++r;
                continue;
            }
            const QString text = variableTextOf(f);
            const rt::Variant value = storedValue(dictionaryField(text), f.Item(0).Value());
            f.setOrientation(dcPage);
            if (text.isEmpty())
                continue;
            pivotRemoveByText(desc->BreakBy(), text);
            auto fixed = OP_Lib::OP_NormaliseFixed(desc->Fixed());
            auto var = OP_Lib::OP_FormVariable(text);
            fixed->Add(OP_Lib::OP_FormFixedItem(var, OP_Lib::OP_FormConstantNew(dictionaryField(text), value)));
            desc->setFixed(OP_Lib::OP_NormaliseFixed(fixed));
        }
    }
    if (cube.RowFields().Count() > 0) {
        cube.RowFields().Item(0).setTotals(dcTotalsOn);
        cube.RowFields().Item(0).setTotals(dcTotalsNone);
    }
    for (int r = 0; r < cube.RowFields().Count();) {
        DCubeField& f = cube.RowFields().Item(r);
        const QString text = variableTextOf(f);
        bool toColumns = false;
        if (horList && !text.isEmpty())
            for (int k = 1; k <= horList->Count(); ++k)
                if (horList->Item(rt::Variant(k)).toString().compare(text, Qt::CaseInsensitive) == 0)
                    toColumns = true;
        if (toColumns)
            f.setOrientation(dcColumn);
        else
            ++r;
    }
    FilterInGrid();
    ConstructRecordSource(Domain);
    cube.RefreshData();
    // The cube computes its grid when it is first looked at: its notifications come now, before the
    // description of this configuration is settled.
    cube.ColCount();
    cube.RefreshDisplay();
    yieldEvents();
    shown_ = desc;
}

void KGUI_PivotGraph::ConstructRecordSource(const QString& Domain)
{
    if (!Grid || !Grid->DCBuild())
        return;
    DCube& cube = *Grid;
    QStringList names;
    for (DCubeFields* area : {&cube.RowFields(), &cube.ColFields(), &cube.PageFields()})
        for (int i = 0; i < area->Count(); ++i)
            names << area->Item(i).Name();
    // Every plain data field once, in position order: hidden operands of calculated items included.
    std::vector<DCubeField*> data;
    for (int i = 0; i < cube.DataFields().Count(); ++i)
        if (!cube.DataFields().Item(i).Calculated())
            data.push_back(&cube.DataFields().Item(i));
    std::stable_sort(data.begin(), data.end(), [](DCubeField* a, DCubeField* b) { return a->position() < b->position(); });
    for (DCubeField* f : data)
        names << f->Name();
    cube.setDCRecordSource(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                           DB_Object::sqlName(Domain));
}

// ---- Lookups ---------------------------------------------------------------------------------------------

DCubeField& KGUI_PivotGraph::GetDataField(int col)
{
    const QString source = kPivotClass + QStringLiteral("::GetDataField");
    if (!Grid)
        rt::raise(13121, source, QStringLiteral("No selected cells"));
    int visible = 0;
    for (int i = 0; i < Grid->DataFields().Count(); ++i)
        if (Grid->DataFields().Item(i).Visible())
            ++visible;
    // No visible data field: nothing to divide the columns among.
    if (visible == 0)
        rt::raise(13121, source, QStringLiteral("No selected cells"));
    const int k = ((col % visible) + visible) % visible;
    int seen = 0;
    for (const QString& name : dataFields_) {
        DCubeField* f = Grid->Fields().Find(name);
        if (!f || !f->Visible())
            continue;
        if (seen == k)
            return *f;
        ++seen;
    }
    rt::raise(13121, source, QStringLiteral("No selected cells"));
}

DCubeField& KGUI_PivotGraph::GetRowField(DCube& dc, int indx)
{
    for (int i = 0; i < dc.RowFields().Count(); ++i)
        if (dc.RowFields().Item(i).position() == indx)
            return dc.RowFields().Item(i);
    rt::raise(19999, kPivotClass + QStringLiteral("::GetRowField"),
              QStringLiteral("Cube: row field with position ") + QString::number(indx) + QStringLiteral(" not found"));
}

DCubeField& KGUI_PivotGraph::GetColField(DCube& dc, int indx)
{
    for (int i = 0; i < dc.ColFields().Count(); ++i)
        if (dc.ColFields().Item(i).position() == indx)
            return dc.ColFields().Item(i);
    rt::raise(19999, kPivotClass + QStringLiteral("::GetColField"),
              QStringLiteral("Cube: column field with position ") + QString::number(indx) + QStringLiteral(" not found"));
}

DCubeField* KGUI_PivotGraph::rowFieldAtLevel(int level)
{
    if (!Grid)
        return nullptr;
    for (int i = 0; i < Grid->RowFields().Count(); ++i)
        if (Grid->RowFields().Item(i).position() == level - 1)
            return &Grid->RowFields().Item(i);
    return nullptr;
}

DCubeField* KGUI_PivotGraph::colFieldAtLevel(int level)
{
    if (!Grid)
        return nullptr;
    for (int i = 0; i < Grid->ColFields().Count(); ++i)
        if (Grid->ColFields().Item(i).position() == level - 1)
            return &Grid->ColFields().Item(i);
    return nullptr;
}

rt::CollectionPtr KGUI_PivotGraph::GetHorFields()
{
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!Grid)
        return list;
    for (int i = 0; i < Grid->ColFields().Count(); ++i) {
        const OP_ExpressionPtr e = fieldMap_->item(Grid->ColFields().Item(i).Name());
        if (!e)
            continue;
        const QString text = OP_Expression::textOf(e);
        list->Add(rt::Variant(text), text);
    }
    return list;
}

DCubeField* KGUI_PivotGraph::CubeLocateField(DCubeFields& Flds, int pos)
{
    int seen = 0;
    for (int i = 0; i < Flds.Count(); ++i) {
        DCubeField& f = Flds.Item(i);
        if (!f.Visible())
            continue;
        if (seen == pos)
            return &f;
        ++seen;
    }
    return nullptr;
}

int KGUI_PivotGraph::CubeLocateIndex(DCubeFields& Flds, int pos)
{
    const int offset = Grid ? Grid->PageFields().Count() + Grid->ColFields().Count() : 0;
    int invisible = 0;
    for (int i = 0; i < Flds.Count(); ++i) {
        DCubeField& f = Flds.Item(i);
        if (!f.Visible()) {
            ++invisible;
            continue;
        }
        if (f.position() - invisible == pos + offset)
            break;
    }
    return invisible + pos;
}

OP_ExpressionPtr KGUI_PivotGraph::filterItem(const QString& variableText, const QVector<rt::Variant>& values) const
{
    const QX_FieldPtr fld = dictionaryField(variableText);
    auto var = OP_Lib::OP_FormVariable(variableText);
    // A Null item stands for the blank rows: the blank marker keeps them in the filter.
    auto constant = [&](const rt::Variant& v) -> OP_ExpressionPtr {
        return pivotBlank(v) ? OP_Lib::OP_FormConstantBlank(fld) : OP_Lib::OP_FormConstantNew(fld, v);
    };
    if (values.size() == 1)
        return OP_Operation::create(OP_Equals, {var, constant(values[0])});
    auto constants = OP_Expressions::create();
    for (const rt::Variant& v : values)
        constants->Add(constant(v));
    return OP_Operation::create(OP_Equals, {var, OP_List::create(constants)});
}

OP_ExpressionPtr KGUI_PivotGraph::GetColExpr(int col)
{
    DCubeField& data = GetDataField(col);
    const OP_ExpressionPtr expr = fieldMap_->item(data.Name());
    if (!Grid || !expr)
        return expr;
    auto items = OP_Expressions::create();
    const int levels = Grid->ColFields().Count();
    for (int level = 1; level <= levels; ++level) {
        DCubeField* f = colFieldAtLevel(level);
        if (!f)
            continue;
        const QString text = variableTextOf(*f);
        if (text.isEmpty())
            continue;
        // The heading's own stored value; a total's level has none.
        const rt::Variant raw = Grid->ColItemValue(level, col);
        if (raw.isEmpty())
            continue;
        const QX_FieldPtr fld = dictionaryField(text);
        items->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(text), OP_Lib::OP_FormConstantNew(fld, storedValue(fld, raw))));
    }
    if (items->Count() == 0)
        return expr;
    const OP_ExpressionPtr restriction = items->Count() == 1 ? items->item(1) : OP_ExpressionPtr(OP_Lib::OP_FormList(items));
    auto call = OP_Operation::create(OP_Function, {OP_Lib::OP_FormVariable(QStringLiteral("@")), expr, restriction});
    return call;
}

// ---- Filters, selection, drill-down ---------------------------------------------------------------------

void KGUI_PivotGraph::FilterInGrid()
{
    if (filtering_ || !Grid || !lastConfigured_)
        return;
    filtering_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{filtering_};
    DCube& cube = *Grid;

    // Page fields of variables that forbid totals cannot stand for several items: back to the rows.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < cube.PageFields().Count(); ++i) {
            DCubeField& f = cube.PageFields().Item(i);
            const QString text = variableTextOf(f);
            if (text.isEmpty() || !noTotals_.contains(text.toLower()))
                continue;
            int visibleItems = 0;
            for (int k = 0; k < f.ItemCount(); ++k)
                if (f.Item(k).Visible())
                    ++visibleItems;
            if (visibleItems > 1) {
                f.setOrientation(dcRow);
                yieldEvents();
                moved = true;
                break;
            }
        }
    }

    auto breakBy = lastConfigured_->BreakBy()->Copy();
    auto filters = OP_Expressions::create();
    for (int i = 0; i < cube.Fields().Count(); ++i) {
        DCubeField& f = cube.Fields().Item(i);
        if (!f.Visible() || f.Orientation() == dcData)
            continue;
        const QString text = variableTextOf(f);
        if (text.isEmpty())
            continue;
        if (f.Orientation() == dcPage)
            pivotRemoveByText(breakBy, text);
        const QX_FieldPtr fld = dictionaryField(text);
        QVector<rt::Variant> values;
        bool filtered = false;
        for (int k = 0; k < f.ItemCount(); ++k) {
            const DCubeItem& item = f.Item(k);
            if (item.Visible())
                values << storedValue(fld, item.Value());
            else if (!pivotBlank(item.Value()))
                filtered = true;
        }
        if (filtered && !values.isEmpty())
            filters->Add(filterItem(text, values));
    }
    if (filters->Count() > 0 || breakBy->toString() != lastConfigured_->BreakBy()->toString()) {
        auto fixed = lastConfigured_->Fixed()->Copy();
        for (const OP_ExpressionPtr& f : *filters)
            fixed->Add(f);
        shown_ = OP_Lib::OP_FormDescription(lastConfigured_->Data()->Copy(), OP_Lib::OP_NormaliseFixed(fixed), breakBy,
                                            lastConfigured_->Sort()->Copy());
    } else {
        shown_ = lastConfigured_;
    }
}

void KGUI_PivotGraph::SelectInGrid()
{
    selection_ = OP_Expressions::create();
    if (!Grid)
        return;
    try {
        DCube& cube = *Grid;
        int startRow = cube.SelStartRow();
        int endRow = cube.SelEndRow();
        if (startRow > endRow)
            std::swap(startRow, endRow);
        const int rowCount = cube.RowCount();
        if (rowCount <= 0 || startRow < 0 || endRow >= rowCount)
            return;
        int L = std::min(cube.RowFields().Count(), 20);
        auto key = [&](int level, int row) { return pivotValueKey(cube.RowItemValue(level, row)); };

        int varying = L + 1;
        for (int i = 1; i <= L; ++i) {
            DCubeField* f = rowFieldAtLevel(i);
            const QString text = f ? variableTextOf(*f) : QString();
            if (key(i, startRow) != key(i, endRow)) {
                varying = i;
                break;
            }
            rt::tryRun([&] {
                const rt::Variant raw = cube.RowItemValue(i, startRow);
                // A total's own level and a blank value add nothing: the row stands for its group.
                if (text.isEmpty() || pivotBlank(raw))
                    return;
                if (!selection_->ContainsKey(text))
                    selection_->Add(filterItem(text, {storedValue(dictionaryField(text), raw)}), text);
            });
        }
        if (varying <= L)
            L = varying;
        if (L < 1)
            return;

        QStringList startKeys, endKeys;
        for (int i = 1; i <= L; ++i) {
            startKeys << key(i, startRow);
            endKeys << key(i, endRow);
        }
        auto sameKeys = [&](int row, const QStringList& keys) {
            for (int i = 1; i <= L; ++i)
                if (key(i, row) != keys[i - 1])
                    return false;
            return true;
        };
        while (startRow > 0 && sameKeys(startRow - 1, startKeys))
            --startRow;
        while (endRow <= rowCount - 2 && sameKeys(endRow + 1, endKeys))
            ++endRow;
        cube.setSelStartRow(startRow);
        cube.setSelEndRow(endRow);

        DCubeField* f = rowFieldAtLevel(L);
        const QString text = f ? variableTextOf(*f) : QString();
        if (text.isEmpty())
            return;
        const QX_FieldPtr fld = dictionaryField(text);
        QVector<rt::Variant> values;
        QSet<QString> seen;
        for (int row = startRow; row <= endRow && row < rowCount; row = cube.GetNextRow(row)) {
            const rt::Variant raw = cube.RowItemValue(L, row);
            if (pivotBlank(raw))
                continue;
            if (seen.contains(pivotValueKey(raw)))
                continue;
            seen.insert(pivotValueKey(raw));
            values << storedValue(fld, raw);
        }
        if (!values.isEmpty() && !selection_->ContainsKey(text))
            selection_->Add(filterItem(text, values), text);
    } catch (...) {
        // A selection that cannot be read gives what was found so far.
    }
}

OP_ExpressionsPtr KGUI_PivotGraph::DrillDownCandidates()
{
    const OP_DescriptionPtr shown = descript();
    auto copy = std::static_pointer_cast<OP_Description>(shown->Copy());
    auto fixed = copy->Fixed()->Copy();
    for (const OP_ExpressionPtr& s : *selection_)
        fixed->Add(s);
    copy->setFixed(OP_Lib::OP_NormaliseFixed(fixed));

    auto candidates = OP_Expressions::create();
    if (const auto lists = KGUI_IQryLists::Current())
        if (const auto list = lists->BreakByFieldList(shown))
            for (const OP_ExpressionPtr& e : *list)
                candidates->Add(e, OP_Expression::textOf(e));
    const auto parents = QX_LibGlobals::QX_Parents();
    for (const OP_ExpressionPtr& item : *copy->Fixed()) {
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        if (!args || args->Count() < 2)
            continue;
        rt::Variant sole;
        try {
            sole = OP_Lib::OP_GetSoleValueFromFixed(item);
        } catch (...) {
            continue;
        }
        if (sole.isNull())
            continue;
        const OP_ExpressionPtr first = args->item(1);
        pivotRemoveByText(candidates, OP_Expression::textOf(first));
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(first); v && parents) {
            rt::tryRun([&] {
                const QX_FieldPtr fld = v->Field();
                const QX_FieldsPtr ps = fld ? parents->item(fld->Name()) : nullptr;
                if (!ps)
                    return;
                for (int k = 1; k <= ps->Count(); ++k)
                    if (const QX_FieldPtr p = ps->item(k))
                        pivotRemoveByText(candidates, p->Name());
            });
        }
    }
    return candidates;
}

void KGUI_PivotGraph::Show_Drill_Down_Menu()
{
    if (pivotEnquiryMenuCheck()) {
        if (!pivotEnquiryMenuCheck()())
            return;
    } else {
        const auto menus = KGUI_Menus::Current();
        if (!menus || !menus->EnquiryMenuOn())
            return;
    }
    const OP_ExpressionsPtr candidates = DrillDownCandidates();
    if (candidates->Count() == 0) {
        const auto& beep = beeper_ ? beeper_ : pivotDefaultBeeper();
        if (beep)
            beep();
        else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        return;
    }
    QVector<std::pair<QString, QString>> items;
    for (const OP_ExpressionPtr& c : *candidates) {
        const QString text = OP_Expression::textOf(c);
        const QX_FieldPtr fld = dictionaryField(text);
        items.append({text, fld ? fld->Caption() : text});
    }
    const auto& pop = popper_ ? popper_ : pivotDefaultPopper();
    if (!pop)
        return;
    const QString tag = pop(items);
    if (tag.isEmpty())
        return;
    // As a click on a menu item: the command goes through the application's command handler.
    if (const auto road = QX_LibGlobals::QX_CommandHandler())
        rt::tryRun([&] { road->Execute(QStringLiteral("cmdDrill_Down"), tag); });
    else
        rt::tryRun([&] { Execute(QStringLiteral("cmdDrill_Down"), tag); });
}

OP_DescriptionPtr KGUI_PivotGraph::BuildDrillDownDescript(const QString& tag)
{
    const OP_DescriptionPtr shown = descript();
    auto fixed = shown->Fixed()->Copy();
    auto breakBy = shown->BreakBy()->Copy();
    for (const OP_ExpressionPtr& s : *selection_) {
        fixed->Add(s);
        const OP_ExpressionsPtr args = s->Arguments();
        if (args && args->Count() >= 1)
            pivotRemoveByText(breakBy, OP_Expression::textOf(args->item(1)));
    }
    breakBy->Add(OP_Lib::OP_FormVariable(tag), tag);
    return OP_Lib::OP_FormDescription(shown->Data()->Copy(), OP_Lib::OP_NormaliseFixed(fixed), breakBy, OP_Expressions::create());
}

void KGUI_PivotGraph::ColWidth_Save()
{
    rt::tryRun([&] {
        if (!Grid)
            return;
        const int count = Grid->ColCount();
        colWidths_.assign(size_t(count + 1), 0.0);
        for (int c = 0; c < count; c = Grid->GetNextCol(c))
            colWidths_[size_t(c)] = Grid->ColWidth(c);
    });
}

void KGUI_PivotGraph::ColWidth_Load()
{
    rt::tryRun([&] {
        yieldEvents();
        if (!Grid)
            return;
        const int count = Grid->ColCount();
        for (int c = 0; c < count && size_t(c) < colWidths_.size(); c = Grid->GetNextCol(c))
            if (colWidths_[size_t(c)] > 0)
                Grid->setColWidth(c, colWidths_[size_t(c)]);
    });
}

// ---- Commands --------------------------------------------------------------------------------------------

int KGUI_PivotGraph::Assess(const QString&, const QString&) { return 0; }

bool KGUI_PivotGraph::Execute(const QString& cmdControl, const QString& cmdTag)
{
    if (pivotSame(cmdControl, "cmdDrill_Down")) {
        const OP_DescriptionPtr drill = BuildDrillDownDescript(cmdTag);
        if (const auto road = KGUI_IEnquiryRoad::Current())
            road->LoadQuery(drill, true, QString(), QString());
        return true;
    }
    if (pivotSame(cmdControl, "cmdShow")) {
        const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(cmdTag));
        if (!desc)
            rt::raise(13, kPivotClass + QStringLiteral("::Execute"), QStringLiteral("Type mismatch"));
        Show(desc);
        return true;
    }
    if (pivotSame(cmdControl, "cmdRequery") || pivotSame(cmdControl, "cmdRefresh")) {
        if (lastConfigured_)
            Show(std::static_pointer_cast<OP_Description>(lastConfigured_->Copy()));
        return false;
    }
    if (pivotSame(cmdControl, "cmdToggleView")) {
        SetViewMode(!GraphView);
        return true;
    }
    if (pivotSame(cmdControl, "cmdTable")) {
        SetViewMode(false);
        return true;
    }
    if (pivotSame(cmdControl, "cmdGraph")) {
        SetViewMode(true);
        return true;
    }
    if (pivotSame(cmdControl, "cmdToExcel")) {
        TableToExcel(KGUI_ViewHelpers::GetQueryCaption(TitleStr, descript()));
        return true;
    }
    if (pivotSame(cmdControl, "cmdPpt")) {
        GraphToPowerPoint(KGUI_ViewHelpers::GetQueryCaption(TitleStr, descript()));
        return true;
    }
    if (pivotSame(cmdControl, "cmdSettingsSave")) {
        GraphSettingsSave();
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes")) {
        BlankZeroes = !BlankZeroes;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes_Yes")) {
        BlankZeroes = true;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Blank_Zeroes_No")) {
        BlankZeroes = false;
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Sort_Asc") || pivotSame(cmdControl, "Menu_Sort_Desc") ||
        pivotSame(cmdControl, "Menu_Sort_Remove")) {
        SortByData(pivotSame(cmdControl, "Menu_Sort_Asc")    ? dcRankAscending
                   : pivotSame(cmdControl, "Menu_Sort_Desc") ? dcRankDescending
                                                             : dcRankNone,
                   QString());
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Hide_Field")) {
        // The last visible data field stays.
        if (Grid && visibleDataCount() > 1)
            GetDataField(Grid->SelStartCol()).setVisible(false);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_All_Fields")) {
        // The output's data fields; operands hidden behind calculated items stay hidden.
        for (const QString& name : dataFields_)
            if (DCubeField* f = fieldByName(name))
                f->setVisible(true);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_By_Columns")) {
        DisplayAs(dcDisplayShareOfColumn);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_By_Rows")) {
        DisplayAs(dcDisplayShareOfRow);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Share_None")) {
        DisplayAs(dcDisplayNormal);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Totals") || pivotSame(cmdControl, "Menu_Hide_Totals")) {
        const bool show = pivotSame(cmdControl, "Menu_Show_Totals");
        ColWidth_Save();
        if (DCubeField* f = fieldByName(rightField_)) {
            if (!show)
                f->setTotals(dcTotalsNone);
            else if (TotalsAllowed(rightArea_, f->Name()))
                f->setTotals(dcTotalsOn);
        }
        ColWidth_Load();
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Codes")) {
        if (DCubeField* f = fieldByName(rightField_); f && !ShowsCodes(f->Name())) {
            showCodes_.insert(f->Name().toLower());
            ShowFieldCodes(f->Name());
        }
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Show_Names")) {
        if (DCubeField* f = fieldByName(rightField_); f && ShowsCodes(f->Name())) {
            showCodes_.remove(f->Name().toLower());
            ShowFieldCodes(f->Name());
        }
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Save_Settings")) {
        if (!Proc::IsBlank(rt::Variant(templateKey_)))
            SaveTableSettings(templateKey_);
        return true;
    }
    if (pivotSame(cmdControl, "Menu_Restore_Settings")) {
        if (!Proc::IsBlank(rt::Variant(templateKey_))) {
            RestoreTableSettings(templateKey_);
            if (Grid)
                Grid->RefreshDisplay();
        }
        return true;
    }
    return false;
}

// ---- Late-bound members ------------------------------------------------------------------------------------

const rt::MemberTable* KGUI_PivotGraph::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using P = KGUI_PivotGraph;
        auto asObj = [](const rt::Variant& v) { return v.isObject() ? v.toObject() : nullptr; };
        auto arg = [](rt::Args& a, int i) { return i < a.size() ? a[i] : rt::Variant(); };
        t.method<P>(QStringLiteral("Connect"), [asObj, arg](P& p, rt::Args& a) {
            p.Connect(asObj(arg(a, 0)), asObj(arg(a, 1)));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Initialise"), [asObj, arg](P& p, rt::Args& a) {
            p.Initialise(asObj(arg(a, 0)));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Disconnect"), [](P& p, rt::Args&) {
            p.Disconnect();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Show"), [asObj, arg](P& p, rt::Args& a) {
            p.Show(std::dynamic_pointer_cast<OP_Description>(asObj(arg(a, 0))));
            return rt::Variant();
        });
        t.property<P>(QStringLiteral("descript"), [](P& p) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.descript())); });
        t.property<P>(QStringLiteral("selected"), [](P& p) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.selected())); });
        t.method<P>(QStringLiteral("SetObjectToEdit"), [](P&, rt::Args&) { return rt::Variant(); });
        t.property<P>(QStringLiteral("TitleStr"), [](P& p) { return rt::Variant(p.TitleStr); },
                      [](P& p, const rt::Variant& v) { p.TitleStr = v.toString(); });
        t.property<P>(QStringLiteral("DataValid"), [](P& p) { return rt::Variant(p.DataValid); });
        t.property<P>(QStringLiteral("GraphView"), [](P& p) { return rt::Variant(p.GraphView); });
        t.property<P>(QStringLiteral("BlankZeroes"), [](P& p) { return rt::Variant(p.BlankZeroes); },
                      [](P& p, const rt::Variant& v) { p.BlankZeroes = v.toBool(); });
        t.method<P>(QStringLiteral("FilterInGrid"), [](P& p, rt::Args&) {
            p.FilterInGrid();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SelectInGrid"), [](P& p, rt::Args&) {
            p.SelectInGrid();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Show_Drill_Down_Menu"), [](P& p, rt::Args&) {
            p.Show_Drill_Down_Menu();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("BuildDrillDownDescript"), [arg](P& p, rt::Args& a) {
            return rt::Variant(std::static_pointer_cast<rt::Object>(p.BuildDrillDownDescript(arg(a, 0).toString())));
        });
        t.method<P>(QStringLiteral("ConstructRecordSource"), [arg](P& p, rt::Args& a) {
            p.ConstructRecordSource(arg(a, 0).toString());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("GetHorFields"), [](P& p, rt::Args&) { return rt::Variant(std::static_pointer_cast<rt::Object>(p.GetHorFields())); });
        t.method<P>(QStringLiteral("GetColExpr"), [arg](P& p, rt::Args& a) {
            return rt::Variant(std::static_pointer_cast<rt::Object>(p.GetColExpr(int(arg(a, 0).toDouble()))));
        });
        t.method<P>(QStringLiteral("ColWidth_Save"), [](P& p, rt::Args&) {
            p.ColWidth_Save();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ColWidth_Load"), [](P& p, rt::Args&) {
            p.ColWidth_Load();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SetViewMode"), [arg](P& p, rt::Args& a) {
            p.SetViewMode(arg(a, 0).toBool());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart2"), [](P& p, rt::Args&) {
            p.CubeToChart2();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart1"), [](P& p, rt::Args&) {
            p.CubeToChart1();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("CubeToChart"), [](P& p, rt::Args&) {
            p.CubeToChart();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("GraphSettingsSave"), [](P& p, rt::Args&) {
            p.GraphSettingsSave();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("SelectInGraph"), [](P& p, rt::Args&) {
            p.SelectInGraph();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("TableToExcel"), [arg](P& p, rt::Args& a) { return rt::Variant(p.TableToExcel(arg(a, 0).toString())); });
        t.method<P>(QStringLiteral("GraphToPowerPoint"), [arg](P& p, rt::Args& a) {
            p.GraphToPowerPoint(arg(a, 0).toString());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ToClipboard"), [arg](P& p, rt::Args& a) {
            p.ToClipboard(arg(a, 0).toBool());
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("ToggleTotals"), [](P& p, rt::Args&) {
            p.ToggleTotals();
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("DisplayAs"), [arg](P& p, rt::Args& a) {
            p.DisplayAs(int(arg(a, 0).toDouble()));
            return rt::Variant();
        });
        t.method<P>(QStringLiteral("Execute"), [arg](P& p, rt::Args& a) {
            return rt::Variant(p.Execute(arg(a, 0).toString(), arg(a, 1).toString()));
        });
        t.method<P>(QStringLiteral("Assess"), [arg](P& p, rt::Args& a) {
            return rt::Variant(p.Assess(arg(a, 0).toString(), arg(a, 1).toString()) != 0);
        });
        return t;
    }();
    return &table;
}

// ---- The graph -------------------------------------------------------------------------------------------

namespace {

constexpr int kPivotGraphFieldSize = 255;

std::shared_ptr<dao::Database> pivotGraphProfile()
{
    const auto db = KGUI_Layouts::ProfileDatabase();
    if (!db || !db->isOpen())
        rt::raise(rt::errObjectNotSet, kPivotClass + QStringLiteral("::GraphSettings"), QStringLiteral("No profile database is open"));
    return db;
}

// The defined size of ZuRez_GraphSetting's Field, read through an empty selection.
int pivotGraphFieldSize(dao::Database& db)
{
    int size = 0;
    rt::tryRun([&] {
        const auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_GraphSetting WHERE 1=2"), dao::dbOpenSnapshot);
        size = rs->Fields(QStringLiteral("Field"))->Size();
    });
    return size > 0 ? size : kPivotGraphFieldSize;
}

void pivotGraphStatus(const QString& text, bool canCancel)
{
    rt::tryRun([&] {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(text, canCancel);
    });
}

// Header texts of levels 1..levels joined with single blanks; a blank text adds no blank while the
// label is still blank.
QString pivotGraphJoin(const QStringList& texts)
{
    QString label;
    for (const QString& t : texts)
        label = label.isEmpty() ? t : label + QLatin1Char(' ') + t;
    return label;
}

rt::Variant pivotGraphField(const std::shared_ptr<dao::Recordset>& rs, const char* name)
{
    rt::Variant v;
    rt::tryRun([&] { v = rs->Fields(QString::fromLatin1(name))->Value(); });
    return v;
}

bool pivotGraphHas(const rt::Variant& v) { return !v.isEmpty() && !v.isNull(); }

}  // namespace

std::shared_ptr<GraphChart> KGUI_PivotGraph::EmbeddedChart() const
{
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph); ole && ole->className() == QLatin1String("OLE"))
        if (ole->Object() && ole->Object()->className() == QLatin1String("Chart"))
            return ole->Object();
    return nullptr;
}

int KGUI_PivotGraph::visibleDataCount() const { return int(visibleDataNames().size()); }

QStringList KGUI_PivotGraph::visibleDataNames() const
{
    QStringList names;
    if (!Grid)
        return names;
    for (const QString& name : dataFields_)
        if (DCubeField* f = Grid->Fields().Find(name); f && f->Visible())
            names << name;
    return names;
}

QString KGUI_PivotGraph::VisibleDataCaption(int k)
{
    const QStringList names = visibleDataNames();
    if (k < 1 || k > names.size())
        return QString();
    if (const OP_ExpressionPtr ex = FieldExpr(names[k - 1]))
        return OP_Lib::OP_GetCaption(ex);
    DCubeField* f = Grid->Fields().Find(names[k - 1]);
    return f ? f->Caption().trimmed() : QString();
}

QString KGUI_PivotGraph::ColumnMeaning(int col, int size)
{
    const OP_ExpressionPtr ex = GetColExpr(col);
    const QString text = ex ? ex->toString() : QString();
    return size > 0 ? text.left(size) : text;
}

void KGUI_PivotGraph::SetViewMode(bool SetGraphView)
{
    if (!DataValid)
        return;
    const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph);
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    const auto sheet = std::dynamic_pointer_cast<GraphChartSheet>(Graph);
    if (SetGraphView)
        control ? CubeToChart() : sheet ? CubeToChart1() : CubeToChart2();
    if (control)
        control->setVisible(SetGraphView);
    if (sheet)
        sheet->setVisible(SetGraphView);
    if (ole) {
        ole->setVisible(SetGraphView);
        ole->Update();
    }
    if (Grid)
        Grid->setVisible(!SetGraphView);
    GraphView = SetGraphView;
}

void KGUI_PivotGraph::CubeToChart2()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    pivotGraphStatus(QStringLiteral("Plotting ..."), true);
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    DCube& cube = *Grid;

    chart->Reset();
    chart->ChartType = GraphChart::xlColumnClustered;
    chart->PlotBy = GraphChart::xlColumns;
    chart->ChartAreaFont.Name = QStringLiteral("Arial");
    chart->ChartAreaFont.Size = 12;

    const int n = visibleDataCount();
    const int rowLevels = cube.RowFields().Count();
    const int colLevels = cube.ColFields().Count();
    const int rows = cube.RowCount();
    const int cols = cube.ColCount();

    int j = 2;
    for (int r = 0; r < rows; r = cube.GetNextRow(r), ++j) {
        yieldEvents();
        QStringList texts;
        for (int level = 1; level <= rowLevels; ++level)
            texts << cube.RowHeading(level, r);
        chart->setCell(j, 1, pivotGraphJoin(texts));
        int k = 2;
        for (int c = 0; c < cols; c = cube.GetNextCol(c), ++k) {
            const double v = cube.DataValue(c, r);
            if (cube.IsCellEmpty(c, r) || (BlankZeroes && v == 0))
                chart->setCell(j, k, rt::Variant());
            else
                chart->setCell(j, k, v);
        }
    }

    const bool manyItems = shown_ && shown_->Data() && shown_->Data()->Count() > 1;
    QString valueTitle;
    int k = 1;
    for (int c = 0; c < cols; c = cube.GetNextCol(c), ++k) {
        const QString meaning = ColumnMeaning(c, size);
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_GraphSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(meaning)}, dao::dbOpenSnapshot);
        const bool found = rs && !rs->Eof();
        QString format;
        rt::tryRun([&] { format = GetDataField(c).NumberFormat(); });
        if (format.trimmed().isEmpty())
            format = QStringLiteral("0.00");
        if (c == 0)
            rt::tryRun([&] { valueTitle = OP_Lib::OP_GetCaption(GetColExpr(c)); });
        QStringList texts;
        for (int level = 1; level <= colLevels; ++level)
            texts << cube.ColHeading(level, c);
        QString name = pivotGraphJoin(texts);
        if (manyItems && n > 0)
            name += QLatin1Char(' ') + VisibleDataCaption(c % n + 1);
        chart->setCell(1, k + 1, name);

        rt::tryRun([&] {
            GraphSeries& s = chart->Series(k);
            if (found) {
                if (const auto v = pivotGraphField(rs, "SeriesType"); pivotGraphHas(v))
                    s.ChartType = int(v.toDouble());
                if (const auto v = pivotGraphField(rs, "Color"); pivotGraphHas(v))
                    s.InteriorColor = std::uint32_t(qint64(v.toDouble()));
                if (const auto v = pivotGraphField(rs, "Border"); pivotGraphHas(v))
                    s.BorderLineStyle = int(v.toDouble());
                s.GradientStyle = int(pivotGraphField(rs, "GradientStyle").toDouble());
                s.GradientVariant = int(pivotGraphField(rs, "GradientVariant").toDouble());
                s.GradientDegree = pivotGraphField(rs, "GradientDegree").toDouble();
                if (const auto v = pivotGraphField(rs, "MarkerStyle"); pivotGraphHas(v))
                    s.MarkerStyle = int(v.toDouble());
                if (c == 0)
                    if (const auto v = pivotGraphField(rs, "yTitle"); pivotGraphHas(v))
                        valueTitle = v.toString();
            }
            if (s.ChartType == GraphChart::xlLine) {
                s.HasDataLabels = false;
                return;
            }
            s.HasDataLabels = true;
            s.DataLabelsFormat = format;
            if (found) {
                s.HasDataLabels = pivotGraphField(rs, "HasDataLabels").toBool();
                if (const auto v = pivotGraphField(rs, "DataLabelsFontName"); pivotGraphHas(v) && !v.toString().isEmpty())
                    s.DataLabelsFont.Name = v.toString();
                if (const auto v = pivotGraphField(rs, "DataLabelsFontSize"); pivotGraphHas(v) && v.toDouble() > 0)
                    s.DataLabelsFont.Size = v.toDouble();
                s.DataLabelsFont.Italic = pivotGraphField(rs, "DataLabelsFontItalic").toBool();
                s.DataLabelsFont.Underline = pivotGraphField(rs, "DataLabelsFontUnderLine").toBool();
                s.DataLabelsFont.Bold = pivotGraphField(rs, "DataLabelsFontBold").toBool();
                if (const auto v = pivotGraphField(rs, "DataLabelsFormat"); pivotGraphHas(v) && !v.toString().isEmpty())
                    s.DataLabelsFormat = v.toString();
            }
        });
        if (rs)
            rs->Close();
    }

    rt::tryRun([&] {
        chart->CategoryAxis.HasMajorGridlines = false;
        chart->CategoryAxis.CategoryType = 2;
        chart->ValueAxis.HasMajorGridlines = false;
        if (chart->SeriesCount() >= 1)
            chart->ValueAxis.TickLabelsFormat = chart->Series(1).DataLabelsFormat;
        chart->ValueAxis.HasTitle = true;
        chart->ValueAxis.Title = valueTitle;
        chart->ValueAxis.TitleOrientation = 90;
        if (chart->MinimumScale() > 0)
            chart->ValueAxis.MinimumScale = 0.0;
        if (chart->MaximumScale() < 0)
            chart->ValueAxis.MaximumScale = 0.0;
        chart->HasLegend = chart->SeriesCount() > 1;
        chart->LegendPosition = GraphChart::xlLegendTop;
        chart->PlotAreaBorderLineStyle = 0;
        chart->Update();
    });
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    pivotGraphStatus(QString(), false);
}

void KGUI_PivotGraph::CubeToChart()
{
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    if (!control || !Grid)
        return;
    DCube& cube = *Grid;
    const int rowLevels = cube.RowFields().Count();
    const int colLevels = cube.ColFields().Count();
    std::vector<int> rows, cols;
    for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r))
        rows.push_back(r);
    for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
        cols.push_back(c);
    control->setSize(int(rows.size()), int(cols.size()), rowLevels + 1, colLevels + 1);
    const int n = visibleDataCount();
    const bool manyItems = shown_ && shown_->Data() && shown_->Data()->Count() > 1;
    for (size_t ci = 0; ci < cols.size(); ++ci) {
        QStringList texts;
        for (int level = 1; level <= colLevels; ++level)
            texts << cube.ColHeading(level, cols[ci]);
        QString name = pivotGraphJoin(texts);
        if (manyItems && n > 0)
            name += QLatin1Char(' ') + VisibleDataCaption(cols[ci] % n + 1);
        control->setLegendText(int(ci) + 1, name);
    }
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        yieldEvents();
        // Row label (label count + 1 - level) holds the heading of that level; label 1 stays empty.
        for (int level = 1; level <= rowLevels; ++level)
            control->setRowLabel(int(ri) + 1, control->RowLabelCount() + 1 - level, cube.RowHeading(level, rows[ri]));
        for (size_t ci = 0; ci < cols.size(); ++ci)
            if (!cube.IsCellEmpty(cols[ci], rows[ri]))
                control->setData(int(ri) + 1, int(ci) + 1, cube.DataValue(cols[ci], rows[ri]));
    }
    control->ShowLegend = cols.size() > 1;
    control->Chart()->HasLegend = control->ShowLegend;
    control->Chart()->Update();
}

void KGUI_PivotGraph::CubeToChart1()
{
    const auto host = std::dynamic_pointer_cast<GraphChartSheet>(Graph);
    if (!host || !Grid)
        return;
    DCube& cube = *Grid;
    GraphChart& sheet = *host->Sheet();
    sheet.ClearDataSheet();
    const int levels = cube.RowCount() > 0 ? cube.RowFields().Count() : 0;
    int lastRow = 0, lastCol = levels;
    int r1 = 1;
    for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r), ++r1) {
        yieldEvents();
        for (int level = 1; level <= levels; ++level)
            sheet.setCell(r1, levels - level + 1, cube.RowHeading(level, r));
        int c1 = 1;
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c), ++c1)
            if (!cube.IsCellEmpty(c, r))
                sheet.setCell(r1, levels + c1, cube.DataValue(c, r));
        lastRow = r1;
        lastCol = std::max(lastCol, levels + c1 - 1);
    }
    host->HasLegend = cube.ColCount() > 1;
    if (host->Path.isEmpty() || lastRow < 1 || lastCol <= levels)
        return;
    KGUI_Workbook book;
    if (!book.Open(host->Path))
        KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::CubeToChart1"));
    for (int r = 1; r <= lastRow; ++r)
        for (int c = 1; c <= lastCol; ++c) {
            const rt::Variant v = sheet.Cell(r, c);
            if (v.isNumeric())
                book.Put(r, c, v.toDouble());
            else if (!v.isEmpty())
                book.Put(r, c, v.toString());
        }
    book.AddColumnChart(1, 1, lastRow, lastCol, levels, host->HasLegend);
    if (!book.Close())
        KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::CubeToChart1"));
}

void KGUI_PivotGraph::GraphSettingsSave()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    const int n = visibleDataCount();
    if (KGUI_Application::ShowMessage(QStringLiteral("Do you want to save graph settings ?"), 260) != rt::vbYes)
        return;
    DCube& cube = *Grid;
    const int cols = cube.ColCount();
    int i = 1;
    for (int c = 0; c < cols; c = cube.GetNextCol(c), ++i) {
        if (i > chart->SeriesCount())
            break;
        const QString meaning = ColumnMeaning(c, size);
        const GraphSeries& s = chart->Series(i);
        QString yTitle;
        if (i == 1)
            yTitle = chart->ValueAxis.Title;
        else if (n > 0)
            rt::tryRun([&] { yTitle = OP_Lib::OP_GetCaption(FieldExpr(visibleDataNames().value(0))); });
        QString legend = chart->SeriesName(i);
        if (legend.isEmpty())
            rt::tryRun([&] { legend = OP_Lib::OP_GetCaption(GetColExpr(c)); });
        const auto colour = s.InteriorColor ? rt::Variant(double(*s.InteriorColor)) : rt::Variant::null();
        const dao::Params values{rt::Variant(double(s.ChartType)), colour, rt::Variant(double(s.BorderLineStyle)),
                                 rt::Variant(double(s.GradientStyle)), rt::Variant(double(s.GradientVariant)),
                                 rt::Variant(s.GradientDegree), rt::Variant(double(s.MarkerStyle)), rt::Variant(s.HasDataLabels),
                                 rt::Variant(s.DataLabelsFont.Name.left(50)), rt::Variant(s.DataLabelsFont.Size),
                                 rt::Variant(s.DataLabelsFont.Italic), rt::Variant(s.DataLabelsFont.Underline),
                                 rt::Variant(s.DataLabelsFont.Bold), rt::Variant(s.DataLabelsFormat.left(50)),
                                 yTitle.isEmpty() ? rt::Variant::null() : rt::Variant(yTitle.left(size)),
                                 rt::Variant(legend.left(255)), rt::Variant(meaning)};
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT Field FROM ZuRez_GraphSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(meaning)}, dao::dbOpenSnapshot);
        const bool exists = rs && !rs->Eof();
        if (rs)
            rs->Close();
        if (exists)
            profile->Execute(QStringLiteral("UPDATE ZuRez_GraphSetting SET SeriesType = ?, Color = ?, Border = ?, GradientStyle = ?, "
                                            "GradientVariant = ?, GradientDegree = ?, MarkerStyle = ?, HasDataLabels = ?, "
                                            "DataLabelsFontName = ?, DataLabelsFontSize = ?, DataLabelsFontItalic = ?, "
                                            "DataLabelsFontUnderLine = ?, DataLabelsFontBold = ?, DataLabelsFormat = ?, yTitle = ?, "
                                            "LegendText = ? WHERE Field = ?"),
                             values);
        else
            profile->Execute(QStringLiteral("INSERT INTO ZuRez_GraphSetting (SeriesType, Color, Border, GradientStyle, GradientVariant, "
                                            "GradientDegree, MarkerStyle, HasDataLabels, DataLabelsFontName, DataLabelsFontSize, "
                                            "DataLabelsFontItalic, DataLabelsFontUnderLine, DataLabelsFontBold, DataLabelsFormat, "
                                            "yTitle, LegendText, Field) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             values);
    }
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    pivotGraphStatus(QString(), false);
    KGUI_Application::ShowMessage(QStringLiteral("Settings saved!"), rt::vbOKOnly);
}

void KGUI_PivotGraph::SelectInGraph()
{
    const auto chart = EmbeddedChart();
    if (!chart || !Grid)
        return;
    chart->Highlighted.clear();
    DCube& cube = *Grid;
    const int c0 = std::min(cube.SelStartCol(), cube.SelEndCol()), c1 = std::max(cube.SelStartCol(), cube.SelEndCol());
    const int r0 = std::min(cube.SelStartRow(), cube.SelEndRow()), r1 = std::max(cube.SelStartRow(), cube.SelEndRow());
    if (c0 >= 0 && r0 >= 0) {
        int k = 1;
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c), ++k) {
            int p = 1;
            for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r), ++p)
                if (c >= c0 && c <= c1 && r >= r0 && r <= r1)
                    chart->Highlighted.emplace_back(k, p);
        }
    }
    chart->Update();
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
}

// ---- Exports ---------------------------------------------------------------------------------------------

namespace {

// Columns a spreadsheet sheet holds.
constexpr int kPivotSheetColumns = 16384;

void pivotExportFont(KGUI_Workbook::Look& look, const SSFontSpec& font)
{
    if (font.Name)
        look.FontName = *font.Name;
    if (font.Size)
        look.FontSize = *font.Size;
    if (font.Italic)
        look.Italic = *font.Italic;
    if (font.Bold)
        look.Bold = *font.Bold;
}

// A heading's cell value: a date from the heading's stored value when its field is a date, else the text.
QVariant pivotExportHeading(const rt::Variant& stored, const QString& text, bool dateField)
{
    if (dateField && stored.isDate())
        return stored.toDate().serial;
    return text;
}

}  // namespace

QString KGUI_PivotGraph::TableToExcel(const QString&)
{
    if (!Grid)
        return QString();
    DCube& cube = *Grid;
    const bool formatted = Proc::ReadIni(QStringLiteral("ExcelExport")).isEmpty();
    const QStringList dataNames = visibleDataNames();
    const int I = int(dataNames.size());
    pivotGraphStatus(QStringLiteral("Exporting table to Excel"), true);
    const int rows = cube.RowCount();
    const int cols = cube.ColCount();
    const int L = rows > 0 ? cube.RowFields().Count() : 0;
    // Heading rows: the column fields' levels, and with several data fields one more for their names.
    const int C = I > 1 ? cube.ColFields().Count() + 1 : std::max(1, cube.ColFields().Count());
    const int K = I > 1 ? C - 1 : C;
    if (L + cols > kPivotSheetColumns) {
        pivotGraphStatus(QString(), false);
        KGUI_Application::ShowMessage(QStringLiteral("The table has %s1 columns: more than a spreadsheet sheet takes (16,384)."),
                                      rt::vbOKOnly, {rt::Variant(double(L + cols))});
        return QString();
    }

    QString path;
    bool written = false;
    try {
        path = KGUI_ListExchange::NewExportPath(TitleStr.isEmpty() ? QStringLiteral("Pivot") : TitleStr, QStringLiteral(".xlsx"));
        KGUI_Workbook book;
        if (path.isEmpty() || !book.Open(path))
            KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::TableToExcel"));
        const SSFontSpec headFont = cube.HeadingsFont();
        const SSFontSpec valueFont = cube.Font();
        const SSFontSpec totalFont = cube.TotalsFont();
        const std::uint32_t totalColour = cube.TotalsBackColor();

        int w = 2;
        if (formatted) {
            QString title = TitleStr;
            if (title.isEmpty() && shown_)
                title = OP_Lib::OP_GetCaptionM(shown_->Data());
            book.Put(1, L + 1, title);
            book.LookAt(1, L + 1).Bold = true;
            int row = 2;
            if (shown_ && shown_->Fixed())
                for (int f = 1; f <= shown_->Fixed()->Count(); ++f) {
                    const OP_ExpressionPtr item = shown_->Fixed()->item(f);
                    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
                    if (!args || args->Count() < 2)
                        continue;
                    book.Put(row, L + 1, OP_Lib::OP_GetCaption(args->item(1)) + QStringLiteral(": ") + OP_Lib::OP_GetCaption(args->item(2)));
                    book.LookAt(row, L + 1).Bold = true;
                    ++row;
                }
            if (shown_ && shown_->BreakBy() && shown_->BreakBy()->Count() > 0) {
                book.Put(row, L + 1, QStringLiteral("by ") + OP_Lib::OP_GetCaptionM(shown_->BreakBy()));
                book.LookAt(row, L + 1).Bold = true;
                ++row;
            }
            // The table starts below row w, which stays empty.
            w = row;
            for (int j = 1; j <= L; ++j)
                rt::tryRun([&] { book.SetColumnWidth(j, GetRowField(cube, j - 1).Width() / 15.0 * 0.13); });
        }

        // Column headings; a total column is told by the cube, not by its caption.
        std::vector<int> gridCols;
        for (int c = 0; c < cols; c = cube.GetNextCol(c))
            gridCols.push_back(c);
        std::vector<bool> totalCol(gridCols.size(), false);
        for (size_t i = 0; i < gridCols.size(); ++i)
            totalCol[i] = cube.IsTotalCol(gridCols[i]);
        if (formatted)
            for (size_t i = 0; i < gridCols.size(); ++i)
                rt::tryRun([&] { book.SetColumnWidth(L + int(i) + 1, cube.ColWidth(gridCols[i]) / 15.0 * 0.1); });
        for (int k = 1; k <= K; ++k) {
            DCubeField* field = colFieldAtLevel(k);
            const bool dateField = field && [&] {
                const QX_FieldPtr f = dictionaryField(variableTextOf(*field));
                return f && f->dataType() == 8;
            }();
            QString previous = QStringLiteral("+++");
            int runStart = L + 1;
            for (size_t i = 0; i < gridCols.size(); ++i) {
                const int col = L + int(i) + 1;
                const QString t = cube.ColHeading(k, gridCols[i]).trimmed();
                if (t != previous || !formatted) {
                    book.Merge(w + k, runStart, w + k, col - 1);
                    runStart = col;
                    book.Put(w + k, col, pivotExportHeading(storedValue(dictionaryField(field ? variableTextOf(*field) : QString()),
                                                                       cube.ColItemValue(k, gridCols[i])),
                                                           t, dateField));
                    KGUI_Workbook::Look& look = book.LookAt(w + k, col);
                    pivotExportFont(look, headFont);
                    if (dateField && cube.ColItemValue(k, gridCols[i]).isNumber())
                        look.NumberFormat = QStringLiteral("dd-mmm-yyyy");
                    if (formatted)
                        previous = t;
                }
            }
            if (formatted)
                book.Merge(w + k, runStart, w + k, L + int(gridCols.size()));
        }
        if (I > 1)
            for (size_t i = 0; i < gridCols.size(); ++i) {
                book.Put(w + K + 1, L + int(i) + 1, VisibleDataCaption(gridCols[i] % I + 1));
                if (formatted)
                    pivotExportFont(book.LookAt(w + K + 1, L + int(i) + 1), headFont);
            }
        for (int j = 1; j <= L; ++j) {
            QString caption;
            rt::tryRun([&] { caption = GetRowField(cube, j - 1).Caption().trimmed(); });
            book.Put(w + K, j, caption);
            if (formatted)
                pivotExportFont(book.LookAt(w + K, j), headFont);
        }

        // Row headings: a run of one text at a level is one merged cell aligned to the top; a new group at
        // a higher level starts a new cell at every deeper level.
        std::vector<int> gridRows;
        for (int r = 0; r < rows; r = cube.GetNextRow(r))
            gridRows.push_back(r);
        std::vector<bool> marked(gridRows.size(), false);
        for (int k = 1; k <= L; ++k) {
            DCubeField* field = rowFieldAtLevel(k);
            const QX_FieldPtr dict = field ? dictionaryField(variableTextOf(*field)) : nullptr;
            const bool dateField = dict && dict->dataType() == 8;
            QString previous = QStringLiteral("+++");
            int runStart = C + w + 1;
            for (size_t i = 0; i < gridRows.size(); ++i) {
                const int r = int(i) + 1;
                const int gr = gridRows[i];
                const QString text = cube.RowHeading(k, gr);
                if (marked[i] || text != previous || !formatted) {
                    book.Merge(runStart, k, r + C + w - 1, k);
                    if (runStart < r + C + w - 1)
                        book.LookAt(runStart, k).AlignTop = true;
                    runStart = r + C + w;
                    const rt::Variant stored = storedValue(dict, cube.RowItemValue(k, gr));
                    book.Put(r + C + w, k, pivotExportHeading(stored, text, dateField));
                    KGUI_Workbook::Look& look = book.LookAt(r + C + w, k);
                    if (dateField && stored.isDate())
                        look.NumberFormat = QStringLiteral("dd-mmm-yyyy");
                    if (formatted) {
                        pivotExportFont(look, headFont);
                        previous = text;
                    }
                    marked[i] = true;
                }
                yieldEvents();
                rt::tryRun([] {
                    if (const auto app = QX_LibGlobals::QX_Application())
                        app->CheckEvents();
                });
            }
            const int last = int(gridRows.size()) + C + w;
            book.Merge(runStart, k, last, k);
            if (runStart < last)
                book.LookAt(runStart, k).AlignTop = true;
        }

        // Values, in their data field's number format; total rows and columns shaded and bordered.
        const int firstValueRow = w + C + 1;
        const int lastValueRow = w + C + int(gridRows.size());
        const int lastValueCol = L + int(gridCols.size());
        for (size_t ri = 0; ri < gridRows.size(); ++ri) {
            const int sheetRow = firstValueRow + int(ri);
            const int gr = gridRows[ri];
            for (size_t ci = 0; ci < gridCols.size(); ++ci) {
                const int gc = gridCols[ci];
                const int col = L + int(ci) + 1;
                KGUI_Workbook::Look& look = book.LookAt(sheetRow, col);
                if (I > 0)
                    rt::tryRun([&] { look.NumberFormat = Grid->Fields().Find(dataNames[gc % I])->NumberFormat(); });
                const double v = cube.DataValue(gc, gr);
                if (!cube.IsCellEmpty(gc, gr) && !(BlankZeroes && v == 0))
                    book.Put(sheetRow, col, v);
                if (formatted)
                    pivotExportFont(look, valueFont);
            }
            if (formatted && cube.IsTotalRow(gr))
                for (int col = L + 1; col <= lastValueCol; ++col) {
                    KGUI_Workbook::Look& look = book.LookAt(sheetRow, col);
                    look.Fill = totalColour;
                    look.Borders = true;
                    pivotExportFont(look, totalFont);
                }
            yieldEvents();
            rt::tryRun([] {
                if (const auto app = QX_LibGlobals::QX_Application())
                    app->CheckEvents();
            });
        }
        if (formatted)
            for (size_t ci = 0; ci < gridCols.size(); ++ci)
                if (totalCol[ci])
                    for (int row = firstValueRow; row <= lastValueRow; ++row) {
                        KGUI_Workbook::Look& look = book.LookAt(row, L + int(ci) + 1);
                        look.Fill = totalColour;
                        look.Borders = true;
                        pivotExportFont(look, totalFont);
                    }
        if (lastValueRow >= firstValueRow && lastValueCol >= L + 1) {
            book.DefineName(QStringLiteral("DataArea"), firstValueRow, L + 1, lastValueRow, lastValueCol);
            book.DefineName(QStringLiteral("PivotTable"), w + 1, 1, lastValueRow, lastValueCol);
        }
        if (!book.Close()) {
            rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Spreadsheet ") + path + QStringLiteral(": ") + book.ErrorText()); });
            KGUI_ListExchange::NotResponding(kPivotClass + QStringLiteral("::TableToExcel"));
        }
        written = true;
        pivotGraphStatus(QString(), false);
        KGUI_ListExchange::OpenExport(path, QStringLiteral("The table"));
        return path;
    } catch (...) {
        pivotGraphStatus(QString(), false);
        // A stop or a failure leaves no file behind.
        if (!written && !path.isEmpty())
            QFile::remove(path);
        throw;
    }
}

namespace {

// The chart drawn for a slide or the clipboard: 612 x 390 points at 96 pixels an inch.
QByteArray pivotChartPng(const GraphChart& chart)
{
    const QImage image = GraphChartRender::Render(chart, QSize(816, 520));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void pivotExportEvents()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

}  // namespace

QString KGUI_PivotGraph::SlideTitle()
{
    QStringList lines{TitleStr};
    if (shown_) {
        lines << (shown_->Fixed() ? OP_Lib::OP_GetCaptionM(shown_->Fixed()) : QString());
        if (shown_->BreakBy() && shown_->BreakBy()->Count() > 0)
            lines << QStringLiteral("by ") + OP_Lib::OP_GetCaptionM(shown_->BreakBy());
        else
            lines << QString();
    }
    return lines.join(QStringLiteral("\r\n"));
}

void KGUI_PivotGraph::GraphToPowerPoint(const QString&)
{
    pivotGraphStatus(QStringLiteral("Exporting chart"), false);
    try {
        // A chart control is plotted first; an embedded chart shows what was last plotted.
        const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
        if (control)
            CubeToChart();
        const auto chart = control ? control->Chart() : EmbeddedChart();
        if (!chart) {
            pivotGraphStatus(QString(), false);
            return;
        }
        // The presentation: a .pptx file the user chooses; the last choice is offered again.
        rt::FileDialogRequest request;
        request.save = true;
        request.title = QStringLiteral("Presentation");
        request.filter = QStringLiteral("Presentations (*.pptx)|*.pptx");
        const QString last = Proc::ReadIni(QStringLiteral("PresentationFile"));
        request.fileName = last;
        request.initialDir = last.isEmpty() ? QString() : QFileInfo(last).absolutePath();
        const QStringList chosen = rt::HostServices::fileDialog().choose(request);
        if (chosen.isEmpty() || chosen.first().trimmed().isEmpty())
            rt::raise(18000, kPivotClass + QStringLiteral("::GraphToPowerPoint"), QStringLiteral("Request cancelled"));
        QString path = chosen.first();
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pptx");
        rt::tryRun([&] { Proc::WriteIni(QStringLiteral("PresentationFile"), path); });
        graphSlide(path);
        pivotGraphStatus(QString(), false);
    } catch (...) {
        pivotGraphStatus(QString(), false);
        throw;
    }
}

void KGUI_PivotGraph::graphSlide(const QString& path)
{
    const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
    const auto chart = control ? control->Chart() : EmbeddedChart();
    if (chart->SeriesCount() == 0) {
        if (beeper_)
            beeper_();
        else if (pivotDefaultBeeper())
            pivotDefaultBeeper()();
        return;
    }
    pivotGraphStatus(QStringLiteral("Inserting slide..."), true);
    if (control)
        pptFormats(*control);
    office::PptxPresentation presentation;
    if (QFileInfo::exists(path)) {
        if (!presentation.Open(path)) {
            rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
            rt::raise(12434, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Please open a presentation in PowerPoint"));
        }
    } else {
        presentation.New();
    }
    QVector<std::pair<QString, QString>> tags;
    if (shown_) {
        QStringList horizontal;
        for (int level = 1; Grid && level <= Grid->ColFields().Count(); ++level)
            if (DCubeField* f = colFieldAtLevel(level))
                if (const OP_ExpressionPtr ex = FieldExpr(f->Name()))
                    horizontal << ex->toString();
        tags = {{QStringLiteral("Enquiry"), shown_->toString()},
                {QStringLiteral("Horizontal"), QStringLiteral("(") + horizontal.join(QStringLiteral(", ")) + QStringLiteral(")")}};
    }
    office::PptxPresentation::Picture picture;
    picture.png = pivotChartPng(*chart);
    yieldEvents();
    pivotExportEvents();
    if (!presentation.AppendTitleSlide(SlideTitle().split(QStringLiteral("\r\n")), picture, tags)) {
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
        rt::raise(12434, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Please open a presentation in PowerPoint"));
    }
    if (!presentation.Save(path)) {
        rt::tryRun([&] { Proc::WriteLog(QStringLiteral("Presentation ") + path + QStringLiteral(": ") + presentation.ErrorText()); });
        rt::raise(12344, kPivotClass + QStringLiteral("::GraphToSlide"), QStringLiteral("Cannot start PowerPoint"));
    }
    if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
        ole->Update();
    KGUI_ListExchange::OpenExport(path, QStringLiteral("The presentation"));
}

// The chart control's series formatted for a slide from the presentation settings of their data items
// (ZuRez_PptSetting, read only), the chart as a slide shows it.
void KGUI_PivotGraph::pptFormats(GraphChartControl& control)
{
    GraphChart& chart = *control.Chart();
    const auto profile = pivotGraphProfile();
    const int size = pivotGraphFieldSize(*profile);
    QStringList items;
    for (const QString& name : visibleDataNames())
        if (const OP_ExpressionPtr ex = FieldExpr(name))
            items << ex->toString();
    if (items.isEmpty())
        return;
    QString lastFormat;
    for (int i = 1; i <= chart.SeriesCount(); ++i) {
        const QString item = items[(i - 1) % items.size()];
        if (const QX_FieldPtr fld = dictionaryField(item); fld && !fld->Format().isEmpty())
            lastFormat = fld->Format();
        const auto rs = profile->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_PptSetting WHERE Field = ?"),
                                               dao::Params{rt::Variant(item.left(size))}, dao::dbOpenSnapshot);
        rt::tryRun([&] {
            GraphSeries& s = chart.Series(i);
            if (!rs || rs->Eof()) {
                if (i == 1)
                    chart.ValueAxis.Title = OP_Lib::OP_GetCaption(FieldExpr(visibleDataNames().value(0)));
                return;
            }
            if (const auto v = pivotGraphField(rs, "LegendText"); pivotGraphHas(v))
                chart.setCell(1, i + 1, v.toString());
            if (const auto v = pivotGraphField(rs, "SerieType"); pivotGraphHas(v))
                s.ChartType = int(v.toDouble());
            const auto colour = pivotGraphField(rs, "Color");
            const auto border = pivotGraphField(rs, "Border");
            if (pivotGraphHas(colour))
                s.InteriorColor = std::uint32_t(qint64(colour.toDouble()));
            if (pivotGraphHas(border))
                s.BorderLineStyle = int(border.toDouble());
            if (s.ChartType == GraphChart::xlLine) {
                s.MarkerStyle = GraphChart::xlNone;
            } else {
                s.GradientStyle = int(pivotGraphField(rs, "GradientStyle").toDouble());
                s.GradientVariant = int(pivotGraphField(rs, "GradientVariant").toDouble());
                s.GradientDegree = pivotGraphField(rs, "GradientDegree").toDouble();
            }
            if (i == 1)
                chart.ValueAxis.Title = pivotGraphField(rs, "yTitle").toString();
        });
        if (rs)
            rs->Close();
    }
    chart.CategoryAxis.HasMajorGridlines = false;
    chart.ValueAxis.HasMajorGridlines = false;
    chart.ValueAxis.HasTitle = true;
    chart.ValueAxis.TitleOrientation = 90;
    chart.ChartAreaFont.Name = QStringLiteral("Arial");
    chart.ChartAreaFont.Size = 16;
    for (int i = 1; i <= chart.SeriesCount(); ++i) {
        GraphSeries& s = chart.Series(i);
        s.HasDataLabels = s.ChartType != GraphChart::xlLine;
        if (s.HasDataLabels && !lastFormat.isEmpty())
            s.DataLabelsFormat = lastFormat;
    }
    chart.HasLegend = control.ShowLegend;
    chart.LegendPosition = GraphChart::xlLegendTop;
    chart.PlotAreaBorderLineStyle = 0;
    chart.Update();
}

void KGUI_PivotGraph::ToClipboard(bool CopySpecial)
{
    if (!Grid)
        return;
    rt::IClipboard& clipboard = rt::HostServices::clipboard();
    if (GraphView) {
        const auto control = std::dynamic_pointer_cast<GraphChartControl>(Graph);
        if (const auto chart = control ? control->Chart() : EmbeddedChart()) {
            clipboard.setImage(pivotChartPng(*chart));
            if (const auto ole = std::dynamic_pointer_cast<GraphChartOle>(Graph))
                ole->Update();
        }
        return;
    }
    DCube& cube = *Grid;
    bool rowHeadings = true, colHeadings = true, fieldNames = true, selected = false;
    if (CopySpecial) {
        KGUI_CopyOptions options;
        options.incColHeadingEnabled = cube.ColFields().Count() > 0;
        options.IncRowHeadingEnabled = cube.RowFields().Count() > 0;
        if (!KGUI_ListExchange::AskCopyOptions(options))
            return;
        selected = options.CopySelected;
        rowHeadings = options.IncRowHeading;
        colHeadings = options.incColHeading;
        fieldNames = options.incFieldNames;
    }
    std::vector<int> rows, cols;
    if (selected) {
        const int c0 = std::min(cube.SelStartCol(), cube.SelEndCol()), c1 = std::max(cube.SelStartCol(), cube.SelEndCol());
        const int r0 = std::min(cube.SelStartRow(), cube.SelEndRow()), r1 = std::max(cube.SelStartRow(), cube.SelEndRow());
        for (int c = std::max(0, c0); c <= c1 && c < cube.ColCount(); c = cube.GetNextCol(c))
            cols.push_back(c);
        for (int r = std::max(0, r0); r <= r1 && r < cube.RowCount(); r = cube.GetNextRow(r))
            rows.push_back(r);
    } else {
        for (int c = 0; c < cube.ColCount(); c = cube.GetNextCol(c))
            cols.push_back(c);
        for (int r = 0; r < cube.RowCount(); r = cube.GetNextRow(r))
            rows.push_back(r);
    }
    const int R = cube.RowCount() > 0 ? cube.RowFields().Count() : 0;
    const int I = visibleDataCount();
    pivotGraphStatus(QStringLiteral("Copying to clipboard ..."), true);
    try {
        QStringList lines;
        auto lead = [&](QStringList& cells) {
            if (rowHeadings)
                for (int j = 0; j < R; ++j)
                    cells << QString();
        };
        if (colHeadings) {
            const int levels = I > 1 ? cube.ColFields().Count() + 1 : std::max(1, cube.ColFields().Count());
            for (int level = 1; level <= levels; ++level) {
                QStringList cells;
                lead(cells);
                for (int c : cols)
                    cells << cube.ColHeading(level, c).trimmed();
                lines << KGUI_PasteText::CopyLine(cells);
            }
        }
        if (fieldNames) {
            QStringList cells;
            lead(cells);
            for (int c : cols)
                cells << (I > 0 ? VisibleDataCaption(c % I + 1) : QString());
            lines << KGUI_PasteText::CopyLine(cells);
        }
        for (int r : rows) {
            yieldEvents();
            pivotExportEvents();
            QStringList cells;
            if (rowHeadings) {
                // Up to and including a total's own level; the levels after it stay empty.
                bool after = false;
                for (int level = 1; level <= R; ++level) {
                    const QString text = after ? QString() : cube.RowHeading(level, r);
                    cells << text;
                    if (cube.IsTotalRow(r) && level > cube.GetRowDepth(r))
                        after = true;
                }
            }
            for (int c : cols) {
                QString format;
                if (DCubeField* f = cube.DataFieldOfCol(c))
                    format = f->NumberFormat();
                if (cube.IsCellEmpty(c, r))
                    cells << QString();
                else if (format.trimmed().isEmpty())
                    cells << QString::number(cube.DataValue(c, r), 'g', 15);
                else
                    cells << cube.CellText(c, r);
            }
            lines << KGUI_PasteText::CopyLine(cells);
        }
        clipboard.setText(lines.join(QStringLiteral("\r\n")));
    } catch (...) {
        pivotGraphStatus(QString(), false);
        throw;
    }
    pivotGraphStatus(QString(), false);
}
