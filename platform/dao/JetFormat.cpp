/*
 * Turns numbers, dates and text into display strings by named formats or by user patterns with up
 * to four sections. A number pattern is split by sections(), the section is chosen by the value's
 * sign, parseNumberSection turns it into items, and renderNumber lays the digits over them. A date
 * goes through JetDate::fromSerial into parts, and renderDate first cuts the pattern into tokens
 * and then writes them. Separators, the currency symbol and the system date patterns come from
 * rt::Locale::current() at the time of the call, so the same value and format can give other text
 * once the locale changes.
 */
#include "platform/dao/JetFormat.h"

#include "platform/dao/JetDate.h"
#include "platform/runtime/Locale.h"

#include <QDate>
#include <QTime>
#include <QVector>
#include <cmath>
#include <cstdio>

namespace dao {

namespace {

bool same(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Sections of a user format, split at ";" outside quotes and escapes.
QVector<QStringView> sections(QStringView f)
{
    // The pieces are views into f, so the text behind it must outlive them. The last piece is
    // added even when it is empty, so there is at least one section and callers may take [0]
    // without a check.
    QVector<QStringView> out;
    int start = 0;
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'\\' && !quoted)
            ++i;
        else if (c == u';' && !quoted) {
            out.push_back(f.mid(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(f.mid(start));
    return out;
}

// ---- Numbers ---------------------------------------------------------------------------------------

struct NumItem {
    enum Type { Zero, Hash, Point, Literal, Exp } type;
    QString text;       // Literal
    // Set for "E+", which prints a plus before exponents of zero or more; "E-" shows a sign for
    // negative exponents alone.
    bool expPlus = false;
    int expDigits = 0;  // Exp: "0"s after the sign
    QChar expLetter;
    NumItem(Type t, QString s = QString()) : type(t), text(std::move(s)) {}
};

struct NumFormat {
    QVector<NumItem> items;
    bool grouping = false;
    bool percent = false;
};

// Reads one section into items in written order. A character with no meaning of its own becomes a
// literal, and so does a second decimal point. An unclosed quote takes the rest of the section,
// and a lone backslash at the end is dropped.
NumFormat parseNumberSection(QStringView s)
{
    NumFormat f;
    auto isDigitPh = [](QChar c) { return c == u'0' || c == u'#'; };
    bool seenPoint = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'0' || c == u'#') {
            f.items.push_back(NumItem(c == u'0' ? NumItem::Zero : NumItem::Hash));
        } else if (c == u'.' && !seenPoint) {
            seenPoint = true;
            f.items.push_back(NumItem(NumItem::Point));
        } else if (c == u',') {
            // Between digit placeholders a comma asks for thousands separators.
            const bool prevDigit = !f.items.isEmpty() &&
                                   (f.items.back().type == NumItem::Zero || f.items.back().type == NumItem::Hash);
            // In "#,##0" the comma stands between two placeholders before the point and switches
            // grouping on for the whole number. Any other comma is dropped; none becomes an item,
            // so renderNumber places the separators by digit count.
            if (prevDigit && i + 1 < s.size() && isDigitPh(s[i + 1]) && !seenPoint)
                f.grouping = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            NumItem e(NumItem::Exp);
            e.expLetter = c;
            e.expPlus = s[i + 1] == u'+';
            // Steps over the letter and the sign, then over the placeholders; a "0" adds to the
            // minimum exponent width, a "#" does not. The --i after the loop makes up for the ++i
            // of the for statement.
            i += 2;
            while (i < s.size() && isDigitPh(s[i])) {
                if (s[i] == u'0')
                    ++e.expDigits;
                ++i;
            }
            --i;
            f.items.push_back(e);
        } else if (c == u'"') {
            QString lit;
            ++i;
            while (i < s.size() && s[i] != u'"')
                lit += s[i++];
            f.items.push_back(NumItem(NumItem::Literal, lit));
        } else if (c == u'\\') {
            if (i + 1 < s.size())
                f.items.push_back(NumItem(NumItem::Literal, QString(s[++i])));
        } else {
            // The percent sign scales the value and is also kept as a literal, so it is printed
            // where it was written.
            if (c == u'%')
                f.percent = true;
            f.items.push_back(NumItem(NumItem::Literal, QString(c)));
        }
    }
    return f;
}

// Renders a non-negative value into one section.
QString renderNumber(double v, const NumFormat& f, JetFormat::Point point)
{
    const rt::Locale& loc = rt::Locale::current();
    // Scaling comes before rounding, so that the decimals count for the percentage: 0.256 with
    // "0.00%" gives 25.60%.
    if (f.percent)
        v *= 100.0;
    int pointAt = -1, expAt = -1;
    for (int i = 0; i < f.items.size(); ++i) {
        if (f.items[i].type == NumItem::Point && pointAt < 0)
            pointAt = i;
        if (f.items[i].type == NumItem::Exp && expAt < 0)
            expAt = i;
    }
    // The integer part ends at the point, or at the exponent when there is no point, or at the end
    // of the items. The fraction runs from the point to the exponent or the end.
    const int intEnd = pointAt >= 0 ? pointAt : expAt >= 0 ? expAt : int(f.items.size());
    const int fracEnd = expAt >= 0 ? expAt : int(f.items.size());
    int intPh = 0, intZeros = 0, fracPh = 0, minDec = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (f.items[i].type == NumItem::Zero) {
            ++intPh;
            ++intZeros;
        } else if (f.items[i].type == NumItem::Hash) {
            ++intPh;
        }
    }
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < fracEnd; ++i) {
            if (f.items[i].type == NumItem::Zero || f.items[i].type == NumItem::Hash)
                ++fracPh;
            // The last "0" of the fraction sets the minimum number of decimals, counting any "#"
            // before it: "0.0##" keeps one, "0.0#0" keeps three.
            if (f.items[i].type == NumItem::Zero)
                minDec = fracPh;
        }

