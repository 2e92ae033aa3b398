/*
 * Splits a field instruction into its parts, applies those parts to a merge value and writes the
 * field back as a marker. The words of the instruction are assigned to the members by parse; shape
 * reads these members to format a value, and marker quotes them so that parseMarker can read them
 * again. For a number, formatNumber picks one section of the picture and fills its digit places.
 * Separators and the reading of dates and numbers come from the current locale, so one field can
 * give different text under another locale.
 */
#include "platform/office/DocxFieldCode.h"

#include "platform/runtime/Locale.h"
#include <QStringList>
#include <cmath>

namespace office {

namespace {

// Splits an instruction into words; a quoted word may hold blanks, \" and \\ inside quotes stand
// for the character. Switches (\b, \*) are words of their own.
QStringList docxFieldWords(const QString& text)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        QString word;
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n
                    && (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\\')))
                    ++i;
                word += text.at(i);
                ++i;
            }
            // With no closing quote the word runs to the end and i becomes n + 1, which still ends
            // the outer loop.
            ++i;  // the closing quote
            // Empty quotes give an empty word, so a switch written with "" still finds a word to
            // take and does not swallow the next switch.
            words << word;
            continue;
        }
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('"')) {
            word += text.at(i);
            ++i;
            // A switch ends after its one character even without a blank: \*Upper gives the words
            // \* and Upper.
            if (word.size() == 2 && word.startsWith(QLatin1Char('\\')))
                break;
        }
        words << word;
    }
    return words;
}

// A word of an instruction as written: quoted when it holds blanks, quotes or backslashes.
QString docxFieldQuoted(const QString& word, bool always)
{
    // An empty word has to be written as "", or it would vanish when the text is split into words
    // again.
    bool plain = !always && !word.isEmpty();
    for (const QChar c : word)
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            plain = false;
    if (plain)
        return word;
    QString out = QStringLiteral("\"");
    for (const QChar c : word) {
        // Undone by docxFieldWords, which drops the backslash before these two characters.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// The sections of a picture (positive;negative;zero), split outside quotes.
QStringList docxPictureSections(const QString& picture)
{
    // Starts with one empty section, so even an empty picture gives a list whose first entry can
    // be read. The quotes stay in the sections because docxNumberSection needs them to tell
    // literal text.
    QStringList sections{QString()};
    bool quoted = false;
    for (const QChar c : picture) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted)
            sections << QString();
        else
            sections.last() += c;
    }
    return sections;
}

// x counts as # does; only 0 forces a digit to be shown.
bool docxDigitPlace(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('x'); }

