/*
 * Turns the text and numbers of workbook cells into runtime values, and cell references into
 * column and row numbers. The functions keep no state between calls. fromSerial does not look at a
 * cell's number format, so isDateFormat has to be asked first whether a number is a date at all.
 * Cell strings enter through text, which decodes the UTF-8 and leaves the escapes to unescape;
 * escape is the inverse, and both rely on isEscapeAt so that they agree on what an escape is.
 */
#include "platform/office/XlsxCellValue.h"

#include "platform/office/XlsxLimits.h"
#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <cctype>
#include <cmath>

namespace office {

namespace {

// Days from the Date epoch (1899-12-30) to 1904-01-01, the day 0 of the 1904 system.
constexpr double kDays1904 = 1462.0;
// The last day a workbook can hold, 9999-12-31, as a serial of the 1900 system.
constexpr double kLastSerial1900 = 2958465.0;

}  // namespace

rt::Variant XlsxCellValue::fromSerial(double serial, bool date1904)
{
    // A negative, infinite or NaN serial comes back as the plain number.
    if (!std::isfinite(serial) || serial < 0)
        return rt::Variant(serial);
    // Tested before the 1904 shift: 0.25 is 06:00 in both systems, and adding 1462 would make it a
    // day in 1904.
    if (serial < 1)
        return rt::Variant::date(serial);
    if (date1904) {
        // Serial 1 of the 1904 system becomes 1463, which is 1904-01-02.
        const double shifted = serial + kDays1904;
        if (shifted >= kLastSerial1900 + 1)
            return rt::Variant(serial);
        return rt::Variant::date(shifted);
    }
    // The bound lies one past the last day, so that times on that day still pass: 2958465.75 is a
    // date, 2958466 stays a number.
    if (serial >= kLastSerial1900 + 1)
        return rt::Variant(serial);
    // Serial 1 becomes 2, which is 1900-01-01 counted from 1899-12-30, and 59 becomes 60,
    // 1900-02-28.
    if (serial < 60)
        return rt::Variant::date(serial + 1);
    // From 61 on the serials agree with the Date type; 60, the 29 February 1900 that never was,
    // thereby reads as the 28th, its time of day kept.
    return rt::Variant::date(serial);
}

bool XlsxCellValue::isBuiltInDateFormat(int numFmtId)
{
    return (numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47);
}

bool XlsxCellValue::isDateFormatCode(const QString& code)
{
    // A letter counts only outside quotes, brackets and escapes: [Red]0.00 holds a d but gives
    // false, while yyyy-mm-dd returns true at its first y.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (bracket > 0) {
            if (c == QLatin1Char(']'))
                --bracket;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            quoted = true;
            break;
        case '[':
            ++bracket;
            break;
        case '\\':  // the next character is shown as it is
        case '_':   // the next character gives the width of a blank
        case '*':   // the next character fills the cell
            ++i;
            break;
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool XlsxCellValue::isDateFormat(int numFmtId, const QString& code)
{
    // A code outweighs the number: format 14 with the code 0.00 is no date format.
    if (!code.isEmpty())
        return isDateFormatCode(code);
    return isBuiltInDateFormat(numFmtId);
}

int XlsxCellValue::errorCode(const QString& text)
{
    static const struct {
        const char* text;
        int code;
    } errors[] = {
        {"#NULL!", 2000},    {"#DIV/0!", 2007},  {"#VALUE!", 2015},   {"#REF!", 2023},    {"#NAME?", 2029},
        {"#NUM!", 2036},     {"#N/A", 2042},     {"#GETTING_DATA", 2043}, {"#SPILL!", 2045}, {"#CONNECT!", 2046},
        {"#BLOCKED!", 2047}, {"#UNKNOWN!", 2048}, {"#FIELD!", 2049},   {"#CALC!", 2050},
    };
    const QString t = text.trimmed();
    // Blanks around the text and letter case do not matter, so "#n/a " gives 2042 too.
    for (const auto& e : errors)
        if (t.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0)
            return e.code;
    return 2015;
}

rt::Variant XlsxCellValue::fromIsoDate(const QString& text)
{
    // One per thread: sheets are parsed on helper threads.
    static thread_local const QRegularExpression iso(QStringLiteral(
        R"(^\s*(?:(\d{4})-(\d{2})-(\d{2}))?(?:[T ]?(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?\s*$)"));
    const QRegularExpressionMatch m = iso.match(text);
    // Every piece of the pattern is optional, so blank text or a lone Z matches as well; asking
    // for a year or an hour turns those away.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return rt::Variant();
    double serial = 0;
    if (m.capturedLength(1) > 0) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return rt::Variant();
        serial = double(QDate(1899, 12, 30).daysTo(date));
    }
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt();
        const int mi = m.captured(5).toInt();
        const int s = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (h > 23 || mi > 59 || s > 59)
            return rt::Variant();
        double seconds = h * 3600.0 + mi * 60.0 + s;
        if (m.capturedLength(7) > 0)
            seconds += (QStringLiteral("0.") + m.captured(7)).toDouble();
        // Times before the epoch count backwards from the day, as the Date type keeps them.
        const double fraction = seconds / 86400.0;
        // 1899-12-29T06:00 is day -1 with the fraction 0.25 and gives -1.25, not -0.75.
        serial = serial < 0 ? serial - fraction : serial + fraction;
    }
    return rt::Variant::date(serial);
}

