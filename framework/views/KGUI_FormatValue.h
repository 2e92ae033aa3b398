// A value formatted with a format text as the old Format function did for lists: dates with date
// formats (weeks starting on Sunday, the first week of a year the one holding 1 January), numbers with
// number formats, texts with the text formats ">" and "<"; anything else as its text.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

class KGUI_FormatValue {
public:
    static QString Format(const rt::Variant& value, const QString& format);
};
