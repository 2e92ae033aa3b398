/*
 * Converts cells to variants and dates and text to their stored forms. Dates pass through two
 * steps in each direction: ISO text to calendar parts to a serial number, and back, with the day
 * arithmetic done in whole days by the two civil-date helpers. toVariant looks first at the kind
 * of the stored cell and then at the column's type code, and falls back to a wider or plainer
 * variant when the value does not fit the code. The text functions count in UTF-16 units while
 * working on UTF-8 bytes. Nothing here keeps state between calls.
 */
#include "platform/dao/ValueCodec.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/TypeMap.h"
#include "platform/runtime/TextCut.h"
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dao {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so that a leap day comes last. 1970-01-01 thus belongs to
    // 1969: era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // Integer division rounds toward zero; taking 399 off a negative year makes it round down, so
    // that yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365; otherwise the last days of a long era
    // would be counted into a later year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // calendar year after y.
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

constexpr std::int64_t kEpoch = -25569;  // 1899-12-30 in days since 1970-01-01

inline bool digits(const char* p, int n, int& value)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // A character below '0' wraps round to a large unsigned number, so the single comparison
        // refuses both sides of the digit range. The result is written only when all n characters
        // are digits.
        const unsigned c = unsigned(p[i]) - '0';
        if (c > 9)
            return false;
        v = v * 10 + int(c);
    }
    value = v;
    return true;
}

inline void put2(char* p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
}

bool fitsInt32(std::int64_t v) { return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max(); }

rt::Variant integerVariant(std::int64_t v)
{
    // 3000000000 does not fit 32 bits and is returned as a double.
    if (fitsInt32(v))
        return rt::Variant(int(v));
    return rt::Variant(double(v));
}

}  // namespace

double ValueCodec::serialFromParts(int year, int month, int day, int hour, int minute, double second)
{
    const std::int64_t dayIndex = daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch;
    const double t = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before day 0 the time is subtracted, so that the fraction's size is still the time of day:
    // 1899-12-29 06:00 is day -1 and 0.25, giving -1.25. partsFromSerial reverses this with trunc
    // and fabs.
    return dayIndex >= 0 ? double(dayIndex) + t : double(dayIndex) - t;
}

void ValueCodec::partsFromSerial(double serial, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    double whole = std::trunc(serial);
    std::int64_t dayIndex = std::int64_t(whole);
    std::int64_t secs = std::llround(std::fabs(serial - whole) * 86400.0);
    // Rounding can reach a full day: 1.999999 leaves 86399.91 seconds, rounded to 86400, which
    // becomes day 2 at 00:00:00 instead of hour 24.
    if (secs >= 86400) {
        secs -= 86400;
        dayIndex += 1;
    }
    civilFromDays(dayIndex + kEpoch, year, month, day);
    hour = int(secs / 3600);
    minute = int(secs / 60 % 60);
    second = int(secs % 60);
}

void ValueCodec::isoFromSerial(double serial, char out[20])
{
    int y, mo, d, h, mi, s;
    partsFromSerial(serial, y, mo, d, h, mi, s);
    if (y < 0 || y > 9999) {  // outside the four-digit years: keep the text well-formed
        // Only the year is clamped; month, day and time stay as computed.
        y = y < 0 ? 0 : 9999;
    }
    out[0] = char('0' + y / 1000);
    out[1] = char('0' + y / 100 % 10);
    out[2] = char('0' + y / 10 % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    put2(out + 5, mo);
    out[7] = '-';
    put2(out + 8, d);
    out[10] = ' ';
    put2(out + 11, h);
    out[13] = ':';
    put2(out + 14, mi);
    out[16] = ':';
    put2(out + 17, s);
    out[19] = 0;
}

QString ValueCodec::isoFromSerial(double serial)
{
    char buf[20];
    isoFromSerial(serial, buf);
    return QString::fromLatin1(buf, 19);
}

bool ValueCodec::serialFromIso(const char* p, int n, double& serial)
{
    // These defaults put a time alone on day 0: "06:30" gives 23400 / 86400, about 0.2708. The
    // caller's serial is left untouched whenever false is returned.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    double frac = 0;
    int pos = 0;
    // The length is tested first, so that p[4] and p[7] are read only when they exist. Text
    // without the two dashes goes on to be tried as a time.
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        if (!digits(p, 4, y) || !digits(p + 5, 2, mo) || !digits(p + 8, 2, d))
            return false;
        if (mo < 1 || mo > 12 || d < 1 || d > 31)
            return false;
        pos = 10;
        if (pos == n) {
            serial = serialFromParts(y, mo, d, 0, 0, 0);
            return true;
        }
        if (p[pos] != ' ' && p[pos] != 'T')
            return false;
        ++pos;
    }
    // A time: HH:MM[:SS[.fff]]
    if (n - pos < 5 || p[pos + 2] != ':')
        return false;
    if (!digits(p + pos, 2, h) || !digits(p + pos + 3, 2, mi))
        return false;
    pos += 5;
    if (pos < n && p[pos] == ':') {
        if (n - pos < 3 || !digits(p + pos + 1, 2, s))
            return false;
        pos += 3;
        if (pos < n && p[pos] == '.') {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
            double scale = 0.1;
            for (++pos; pos < n && unsigned(p[pos] - '0') <= 9; ++pos, scale /= 10)
                frac += (p[pos] - '0') * scale;
        }
    }
    // Characters left over refuse the whole text, so a trailing "Z" makes it fail.
    if (pos != n || h > 23 || mi > 59 || s > 59)
        return false;
    serial = serialFromParts(y, mo, d, h, mi, s + frac);
    return true;
}

