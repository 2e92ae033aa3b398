// The pivot handler: shows an enquiry as a pivot table. Show materialises the enquiry into a table
// (the data engine's extraction as "DB_Table"), ConfigureCube makes one cube field per variable the
// output uses (hidden unless it is itself an output item, so that calculated items are computed by
// the cube from their operands' aggregates) and points the cube at the table with a plain SELECT of
// the columns in use, then puts back the user's saved table settings (RestoreTableSettings). The
// handler then follows the cube's gestures: a left click turns the selected rows into filter items
// (SelectInGrid); a right click opens one menu: the settings of a column on the column headings, the
// totals and codes of a row field on its heading, else the drill-down menu; a double click on a field
// heading switches its totals; a change of layout or of the items shown folds the cube's filters into
// the description (FilterInGrid), raises ViewChanged and switches off totals the enquiry forbids. The
// menus' items come back as commands (Execute) through the command road.
//
// Heading meanings are always taken from the cube's stored item values (RowItemValue, ColItemValue),
// never from the text shown, so two items of one caption keep their own keys and a total level adds
// no filter item. The materialised table is held until the next Show or Disconnect; releasing it
// drops it.
//
// Free of widget headers: it stands on the DCube contract, so it runs against the fake cube in tests
// and against the Qt cube on screen.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DCube;
class DCubeField;
class GraphChart;
class GraphChartControl;
class GraphChartOle;
class GraphChartSheet;
class DCubeFields;
class DB_Object;
namespace dao {
class Database;
}

class KGUI_PivotGraph : public rt::Object, public KGUI_IShowResults, public QX_ICommandHandler {
public:
    // What the cube's connection is compared with and which database it reads the table through.
    struct Connection {
        QString connectType;    // "FILE" or "ODBC"
        QString connectString;  // ";DATABASE=..." or "ODBC;..."
        QString databaseType;   // "ACCESS", "SQLSRV" or "ORACLE"
        QString workFile;
        std::shared_ptr<dao::Database> database;
    };
    using ConnectionSource = std::function<Connection()>;
    // Materialises an enquiry: fills results with the output list and gives the table.
    using Extractor = std::function<void(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& results,
                                         std::shared_ptr<DB_Object>& table)>;
    // Pops the drill-down menu up with its items (tag, caption); the chosen tag or "" for none.
    using DrillMenuPopper = std::function<QString(const QVector<std::pair<QString, QString>>& items)>;

    KGUI_PivotGraph();
    ~KGUI_PivotGraph() override;
    static std::shared_ptr<KGUI_PivotGraph> create();

    // Defaults for every handler (the session's database, the data engine's extraction, the menu
    // window's pop-up, QApplication::beep, the event loop); a handler's own setting wins.
    static void setDefaultConnectionSource(ConnectionSource source);
    static void setDefaultExtractor(Extractor extractor);
    static void setDefaultDrillMenuPopper(DrillMenuPopper popper);
    static void setDefaultBeeper(std::function<void()> beeper);
    static void setDefaultEventYield(std::function<void()> yield);
    // Whether the framework's enquiry menu is in use (the drill-down menu opens only then); by default
    // the framework's record from building the menus.
    static void setEnquiryMenuCheck(std::function<bool()> check);
    void setConnectionSource(ConnectionSource source) { connection_ = std::move(source); }
    void setExtractor(Extractor extractor) { extractor_ = std::move(extractor); }
    void setDrillMenuPopper(DrillMenuPopper popper) { popper_ = std::move(popper); }
    void setBeeper(std::function<void()> beeper) { beeper_ = std::move(beeper); }

    // ---- Public state -------------------------------------------------------------------------
    std::shared_ptr<DCube> Grid;
    rt::ObjectPtr Graph;
    QString TitleStr;
    bool DataValid = false;
    bool GraphView = false;
    bool BlankZeroes = false;
    // Raised whenever the description shown may have changed after the user worked in the cube.
    rt::Event<> ViewChanged;

