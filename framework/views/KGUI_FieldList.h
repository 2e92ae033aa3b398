// A list of fields as the choosers show it (the field chooser's two lists, the value picker's fixed
// list of fields): a grid in add-item mode whose column "Name" holds each item's text, which the
// chooser reads back, and whose column "Description" holds its caption. Users read the captions:
// the Name column is hidden and the caption column fills the list under the heading "Field".
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>

class SSDBGrid;

class KGUI_FieldList {
public:
    // The two columns, the separator of the rows' texts and the caption column's width.
    static void SetColumns(SSDBGrid& grid);
    // The row of an item: its text and its caption, separated as SetColumns has the grid read them.
    static QString RowText(const OP_ExpressionPtr& item);
    // The caption column's width (twips) in a list of that width: all but the room of the record
    // selectors, a scroll bar and the frame.
    static double CaptionWidth(double listWidth) { return listWidth - 700; }
    // The column that holds the captions.
    static constexpr int kCaptionColumn = 1;
    // A letter typed on the list: the next row below the current one whose caption begins with it
    // becomes current. False when the key is no letter, digit or sign (Space, Return, control keys),
    // which the list leaves to its other handlers.
    static bool JumpToLetter(SSDBGrid& grid, int keyAscii);
};