bool ValueCodec::serialFromIso(const QString& text, double& serial)
{
    const QByteArray b = text.trimmed().toLatin1();
    return serialFromIso(b.constData(), int(b.size()), serial);
}

rt::Variant ValueCodec::toVariant(const Cell& c, int type)
{
    switch (c.kind) {
    case CellKind::Null:
        return rt::Variant::null();
    case CellKind::Integer: {
        const std::int64_t v = c.i;
        switch (type) {
        case dbBoolean: return rt::Variant(v != 0);
        case dbByte:
            // A value outside the code's range is widened, not cut: 300 in a dbByte column comes
            // back as the int 300.
            if (v >= 0 && v <= 255)
                return rt::Variant(std::uint8_t(v));
            return integerVariant(v);
        case dbInteger:
            if (v >= -32768 && v <= 32767)
                return rt::Variant(std::int16_t(v));
            return integerVariant(v);
        case dbCurrency:
            // Currency holds ten-thousandths, so 12 becomes 120000. The bounds keep v * 10000
            // within 64 bits; a larger value becomes a double.
            if (v > -922337203685477LL && v < 922337203685477LL)
                return rt::Variant(rt::Currency{v * 10000});
            return rt::Variant(double(v));
        case dbSingle: return rt::Variant(float(v));
        case dbDouble:
        case dbBigInt: return rt::Variant(double(v));
        case dbDate:
        case dbTime:
        case dbDateTime: return rt::Variant::date(double(v));
        default: return integerVariant(v);
        }
    }
    case CellKind::Real: {
        const double d = c.d;
        switch (type) {
        case dbBoolean: return rt::Variant(d != 0);
        case dbCurrency:
            // The same limit applies before scaling: 12.5 becomes 125000, rounded to the nearest
            // ten-thousandth.
            if (std::fabs(d) < 922337203685477.0)
                return rt::Variant(rt::Currency{std::llround(d * 10000.0)});
            return rt::Variant(d);
        case dbSingle: return rt::Variant(float(d));
        case dbDate:
        case dbTime:
        case dbDateTime: return rt::Variant::date(d);
        default: return rt::Variant(d);
        }
    }
    case CellKind::Text: {
        const char* p = c.p;
        if (TypeMap::isDateType(type)) {
            double serial;
            // Text that does not parse is not lost: it is returned as text below.
            if (serialFromIso(p, int(c.len), serial))
                return rt::Variant::date(serial);
        }
        return rt::Variant(textOf(p, qsizetype(c.len)));
    }
    case CellKind::Blob:
        if (TypeMap::isTextType(type))
            return rt::Variant(textOf(c.p, qsizetype(c.len)));
        return rt::Variant(QByteArray(c.p, qsizetype(c.len)));
    }
    return rt::Variant::null();
}

