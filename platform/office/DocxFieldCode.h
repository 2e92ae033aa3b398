// A field's instruction as the document stores it (" MERGEFIELD  "First Name" \b "Dear " \* Upper "):
// the field type, its argument (bare or quoted) and the switches that shape a merge field's value.
#pragma once

#include <QString>

namespace office {

class DocxFieldCode {
public:
    static DocxFieldCode parse(const QString& instruction);

    QString type;      // upper case: "MERGEFIELD", "NEXT", ...; "" for an empty instruction
    QString argument;  // the field name of a merge field, unquoted
    QString before;    // \b text
    QString after;     // \f text
    QString textCase;  // \* Upper, Lower, Caps or FirstCap as written ("" when none)

    bool isMergeField() const { return type == QLatin1String("MERGEFIELD"); }
    bool isNext() const { return type == QLatin1String("NEXT"); }
    // The value as the merge writes it: the case switch applied, then \b and \f around a value that
    // is not empty.
    QString shape(const QString& value) const;
    // The field as a document shows it without field codes: «Name».
    QString display() const;
};

}  // namespace office