    int exponent = 0;
    // Zero is left out because log10 has no finite result for it; it prints with exponent 0.
    if (expAt >= 0 && v != 0.0) {
        const int lead = std::max(intPh, 1);
        // The mantissa gets as many integer digits as there are integer placeholders. 12345 gives
        // 1.2345 and exponent 4 with "0.00E+00", but 123.45 and exponent 2 with "##0.0E+0".
        exponent = int(std::floor(std::log10(v))) - (lead - 1);
        double mant = v / std::pow(10.0, exponent);
        const double scale = std::pow(10.0, fracPh);
        mant = std::round(mant * scale) / scale;
        // Rounding can add a digit: 9.999 with "0.00E+00" rounds to 10.00, which must become 1.00
        // with the exponent one higher.
        if (mant >= std::pow(10.0, lead)) {
            mant /= 10.0;
            ++exponent;
        }
        v = mant;
    }

    // Digits, rounded half away from zero as Format does. Whole-number arithmetic holds up to 18
    // decimals (10^19 overflows its divisor); longer fractions go through the text form.
    QString intStr, fracStr;
    const double scaled = std::round(v * std::pow(10.0, fracPh));
    // Infinity and NaN fail this comparison as well, so they take the text form and do not reach
    // the integer cast, which is undefined for them.
    if (fracPh <= 18 && scaled < 9e18) {
        unsigned long long whole = (unsigned long long)scaled;
        unsigned long long div = 1;
        for (int i = 0; i < fracPh; ++i)
            div *= 10;
        // 1234.5 with two decimals is scaled to 123450 and splits into 1234 and 50.
        const unsigned long long ip = whole / div, fp = whole % div;
        // A zero integer part stays empty, so "#.##" shows 0.5 without a leading zero. Where the
        // format has a "0", the padding further down puts it back.
        if (ip)
            intStr = QString::number(ip);
        // Padding on the left keeps the zeros after the point: 1.05 leaves 5 here, which must read
        // "05".
        if (fracPh)
            fracStr = QString::number(fp).rightJustified(fracPh, u'0');
    } else {
        const QString all = QString::number(v, 'f', fracPh);
        const int dot = int(all.indexOf(u'.'));
        intStr = dot >= 0 ? all.left(dot) : all;
        fracStr = dot >= 0 ? all.mid(dot + 1) : QString();
    }
    // Rounding produced a digit for each fraction placeholder; trailing zeros beyond the last "0"
    // are taken off again, so 1.5 with "0.0##" ends as "5", not "500".
    while (fracStr.size() > minDec && fracStr.endsWith(u'0'))
        fracStr.chop(1);
    if (intStr.size() < intZeros)
        intStr = intStr.rightJustified(intZeros, u'0');

