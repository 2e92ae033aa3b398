// A new spreadsheet file (.xlsx) with one sheet, written cell by cell: texts, dates in the user's
// short date order, texts marked red (a value that could not go in as it was), and workbook names.
// Rows and columns are numbered from 1. Nothing reaches the file before Close; a workbook dropped
// without Close leaves the file as it was.
#pragma once

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class KGUI_Workbook {
public:
    KGUI_Workbook() = default;
    ~KGUI_Workbook();
    KGUI_Workbook(const KGUI_Workbook&) = delete;
    KGUI_Workbook& operator=(const KGUI_Workbook&) = delete;

    // Starts the workbook for the file; false when the writer cannot start one.
    bool Open(const QString& path);
    bool IsOpen() const { return book_ != nullptr; }
    // The sheet's name ("Sheet1").
    QString SheetName() const { return QStringLiteral("Sheet1"); }

    // False when the cell could not take the value.
    bool WriteText(int row, int col, const QString& text, bool red = false);
    // A date serial (days since 30 December 1899); with a time of day also the time.
    bool WriteDate(int row, int col, double serial);
    // A workbook name referring to the cells of the sheet (an absolute A1 range).
    bool DefineName(const QString& name, int firstRow, int firstCol, int lastRow, int lastCol);

    // Writes the file; false with ErrorText when it could not be written.
    bool Close();
    QString ErrorText() const { return error_; }

    // The column letters of a column number from 1 ("A", "Z", "AA").
    static QString ColumnLetters(int col);

private:
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* red_ = nullptr;
    QString error_;
};
