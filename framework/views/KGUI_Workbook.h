// The spreadsheet file of list and pivot exports: a new workbook file (.xlsx) with one sheet, written
// cell by cell through the office layer's workbook writer (texts, dates in the user's short date
// order, texts marked red, formatted cells, merges, column widths, a column chart, workbook names).
// Nothing reaches the file before Close; a workbook dropped without Close leaves the file as it was.
#pragma once

#include "platform/office/XlsxWriter.h"

class KGUI_Workbook : public office::XlsxWriter {
public:
    using office::XlsxWriter::XlsxWriter;
};
