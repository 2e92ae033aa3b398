// The list view: binds one unbound data grid to an enquiry. Show runs the enquiry, keeps every row in
// an in-memory set (a QX_RSEdit, which keeps a database record set's rows by their number there and
// copies only the rows that are edited), adds subtotal and total rows to a read-only list, and feeds
// the grid by bookmark: the grid asks for the rows it shows and the list gives each cell's text and
// style when the row is drawn, so a long list costs nothing beyond the rows on screen. A read-only
// list of many rows shows its first rows while the rest are read in slices from the event loop.
//
// Free of widget headers: it talks to the grid through SSDBGrid, so it runs against the fake grid in
// tests and against the Qt grid on screen.
#pragma once

#include <cstdint>

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Types.h"
#include "framework/core/KGUI_IGetTips.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Event.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class SSDBGrid;
class SSRowBuffer;
class QX_IAppObject;
class QX_ITracer;
class QX_IRecordset;
class QX_RSEdit;
class QX_DataMember;
class QX_DataMembers;
class KGUI_ListFill;
class KGUI_ListEditMenus;
class KGUI_ListCommands;
class KGUI_ListRowEditing;
class KGUI_ListKeys;

class KGUI_ListEdit : public rt::Object, public KGUI_IShowResults, public QX_ICommandHandler, public KGUI_IGetTips {
public:
    // Opens the rows of an enquiry and gives its output list (KGUI_Application.GetRecordSet).
    using RecordSetOpener =
        std::function<std::shared_ptr<QX_IRecordset>(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& fieldsList)>;
    // Runs work later, from the event loop.
    using Scheduler = std::function<void(std::function<void()>)>;

    // Rows a read-only list reads before it shows; the rest follow in slices of kFillSlice.
    static constexpr long kFirstSlice = 2000;
    static constexpr long kFillSlice = 20000;

    KGUI_ListEdit();
    ~KGUI_ListEdit() override;
    static std::shared_ptr<KGUI_ListEdit> create() { return std::make_shared<KGUI_ListEdit>(); }

    // The record-set opener of every list view, and of this one (which wins when set).
    static void setDefaultRecordSetOpener(RecordSetOpener opener);
    void setRecordSetOpener(RecordSetOpener opener) { opener_ = std::move(opener); }
    // How the rest of a long fill is run later; by default a zero timer of the event loop.
    static void setDefaultScheduler(Scheduler scheduler);

    // ---- Public properties -----------------------------------------------------------------------
    // Record editor for the next Show, which moves it into AppObj and clears it.
    rt::ObjectPtr ObjectToEdit;
    // The rows; after Show the list's in-memory record set.
    std::shared_ptr<QX_IRecordset> DataRs;
    // Record editor of an editable list; nothing for a read-only list.
    rt::ObjectPtr AppObj;
    rt::CollectionPtr Defaults;
    // SQL names of the columns left visible by the last layout, each keyed by itself.
    rt::CollectionPtr VisibleFields;
    // Window title; when not blank also the layout name.
    QString TitleStr;
    // The next Show fails with 18500 "No records found" when the enquiry gives no row.
    bool ErrorIfEmpty = false;
    // A list that its window refreshes in the background (on a timer, outside any command): its Show
    // opens no wait window, writes no log line and lets no events through, so the program stays
    // usable and nothing is left for a command's end to clear.
    bool Background = false;
    // The entity whose rows the list shows.
    QX_FieldPtr Entity;
    bool NoClicks = false;
    bool NoRequery = false;
    // The members of the current row.
    std::shared_ptr<QX_DataMembers> Fields;

    // ---- Members --------------------------------------------------------------------------------
    // Binds the grid (an SSDBGrid), or releases it for nothing.
    void Initialise(const rt::ObjectPtr& ctl);
    void Disconnect();
    // The display text of a value of a member.
    QString toString(const std::shared_ptr<QX_DataMember>& dm, const rt::Variant& value);
    // The style name of an editable list's cell of the member.
    QString GetCellStyle(const std::shared_ptr<QX_DataMember>& dm);
    // Adds the grid style set of a published "Style:" global once.
    void LoadStyle(const QString& Style);
    // ---- Row editing of an editable list ------------------------------------------------------------
    // Discards the current row's edit; an inserted row not yet written goes.
    void CancelUpdate();
    // Deletes the selected rows through the editor (highest first); true when at least one row was
    // deleted in the database. A question is asked first (18000 "Request cancelled" unless Yes).
    bool DeleteLines();
    // Inserts an empty row below the current one, which becomes the editor row.
    void InsertLines();
    // The editor moves to the grid's current row (Edit, or AddNew for a new row).
    void SetLine();
    // The editor loads the in-memory set's current row, with the list's locked and mandatory fields.
    void EditCurrentRow();
    // Reads some fields of the current row again from the database.
    void RefreshRowFields(const OP_ExpressionsPtr& variables);
    // Fills the drop-down list of the current column.
    void FillDropDown();