    // Integer part: digits fill the placeholders from the right; the leftmost takes what is left.
    int firstPh = -1;
    for (int i = 0; i < intEnd; ++i)
        if (f.items[i].type == NumItem::Zero || f.items[i].type == NumItem::Hash) {
            firstPh = i;
            break;
        }
    const int n = int(intStr.size());
    int remaining = n;
    // Adds the thousands separator after a digit when the number of digits to its right is a
    // multiple of three. The count runs over the digits and not over the items, so literals
    // between placeholders do not shift the groups.
    auto digitText = [&](int index) {
        QString s(intStr[index]);
        const int fromRight = n - 1 - index;
        if (f.grouping && fromRight > 0 && fromRight % 3 == 0)
            s += loc.thousandsSeparator;
        return s;
    };
    QString result;
    // Built from right to left so that literals keep their place among the digits: 5551234 with
    // "000-0000" gives "555-1234". The leftmost placeholder writes all digits still waiting, so a
    // number longer than its pattern is not cut: 1234567 with "#,##0" gives "1,234,567".
    for (int i = intEnd - 1; i >= 0; --i) {
        const NumItem& it = f.items[i];
        if (it.type == NumItem::Literal) {
            result.prepend(it.text);
        } else if (i == firstPh) {
            QString chunk;
            for (int k = 0; k < remaining; ++k)
                chunk += digitText(k);
            remaining = 0;
            result.prepend(chunk);
        } else if (remaining > 0) {
            result.prepend(digitText(--remaining));
        }
    }
    if (pointAt >= 0) {
        // With "0.#" and the value 1 no decimals are left. AsPattern still writes the separator,
        // giving "1."; the other setting leaves it out.
        if (point == JetFormat::Point::AsPattern || !fracStr.isEmpty())
            result += loc.decimalSeparator;
        // Placeholders beyond the remaining digits write nothing, while literals among them are
        // still written.
        int fi = 0;
        for (int i = pointAt + 1; i < fracEnd; ++i) {
            const NumItem& it = f.items[i];
            if (it.type == NumItem::Literal)
                result += it.text;
            else if (fi < fracStr.size())
                result += fracStr[fi++];
        }
    }
    for (int i = fracEnd; i < f.items.size(); ++i) {
        const NumItem& it = f.items[i];
        if (it.type == NumItem::Exp) {
            result += it.expLetter;
            if (exponent < 0)
                result += u'-';
            else if (it.expPlus)
                result += u'+';
            // Padding does not shorten, so an exponent of 100 with "E+00" is written in full as
            // "E+100".
            result += QString::number(std::abs(exponent)).rightJustified(std::max(it.expDigits, 1), u'0');
        } else if (it.type == NumItem::Literal) {
            result += it.text;
        }
    }
    return result;
}

// Lets formatNumber drop the minus from a negative value that was rounded to nothing. It looks at
// the finished text, literals and exponent included.
bool hasNonZeroDigit(const QString& s)
{
    for (QChar c : s)
        if (c >= u'1' && c <= u'9')
            return true;
    return false;
}

// ---- Dates -----------------------------------------------------------------------------------------

QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

QString qtPattern(const JetDate::Parts& p, const QString& pattern, bool date)
{
    if (date)
        return QDate(p.year, p.month, p.day).toString(pattern);
    return QTime(p.hour, p.minute, p.second).toString(pattern);
}

QString shortDate(const JetDate::Parts& p)
{
    return qtPattern(p, rt::Locale::current().shortDatePattern, true);
}
QString longDate(const JetDate::Parts& p)
{
    return qtPattern(p, rt::Locale::current().longDatePattern, true);
}
QString longTime(const JetDate::Parts& p)
{
    return qtPattern(p, rt::Locale::current().timePattern, false);
}

// A serial whose whole part is 0 counts as a bare time, so 0.5 shows just the time, and midnight
// on another day shows just the date. Serial 0 itself has neither; the time test comes first, so
// it shows as the date 1899-12-30.
QString generalDate(double serial, const JetDate::Parts& p)
{
    const bool hasTime = p.hour || p.minute || p.second;
    const bool hasDate = std::trunc(serial) != 0.0;
    if (!hasTime)
        return shortDate(p);
    if (!hasDate)
        return longTime(p);
    return shortDate(p) + u' ' + longTime(p);
}

// Works in two passes because some letters depend on what follows: "h" must know of an AM/PM
// marker further on, and "m" of the next letter. fdow and fwoy matter to the "w" tokens alone and
// are handed on to JetDate.
QString renderDate(double serial, QStringView f, int fdow, int fwoy)
{
    const rt::Locale& loc = rt::Locale::current();
    const JetDate::Parts p = JetDate::fromSerial(serial);
    const long long day = JetDate::dayNumber(p.year, p.month, p.day);

    // Tokens first, so that "m" next to hours or seconds can be read as minutes.
    struct Tok {
        QChar letter;  // lower case; 0 for a literal
        int count = 0;
        QString text;  // literal text, or the AM/PM spelling
        bool ampm = false;
    };
    QVector<Tok> toks;
    bool twelveHour = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            QString lit;
            ++i;
            while (i < f.size() && f[i] != u'"')
                lit += f[i++];
            toks.push_back({QChar(), 0, lit});
        } else if (c == u'\\') {
            if (i + 1 < f.size())
                toks.push_back({QChar(), 0, QString(f[++i])});
        } else if (c == u'/') {
            // The slash stands for the locale's date separator; a slash wanted as such has to be
            // quoted or escaped. A colon is not replaced and prints as typed.
            toks.push_back({QChar(), 0, QString(loc.dateSeparator)});
        } else if (lc == u'a' && (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0 ||
                                  f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0 ||
                                  f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0)) {
            // The spelling found sets both the number of characters to skip and, later, the form
            // of the marker. An "a" that begins none of the three falls through to a literal.
            const int len = f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0   ? 5
                            : f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0 ? 4
                                                                                                    : 3;
            toks.push_back({QChar(), 0, f.mid(i, len).toString(), true});
            twelveHour = true;
            i += len - 1;
        } else if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' || lc == u'q' ||
                   lc == u'w' || lc == u'c' || (lc == u't' && f.mid(i, 5).compare(QLatin1String("ttttt"),
                                                                                   Qt::CaseInsensitive) == 0)) {
            int count = 1;
            while (i + count < f.size() && f[i + count].toLower() == lc)
                ++count;
            // A run of the same letter in any case makes one token, and its length picks the form:
            // "d" is 5, "dd" is 05, "ddd" the short weekday name.
            toks.push_back({lc, count, {}});
            i += count - 1;
        } else {
            toks.push_back({QChar(), 0, QString(c)});
        }
    }

    QString out;
    int lastLetterTok = -1;
    for (int i = 0; i < toks.size(); ++i) {
        const Tok& t = toks[i];
        if (t.letter.isNull()) {
            if (t.ampm) {
                // The length of the stored text tells the spellings apart: four characters is
                // "AMPM" and takes the locale's designators, five is "am/pm" and three is "a/p",
                // both of which print the half as typed, so "AM/PM" gives capitals.
                const bool pm = p.hour >= 12;
                const QString& s = t.text;
                if (s.size() == 4)
                    out += pm ? loc.pmDesignator : loc.amDesignator;
                else if (s.size() == 5)
                    out += pm ? s.mid(3, 2) : s.left(2);
                else
                    out += pm ? s.mid(2, 1) : s.left(1);
            } else {
                out += t.text;
            }
            continue;
        }
        const int c = t.count;
        switch (t.letter.unicode()) {
        case u'd':
            if (c == 1) out += QString::number(p.day);
            else if (c == 2) out += two(p.day);
            else if (c == 3) out += JetDate::dayName(JetDate::weekday(day, 1), true);
            else if (c == 4) out += JetDate::dayName(JetDate::weekday(day, 1), false);
            else if (c == 5) out += shortDate(p);
            else out += longDate(p);
            break;
        case u'm': {
            // "m" means minutes when the nearest letter token before it is "h" or the nearest one
            // after it is "s"; literals and AM/PM markers in between do not count. In "yyyy-mm
            // hh:mm" the first "mm" is therefore the month and the second the minutes. Three or
            // more letters give a month name even there.
            bool minute = lastLetterTok >= 0 && toks[lastLetterTok].letter == u'h';
            for (int j = i + 1; j < toks.size() && !minute; ++j) {
                if (toks[j].letter.isNull())
                    continue;
                minute = toks[j].letter == u's';
                break;
            }
            if (minute && c <= 2)
                out += c == 1 ? QString::number(p.minute) : two(p.minute);
            else if (c == 1) out += QString::number(p.month);
            else if (c == 2) out += two(p.month);
            else out += JetDate::monthName(p.month, c == 3);
            break;
        }
        case u'y':
            // A single "y" is the day of the year, counted from 1, so 1 February gives 32; three
            // letters put the two-digit year in front of it.
            if (c == 1) out += QString::number(day - JetDate::dayNumber(p.year, 1, 1) + 1);
            else if (c == 2) out += two(p.year % 100);
            else if (c == 3) out += two(p.year % 100) + QString::number(day - JetDate::dayNumber(p.year, 1, 1) + 1);
            else out += QString::number(p.year).rightJustified(4, u'0');
            break;
        case u'h': {
            int h = p.hour;
            // Hour 0 becomes 12 and hour 13 becomes 1. The flag is complete by now, so a marker
            // anywhere in the pattern affects hours written before it.
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            out += c == 1 ? QString::number(h) : two(h);
            break;
        }
        case u'n': out += c == 1 ? QString::number(p.minute) : two(p.minute); break;
        case u's': out += c == 1 ? QString::number(p.second) : two(p.second); break;
        case u'q': out += QString::number((p.month - 1) / 3 + 1); break;
        case u'w':
            out += c == 1 ? QString::number(JetDate::weekday(day, fdow))
                          : QString::number(JetDate::weekOfYear(day, fdow, fwoy));
            break;
        case u'c': out += generalDate(serial, p); break;
        case u't': out += longTime(p); break;
        default: break;
        }
        // Reached for letter tokens alone, since literals leave through the continue above; this
        // keeps the "h" of "hh:mm" visible across the colon.
        lastLetterTok = i;
    }
    return out;
}

}  // namespace

