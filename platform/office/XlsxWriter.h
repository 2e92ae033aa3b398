// A new workbook file (.xlsx) with one sheet, written through libxlsxwriter cell by cell: texts,
// numbers, Booleans, dates in the user's short date order, texts marked red (a value that could not go
// in as it was), cell fills, and workbook names.
// Rows and columns are numbered from 1. Nothing reaches the file before Close; a workbook dropped
// without Close leaves the file as it was.
//
// Formatted cells (Put, LookAt, Merge, SetColumnWidth) are kept until Close, so a cell's look may be
// changed after its value was put (a total row shaded once it is known). Texts always go in as text
// cells, never as formulas.
//
// A workbook opened for rows in order (Rows::InOrder) keeps only the row being written: a cell put in
// a later row sends the rows before it on to the file (libxlsxwriter's constant-memory mode, its rows
// in a temporary file beside the workbook), so that memory does not grow with the rows. Its cells may
// still be put and their looks changed in any order within the row; a cell of a row already sent, or a
// merged range, is refused and makes Close fail ("written out of order").
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <optional>
#include <utility>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace office {

class XlsxWriter {
public:
    XlsxWriter() = default;
    virtual ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Whether rows are written in any order (kept until Close) or in order (sent on row by row).
    enum class Rows { AnyOrder, InOrder };

    // Starts the workbook for the file; false when the writer cannot start one.
    bool Open(const QString& path, Rows rows = Rows::AnyOrder);
    bool IsOpen() const { return book_ != nullptr; }
    // The sheet's name ("Sheet1").
    QString SheetName() const { return QStringLiteral("Sheet1"); }

    // False when the cell could not take the value.
    bool WriteText(int row, int col, const QString& text, bool red = false);
    // A date serial (days since 30 December 1899); with a time of day also the time.
    bool WriteDate(int row, int col, double serial);
    // A workbook name referring to the cells of the sheet (an absolute A1 range).
    bool DefineName(const QString& name, int firstRow, int firstCol, int lastRow, int lastCol);

    // The look of a formatted cell.
    struct Look {
        QString NumberFormat;
        QString FontName;
        double FontSize = 0;
        bool Bold = false;
        bool Italic = false;
        bool Strikeout = false;
        std::optional<std::uint32_t> Fill;  // old colour number (0x00BBGGRR; system colours: high bit)
        bool Borders = false;                // thin continuous edges all round
        bool AlignTop = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    // A formatted cell's value: a number (dates as serials), a Boolean, a text, or nothing (a blank
    // cell with a look).
    void Put(int row, int col, const QVariant& value);
    Look& LookAt(int row, int col);
    // A solid fill of the cell in the colour rgb (0xRRGGBB), kept with its value until Close.
    void SetFill(int row, int col, std::uint32_t rgb) { LookAt(row, col).Fill = FromRgb(rgb); }
    // Merges the cells of the range into one (a range of one cell stays a cell).
    void Merge(int firstRow, int firstCol, int lastRow, int lastCol);
    // A column's width in the spreadsheet's character units.
    void SetColumnWidth(int col, double width);

    // A native clustered-column chart over the sheet's range, plotted by columns: the first
    // labelColumns columns give the categories, each further column a series; placed below the range.
    bool AddColumnChart(int firstRow, int firstCol, int lastRow, int lastCol, int labelColumns, bool legend);

    // The RGB of an old colour number (system colours: the usual light-theme colour).
    static std::uint32_t ToRgb(std::uint32_t colour);
    // The old colour number of an RGB colour (0xRRGGBB to 0x00BBGGRR).
    static std::uint32_t FromRgb(std::uint32_t rgb);

    // Writes the file; false with ErrorText when it could not be written.
    bool Close();
    QString ErrorText() const { return error_; }

    // Most characters a cell holds.
    static constexpr int MaxCellText = 32767;
    // How many UTF-16 units of text a cell takes: all of them, or as many as fit in it, written as
    // they go into the file (a text that looks like an escape gets its underscore escaped), and never
    // half of a surrogate pair. Texts go in cut to this length.
    static qsizetype CellTextLength(const QString& text);

    // The column letters of a column number from 1 ("A", "Z", "AA").
    static QString ColumnLetters(int col);

private:
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* red_ = nullptr;
    QString error_;
    struct Staged {
        QVariant value;
        Look look;
        bool styled = false;
    };
    QMap<std::pair<int, int>, Staged> staged_;
    QVector<std::pair<std::pair<int, int>, std::pair<int, int>>> merges_;
    QMap<int, double> widths_;
    QHash<QString, lxw_format*> formats_;
    QByteArray tmpdir_;
    bool inOrder_ = false;
    int firstOpenRow_ = 1;    // in order: the rows before it are in the file
    bool outOfOrder_ = false;  // in order: a cell or a merge came for a row already sent
    Staged discarded_;         // what such a cell is put into
    // In order: whether row may still take cells; sends the rows before it on first.
    bool rowOpen(int row);
    lxw_format* formatOf(const Staged& cell);
    void writeStaged(int row, int col, const Staged& cell);
    // The kept cells of the rows before row (all of them when row is 0).
    void flushStaged(int beforeRow = 0);
};

}  // namespace office