    // ---- Connection ------------------------------------------------------------------------------
    // Takes the pivot control (a DCube) and the chart host; hides the control. Failures ignored.
    void Connect(const rt::ObjectPtr& pGrid, const rt::ObjectPtr& pGraph);
    void Initialise(const rt::ObjectPtr& pGrid) { Connect(pGrid, nullptr); }
    // Lets the control, the chart host and the materialised table go.
    void Disconnect();

    // ---- Configuration -----------------------------------------------------------------------------
    void ConfigureCube(const OP_DescriptionPtr& desc, const rt::CollectionPtr& horList, const QString& Domain,
                       const OP_ExpressionsPtr& results);
    void ConstructRecordSource(const QString& Domain);
    // The source text of an expression: plain variables as their column names, computed ones as their
    // formula over column names in brackets, to any depth.
    static QString GetSourceExpr(const OP_ExpressionPtr& ex);
    // What the cube reads for a source text: dates as day counts from 1 January 1980, times as
    // seconds after midnight, in the dialect's words; anything else as it is.
    static QString CubeSourceExpr(const QString& e, int dataType, const QString& databaseType);
    static int AggregateCode(const QString& method);
    static int TotalCode(const QString& method);
    // ---- Table settings (the profile database's ZuRez_Templ and ZuRez_TemplDetails) ------------------
    // Saves the arrangement under the template key: totals, ranking, and per field its codes, width,
    // visibility, display mode and orientation. A field without a variable is saved under its cube
    // name. Nothing for a blank key; errors of the profile database reach the caller.
    void SaveTableSettings(const QString& key);
    // Puts a saved arrangement back (at the end of every Show); nothing without a saved row. A field
    // is found under its variable's text, its cube name, or the older "Fld" and its index.
    void RestoreTableSettings(const QString& key);

    // ---- Field operations --------------------------------------------------------------------------
    // Ranks the rows by a data field (mode 0 none, 1 descending, 2 ascending); a blank text names the
    // data field of the selection's start column, else the data field whose expression has that text.
    void SortByData(int mode, const QString& text);
    // Display mode of the data field of the selection's start column; shares show as "0.0%".
    void DisplayAs(int disp);
    // Whether a row (area 3) or column (area 2) field may show totals: not when it or a field nested
    // in it stands for a variable the enquiry forbids totals for.
    bool TotalsAllowed(int area, const QString& fieldName);
    // Redoes the item captions of a field: stored codes while it is in the show-codes set, decoded
    // names otherwise.
    void ShowFieldCodes(const QString& fieldName);
    // Totals of the field under the mouse (on a row or column field's heading) on or off.
    void ToggleTotals();
    const QString& RankingText() const { return rankingText_; }
    bool RankingAscending() const { return rankingAscending_; }
    bool ShowsCodes(const QString& cubeName) const { return showCodes_.contains(cubeName.toLower()); }
    const QString& LastRightClickedField() const { return rightField_; }
    int LastRightClickedArea() const { return rightArea_; }

    // ---- Pop-up menus ------------------------------------------------------------------------------
    // A pop-up menu as the handler opens it: the menu's name ("Menu_Settings", "Menu_RowFields") and
    // the visible, enabled and checked states it set on items (an item not named in enabled is
    // enabled). The chosen item travels as a command through the command road, not through the popper.
    struct PopupMenu {
        QString name;
        QHash<QString, bool> visible;
        QHash<QString, bool> checked;
        QHash<QString, bool> enabled;
    };
    using MenuPopper = std::function<void(const PopupMenu& menu)>;
    static void setDefaultMenuPopper(MenuPopper popper);
    void setMenuPopper(MenuPopper popper) { menuPopper_ = std::move(popper); }

    // ---- Lookups -----------------------------------------------------------------------------------
    // The data field grid column col shows; 13121 "No selected cells" when none is visible.
    DCubeField& GetDataField(int col);
    static DCubeField& GetRowField(DCube& dc, int indx);
    static DCubeField& GetColField(DCube& dc, int indx);
    rt::CollectionPtr GetHorFields();
    static DCubeField* CubeLocateField(DCubeFields& Flds, int pos);
    int CubeLocateIndex(DCubeFields& Flds, int pos);
    // The data expression of column col restricted to its column headings' values.
    OP_ExpressionPtr GetColExpr(int col);