QString JetFormat::generalNumber(double value)
{
    const QChar dec = rt::Locale::current().decimalSeparator;
    // Whole numbers below 1e15 are printed through an integer, which also turns negative zero into
    // "0". The limit keeps the cast well inside the range of long long.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number((long long)value);
    char buf[40];
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    QString s = QString::fromLatin1(buf);  // "0.1", "1.5E-07", "1E+20"
    if (dec != u'.')
        s.replace(u'.', dec);
    return s;
}

QString JetFormat::formatNumber(double value, QStringView format, Point point)
{
    const rt::Locale& loc = rt::Locale::current();
    if (format.isEmpty() || same(format, "General Number"))
        return generalNumber(value);
    if (same(format, "Yes/No"))
        return value != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    if (same(format, "True/False"))
        return value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (same(format, "On/Off"))
        return value != 0 ? QStringLiteral("On") : QStringLiteral("Off");
    QString named;
    // The symbol is put in quotes so that its characters stay literal and are not read as
    // placeholders or a decimal point.
    if (same(format, "Currency"))
        named = QLatin1Char('"') + loc.currencySymbol + QLatin1String("\"#,##0.00");
    else if (same(format, "Fixed"))
        named = QStringLiteral("0.00");
    else if (same(format, "Standard"))
        named = QStringLiteral("#,##0.00");
    else if (same(format, "Percent"))
        named = QStringLiteral("0.00%");
    else if (same(format, "Scientific"))
        named = QStringLiteral("0.00E+00");
    // From here on format is a view into named, which therefore has to live until the function
    // returns.
    if (!named.isEmpty())
        format = named;

    const QVector<QStringView> secs = sections(format);
    // A section for negatives gets the value without its sign and no minus is added, so the
    // section must show the sign itself: -5 with "0;(0)" gives "(5)". An empty second or third
    // section falls back to the first.
    if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty())
        return renderNumber(-value, parseNumberSection(secs[1]), point);
    if (value == 0 && secs.size() >= 3 && !secs[2].isEmpty())
        return renderNumber(0, parseNumberSection(secs[2]), point);
    const QString text = renderNumber(std::fabs(value), parseNumberSection(secs[0]), point);
    // The first section adds the minus in front of everything, but not when the text shows no
    // digit from 1 to 9: -0.001 with "0.00" prints "0.00".
    return value < 0 && hasNonZeroDigit(text) ? u'-' + text : text;
}