    // Clipboard and spreadsheet exchange of the shown rows; connected by the exchange class.
    void ToClipboard(bool CopySpecial);
    void FromClipboard();
    void TableToExcel(const QString& Title);

    // ---- KGUI_IShowResults ------------------------------------------------------------------------
    OP_DescriptionPtr descript() override;
    OP_ExpressionsPtr selected() override;
    void SetObjectToEdit(const rt::ObjectPtr& obj) override { ObjectToEdit = obj; }
    void Show(const OP_DescriptionPtr& ReqDesc) override;

    // ---- QX_ICommandHandler, KGUI_IGetTips ---------------------------------------------------------
    int Assess(const QString& cmdControl, const QString& cmdTag) override;
    bool Execute(const QString& cmdControl, const QString& cmdTag) override;
    // The tips of the current column (18500 "No data" without one).
    QString GetTips() override;

    // ---- Layout state (saved layouts and list commands read and set it) ----------------------------
    const QStringList& SortFields() const { return sortFields_; }
    void setSortFields(const QStringList& names) { sortFields_ = names; }
    bool SortAscending() const { return ascending_; }
    void setSortAscending(bool on) { ascending_ = on; }
    // The break-by levels that get subtotal rows, as a break-by clause text such as "(Region)".
    const QString& TotalsText() const { return totalsText_; }
    void setTotalsText(const QString& text) { totalsText_ = text; }
    // Row height in twips for the grid; 0 leaves the grid's own.
    double RowHeightSetting() const { return rowHeight_; }
    void setRowHeightSetting(double twips) { rowHeight_ = twips; }
    // Names of the members whose columns show stored codes instead of decoded names.
    bool ShowsCodes(const QString& memberName) const;
    void setShowCodes(const QString& memberName, bool on);
    const QString& LayoutName() const { return lastLayout_; }
    // Data column numbers from left to right as the window shows them; empty for the natural order.
    const QVector<int>& ColumnOrder() const { return columnOrder_; }
    // The window tells of a column the user moved.
    void setColumnOrder(const QVector<int>& order) { columnOrder_ = order; }
    // The grid's columns from 1 up to count - 1 in the order the window shows them: the user's order
    // first, then the rest as they come.
    QVector<int> ColumnsInShownOrder(int count) const;
    // How the window puts its columns in an order; called at the end of every Show.
    using ColumnOrderView = std::function<void(const QVector<int>& order)>;
    void setColumnOrderView(ColumnOrderView view) { columnOrderView_ = std::move(view); }
    // Width and height (twips) that show every visible column and a number of rows.
    double PreferredWidth() const;
    double PreferredHeight(int rows) const;

    // ---- Saved layouts (the profile database) ------------------------------------------------------
    void LoadTemplateSettings(const QString& layoutName);
    void ApplyTemplateColumns(const QString& layoutName);
    // The first column is the key of the record type of the enquiry's "Details" list.
    bool keyLeadsDetails() const;
    void SaveTemplateColumns(const QString& layoutName);
    void SaveTemplateSettings(const QString& layoutName);

    // ---- Mouse on the grid and the pop-up menus ----------------------------------------------------
    void MouseDown(int button, int shift, double x, double y);
    void DblClick();
    // The hidden menu window; made when a grid is bound.
    std::shared_ptr<KGUI_ListEditMenus> Menus() const { return menus_; }
    // Set by the list commands.
    OP_ExpressionsPtr LockList() const { return lockList_; }
    OP_ExpressionsPtr MandatoryList() const { return mandatoryList_; }
    rt::CollectionPtr CommandsList() const { return commandsList_; }
    // The value list of a field for drop-downs ("ListOfValues"), nothing when none was given.
    OP_DescriptionPtr ListOfValues(const QString& fieldName) const;

    // ---- State for the host and tests --------------------------------------------------------------
    std::shared_ptr<SSDBGrid> grid() const { return grid_; }
    std::shared_ptr<QX_RSEdit> rows() const { return memSet_; }
    long RecordCount() const;
    int DataColumns() const { return dataCols_; }
    OP_ExpressionsPtr Columns() const { return columnList_; }
    bool Ready() const { return ready_; }
    // True while rows of the last Show are still being read.
    bool FillPending() const;
    // Reads the rest of the rows now.
    void CompleteFill();
    // Editing state: the row the editor stands on and the inserted row (0 for none), the flags.
    long EditorRow() const { return editorRow_; }
    long InsertedRow() const { return insertedRow_; }
    bool Modified() const { return modified_; }
    bool NewRow() const { return newRow_; }
    bool KeepFocus() const { return keepFocus_; }
    // Display text to stored value of the entries of the drop-down last filled.
    const QVector<std::pair<QString, rt::Variant>>& DropDownMap() const { return dropMap_; }

