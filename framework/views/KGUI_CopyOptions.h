// What the copy options dialog (frmCopy) asks when a list or a pivot table goes to the clipboard: the
// highlighted cells or the whole table, and which headings go with them. The caller sets it before
// the dialog shows (disabling a box that does not apply) and reads it afterwards.
#pragma once

struct KGUI_CopyOptions {
    bool OK_Pressed = false;
    bool CopySelected = true;  // "Copy Highlighted Cells"; false: "Copy the Whole Table"
    bool incColHeading = false;
    bool incFieldNames = false;
    bool IncRowHeading = false;
    bool incColHeadingEnabled = true;
    bool incFieldNamesEnabled = true;
    bool IncRowHeadingEnabled = true;
};
