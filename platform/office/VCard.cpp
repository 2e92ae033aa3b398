/*
 * Finds a card's properties by name and takes their stored text apart. Values are split while
 * their escapes are still in place and each piece is unescaped afterwards; the other order would
 * turn an escaped semicolon into a separator.
 */
#include "platform/office/VCard.h"

namespace office {

QString vcardUnescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[++i];
        if (n == QLatin1Char('n') || n == QLatin1Char('N'))
            out += QLatin1Char('\n');
        else
            out += n;  // "\\", "\,", "\;", "\:" and any other escaped character stand for themselves
    }
    return out;
}

QString VCardProperty::value() const { return vcardUnescape(text); }

QStringList VCardProperty::components(bool lists) const
{
    QStringList parts;
    QStringList values;  // of the part being read, when its values are a list
    QString current;
    auto endValue = [&] {
        // Trimming comes after unescaping, so a value of only spaces or an escaped line break is
        // left out too.
        const QString v = vcardUnescape(current).trimmed();
        if (!v.isEmpty())
            values << v;
        current.clear();
    };
    // Runs one step past the end with an added semicolon that closes the last part: "A;B;" gives
    // three parts, and empty text gives one empty part.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u';');
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            // The escape is copied whole, hiding its second character from the split: "a\;b;c"
            // gives "a;b" and "c".
            current += c;
            current += text[++i];
        } else if (c == QLatin1Char(';')) {
            if (lists) {
                endValue();
                parts << values.join(QStringLiteral(", "));
                values.clear();
            } else {
                parts << vcardUnescape(current);
                current.clear();
            }
        } else if (c == QLatin1Char(',') && lists) {
            endValue();
        } else {
            current += c;
        }
    }
    return parts;
}

QString VCardProperty::component(int i, bool lists) const
{
    const QStringList parts = components(lists);
    return i >= 0 && i < parts.size() ? parts[i].trimmed() : QString();
}

bool VCardProperty::hasType(const QString& type) const
{
    for (const QString& t : params.value(QStringLiteral("TYPE")))
        if (t.compare(type, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const VCardProperty* VCard::first(const QString& name) const
{
    // The pointer leads into properties and is valid only while that list is unchanged.
    for (const VCardProperty& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QList<const VCardProperty*> VCard::all(const QString& name) const
{
    QList<const VCardProperty*> found;
    for (const VCardProperty& p : properties)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            found << &p;
    return found;
}

bool VCard::hasLists() const { return version.startsWith(QLatin1Char('3')) || version.startsWith(QLatin1Char('4')); }

}  // namespace office
