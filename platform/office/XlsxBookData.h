// What every sheet of an open workbook reads cells with: the part of the shared strings, which cell
// styles show dates, and the date system.
#pragma once

#include <QString>
#include <vector>

namespace office {

struct XlsxBookData {
    QString sharedStringsPart;  // empty when the workbook has none
    std::vector<bool> dateStyles;  // by cell style index (the s attribute of a cell)
    bool date1904 = false;

    bool isDateStyle(long style) const { return style >= 0 && std::size_t(style) < dateStyles.size() && dateStyles[std::size_t(style)]; }
};

}  // namespace office
