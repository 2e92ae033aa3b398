// The pivot control as the framework sees it: fields in rows, columns, data and pages; the grid it
// computes (data columns and rows, headings, totals); the selection; the information about the last
// mouse position; the data connection and the notifications. The control reads its record source
// through the database object its caller hands over (the session's, whose work file or connection
// holds the materialised table) and computes everything else itself.
//
// Grid coordinates are from 0 over the data cells; heading levels are from 1. Columns of several
// data fields repeat the data fields innermost: column c shows data field c modulo their count.
// Column heading levels are the column fields' levels, then one level for the data field's caption.
// A total row or column heads its group's levels with the group's items, its own level with "Total"
// and deeper levels with nothing; the grand total heads level 1 with "Total". Totals are told by
// IsTotalRow/IsTotalCol, never by a heading's text.
//
// Free of widget headers: headless code includes it. The Qt view (DCubeWidget) and the fake control
// of the tests (FakeDCube) stand on DCubeCore.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Variant.h"
#include "platform/widgets/DCubeField.h"
#include "platform/widgets/DCubeFields.h"
#include "platform/widgets/SSFontSpec.h"
#include <QString>
#include <cstdint>
#include <memory>

namespace dao {
class Database;
}

// Areas of the mouse information.
enum DCubeArea : int { dcAreaNone = 0, dcAreaData = 1, dcAreaColHeadings = 2, dcAreaRowHeadings = 3, dcAreaPages = 4 };
enum DCubeMouseButton : int { dcLeftButton = 1, dcRightButton = 2, dcMiddleButton = 4 };
enum DCubeShift : int { dcShiftMask = 1, dcCtrlMask = 2, dcAltMask = 4 };
enum DCubeConnectType : int { dcConnectFile = 1, dcConnectOdbc = 2 };

// Where the mouse is: the area, the data row and column (-1 where there is none: the column in the
// row headings, the row in the column headings, both on a field's heading) and the field there.
struct DCubeHit {
    int area = dcAreaNone;
    int row = -1;
    int col = -1;
    QString field;
};

class DCube : public rt::Object {
public:
    ~DCube() override = default;
    QString className() const override { return QStringLiteral("DCube"); }
    virtual QString Name() const = 0;

    // ---- Fields -------------------------------------------------------------------------------
    virtual DCubeFields& Fields() = 0;
    virtual DCubeFields& RowFields() = 0;
    virtual DCubeFields& ColFields() = 0;
    virtual DCubeFields& DataFields() = 0;
    virtual DCubeFields& PageFields() = 0;

    // ---- The grid (computed on demand from the rows read) ------------------------------------
    virtual int ColCount() = 0;
    virtual int RowCount() = 0;
    virtual int GetNextCol(int col) = 0;  // ColCount after the last
    virtual int GetNextRow(int row) = 0;  // RowCount after the last
    virtual double ColWidth(int col) = 0;  // twips
    virtual void setColWidth(int col, double twips) = 0;
    // The value of a cell; 0 for an empty cell (IsCellEmpty tells them apart).
    virtual double DataValue(int col, int row) = 0;
    virtual bool IsCellEmpty(int col, int row) = 0;
    // The cell's text in its data field's number format; "" for an empty cell.
    virtual QString CellText(int col, int row) = 0;
    virtual QString ColHeading(int level, int col) = 0;
    virtual QString RowHeading(int level, int row) = 0;
    // Levels of a column (row) that hold an item of a column (row) field: all of them on a plain
    // column, the group's levels on a total, 0 on the grand total.
    virtual int GetColDepth(int col) = 0;
    virtual int GetRowDepth(int row) = 0;
    // Heading levels of the whole grid: column fields plus the data captions' level; row fields.
    virtual int ColHeadingLevels() = 0;
    virtual int RowHeadingLevels() = 0;
    virtual bool IsTotalRow(int row) = 0;
    virtual bool IsTotalCol(int col) = 0;
    // The stored value behind a heading (Null for a Null item, Empty where the level has no item).
    virtual rt::Variant RowItemValue(int level, int row) = 0;
    virtual rt::Variant ColItemValue(int level, int col) = 0;
    // The data field that a grid column shows; none without data fields.
    virtual DCubeField* DataFieldOfCol(int col) = 0;
    // Rows read from the record source.
    virtual long SourceRowCount() const = 0;

