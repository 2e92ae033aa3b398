// One contact card of a vCard file (versions 2.1, 3.0 and 4.0) as its reader left it: the card's
// properties in file order, each with its parameters and its value decoded to text (transfer encoding
// and character set undone, backslash escapes still in place so that structured values split right).
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace office {

struct VCardProperty {
    QString group;                    // the part before the point of "item1.TEL", else empty
    QString name;                     // upper case: "TEL", "ADR", "X-ABLABEL"
    QMap<QString, QStringList> params;  // upper-case keys; TYPE values upper case, one per entry
    QString text;                     // decoded value, escapes kept

    // The whole value with its escapes undone ("\n" a line break, "\," a comma, "\;" a semicolon).
    QString value() const;
    // The parts of a structured value (N, ADR, ORG), split at unescaped semicolons, each unescaped.
    // With lists (versions 3.0 and 4.0) a part is a list of values separated by unescaped commas: its
    // values are joined by ", ", empty ones left out ("Silicon Alley 5," gives "Silicon Alley 5").
    QStringList components(bool lists = false) const;
    // The part at position i (from 0) of a structured value, trimmed, or empty.
    QString component(int i, bool lists = false) const;
    // True when one of the TYPE values is type (compared without regard to case).
    bool hasType(const QString& type) const;
};

class VCard {
public:
    QString version;  // the VERSION property's value ("2.1", "3.0", "4.0"), or empty
    QList<VCardProperty> properties;

    // The first property of that name (without regard to case), or nothing.
    const VCardProperty* first(const QString& name) const;
    // Every property of that name in file order.
    QList<const VCardProperty*> all(const QString& name) const;
    // Whether the parts of structured values are lists (versions 3.0 and 4.0).
    bool hasLists() const;
};

// Undoes the backslash escapes of a vCard text value.
QString vcardUnescape(const QString& text);

}  // namespace office
