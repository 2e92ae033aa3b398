// The spreadsheet file of list and pivot exports: a new workbook file (.xlsx) with one sheet, written
// cell by cell through the office layer's workbook writer (texts, dates in the user's short date
// order, texts marked red, formatted cells, merges, column widths, a column chart, workbook names).
// Nothing reaches the file before Close; a workbook dropped without Close leaves the file as it was.
//
// PutValue is the one way both exports write a value: numbers go in as numbers and dates as dates,
// each shown in the spreadsheet's form of the field's display format, texts as texts.
#pragma once

#include "platform/office/XlsxWriter.h"
#include "platform/runtime/Variant.h"

class KGUI_Workbook : public office::XlsxWriter {
public:
    using office::XlsxWriter::XlsxWriter;

    // A value in its cell: a number or a date as such in the number format that SheetFormat gives for
    // format; a Boolean, a text, or a number whose format shows words (Yes/No, True/False, On/Off) as
    // the text shown; Null and Empty leave the cell blank. A value the sheet cannot hold as it is (a
    // date before March 1900, a text longer than a cell takes) goes in as the text shown (cut to the
    // cell's size) on a red fill. False for such a value.
    bool PutValue(int row, int col, const rt::Variant& value, const QString& format, const QString& shown);

    // The spreadsheet's number format for a display format of the system ("#,##0.00", "Currency",
    // "Short Date", "dd/mm/yyyy hh:nn"): named formats spelled out in the user's locale, minutes "n"
    // as "m", "AMPM" as "AM/PM"; empty for the general format. For a date (date true) with no format,
    // or one the sheet has no form for (weeks, quarters, days of the year), the user's short date
    // order, with the time when withTime.
    static QString SheetFormat(const QString& format, bool date, bool withTime = false);
    // True for the named formats that show a number as words.
    static bool ShowsWords(const QString& format);
};
