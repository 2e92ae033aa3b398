// A list view's exchanges with other programs: the shown rows (or the current cell's selected text)
// to the clipboard as tab-separated text, such text pasted back into the current cell or as new rows
// written through the list's record editor, and the visible columns written to a new spreadsheet
// file that the desktop then opens. Works on the list through its public members only.
//
// Headless: the copy options dialog and the desktop's program for spreadsheets are reached through
// hooks (the window layer installs the dialog, the host services the desktop open).
#pragma once

#include <QString>
#include <functional>

struct KGUI_CopyOptions;
class KGUI_ListEdit;

class KGUI_ListExchange {
public:
    // The spreadsheet layouts of the ini key ExcelExport.
    enum class Layout { Presentation, Data };

    // Shows the copy options modally and fills in the user's choice (OK_Pressed). Without a dialog a
    // special copy copies nothing.
    using CopyDialog = std::function<void(KGUI_CopyOptions& options)>;
    static void setCopyDialog(CopyDialog dialog);
    // Folder of exported spreadsheets; empty: the per-user work folder.
    static void setExportFolder(const QString& folder);

    // Copies the rows (all, or the selected ones) with a caption line, or the current cell's selected
    // text when a cell is current and no column is selected. CopySpecial asks first (frmCopy).
    static void ToClipboard(KGUI_ListEdit& list, bool CopySpecial);
    // Pastes into the current cell, or pastes the clipboard's lines as new rows matched to the
    // columns by caption or by position. A stop (18000) ends the paste with the rows written so far
    // kept, no row half made and the editor out of insert mode.
    static void FromClipboard(KGUI_ListEdit& list);
    // Writes the visible columns into a new spreadsheet file and opens it; gives the file's path.
    // 18788 when the file cannot be made or written.
    static QString TableToExcel(KGUI_ListEdit& list, const QString& Title);

    // A new empty file of this user's own (mode 0600) in the export folder, named after base (reduced
    // to letters, digits, blanks, "_" and "-") and the extension (with its dot), numbered when the
    // name is taken: never an existing file. Empty when none could be made.
    static QString NewExportPath(const QString& base, const QString& extension);

    // Shows the copy options through the installed dialog; false (nothing chosen) without one or when
    // the user did not confirm with OK.
    static bool AskCopyOptions(KGUI_CopyOptions& options);
    // Opens an exported file with the desktop's program without waiting for it; when none can, tells
    // the user where it is and why it did not open once the desktop answers.
    static void OpenExport(const QString& path, const QString& what);
    // 18788: the spreadsheet file could not be made or written.
    [[noreturn]] static void NotResponding(const QString& source);

    // Blank or "Presentation" (any case): the presentation layout; anything else: the data layout.
    static Layout LayoutFor(const QString& setting);

    // Rows of the workbook names of an export (sheet rows from 1; lastRow < firstRow: no such name).
    struct NameRange {
        int firstRow = 0;
        int lastRow = 0;
        bool valid() const { return firstRow >= 1 && lastRow >= firstRow; }
    };
    struct Names {
        NameRange DataArea;   // the data rows: every one, without a closing total row
        NameRange ListTable;  // the header row and every row below it
    };
    // headerRow: 2 (presentation) or 1 (data); firstFreeRow: the first sheet row after the data;
    // closingTotal: the last row written is the list's closing total row.
    static Names WorkbookNames(int headerRow, int firstFreeRow, bool closingTotal);
    // A name's reference in the spreadsheet's R1C1 notation: "=" sheet "!R" r1 "C1:R" r2 "C" columns.
    static QString R1C1(const QString& sheet, const NameRange& rows, int columns);
};
