// A value written with a display format of the dictionary, as the old runtime's Format function did:
// dates and times with date patterns ("dd/mm/yyyy", "hh:nn", "Short Date"; weeks begin on Sunday and
// the first week is the one of 1 January), numbers with number patterns ("#,##0.00", "0%"), texts with
// text patterns (">" upper case). A value that does not fit the pattern is written as it is. A decimal
// separator that no digit follows is left out ("#,##0.##" writes 4, not "4.").
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

class ValueFormat {
public:
    static QString Format(const rt::Variant& value, const QString& pattern);
};