bool XlsxCellValue::isEscapeAt(const QString& text, qsizetype i)
{
    // An escape takes seven characters, so i + 6 must still lie inside the text.
    if (i < 0 || i >= text.size() || text[i] != QLatin1Char('_') || i + 6 >= text.size() || text[i + 1] != QLatin1Char('x') || text[i + 6] != QLatin1Char('_'))
        return false;
    // isxdigit is defined only for unsigned char values and EOF, so a character beyond ASCII is
    // tested as 0, which is no hex digit.
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(text[k].unicode() < 128 ? int(text[k].unicode()) : 0))
            return false;
    return true;
}

QString XlsxCellValue::unescape(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (isEscapeAt(text, i)) {
            // The decoded character is not scanned again: _x005F_x0041_ gives an underscore, then
            // x0041_ is copied, and the result is the literal _x0041_.
            out.append(QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16))));
            i += 7;
            continue;
        }
        out.append(text[i]);
        ++i;
    }
    return out;
}

QString XlsxCellValue::escape(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size() + 6);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The text's own underscore, appended next, closes the added escape: _x0041_ becomes
        // _x005F_x0041_.
        if (isEscapeAt(text, i))
            out.append(QLatin1String("_x005F"));
        out.append(text[i]);
    }
    return out;
}

QString XlsxCellValue::text(std::string_view utf8)
{
    QString decoded;
    if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        decoded = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    } else {
        decoded = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    return utf8.find("_x") == std::string_view::npos ? decoded : unescape(decoded);
}

int XlsxCellValue::columnOf(std::string_view ref)
{
    int column = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] == '$')
        ++i;
    const std::size_t start = i;
    for (; i < ref.size(); ++i) {
        char c = ref[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        // Letters count in base 26 with A as 1, so AB gives 1 * 26 + 2 = 28. Testing the limit at
        // each letter keeps a long run from overflowing int.
        if (column > xlsxMaxColumns)
            return 0;
    }
    if (i == start)
        return 0;
    return column;
}

int XlsxCellValue::rowOf(std::string_view ref)
{
    std::size_t i = 0;
    while (i < ref.size() && (ref[i] == '$' || (ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z')))
        ++i;
    if (i == ref.size())
        return 0;
    int row = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c < '0' || c > '9')
            return 0;
        row = row * 10 + (c - '0');
        // Tested at each digit, again to keep int from overflowing. A written row 0 is returned as
        // 0, the same as an invalid one.
        if (row > xlsxMaxRows)
            return 0;
    }
    return row;
}

}  // namespace office
