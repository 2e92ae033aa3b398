// The list view's keyboard and cell helpers: shortcut keys (Escape, Ctrl+C, Insert, Ctrl+S, Delete),
// the type-ahead search of read-only lists, auto-completion of typed text, drop-down lists of coded
// and listed columns (FillDropDown), the cell button of file-reference and special-edit cells, the
// commit when the grid loses the focus, and re-reading fields of the current row (RefreshRowFields).
//
// Headless: it works on the list view and its grid contract.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Event.h"
#include <memory>
#include <vector>

class KGUI_ListEdit;
class SSDBGrid;

class KGUI_ListKeys {
public:
    // Rows the type-ahead search reads, and entries a drop-down list takes, at most.
    static constexpr int kTypeAheadRows = 202;
    static constexpr int kDropDownEntries = 4000;

    // Connects the key, text, drop-down, button and focus notifications of the list's grid.
    static void Connect(const std::shared_ptr<KGUI_ListEdit>& list, SSDBGrid& grid,
                        std::vector<rt::Connection>& connections);

    static void KeyDown(KGUI_ListEdit& l, int& keyCode, int shift);
    static void KeyPress(KGUI_ListEdit& l, int& keyAscii);
    // The current cell's text changed: auto-completion after a typed character.
    static void Change(KGUI_ListEdit& l);
    static void ComboDropDown(KGUI_ListEdit& l);
    static void FillDropDown(KGUI_ListEdit& l);
    static void ComboCloseUp(KGUI_ListEdit& l);
    static void BtnClick(KGUI_ListEdit& l);
    static void LostFocus(KGUI_ListEdit& l);
    static void RefreshRowFields(KGUI_ListEdit& l, const OP_ExpressionsPtr& variables);

private:
    static void typeAhead(KGUI_ListEdit& l, int keyAscii);
};