    // ---- The description and the selection ---------------------------------------------------------
    // Folds the cube's page fields and item filters into the description shown. One pass at a time:
    // a call from inside a pass (a notification while it yields) does nothing.
    void FilterInGrid();
    void SelectInGrid();
    // The fields a drill-down of the selection may group by (the grouping list less fields fixed to
    // one value and their parents).
    OP_ExpressionsPtr DrillDownCandidates();
    // Fills and pops up the drill-down menu; a beep when it would be empty.
    void Show_Drill_Down_Menu();
    // The enquiry of a drill-down by the field tag.
    OP_DescriptionPtr BuildDrillDownDescript(const QString& tag);
    // An element of a menu-item array: its tag and caption. An array holds the elements loaded, by
    // index; element 0 is always there.
    struct MenuElement {
        QString Tag;
        QString Caption;
        bool operator==(const MenuElement&) const = default;
    };
    using MenuElements = QMap<int, MenuElement>;
    // Fills a menu-item array with the fields the shown enquiry may be grouped by: elements 1 and up
    // are unloaded, then candidate k (from 1) of a visible dictionary field fills element k - 1 with
    // the tag "DrillDownBy_" and the field's name and the field's caption; a hidden field leaves its
    // element as it was. No candidate: a beep. A failure ends it silently.
    void BuildDrillDownMenu(MenuElements& Mnu);
    void ColWidth_Save();
    void ColWidth_Load();

    // ---- The graph ----------------------------------------------------------------------------------
    // True plots the grid into the chart host and shows it, False shows the table; nothing before a
    // configuration has completed.
    void SetViewMode(bool SetGraphView);
    // Plots the grid into the embedded chart (a chart host of type "OLE" holding a "Chart") with the
    // saved series formats of ZuRez_GraphSetting; nothing without one.
    void CubeToChart2();
    // Series k (from 1) shows data field seriesField[k - 1] (from 0). The series of a data field whose
    // largest figure is over ten times larger or smaller than the first data field's go on the
    // secondary value axis, titled with those fields' captions and labelled in the format of its
    // first series, starting at 0 as the primary axis does.
    void PlaceSeriesOnAxes(GraphChart& chart, const std::vector<int>& seriesField);
    // Plots the grid into the chart control (a chart host of type "MSChart"): its data grid, row
    // labels and legend texts; no saved formats, zeroes plotted as they are.
    void CubeToChart();
    // Plots the grid into the spreadsheet chart (a chart host of type "Excel.Sheet"): values beside the
    // row headings, the chart over the used range, saved as a spreadsheet file with a native chart.
    void CubeToChart1();
    // Asks, then saves each series' format under its column meaning in ZuRez_GraphSetting.
    void GraphSettingsSave();
    // Marks the chart's points of the selected cells.
    void HighlightSelectedCells();
    // The selection of a chart-control host (a host of type "MSChart", which CubeToChart fills): the
    // chosen data point (a row of the chart's data grid) and, with SelectRange, every row between it
    // and the point chosen before, widened to whole groups as SelectInGrid widens the table's rows;
    // the chosen rows' first label becomes "###" (a single point empties the others'). The selection
    // list is made from those rows as SelectInGrid makes it. Nothing without such a host.
    void SelectInGraph(bool SelectRange, int DataPoint);
    // The embedded chart of the host; none when the host is not an embedded chart.
    std::shared_ptr<GraphChart> EmbeddedChart() const;
    // The column meaning of a grid column: the text of GetColExpr cut to size.
    QString ColumnMeaning(int col, int size);
    // Caption of the visible data field number k (from 1).
    QString VisibleDataCaption(int k);

    // ---- Exports ----------------------------------------------------------------------------------
    // The table into a new spreadsheet file in the user's work folder, opened by the desktop; gives
    // its path ("" when nothing was written). Title plays no part: the sheet's title is TitleStr.
    QString TableToExcel(const QString& Title);
    // The chart, as a chart part with the graph's data, on a new title-only slide after the last one of
    // the presentation the user chooses (a new name makes a new presentation). Title plays no part:
    // the slide's title is TitleStr.
    void GraphToPowerPoint(const QString& Title);
    // The table (or the chart in graph view) to the clipboard; CopySpecial asks what to copy.
    void ToClipboard(bool CopySpecial);
    // The slide's three title lines: TitleStr, the fixed clause's caption, "by " the group-by caption.
    QString SlideTitle();