QString JetFormat::formatDate(double serial, QStringView format, int fdow, int fwoy)
{
    const rt::Locale& loc = rt::Locale::current();
    const JetDate::Parts p = JetDate::fromSerial(serial);
    if (format.isEmpty() || same(format, "General Date"))
        return generalDate(serial, p);
    if (same(format, "Long Date"))
        return longDate(p);
    if (same(format, "Medium Date"))
        return renderDate(serial, u"dd-mmm-yy", fdow, fwoy);
    if (same(format, "Short Date"))
        return shortDate(p);
    if (same(format, "Long Time"))
        return longTime(p);
    if (same(format, "Medium Time"))
        return renderDate(serial, u"hh:nn AMPM", fdow, fwoy);
    if (same(format, "Short Time"))
        return qtPattern(p, loc.shortTimePattern, false);
    // Dates use the first section and ignore the others.
    return renderDate(serial, sections(format)[0], fdow, fwoy);
}

bool JetFormat::isDateFormat(QStringView f)
{
    for (const char* n : {"General Date", "Long Date", "Medium Date", "Short Date", "Long Time", "Medium Time",
                          "Short Time"})
        if (same(f, n))
            return true;
    // The names have to be settled before the letters are looked at: "Standard" and "Fixed", for
    // one, contain a "d" and would pass for dates.
    for (const char* n : {"General Number", "Currency", "Fixed", "Standard", "Percent", "Scientific", "Yes/No",
                          "True/False", "On/Off"})
        if (same(f, n))
            return false;
    bool quoted = false, dateLetters = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        // One digit placeholder outside quotes and escapes decides for a number, even after date
        // letters were seen; the letters count once the whole text has been read without one. An
        // empty format is not a date format.
        if (c == u'0' || c == u'#')
            return false;
        const QChar lc = c.toLower();
        if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' || lc == u'q' ||
            lc == u'w' || lc == u'c' || lc == u't')
            dateLetters = true;
    }
    return dateLetters;
}

std::optional<QString> JetFormat::nullSection(QStringView format)
{
    const QVector<QStringView> secs = sections(format);
    // With fewer than four sections there is no text for null and the caller has to decide. A
    // fourth section that is empty still counts and gives an empty string.
    if (secs.size() < 4)
        return std::nullopt;
    QString out;
    const NumFormat f = parseNumberSection(secs[3]);
    // Null has no digits to show, so just the literals are kept: "0;0;0;\"none\"" gives "none".
    for (const NumItem& it : f.items)
        if (it.type == NumItem::Literal)
            out += it.text;
    return out;
}

// Handles patterns made up of the four characters tested here. Any other character gives nullopt,
// leaving the format to the caller. An empty pattern returns the value as it is, and ">" wins when
// both case marks appear.
std::optional<QString> JetFormat::formatText(const QString& value, QStringView format)
{
    bool upper = false, lower = false;
    for (QChar c : format) {
        if (c == u'>')
            upper = true;
        else if (c == u'<')
            lower = true;
        else if (c != u'@' && c != u'&')
            return std::nullopt;
    }
    if (upper)
        return value.toUpper();
    if (lower)
        return value.toLower();
    return value;
}

}  // namespace dao