    QString className() const override { return QStringLiteral("KGUI_ListEdit"); }
    const rt::MemberTable* memberTable() const override;

private:
    friend class KGUI_ListCommands;
    friend class KGUI_ListRowEditing;
    friend class KGUI_ListKeys;

    void connectGrid();
    void disconnectGrid();
    void addStyleSets();
    void showSteps(const OP_DescriptionPtr& ReqDesc, const std::shared_ptr<QX_ITracer>& tracer);
    void Fill_Grid(const std::shared_ptr<QX_IRecordset>& rs, const OP_ExpressionsPtr& outputs,
                   const OP_ExpressionsPtr& breakBy, long firstSlice);
    bool fillSlice(long passes, bool blocking);
    void scheduleFill();
    void fillFinished();
    void buildColumns(const QString& layoutName);
    // Columns whose width no saved layout gave: as wide as their heading on one line, and as their
    // widest value among the rows that fit on the screen, within the field's width and a quarter of a
    // wide window; an empty list gives a text column room for a dozen characters of its field.
    void fitColumnWidths();
    QString columnSqlName(int col) const;
    void serveRows(SSRowBuffer& buffer, const rt::Variant& start, bool readBack);
    void drawRow(const rt::Variant& bookmark);
    OP_ExpressionsPtr buildSelection();
    std::shared_ptr<QX_IAppObject> editor() const;
    std::shared_ptr<QX_DataMember> member(int col) const;
    bool holdsCommand(const QString& name) const;
    // Opens the rows of an enquiry with the list's record-set opener.
    std::shared_ptr<QX_IRecordset> openRows(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs) const;

    std::shared_ptr<SSDBGrid> grid_;
    std::vector<rt::Connection> connections_;
    RecordSetOpener opener_;

    OP_DescriptionPtr curDesc_;    // the last Show request
    OP_DescriptionPtr shownDesc_;  // with the list's own sort; what descript gives
    std::shared_ptr<QX_RSEdit> memSet_;
    long recordCount_ = 0;
    OP_ExpressionsPtr columnList_;
    int dataCols_ = 0;

    QString lastLayout_;
    QStringList sortFields_;
    bool ascending_ = false;
    QString totalsText_;
    double rowHeight_ = 0;
    OP_ExpressionsPtr totalsList_;
    QSet<QString> showCodes_;  // lower-case member names
    QVector<int> columnOrder_;
    QSet<int> storedWidths_;  // columns whose width a saved layout gave
    ColumnOrderView columnOrderView_;
    std::shared_ptr<KGUI_ListEditMenus> menus_;
    rt::CollectionPtr listOfValues_;  // OP_Description by field name

    OP_ExpressionsPtr lockList_;
    OP_ExpressionsPtr mandatoryList_;
    rt::CollectionPtr commandsList_;
    OP_ExpressionsPtr selCache_;
    // The grid's selection and its revision the cache was made for.
    struct SelectionStamp {
        const void* selection = nullptr;
        std::uint64_t revision = 0;
    } selStamp_;
    QSet<QString> loadedStyles_;  // lower-case style names

    std::shared_ptr<KGUI_ListFill> fill_;
    int fillGeneration_ = 0;
    bool fillScheduled_ = false;

    bool ready_ = false;
    bool loading_ = false;
    bool busy_ = false;
    bool firstEntry_ = false;
    long editorRow_ = 0;     // the row the editor stands on, 0 for none
    long insertedRow_ = 0;   // a row inserted by InsertLines and not yet written, 0 for none
    bool newRow_ = false;    // the current row is a new row (inserted or the add-new row)
    bool modified_ = false;  // a cell of the current row was changed since it was entered
    long lastRow_ = 0;       // bookmark of the row entered last
    rt::Variant lastVisibleRow_;
    int lastCol_ = -1;       // the current column at the last row or column change
    bool keepFocus_ = false; // a cell update was refused: the grid takes the focus back
    bool quietMove_ = false; // the list moves the grid itself: the row-change handler stays out
    bool dropFilling_ = false;
    bool autoComplete_ = false;
    QVector<std::pair<QString, rt::Variant>> dropMap_;
    rt::Connection fieldsConnection_;  // RefreshScreen of the editor's members
};