// One section of a number picture with the magnitude of the value; sign is the sign to show where the
// picture places one ("-", "+" or "").
QString docxNumberSection(double magnitude, const QString& section, bool negative, bool& signPlaced)
{
    // The number's part runs from the first digit place to the last digit place or separator.
    qsizetype first = -1, last = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted)
            continue;
        if (docxDigitPlace(c)) {
            if (first < 0)
                first = i;
            last = i;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && first >= 0) {
            // A separator before the first digit place is literal text. In "#,##0.00 EUR" the
            // number's part is "#,##0.00" and " EUR" is copied as it stands.
            last = i;
        }
    }
    const rt::Locale& loc = rt::Locale::current();
    QString number;
    if (first >= 0) {
        const QString places = section.mid(first, last - first + 1);
        const qsizetype dot = places.indexOf(QLatin1Char('.'));
        const QString whole = dot < 0 ? places : places.left(dot);
        const QString fraction = dot < 0 ? QString() : places.mid(dot + 1);
        int decimals = 0, shownDecimals = 0, minimumDigits = 0;
        // decimals is the precision to round to, shownDecimals the position of the last 0. "0.0#"
        // gives 2 and 1, so 1.5 shows as 1.5 and 1 as 1.0.
        for (const QChar c : fraction)
            if (docxDigitPlace(c)) {
                ++decimals;
                if (c == QLatin1Char('0'))
                    shownDecimals = decimals;
            }
        for (const QChar c : whole)
            if (c == QLatin1Char('0'))
                ++minimumDigits;
        const bool grouped = whole.contains(QLatin1Char(','));
        // Halves round away from zero, as the word processor rounds.
        const double scale = std::pow(10.0, decimals);
        // The magnitude is not negative here, the callers having taken off the sign. The text
        // always has "." as its decimal point, whatever the locale, which the two splits below
        // rely on.
        QString digits = QString::number(std::round(magnitude * scale) / scale, 'f', decimals);
        QString intPart = digits.section(QLatin1Char('.'), 0, 0);
        QString fracPart = digits.section(QLatin1Char('.'), 1, 1);
        while (fracPart.size() > shownDecimals && fracPart.endsWith(QLatin1Char('0')))
            fracPart.chop(1);
        // Without a 0 before the point a lone zero is dropped: 0.5 in "#.00" gives ".50" with a
        // point as decimal separator.
        if (intPart == QLatin1String("0") && minimumDigits == 0)
            intPart.clear();
        // Filled up before grouping, so that the added zeros are grouped too: 12 in "0,000"
        // becomes 0012 and then 0,012 with a comma as separator.
        while (intPart.size() < minimumDigits)
            intPart.prepend(QLatin1Char('0'));
        // Goes from right to left, so an inserted separator does not shift the places still to
        // come: 1234567 is cut at 4, then at 1.
        if (grouped)
            for (qsizetype at = intPart.size() - 3; at > 0; at -= 3)
                intPart.insert(at, loc.thousandsSeparator);
        number = intPart + (fracPart.isEmpty() ? QString() : loc.decimalSeparator + fracPart);
        // Zero in "#" or "#.##" has lost all its digits by now and would otherwise show nothing.
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    // The literal parts; "-" and "+" outside the number's part stand for the sign.
    QString out;
    quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        // The finished number replaces its whole part of the section at once; i jumps to the last
        // place, and the loop goes on with the literal text behind it.
        if (first >= 0 && i == first) {
            out += number;
            i = last;
            continue;
        }
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        // signPlaced tells formatNumber not to put a minus in front as well; it is set for a
        // positive value too, where "-" shows nothing.
        if (!quoted && c == QLatin1Char('-')) {
            out += negative ? QStringLiteral("-") : QString();
            signPlaced = true;
        } else if (!quoted && c == QLatin1Char('+')) {
            out += negative ? QLatin1Char('-') : QLatin1Char('+');
            signPlaced = true;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

DocxFieldCode DocxFieldCode::parse(const QString& instruction)
{
    DocxFieldCode code;
    const QStringList words = docxFieldWords(instruction);
    if (words.isEmpty())
        return code;
    code.type = words.first().toUpper();
    qsizetype i = 1;
    // The argument is the second word only when that is no switch; otherwise it stays empty and
    // the switch is read below.
    if (i < words.size() && !words.at(i).startsWith(QLatin1Char('\\'))) {
        code.argument = words.at(i);
        ++i;
    }
    for (; i < words.size(); ++i) {
        const QString sw = words.at(i).toLower();
        const bool hasNext = i + 1 < words.size();
        // Each switch takes the next word whatever it is; as the last word it has none and is
        // passed over, as are unknown switches. A repeated switch overwrites the earlier text.
        if (sw == QLatin1String("\\b") && hasNext)
            code.before = words.at(++i);
        else if (sw == QLatin1String("\\f") && hasNext)
            code.after = words.at(++i);
        else if (sw == QLatin1String("\\@") && hasNext)
            code.datePicture = words.at(++i);
        else if (sw == QLatin1String("\\#") && hasNext)
            code.numberPicture = words.at(++i);
        else if (sw == QLatin1String("\\*") && hasNext) {
            const QString format = words.at(++i);
            const QString lower = format.toLower();
            // Other formats are consumed but not stored, so "\* Upper \* MERGEFORMAT" keeps Upper.
            if (lower == QLatin1String("upper") || lower == QLatin1String("lower") || lower == QLatin1String("caps")
                || lower == QLatin1String("firstcap"))
                code.textCase = format;
        }
    }
    return code;
}

DocxFieldCode DocxFieldCode::parseMarker(const QString& inside) { return parse(QStringLiteral("MERGEFIELD ") + inside); }

QString DocxFieldCode::shape(const QString& value) const
{
    // Leaves before the \b and \f texts are added, so a missing name leaves no lone "Dear ".
    if (value.isEmpty())
        return value;
    QString text = value;
    const rt::Locale& loc = rt::Locale::current();
    // With both pictures set the date picture wins and the number picture is not tried. A value
    // that cannot be read keeps its text unchanged.
    if (!datePicture.isEmpty()) {
        if (const auto date = loc.parseDate(value.trimmed()))
            text = formatDate(*date, datePicture);
    } else if (!numberPicture.isEmpty()) {
        // The locale's reading comes first; the invariant form is only tried for text the locale
        // does not accept.
        auto number = loc.parseNumber(value.trimmed());
        if (!number)
            number = rt::Locale::parseInvariantNumber(value.trimmed());
        if (number)
            text = formatNumber(*number, numberPicture);
    }
    const QString lower = textCase.toLower();
    if (lower == QLatin1String("upper")) {
        text = text.toUpper();
    } else if (lower == QLatin1String("lower")) {
        text = text.toLower();
    } else if (lower == QLatin1String("caps")) {
        // Only a letter at the start or right after white space is raised, the others stay as they
        // are: "anna-maria LEE" gives "Anna-maria LEE".
        bool start = true;
        for (auto& ch : text) {
            if (ch.isLetter() && start)
                ch = ch.toUpper();
            start = ch.isSpace();
        }
    } else if (lower == QLatin1String("firstcap")) {
        for (auto& ch : text)
            if (ch.isLetter()) {
                ch = ch.toUpper();
                break;
            }
    }
    // Added after the case switch, so that Upper changes the value but not the surrounding texts.
    return before + text + after;
}

QString DocxFieldCode::shape(const rt::Variant& value) const
{
    if (value.isNull() || value.isEmpty())
        return QString();
    // A copy whose used picture is cleared, so that the text shape below does not read the
    // formatted result again and format it a second time.
    DocxFieldCode rest = *this;
    QString text;
    if (value.isDate() && !datePicture.isEmpty()) {
        text = formatDate(value.toDate(), datePicture);
        rest.datePicture.clear();
    } else if (value.isNumber() && !numberPicture.isEmpty()) {
        text = formatNumber(value.toDouble(), numberPicture);
        rest.numberPicture.clear();
    } else {
        try {
            // A value that has no text form is treated as empty, so one such value does not stop
            // the merge.
            text = value.toString();
        } catch (...) {
            return QString();
        }
    }
    return rest.shape(text);
}

QString DocxFieldCode::display() const { return QChar(0x00AB) + argument + QChar(0x00BB); }

QString DocxFieldCode::marker() const
{
    QString inside = docxFieldQuoted(argument, false);
    const auto add = [&](const char* name, const QString& text) {
        // Quoted even when plain, so that blanks at the ends, as in "Dear ", survive; an empty
        // text writes no switch.
        if (!text.isEmpty())
            inside += QLatin1Char(' ') + QLatin1String(name) + QLatin1Char(' ') + docxFieldQuoted(text, true);
    };
    add("\\b", before);
    add("\\f", after);
    add("\\@", datePicture);
    add("\\#", numberPicture);
    if (!textCase.isEmpty())
        inside += QStringLiteral(" \\* ") + textCase;
    return QChar(0x00AB) + inside + QChar(0x00BB);
}

QString DocxFieldCode::formatDate(const rt::DateValue& value, const QString& picture)
{
    // The word processor's letters are the locale's pattern letters but for "am/pm".
    QString pattern = picture;
    // Both spellings are replaced separately because the search is case-sensitive and the case
    // carries over to the output.
    pattern.replace(QLatin1String("AM/PM"), QLatin1String("AP"));
    pattern.replace(QLatin1String("am/pm"), QLatin1String("ap"));
    return rt::Locale::current().formatPattern(value, pattern);
}

QString DocxFieldCode::formatNumber(double value, const QString& picture)
{
    // Infinity and NaN have no digits to fit into places and skip the picture.
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList sections = docxPictureSections(picture);
    bool signPlaced = false;
    QString text;
    // The minus is not passed on, as the section itself marks the value: -5 in "0;(0)" gives (5).
    // An empty section falls back to the first one.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return docxNumberSection(-value, sections.at(1), false, signPlaced);
    if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return docxNumberSection(0, sections.at(2), false, signPlaced);
    text = docxNumberSection(std::fabs(value), sections.at(0), value < 0, signPlaced);
    // -5 gives "-5" in "0", but "5-" in "0-", where the section has placed the sign itself.
    if (value < 0 && !signPlaced)
        text.prepend(QLatin1Char('-'));
    return text;
}

}  // namespace office
