// Row editing of an editable list: the record editor stands on one row of the list (the editor row);
// entering a row positions it there (Edit, or AddNew for a new row), cell changes go into its members
// after conversion and checking, the grid's write request calls its Update and copies its values into
// the in-memory row, and rows are inserted, deleted (highest first) and cancelled through it.
//
// Drawing a row never moves the editor: the grid draws from the in-memory rows, so a scroll or a
// repaint between a cell change and the row write cannot make the editor write another row's values.
//
// Headless: it works on the list view and its grid contract.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/runtime/Variant.h"
#include <memory>
#include <vector>

class KGUI_ListEdit;
class SSDBGrid;
class SSRowBuffer;
class QX_DataMember;

class KGUI_ListRowEditing {
public:
    // Connects the editing notifications of the list's grid; the handlers hold the list weakly.
    static void Connect(const std::shared_ptr<KGUI_ListEdit>& list, SSDBGrid& grid,
                        std::vector<rt::Connection>& connections);
    // Follows the RefreshScreen event of the list's members (after Show set them).
    static void ConnectFields(const std::shared_ptr<KGUI_ListEdit>& list);

    // ---- Grid notifications --------------------------------------------------------------------
    static void RowColChange(KGUI_ListEdit& l, const rt::Variant& lastRow, int lastCol);
    static void BeforeColUpdate(KGUI_ListEdit& l, int col, const rt::Variant& oldValue, bool& cancel);
    static void AfterColUpdate(KGUI_ListEdit& l, int col);
    static void BeforeUpdate(KGUI_ListEdit& l, bool& cancel);
    static void UnboundWriteData(KGUI_ListEdit& l, SSRowBuffer& buffer, rt::Variant& writeLocation);
    static void UnboundAddData(KGUI_ListEdit& l, SSRowBuffer& buffer, rt::Variant& newBookmark);
    static void AfterUpdate(KGUI_ListEdit& l, int status);
    // A member's screen refresh: its cell of the current row follows its value.
    static void MemberRefreshScreen(KGUI_ListEdit& l, const std::shared_ptr<QX_DataMember>& m);

    // ---- Members of the list -------------------------------------------------------------------
    static void SetLine(KGUI_ListEdit& l);
    static void EditCurrentRow(KGUI_ListEdit& l);
    static bool DeleteLines(KGUI_ListEdit& l);
    static void InsertLines(KGUI_ListEdit& l);
    static void CancelUpdate(KGUI_ListEdit& l);

private:
    // Deletes rows by bookmark, highest first; then puts the grid on a row (0: the current
    // bookmark, or the last row when it went).
    static bool deleteRows(KGUI_ListEdit& l, std::vector<long> bookmarks, long target);
    // Moves the grid's current row without the row-change handler running.
    static void moveQuietly(KGUI_ListEdit& l, long bookmark);
    // Removes the inserted row the user left untouched.
    static void dropInsertedRow(KGUI_ListEdit& l);
};
