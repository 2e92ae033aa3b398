// The look of one cell or header after the grid's colours, the column's style set and the cell's
// style set were laid over one another. Colours are old colour numbers (see SSStyleSet).
#pragma once

#include "platform/widgets/SSFontSpec.h"
#include <cstdint>

struct SSCellLook {
    std::uint32_t BackColor = 0x80000005;  // window background
    std::uint32_t ForeColor = 0x80000008;  // window text
    SSFontSpec Font;                       // every part set
    bool Selected = false;                 // in a selected row or column: drawn highlighted

    friend bool operator==(const SSCellLook&, const SSCellLook&) = default;
};