    // ---- Selection ----------------------------------------------------------------------------
    virtual int SelStartCol() const = 0;
    virtual int SelStartRow() const = 0;
    virtual int SelEndCol() const = 0;
    virtual int SelEndRow() const = 0;
    virtual void setSelStartCol(int col) = 0;
    virtual void setSelStartRow(int row) = 0;
    virtual void setSelEndCol(int col) = 0;
    virtual void setSelEndRow(int row) = 0;

    // ---- The last mouse position ----------------------------------------------------------------
    virtual int MouseArea() const = 0;
    virtual int MouseRow() const = 0;
    virtual int MouseCol() const = 0;
    virtual DCubeField* MouseField() = 0;

    // ---- Data ---------------------------------------------------------------------------------
    // The database the record source is read through; the control opens no connection of its own.
    virtual void setDatabase(std::shared_ptr<dao::Database> database) = 0;
    virtual int DCConnectType() const = 0;
    virtual void setDCConnectType(int type) = 0;
    virtual QString DCConnect() const = 0;
    virtual void setDCConnect(const QString& connect) = 0;
    virtual QString DCDatabaseName() const = 0;
    virtual void setDCDatabaseName(const QString& name) = 0;
    virtual int DCOptions() const = 0;
    virtual void setDCOptions(int options) = 0;
    virtual int DCODBC() const = 0;  // kept and compared only
    virtual void setDCODBC(int flag) = 0;
    // A table's name or a SELECT statement.
    virtual QString DCRecordSource() const = 0;
    virtual void setDCRecordSource(const QString& source) = 0;
    virtual bool DCBuild() const = 0;
    virtual void setDCBuild(bool on) = 0;
    // While on, a field added after the rows were read makes the next look at the grid read again.
    virtual bool AutoDataRefresh() const = 0;
    virtual void setAutoDataRefresh(bool on) = 0;
    // Reads the record source again and recomputes the grid.
    virtual void RefreshData() = 0;
    // Draws the grid again.
    virtual void RefreshDisplay() = 0;
    virtual bool Visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual SSFontSpec Font() const = 0;
    virtual void setFont(const SSFontSpec& font) = 0;
    virtual SSFontSpec HeadingsFont() const = 0;
    virtual void setHeadingsFont(const SSFontSpec& font) = 0;
    virtual SSFontSpec TotalsFont() const = 0;
    virtual void setTotalsFont(const SSFontSpec& font) = 0;
    virtual std::uint32_t TotalsBackColor() const = 0;  // 0x00BBGGRR
    virtual void setTotalsBackColor(std::uint32_t colour) = 0;
    virtual QString PrintHeading() const = 0;
    virtual void setPrintHeading(const QString& heading) = 0;
    // A text about the record source, the fields and the rows read; ShowDiagnostics shows it.
    virtual QString DiagnosticText() = 0;
    virtual void ShowDiagnostics() = 0;

    // ---- Notifications -------------------------------------------------------------------------
    // MouseDown, MouseUp and MouseMove pass the button and the shift state. A right click raises
    // MouseDown only: one notification with the right button per click.
    rt::Event<int, int> MouseDown;
    rt::Event<int, int> MouseUp;
    rt::Event<int, int> MouseMove;
    rt::Event<> DblClick;
    // The user dragged a field to another area or place, or changed the items shown.
    rt::Event<> AfterLayout;
    rt::Event<> BeforeRecalc;
    rt::Event<> AfterRecalc;
};