    // ---- KGUI_IShowResults ---------------------------------------------------------------------------
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& desc) override;

    // ---- QX_ICommandHandler --------------------------------------------------------------------------
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;

    // ---- State the tests and the window read ----------------------------------------------------------
    const QString& TemplateKey() const { return templateKey_; }
    const QStringList& DataFieldList() const { return dataFields_; }
    OP_DescriptionPtr LastConfigured() const { return lastConfigured_; }
    std::shared_ptr<DB_Object> Table() const { return table_; }
    // The enquiry expression a cube field shows; nothing for none.
    OP_ExpressionPtr FieldExpr(const QString& cubeName) const;
    // The stored value behind a shown text in a row field's value map; Empty when none.
    rt::Variant MappedValue(const QString& variable, const QString& shown) const;

    QString className() const override { return QStringLiteral("KGUI_PivotGraph"); }
    const rt::MemberTable* memberTable() const override;

private:
    Connection connection() const;
    void yieldEvents() const;
    void wireGrid();
    void graphSlide(const QString& path);
    void pptFormats(GraphChartControl& control);
    int visibleDataCount() const;
    QStringList visibleDataNames() const;
    void onMouseDown(int button, int shift);
    void onFieldHeadingSwitch();
    void onLayout();
    void onRecalc();
    void popMenu(const PopupMenu& menu);
    // The name a field's settings row carries, and the field's saved row among rows (the older
    // "Fld" and index as a fall-back).
    QString settingsName(const DCubeField& field) const;
    DCubeField* fieldByName(const QString& name) const;
    void resetForConfigure();
    void addCalculatedFormula(DCubeField& field, const OP_ExpressionPtr& item);
    QX_FieldPtr dictionaryField(const QString& variableText) const;
    rt::Variant storedValue(const QX_FieldPtr& fld, const rt::Variant& cubeValue) const;
    QString variableTextOf(const DCubeField& field) const;
    DCubeField* rowFieldAtLevel(int level);
    DCubeField* colFieldAtLevel(int level);
    OP_ExpressionPtr filterItem(const QString& variableText, const QVector<rt::Variant>& values) const;
    // Rows as the selection reads them: the valid range, each row's key and value at a header level,
    // and the row after a row.
    struct RowWalk {
        int first = 0;
        int last = -1;
        std::function<QString(int level, int row)> key;
        std::function<rt::Variant(int level, int row)> value;
        std::function<int(int row)> next;
    };
    // The selection list of the rows from startRow to endRow over the row header levels (at most 20):
    // levels alike in both rows as fixed items, the first varying level as a list; gives the rows
    // widened to whole groups, nothing when there is no level to compare.
    std::optional<std::pair<int, int>> selectRows(const RowWalk& walk, int startRow, int endRow, int levels);
    void beepOnce();

    ConnectionSource connection_;
    Extractor extractor_;
    DrillMenuPopper popper_;
    MenuPopper menuPopper_;
    std::function<void()> beeper_;
    std::vector<rt::Connection> gridLinks_;

    std::shared_ptr<DB_Object> table_;
    OP_DescriptionPtr shown_;
    OP_DescriptionPtr lastConfigured_;
    QString templateKey_;
    OP_ExpressionsPtr selection_;
    int lastDataPoint_ = 0;  // the chart's data point chosen last (SelectInGraph)
    OP_ExpressionsPtr fieldMap_;           // cube name -> expression shown
    QHash<QString, QString> sourceMap_;    // source text (lower case) -> cube name
    QHash<QString, QHash<QString, rt::Variant>> valueMaps_;  // variable text (lower case) -> shown -> value
    QSet<QString> showCodes_;
    QStringList dataFields_;
    QStringList noTotals_;                 // variable texts, lower case
    std::vector<double> colWidths_;
    QString rankingText_;
    bool rankingAscending_ = false;
    QString rightField_;
    int rightArea_ = 0;
    bool filtering_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
