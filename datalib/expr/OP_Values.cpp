/*
 * Tests, compares and prints the values that expression nodes hold. The blank test, compare and
 * plainText follow pairs down to a plain value first, while the append functions write into the
 * caller's text and hand the less common cases to plainText or the locale. Nothing is kept between
 * calls, but number and date texts follow the current locale, so a text should be read back under
 * the same one.
 */
#include "datalib/expr/OP_Values.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Pair.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Object.h"
#include <QLocale>
#include <charconv>
#include <cmath>

namespace OP_Values {

namespace {
// Follows pair values down to a plain value; other objects stay as they are.
rt::Variant resolved(const rt::Variant& v)
{
    rt::Variant cur = v;
    // The limit of 16 steps ends the walk even when pairs refer to each other in a circle; the
    // result may then still be a pair.
    for (int guard = 0; guard < 16 && cur.isObject(); ++guard) {
        auto pair = std::dynamic_pointer_cast<OP_Pair>(cur.toObject());
        if (!pair)
            break;
        cur = pair->Value();
    }
    return cur;
}
}  // namespace

bool isBlank(const rt::Variant& value)
{
    // Numbers, dates and truth values never print blank: no need to format them to find out.
    if (!value.isObject())
        return !(value.isNumber() || value.isDate() || value.isBool()) && Proc::IsBlank(value, Proc::Flavour::DataLibrary);
    rt::Variant v = resolved(value);
    // An object left after the walk counts by its reference alone: Nothing is blank, anything else
    // is not.
    if (v.isObject())
        return v.isNothing();
    // Numbers, dates and truth values never print blank: no need to format them to find out.
    if (v.isNumber() || v.isDate() || v.isBool())
        return false;
    return Proc::IsBlank(v, Proc::Flavour::DataLibrary);
}

std::optional<int> compare(const rt::Variant& a, const rt::Variant& b)
{
    rt::Variant x = resolved(a);
    rt::Variant y = resolved(b);
    if (x.isObject() || y.isObject()) {
        if (x.isObject() && y.isObject() && x.toObject() == y.toObject())
            return 0;
        return std::nullopt;
    }
    // These kinds are tested for equality only, so two different ones give no result instead of an
    // order.
    if (x.isArray() || y.isArray() || x.isByteArray() || y.isByteArray() || x.isError() || y.isError())
        return x == y ? std::optional<int>(0) : std::nullopt;
    try {
        return rt::compareValues(x, y);
    } catch (const std::exception&) {
        // Values that cannot be compared end as no result, so callers must check the optional
        // before using it.
        return std::nullopt;
    }
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // The 'f' format rules out an exponent, and the shortest form keeps just enough digits to
    // identify the double: 1e20 prints as 1 and twenty zeros.
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    const QChar sep = rt::Locale::current().decimalSeparator;
    int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // With a comma as decimal separator, a fraction of exactly three digits would read back as a
        // thousands group; a trailing zero keeps it a fraction.
        if (sep == QLatin1Char(',') && s.size() - dot - 1 == 3)
            s += QLatin1Char('0');
        // Under a comma separator 1.234 has become "1.2340" and ends as "1,2340", while 1.25 ends
        // as "1,25".
        s[dot] = sep;
    }
    return s;
}

QString plainText(const rt::Variant& value)
{
    rt::Variant v = resolved(value);
    switch (v.type()) {
    case rt::VarType::Empty:
    case rt::VarType::Null:
        return QString();
    case rt::VarType::Double:
        return numberText(v.toDouble());
    case rt::VarType::Single:
        return numberText(double(v.toSingle()));
    case rt::VarType::Currency:
        return numberText(v.toCurrency().toDouble());
    case rt::VarType::Integer:
    case rt::VarType::Long:
    case rt::VarType::Byte:
        return QString::number(v.toLong());
    case rt::VarType::Boolean:
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case rt::VarType::Date:
        return rt::Locale::current().formatDate(v.toDate());
    case rt::VarType::String:
        return v.toString();
    case rt::VarType::Object:
        return v.isNothing() ? QString() : v.toObject()->className();
    default:
        try {
            return v.toString();
        } catch (const std::exception&) {
            return QString();
        }
    }
}