QString ValueCodec::textOf(const char* utf8, qsizetype bytes)
{
    // The length test must precede memcmp, which reads three bytes.
    if (bytes < 3 || std::memcmp(utf8, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(utf8, bytes);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8, bytes));
}

rt::Variant ValueCodec::textChunk(const char* p, int n, long offset, long length)
{
    // Walks code points: 1 to 3 bytes make one UTF-16 unit, 4 bytes make two.
    auto advance = [&](int from, long units, long& counted) {
        int i = from;
        counted = 0;
        while (i < n && counted < units) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            // The lead byte alone gives the length. A stray continuation byte counts as one unit,
            // so the walk always moves forward.
            const int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
            counted += len == 4 ? 2 : 1;
            i += len;
        }
        // A sequence cut off by the end of the data can step past n.
        return std::min(i, n);
    };
    long skipped = 0;
    // Take a, U+00E9 and U+1F600, 7 bytes in all, with offset 2 and length 1: the first walk stops
    // at byte 3, and the second takes the whole 4-byte character, two units, which the size check
    // below then passes to TextCut::Fit.
    const int start = advance(0, offset, skipped);
    // An empty text gives Null too, even at offset 0.
    if (start >= n)
        return rt::Variant::null();
    long taken = 0;
    const int end = advance(start, length, taken);
    QString s = textOf(p + start, end - start);
    if (s.size() > length)  // a pair that does not fit whole goes whole
        s.truncate(rt::TextCut::Fit(s, length));
    return rt::Variant(std::move(s));
}

QString ValueCodec::storedText(const rt::Variant& value)
{
    const auto& raw = value.raw();
    if (std::holds_alternative<rt::DateValue>(raw))
        return isoFromSerial(std::get<rt::DateValue>(raw).serial);
    if (std::holds_alternative<bool>(raw))
        return std::get<bool>(raw) ? QStringLiteral("-1") : QStringLiteral("0");
    if (std::holds_alternative<QString>(raw))
        return std::get<QString>(raw);
    return value.toInvariantString();
}

QString ValueCodec::wellFormed(const QString& text)
{
    QString out = text;
    const qsizetype n = out.size();
    // One unit replaces one unit, so length and positions match the input. The low half of a valid
    // pair is stepped over, or it would be taken for a lone one.
    for (qsizetype i = 0; i < n; ++i) {
        if (out[i].isHighSurrogate() && i + 1 < n && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar(char16_t(0xFFFD));
    }
    return out;
}

QByteArray ValueCodec::utf8Of(QStringView text)
{
    // Three bytes per unit is the worst case, since a pair needs only four bytes for its two
    // units. The excess is cut off afterwards.
    QByteArray out(text.size() * 3, Qt::Uninitialized);
    out.truncate(utf8Into(text, out.data()));
    return out;
}

qsizetype ValueCodec::utf8Into(QStringView text, char* out)
{
    const qsizetype n = text.size();
    char* o = out;
    const char16_t* p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // Runs of ASCII four units at a time.
        while (i + 4 <= n) {
            std::uint64_t units;
            std::memcpy(&units, p + i, sizeof units);
            // The mask covers the bits above 0x7F in each of the four units, so a single non-ASCII
            // unit sends the group to the one-by-one path. It is the same for each unit, so byte
            // order does not matter.
            if (units & 0xFF80FF80FF80FF80ULL)
                break;
            o[0] = char(p[i]);
            o[1] = char(p[i + 1]);
            o[2] = char(p[i + 2]);
            o[3] = char(p[i + 3]);
            o += 4;
            i += 4;
        }
        // The run above may have consumed the last units, and p[i] would then lie past the end.
        if (i == n)
            break;
        char32_t cp = p[i];
        if (cp < 0x80) {
            *o++ = char(cp);
            continue;
        }
        // The ++i also consumes the low half: D83D DE00 becomes U+1F600, written as F0 9F 98 80.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            cp = QChar::surrogateToUcs4(char16_t(cp), p[++i]);
        else if (QChar::isSurrogate(cp))
            cp = 0xFFFD;
        // U+00E9 takes two bytes, C3 A9, and U+20AC three, E2 82 AC.
        if (cp < 0x800) {
            *o++ = char(0xC0 | (cp >> 6));
            *o++ = char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = char(0xE0 | (cp >> 12));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else {
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        }
    }
    return o - out;
}

}  // namespace dao
