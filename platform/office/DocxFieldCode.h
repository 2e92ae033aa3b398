// A field's instruction as the document stores it (" MERGEFIELD  "First Name" \b "Dear " \* Upper "):
// the field type, its argument (bare or quoted) and the switches that shape a merge field's value.
// Shaping a value is the one merge-field evaluator of every channel: merged documents, and the
// e-mail and fax bodies, whose markers keep the switches (marker()).
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

namespace office {

class DocxFieldCode {
public:
    static DocxFieldCode parse(const QString& instruction);
    // A marker's inside ("Region \b ", "") as a merge field.
    static DocxFieldCode parseMarker(const QString& inside);

    QString type;           // upper case: "MERGEFIELD", "NEXT", ...; "" for an empty instruction
    QString argument;       // the field name of a merge field, unquoted
    QString before;         // \b text
    QString after;          // \f text
    QString textCase;       // \* Upper, Lower, Caps or FirstCap as written ("" when none)
    QString datePicture;    // \@ "d MMMM yyyy"
    QString numberPicture;  // \# "#,##0.00"

    bool isMergeField() const { return type == QLatin1String("MERGEFIELD"); }
    bool isNext() const { return type == QLatin1String("NEXT"); }
    // The value as the merge writes it: a date picture applied to a value that reads as a date, a
    // number picture to one that reads as a number (the locale's forms), the case switch, then \b
    // and \f around a value that is not empty.
    QString shape(const QString& value) const;
    // The same for a typed value: dates and numbers as they are; Null and Empty give "".
    QString shape(const rt::Variant& value) const;
    // The field as a document shows it without field codes: «Name».
    QString display() const;
    // The field with its switches, for bodies filled later: «Name \b ", "» («Name» without switches).
    QString marker() const;

    // A date in a date picture (d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm, s ss,
    // am/pm AM/PM, 'literal text').
    static QString formatDate(const rt::DateValue& value, const QString& picture);
    // A number in a number picture: 0 a digit always shown, # and x a digit shown when there is one,
    // "," groups thousands, "." the decimal point, "-" and "+" where the sign goes, sections
    // positive;negative;zero, 'literal text'; the locale's separators.
    static QString formatNumber(double value, const QString& picture);
};

}  // namespace office