namespace {
void appendWholeNumber(long long n, QString& out)
{
    // The longest 64-bit number takes 20 characters with its sign. to_chars writes no terminator,
    // so the length comes from end.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out += QLatin1StringView(buf, end - buf);
}
}  // namespace

void appendPlainText(const rt::Variant& value, QString& out)
{
    switch (value.type()) {
    case rt::VarType::Integer:
    case rt::VarType::Long:
    case rt::VarType::Byte:
        appendWholeNumber(value.toLong(), out);
        return;
    case rt::VarType::Double:
    case rt::VarType::Single: {
        // A whole number well inside the exact range prints its digits alone, as numberText does.
        const double d = value.type() == rt::VarType::Double ? std::get<double>(value.raw()) : double(std::get<float>(value.raw()));
        // Below 1e15 the cast fits long long and each whole double is exact. Negative zero passes
        // too and prints "0", since the cast drops its sign.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
            appendWholeNumber((long long)d, out);
            return;
        }
        out += numberText(d);
        return;
    }
    case rt::VarType::String:
        out += std::get<QString>(value.raw());
        return;
    default:
        out += plainText(value);
    }
}

namespace {
void appendDatePart(int value, int width, QString& out)
{
    char buf[12];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    // Pads with zeros but never cuts: 7 at width 2 gives "07", 12 at width 1 gives "12".
    for (auto n = end - buf; n < width; ++n)
        out += QLatin1Char('0');
    out += QLatin1StringView(buf, end - buf);
}
}  // namespace

void appendShortDate(rt::DateValue date, QString& out)
{
    const rt::Locale& locale = rt::Locale::current();
    const QString& pattern = locale.shortDatePattern;
    const QChar* p = pattern.constData();
    const qsizetype n = pattern.size();
    // Only runs of d and M up to two, runs of y, and plain separators are written here.
    for (qsizetype i = 0; i < n; ++i) {
        // This first pass only checks the pattern, so out is still untouched if the whole date has
        // to go to the locale.
        const char16_t c = p[i].unicode();
        if (c == u'd' || c == u'M') {
            qsizetype run = 1;
            while (i + run < n && p[i + run] == c)
                ++run;
            if (run > 2) {
                out += locale.formatShortDate(date);
                return;
            }
            i += run - 1;
        } else if (c == u'\'' || c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u'A' || c == u'a') {
            out += locale.formatShortDate(date);
            return;
        }
    }
    int y, mo, d, h, mi, s;
    // Dropping the fraction of the serial removes the time of day before the date is split.
    rt::DateParts(rt::DateValue{std::trunc(date.serial)}, y, mo, d, h, mi, s);
    // With "d/MM/yy", 5 March 2024 is written run by run as "5", "/", "03", "/", "24"; a run of
    // four or more y gives "2024".
    for (qsizetype i = 0; i < n;) {
        const QChar c = p[i];
        qsizetype run = 1;
        while (i + run < n && p[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'd': appendDatePart(d, int(run), out); break;
        case 'M': appendDatePart(mo, int(run), out); break;
        case 'y': appendDatePart(run >= 4 ? y : y % 100, run >= 4 ? 4 : 2, out); break;
        default: out += QStringView(p + i, run); break;
        }
        i += run;
    }
}

void appendQuoted(const QString& text, QString& out)
{
    out += QLatin1Char('"');
    qsizetype from = 0;
    // Each piece is copied up to and including its quote, then a second quote is added, so a"b
    // becomes "a""b".
    for (qsizetype i = text.indexOf(QLatin1Char('"')); i >= 0; i = text.indexOf(QLatin1Char('"'), from)) {
        out += QStringView(text).mid(from, i + 1 - from);
        out += QLatin1Char('"');
        from = i + 1;
    }
    out += QStringView(text).mid(from);
    out += QLatin1Char('"');
}

QString tokenText(const QString& text)
{
    if (!text.isEmpty()) {
        int pos = 1;
        QString token;
        // A text that opens with a quote is quoted again without trying the reader. Any other
        // stays bare only if the first token read equals the whole text; an empty text is quoted.
        if (!text.startsWith(QLatin1Char('"')) && Proc::GetToken(text, pos, token, QString()) && token == text)
            return text;
    }
    return Proc::Quote(text, QStringLiteral("\""));
}

}  // namespace OP_Values
