// The list view's command table and mouse actions: requery and refresh, showing another enquiry,
// going to and selecting rows that match a fixed clause, configuring the editor, locked, mandatory and
// command lists and value lists, sorting, hiding and showing columns, code display, saving and
// restoring the layout, the exchange commands, row pop-up items ("RightClick" + tag), the header
// corner that cycles the header lines, the column menu and the row pop-up menus.
//
// Headless: it works on the list view and its grid contract.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

class KGUI_ListEdit;

class KGUI_ListCommands {
public:
    // True for the commands before which the row being edited is committed.
    static bool IsListCommand(const QString& name);

    // Runs a command; true when it was handled. Errors are reported and answered with true.
    static bool Execute(KGUI_ListEdit& list, const QString& cmdControl, const QString& cmdTag);

    // A mouse press on the grid (x, y in twips from its top left corner).
    static void MouseDown(KGUI_ListEdit& list, int button, int shift, double x, double y);
    // A double click runs the first item of the row pop-up menu.
    static void DblClick(KGUI_ListEdit& list);

    // Header height in twips, as the press test measures it.
    static double HeaderHeight(const KGUI_ListEdit& list);
};
