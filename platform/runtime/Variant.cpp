#include "platform/runtime/Variant.h"

#include "platform/runtime/HostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include <QDate>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>

namespace rt {

namespace {

// These numbers are compared with v_.index(), so they must keep the order of the alternatives in
// v_; a kind added in one place has to be added at the same position in the other.
enum Index {
    iEmpty, iNull, iBool, iByte, iInt, iLong, iSingle, iDouble, iCurrency, iDate, iError, iString, iBytes,
    iObject, iArray
};

// Dates are counts of days from 1899-12-30, which is serial 0; kJulian18991230 moves a serial to
// the Julian day numbers of QDate and back.
constexpr double kMinDate = -657434;   // 0100-01-01
constexpr double kMaxDate = 2958466;   // 10000-01-01, exclusive
constexpr std::int64_t kJulian18991230 = 2415019;
// The largest 64-bit integer divided by 10000, since a Currency is stored as a whole number of
// ten-thousandths.
constexpr double kCurrencyLimit = 922337203685477.5807;

[[noreturn]] void fail(int number, const char* member)
{
    raise(number, QStringLiteral("Variant::") + QLatin1String(member));
}

// Round half to even, as CInt/CLng and the integer operators do.
double roundEven(double x)
{
    // The distance above the floor decides, also for negative values: 2.5 gives 2, 3.5 gives 4,
    // and -2.5 has floor -3, which is odd, so it gives -2. NaN comes out as NaN, and callers have
    // to catch it in their range checks.
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Divides with half-to-even rounding entirely in integers; the divisor must be positive. The
// 128-bit value leaves room for the product of two scaled Currency amounts. 25000 by 10000 gives
// 2, and 35000 gives 4.
std::int64_t roundEvenDiv(__int128 value, std::int64_t divisor)
{
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // The direction comes from the sign of value, not of q, because q may be 0: -7000 by 10000 has
    // quotient 0 and remainder -7000, and must become -1.
    if (twice > divisor || (twice == divisor && (q % 2 != 0)))
        q += value < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN)
        fail(errOverflow, "Currency");
    return std::int64_t(q);
}

// Objects give their default member; Nothing is error 91.
Variant resolved(const Variant& v)
{
    if (!v.isObject())
        return v;
    const ObjectPtr o = v.toObject();
    if (!o)
        fail(errObjectNotSet, "value");
    // Unwraps one level only. The recursive conversions carry on if this is again an object, while
    // classify and rankOf refuse it as a type mismatch.
    return o->defaultValue();
}

// A value with an object replaced by its default member, copying only in that case.
class Plain {
public:
    explicit Plain(const Variant& v) : p_(&v)
    {
        // Otherwise p_ stays on the caller's value, which therefore has to outlive this Plain.
        if (v.isObject()) {
            own_ = resolved(v);
            p_ = &own_;
        }
    }
    // p_ may point at the object's own own_, so a copy would keep pointing into the original.
    Plain(const Plain&) = delete;
    Plain& operator=(const Plain&) = delete;
    const Variant& operator*() const { return *p_; }

private:
    Variant own_;
    const Variant* p_;
};

// The UTF-16 code units of a byte array (the old runtime's text form of Byte()).
QString bytesToText(const QByteArray& b)
{
    QString s;
    s.reserve(int(b.size() + 1) / 2);
    // Each pair is read low byte first, and an odd last byte gets a high byte of 0: the bytes 41
    // 00 42 (hex) give "AB".
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const ushort lo = uchar(b[i]);
        const ushort hi = i + 1 < b.size() ? uchar(b[i + 1]) : 0;
        s += QChar(ushort(lo | (hi << 8)));
    }
    return s;
}

// Tries the current locale's number format first, then the words True (-1) and False (0) in either
// case; gives no value for other text, leaving the choice of error to the caller.
std::optional<double> textToNumber(const QString& s)
{
    if (auto d = Locale::current().parseNumber(s))
        return d;
    const QString t = s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return -1.0;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return 0.0;
    return std::nullopt;
}

// member only names the operation in the error, so a failed operand is reported under the operator
// that needed it.
double textToDouble(const QString& s, const char* member)
{
    if (auto d = textToNumber(s))
        return *d;
    fail(errTypeMismatch, member);
}

// The double whose shortest text is the Single's shortest text (0.1f gives 0.1, not 0.100000001).
double singleAsDecimal(float f)
{
    if (!std::isfinite(f))
        return f;
    char buf[64];
    // The float overload matters here: it writes just enough digits to tell this Single from its
    // neighbours, where widening to double first would bring out the extra ones.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    std::from_chars(buf, r.ptr, d);
    return d;
}

double checkedDate(double serial, const char* member)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(serial >= kMinDate && serial < kMaxDate))
        fail(errOverflow, member);
    return serial;
}

}  // namespace

// ---- Construction and kinds ------------------------------------------------------------------------

Currency Currency::fromDouble(double d)
{
    // The negation also turns NaN away.
    if (!(std::fabs(d) <= kCurrencyLimit))
        raise(errOverflow, QStringLiteral("Currency::fromDouble"));
    const double scaled = roundEven(d * 10000.0);
    // kCurrencyLimit is itself rounded as a double, to about 922337203685477.625, so a value at
    // the limit passes the first test and still scales past 64 bits. Checking again keeps the cast
    // below defined.
    if (scaled >= 9223372036854775807.0 || scaled < -9223372036854775808.0)
        raise(errOverflow, QStringLiteral("Currency::fromDouble"));
    return Currency{std::int64_t(scaled)};
}

// Does not look at the bounds: the first element simply answers to index lbound, and an empty list
// is accepted.
Variant Variant::array(int lbound, QVector<Variant> items)
{
    VariantArray a;
    a.lbound = lbound;
    a.items = std::move(items);
    return Variant(a);
}

VarType Variant::type() const
{
    switch (v_.index()) {
    case iEmpty: return VarType::Empty;
    case iNull: return VarType::Null;
    case iBool: return VarType::Boolean;
    case iByte: return VarType::Byte;
    case iInt: return VarType::Integer;
    case iLong: return VarType::Long;
    case iSingle: return VarType::Single;
    case iDouble: return VarType::Double;
    case iCurrency: return VarType::Currency;
    case iDate: return VarType::Date;
    case iError: return VarType::Error;
    case iString: return VarType::String;
    case iBytes: return VarType::ByteArray;
    case iObject: return VarType::Object;
    default: return VarType::Array;
    }
}

// An object answers with its own class name and an empty reference with "Nothing", so the result
// is not a fixed set of names.
QString Variant::typeName() const
{
    switch (v_.index()) {
    case iEmpty: return QStringLiteral("Empty");
    case iNull: return QStringLiteral("Null");
    case iBool: return QStringLiteral("Boolean");
    case iByte: return QStringLiteral("Byte");
    case iInt: return QStringLiteral("Integer");
    case iLong: return QStringLiteral("Long");
    case iSingle: return QStringLiteral("Single");
    case iDouble: return QStringLiteral("Double");
    case iCurrency: return QStringLiteral("Currency");
    case iDate: return QStringLiteral("Date");
    case iError: return QStringLiteral("Error");
    case iString: return QStringLiteral("String");
    case iBytes: return QStringLiteral("Byte()");
    case iObject: {
        const auto& o = std::get<ObjectPtr>(v_);
        return o ? o->className() : QStringLiteral("Nothing");
    }
    default: return QStringLiteral("Variant()");
    }
}

bool Variant::isNothing() const
{
    return isObject() && !std::get<ObjectPtr>(v_);
}

// Looks at the stored kind only: Boolean, Date and numeric text do not count, unlike in isNumeric.
bool Variant::isNumber() const
{
    switch (v_.index()) {
    case iByte: case iInt: case iLong: case iSingle: case iDouble: case iCurrency: return true;
    default: return false;
    }
}

bool Variant::isNumeric() const
{
    switch (v_.index()) {
    case iEmpty: case iBool: return true;
    case iString: return Locale::current().parseNumber(std::get<QString>(v_)).has_value();
    default: return isNumber();
    }
}

// ---- Conversions -----------------------------------------------------------------------------------

double Variant::toDouble() const
{
    // The common path of the numeric conversions. Empty is 0, True is -1 and a date gives its
    // serial; text has to parse, and an object is replaced by its default member, so Nothing
    // raises error 91.
    switch (v_.index()) {
    case iEmpty: return 0;
    case iNull: fail(errInvalidUseOfNull, "toDouble");
    case iBool: return std::get<bool>(v_) ? -1 : 0;
    case iByte: return std::get<std::uint8_t>(v_);
    case iInt: return std::get<std::int16_t>(v_);
    case iLong: return std::get<std::int32_t>(v_);
    case iSingle: return std::get<float>(v_);
    case iDouble: return std::get<double>(v_);
    case iCurrency: return std::get<Currency>(v_).toDouble();
    case iDate: return std::get<DateValue>(v_).serial;
    case iString: return textToDouble(std::get<QString>(v_), "toDouble");
    case iBytes: return textToDouble(bytesToText(std::get<QByteArray>(v_)), "toDouble");
    case iObject: return resolved(*this).toDouble();
    default: fail(errTypeMismatch, "toDouble");
    }
}

// Whatever is not zero is true, so text goes by its number: "0" and "False" give false, "2" gives
// true, and text that is no number is a type mismatch.
bool Variant::toBool() const
{
    switch (v_.index()) {
    case iBool: return std::get<bool>(v_);
    case iNull: fail(errInvalidUseOfNull, "toBool");
    case iCurrency: return std::get<Currency>(v_).scaled != 0;
    case iObject: return resolved(*this).toBool();
    default: return toDouble() != 0;
    }
}

// Other kinds are rounded by toLong before the range is tested, so 32767.5 becomes 32768 and
// overflows while -32768.5 becomes -32768 and fits.
std::int16_t Variant::toInt() const
{
    switch (v_.index()) {
    case iBool: return std::get<bool>(v_) ? -1 : 0;
    case iByte: return std::get<std::uint8_t>(v_);
    case iInt: return std::get<std::int16_t>(v_);
    default: {
        const std::int32_t l = toLong();
        if (l < -32768 || l > 32767)
            fail(errOverflow, "toInt");
        return std::int16_t(l);
    }
    }
}

std::int32_t Variant::toLong() const
{
    switch (v_.index()) {
    case iBool: return std::get<bool>(v_) ? -1 : 0;
    case iByte: return std::get<std::uint8_t>(v_);
    case iInt: return std::get<std::int16_t>(v_);
    case iLong: return std::get<std::int32_t>(v_);
    case iCurrency: {
        // Rounds the scaled integer directly, so no digit is lost on a detour through double.
        const std::int64_t r = roundEvenDiv(std::get<Currency>(v_).scaled, 10000);
        if (r < INT32_MIN || r > INT32_MAX)
            fail(errOverflow, "toLong");
        return std::int32_t(r);
    }
    default: {
        const double r = roundEven(toDouble());
        // The test comes after rounding, since 2147483647.5 rounds out of range, and before the
        // cast, which is undefined for values that do not fit. NaN fails it as well.
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            fail(errOverflow, "toLong");
        return std::int32_t(r);
    }
    }
}

float Variant::toSingle() const
{
    const double d = toDouble();
    // Only a finite value too large for a Single is an overflow; infinity and NaN pass through as
    // they are.
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
        fail(errOverflow, "toSingle");
    return float(d);
}

Currency Variant::toCurrency() const
{
    switch (v_.index()) {
    case iCurrency: return std::get<Currency>(v_);
    // Whole numbers are scaled as integers; the largest Long times 10000 fits easily in 64 bits.
    case iBool: case iByte: case iInt: case iLong: return Currency{std::int64_t(toLong()) * 10000};
    default: {
        const double d = toDouble();
        // Tested before the call so that the error names toCurrency; fromDouble still catches what
        // scales just past the range.
        if (!(std::fabs(d) <= kCurrencyLimit))
            fail(errOverflow, "toCurrency");
        return Currency::fromDouble(d);
    }
    }
}

// Text must be a date to the current locale and is not tried as a number. Other plain values are
// taken as serials, so Empty gives 1899-12-30, and a serial outside the years 100 to 9999
// overflows.
DateValue Variant::toDate() const
{
    switch (v_.index()) {
    case iDate: return std::get<DateValue>(v_);
    case iNull: fail(errInvalidUseOfNull, "toDate");
    case iString:
        if (auto d = Locale::current().parseDate(std::get<QString>(v_)))
            return *d;
        fail(errTypeMismatch, "toDate");
    case iBytes: return Variant(bytesToText(std::get<QByteArray>(v_))).toDate();
    case iObject: return resolved(*this).toDate();
    case iError: case iArray: fail(errTypeMismatch, "toDate");
    default: return DateValue{checkedDate(toDouble(), "toDate")};
    }
}

QString Variant::toString() const
{
    const Locale& loc = Locale::current();
    switch (v_.index()) {
    // Null becomes empty text without an error, unlike in the numeric conversions; concat relies
    // on this.
    case iEmpty: case iNull: return QString();
    case iBool: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case iByte: return QString::number(std::get<std::uint8_t>(v_));
    case iInt: return QString::number(std::get<std::int16_t>(v_));
    case iLong: return QString::number(std::get<std::int32_t>(v_));
    case iSingle: {
        // Shortest text that reads back as the same Single.
        return loc.formatNumber(singleAsDecimal(std::get<float>(v_)));
    }
    case iDouble: {
        // Fifteen significant digits, as CStr wrote them (0.1 + 0.2 gives "0.3").
        double d = std::get<double>(v_);
        if (std::isfinite(d)) {
            char buf[64];
            // The precision counts the digits after the point, so 14 with the one before it makes
            // fifteen.
            auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
            std::from_chars(buf, r.ptr, d);
        }
        return loc.formatNumber(d);
    }
    case iCurrency: return loc.formatNumber(std::get<Currency>(v_).toDouble());
    case iDate: return loc.formatDate(std::get<DateValue>(v_));
    case iError: return QStringLiteral("Error %1").arg(std::get<ErrorValue>(v_).code);
    case iString: return std::get<QString>(v_);
    case iBytes: return bytesToText(std::get<QByteArray>(v_));
    case iObject: return resolved(*this).toString();
    default: fail(errTypeMismatch, "toString");
    }
}

// For text that must not change with the user's locale. A Double is passed on whole, without the
// cut to fifteen digits that toString makes; kinds without a locale-dependent form share toString.
QString Variant::toInvariantString() const
{
    switch (v_.index()) {
    case iSingle: return Locale::formatInvariantNumber(singleAsDecimal(std::get<float>(v_)));
    case iDouble: return Locale::formatInvariantNumber(std::get<double>(v_));
    case iCurrency: return Locale::formatInvariantNumber(std::get<Currency>(v_).toDouble());
    case iDate: return Locale::formatInvariantDate(std::get<DateValue>(v_));
    case iObject: return resolved(*this).toInvariantString();
    default: return toString();
    }
}

QByteArray Variant::toByteArray() const
{
    if (isByteArray())
        return std::get<QByteArray>(v_);
    if (isNull())
        fail(errInvalidUseOfNull, "toByteArray");
    // Each element becomes one byte and has to round into 0..255; a Null element raises its own
    // error from toLong.
    if (isArray()) {
        const VariantArray& a = toArray();
        QByteArray b;
        b.reserve(a.items.size());
        for (const Variant& v : a.items) {
            const std::int32_t x = v.toLong();
            if (x < 0 || x > 255)
                fail(errOverflow, "toByteArray");
            b += char(x);
        }
        return b;
    }
    // Everything else goes by its text, two bytes to a UTF-16 unit with the low byte first, the
    // reverse of bytesToText: "A" gives 41 00 (hex), and the number 5 gives the bytes of "5", not
    // of its value.
    const QString s = toString();
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s) {
        b += char(c.unicode() & 0xFF);
        b += char(c.unicode() >> 8);
    }
    return b;
}

// Hands out the reference without touching the default member. The pointer is null for Nothing, so
// callers test it as resolved does.
ObjectPtr Variant::toObject() const
{
    if (!isObject())
        fail(errTypeMismatch, "toObject");
    return std::get<ObjectPtr>(v_);
}

// Byte arrays are a kind of their own and are not accepted here, which is why UBound and LBound
// test for them first.
const VariantArray& Variant::toArray() const
{
    if (!isArray())
        fail(errTypeMismatch, "toArray");
    return *std::get<std::shared_ptr<VariantArray>>(v_);
}

// The way to write to an array. Storage shared with another holder is cloned first, so a change
// shows in this Variant alone. Do not keep the reference across a copy of the Variant: writing
// through it would then reach the copy too.
VariantArray& Variant::arrayRef()
{
    if (!isArray())
        fail(errTypeMismatch, "arrayRef");
    auto& p = std::get<std::shared_ptr<VariantArray>>(v_);
    if (p.use_count() > 1)
        p = std::make_shared<VariantArray>(*p);
    return *p;
}

ErrorValue Variant::toError() const
{
    if (!isError())
        fail(errTypeMismatch, "toError");
    return std::get<ErrorValue>(v_);
}

// ---- Comparison ------------------------------------------------------------------------------------

namespace {

enum class Cls { Empty, Number, Text };

// Sorts an operand for comparison. Null, Error, Object and Array have no place in the order and
// raise a type mismatch, so Null and objects must be dealt with before.
Cls classify(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: return Cls::Empty;
    case VarType::String: case VarType::ByteArray: return Cls::Text;
    case VarType::Boolean: case VarType::Byte: case VarType::Integer: case VarType::Long: case VarType::Single:
    case VarType::Double: case VarType::Currency: case VarType::Date: return Cls::Number;
    default: raise(errTypeMismatch, QStringLiteral("Variant::compare"));
    }
}

// Compares by character codes without regard to case, not by the locale's sorting, and narrows the
// result to -1, 0 or 1.
int compareText(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Gives -1, 0 or 1, or no value when Null is involved, so a caller has to tell "unknown" from
// "equal".
std::optional<int> compareValues(const Variant& a0, const Variant& b0)
{
    if (a0.isNull() || b0.isNull())
        return std::nullopt;
    const Plain pa(a0), pb(b0);
    const Variant &a = *pa, &b = *pb;
    // A default member may itself be Null, so the test is repeated after unwrapping.
    if (a.isNull() || b.isNull())
        return std::nullopt;
    const Cls ca = classify(a), cb = classify(b);
    if (ca == Cls::Empty && cb == Cls::Empty)
        return 0;
    // A number sorts before any text, whatever the text says: 10 against "2" gives -1. Empty
    // against text is compared as an empty string.
    if (ca == Cls::Text || cb == Cls::Text) {
        if (ca == Cls::Number)
            return -1;
        if (cb == Cls::Number)
            return 1;
        return compareText(a.toString(), b.toString());
    }
    // Two Currency values are compared as scaled integers, because large ones can differ in digits
    // a double does not hold.
    if (a.type() == VarType::Currency && b.type() == VarType::Currency) {
        const auto x = a.toCurrency().scaled, y = b.toCurrency().scaled;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Empty takes part as 0 here, and True as -1.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Null equals nothing, not even another Null.
bool valuesEqual(const Variant& a, const Variant& b)
{
    const auto c = compareValues(a, b);
    return c && *c == 0;
}

// ---- Arithmetic ------------------------------------------------------------------------------------

namespace {

// The operand kinds that decide the type of a result, widest last.
enum class Rank { Byte, Integer, Long, Single, Currency, Double, Date };

// Empty and Boolean count as Integer and text as Double, so "2" + 3 gives the Double 5. Kinds that
// cannot be calculated with raise a type mismatch.
Rank rankOf(const Variant& v)
{
    switch (v.type()) {
    case VarType::Byte: return Rank::Byte;
    case VarType::Empty: case VarType::Boolean: case VarType::Integer: return Rank::Integer;
    case VarType::Long: return Rank::Long;
    case VarType::Single: return Rank::Single;
    case VarType::Currency: return Rank::Currency;
    case VarType::Date: return Rank::Date;
    case VarType::Double: case VarType::String: case VarType::ByteArray: return Rank::Double;
    default: raise(errTypeMismatch, QStringLiteral("Variant::arithmetic"));
    }
}

bool isIntegral(Rank r)
{
    return r == Rank::Byte || r == Rank::Integer || r == Rank::Long;
}

// The smallest integer kind at least as wide as `rank` that holds the value, else a Double.
Variant integralResult(std::int64_t v, Rank rank)
{
    // Results widen instead of overflowing: as Bytes, 200 + 50 stays a Byte, 200 + 100 becomes the
    // Integer 300, and 3 - 5 becomes the Integer -2. The Integer 300 * 200 becomes the Long 60000.
    if (rank == Rank::Byte && v >= 0 && v <= 255)
        return Variant(std::uint8_t(v));
    if (rank <= Rank::Integer && v >= -32768 && v <= 32767)
        return Variant(std::int16_t(v));
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int(v));
    return Variant(double(v));
}

// A Single result too large for a Single is kept as a Double; only one too large for a Double, or
// NaN, is an overflow.
Variant floatingResult(double d, Rank rank, const char* member)
{
    if (!std::isfinite(d))
        fail(errOverflow, member);
    if (rank == Rank::Single && std::fabs(d) <= double(FLT_MAX))
        return Variant(float(d));
    return Variant(d);
}

double numberOf(const Variant& v, const char* member)
{
    if (v.isString())
        return textToDouble(v.toString(), member);
    return v.toDouble();
}

enum class Op { Add, Sub, Mul };

// Takes operands already freed of Null and objects, and tries the cases in a fixed order:
// integers, dates, Currency, then floating point. The date case must come before the Currency one,
// which does not exclude dates.
Variant numericOp(const Variant& a, const Variant& b, Op op, const char* member)
{
    const Rank ra = rankOf(a), rb = rankOf(b);
    if (isIntegral(ra) && isIntegral(rb)) {
        // Two Longs cannot overflow 64 bits, even multiplied, so the exact result is there when
        // its type is chosen.
        const std::int64_t x = a.toLong(), y = b.toLong();
        const std::int64_t r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        return integralResult(r, std::max(ra, rb));
    }
    const double x = numberOf(a, member), y = numberOf(b, member);
    if (ra == Rank::Date || rb == Rank::Date) {
        // Adding to a date or taking a number from it gives a date, within the date range. The
        // difference of two dates is a plain number of days, and a product is a Double.
        if (op == Op::Add || (op == Op::Sub && !(ra == Rank::Date && rb == Rank::Date))) {
            const double r = op == Op::Add ? x + y : x - y;
            return Variant(DateValue{checkedDate(r, member)});
        }
        return floatingResult(op == Op::Sub ? x - y : x * y, Rank::Double, member);
    }
    // Exact arithmetic holds only while the other operand is Currency or a whole number; a Single
    // or Double beside it leads to floating point.
    if ((ra == Rank::Currency || rb == Rank::Currency) && ra != Rank::Double && rb != Rank::Double &&
        ra != Rank::Single && rb != Rank::Single) {
        const __int128 cx = a.toCurrency().scaled, cy = b.toCurrency().scaled;
        __int128 r;
        // Both factors carry the scale of 10000, so one has to be divided out: 1.5 * 2 is 15000 *
        // 20000 = 300000000, and by 10000 that is 30000, or 3.
        if (op == Op::Mul)
            return Variant(Currency{roundEvenDiv(cx * cy, 10000)});
        r = op == Op::Add ? cx + cy : cx - cy;
        if (r > INT64_MAX || r < INT64_MIN)
            fail(errOverflow, member);
        return Variant(Currency{std::int64_t(r)});
    }
    Rank rank = std::max(ra, rb);
    // A Single has 24 significant bits and cannot hold every Long, so this pair gives a Double.
    // Currency with Single also ends as a Double, as floatingResult narrows only for Rank::Single.
    if (rank == Rank::Single && (ra == Rank::Long || rb == Rank::Long))
        rank = Rank::Double;
    const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
    return floatingResult(r, rank, member);
}

bool isTextual(const Variant& v)
{
    return v.isString() || v.isByteArray();
}

}  // namespace

namespace {

// Null in either operand gives Null; objects give their default values first (and Null again there).
template <class Body>
Variant onPlainOperands(const Variant& a0, const Variant& b0, Body body)
{
    // Tested before any default member is asked for, so a Null beside an object gives Null without
    // calling the object.
    if (a0.isNull() || b0.isNull())
        return Variant::null();
    const Plain pa(a0), pb(b0);
    if ((*pa).isNull() || (*pb).isNull())
        return Variant::null();
    return body(*pa, *pb);
}

}  // namespace

Variant add(const Variant& a0, const Variant& b0)
{
    return onPlainOperands(a0, b0, [&](const Variant& a, const Variant& b) -> Variant {
        // Only two texts are joined. Text beside a number is added as a number, so "1" + 2 is 3
        // and "a" + 2 is a type mismatch, while Empty leaves the text as it is.
        if (isTextual(a) && isTextual(b))
            return Variant(a.toString() + b.toString());
        if (isTextual(a) && b.isEmpty())
            return Variant(a.toString());
        if (isTextual(b) && a.isEmpty())
            return Variant(b.toString());
        return numericOp(a, b, Op::Add, "add");
    });
}

Variant subtract(const Variant& a0, const Variant& b0)
{
    return onPlainOperands(a0, b0, [&](const Variant& a, const Variant& b) -> Variant {
        return numericOp(a, b, Op::Sub, "subtract");
    });
}

Variant multiply(const Variant& a0, const Variant& b0)
{
    return onPlainOperands(a0, b0, [&](const Variant& a, const Variant& b) -> Variant {
        return numericOp(a, b, Op::Mul, "multiply");
    });
}

Variant divide(const Variant& a0, const Variant& b0)
{
    return onPlainOperands(a0, b0, [&](const Variant& a, const Variant& b) -> Variant {
        // Called only for the type mismatch it raises on kinds that cannot be calculated with; the
        // ranks do not matter, as the result is a Double even for 6 / 3.
        rankOf(a);
        rankOf(b);
        const double x = numberOf(a, "divide"), y = numberOf(b, "divide");
        // Tested before dividing, so 0 / 0 is also reported as division by zero.
        if (y == 0)
            fail(errDivisionByZero, "divide");
        return floatingResult(x / y, Rank::Double, "divide");
    });
}

namespace {

// Shared by intDivide and modulo. Both operands are rounded to Long first, so 7.5 by 2 is worked
// out as 8 by 2 and gives 4.
Variant integerOp(const Variant& a0, const Variant& b0, bool mod, const char* member)
{
    return onPlainOperands(a0, b0, [&](const Variant& a, const Variant& b) -> Variant {
        const Rank ra = rankOf(a), rb = rankOf(b);
        auto toLong = [&](const Variant& v) -> std::int64_t {
            if (v.isString())
                return Variant(textToDouble(v.toString(), member)).toLong();
            return v.toLong();
        };
        const std::int64_t x = toLong(a), y = toLong(b);
        // Tested after rounding: a divisor of 0.4 has become 0 and raises the error.
        if (y == 0)
            fail(errDivisionByZero, member);
        // Truncates toward zero, and the remainder takes the sign of the dividend: -7 by 3 gives
        // -2 and -1. In 64 bits, -2147483648 by -1 is computed without overflow and refused by the
        // range check below.
        const std::int64_t r = mod ? x % y : x / y;
        Rank rank = Rank::Long;
        // Whole operands keep the wider of their two kinds; with a fraction type, date or text
        // involved the result is a Long.
        if (isIntegral(ra) && isIntegral(rb))
            rank = std::max(ra, rb);
        if (r < INT32_MIN || r > INT32_MAX)
            fail(errOverflow, member);
        return integralResult(r, rank);
    });
}

}  // namespace

Variant intDivide(const Variant& a, const Variant& b)
{
    return integerOp(a, b, false, "intDivide");
}

Variant modulo(const Variant& a, const Variant& b)
{
    return integerOp(a, b, true, "modulo");
}

Variant concat(const Variant& a, const Variant& b)
{
    // Only two Nulls give Null; a single one joins as empty text, as does an object whose default
    // member is Null.
    if (a.isNull() && b.isNull())
        return Variant::null();
    return Variant(a.toString() + b.toString());
}

Variant negate(const Variant& a0)
{
    if (a0.isNull())
        return Variant::null();
    const Plain pa(a0);
    const Variant& a = *pa;
    switch (a.type()) {
    case VarType::Null: return Variant::null();
    case VarType::Empty: return Variant(std::int16_t(0));
    case VarType::Boolean: case VarType::Byte: case VarType::Integer: case VarType::Long:
        // Ranked as Integer so that a Byte can turn negative, and widened where needed: -32768
        // gives the Long 32768, and the lowest Long gives a Double. True gives 1.
        return integralResult(-std::int64_t(a.toLong()), Rank::Integer);
    case VarType::Single: return Variant(-a.toSingle());
    case VarType::Currency: {
        const auto s = a.toCurrency().scaled;
        // The lowest amount has no positive counterpart in 64 bits.
        if (s == INT64_MIN)
            fail(errOverflow, "negate");
        return Variant(Currency{-s});
    }
    case VarType::Date: return Variant(DateValue{checkedDate(-a.toDate().serial, "negate")});
    case VarType::Double: return Variant(-a.toDouble());
    case VarType::String: case VarType::ByteArray: return Variant(-textToDouble(a.toString(), "negate"));
    default: fail(errTypeMismatch, "negate");
    }
}

// ---- Runtime helpers -------------------------------------------------------------------------------

bool IsNumeric(const Variant& v)
{
    return v.isNumeric();
}

// Only a date or a string that parses as one counts; a number does not, though CDate would take it
// as a serial.
bool IsDate(const Variant& v)
{
    if (v.isDate())
        return true;
    if (v.isString())
        return Locale::current().parseDate(v.toString()).has_value();
    return false;
}

bool IsNull(const Variant& v)
{
    return v.isNull();
}

bool IsEmpty(const Variant& v)
{
    return v.isEmpty();
}

bool IsObject(const Variant& v)
{
    return v.isObject();
}

// A byte array counts as an array here, though toArray refuses it.
bool IsArray(const Variant& v)
{
    return v.isArray() || v.isByteArray();
}

int VarTypeOf(const Variant& v)
{
    return int(v.type());
}

QString TypeName(const Variant& v)
{
    return v.typeName();
}

// Replaces Null alone: Empty, empty text and an object whose default member is Null come back
// unchanged.
Variant Nz(const Variant& v, const Variant& ifNull)
{
    return v.isNull() ? ifNull : v;
}

Variant CDate(const Variant& v)
{
    return Variant(v.toDate());
}

double Val(const QString& text)
{
    // Blanks, tabs and line feeds are skipped anywhere, as Val did.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s += c;
    int i = 0;
    const int n = int(s.size());
    // The prefix &H introduces hexadecimal digits and &O octal ones; reading stops at the first
    // character that is not such a digit.
    if (n >= 2 && s[0] == u'&' && (s[1].toUpper() == u'H' || s[1].toUpper() == u'O')) {
        const bool hex = s[1].toUpper() == u'H';
        int j = 2;
        while (j < n && (hex ? isxdigit(s[j].unicode()) && s[j].unicode() < 128 : (s[j] >= u'0' && s[j] <= u'7')))
            ++j;
        if (j == 2)
            return 0;
        if (auto v = Locale::englishUK().parseNumber(s.left(j)))
            return *v;
        return 0;
    }
    QByteArray num;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        num += char(s[i++].unicode());
    int digits = 0;
    // isDigit also accepts digits of other scripts, so the limit to below 128 keeps num plain
    // ASCII. Reading stops at the first other character, so "12abc" gives 12 and "1 2 3" gives
    // 123.
    for (; i < n && s[i].isDigit() && s[i].unicode() < 128; ++i, ++digits)
        num += char(s[i].unicode());
    if (i < n && s[i] == u'.') {
        num += '.';
        for (++i; i < n && s[i].isDigit() && s[i].unicode() < 128; ++i, ++digits)
            num += char(s[i].unicode());
    }
    // A sign or point alone is not a number and gives 0 rather than an error.
    if (digits == 0)
        return 0;
    // D marks an exponent as E does, and is written as "e" for the parser: "1D3" gives 1000. It is
    // built apart and added only if digits follow, so "5E+" is still 5.
    if (i < n && (s[i].toUpper() == u'E' || s[i].toUpper() == u'D')) {
        QByteArray exp = "e";
        int k = i + 1;
        if (k < n && (s[k] == u'-' || s[k] == u'+'))
            exp += char(s[k++].unicode());
        int expDigits = 0;
        for (; k < n && s[k].isDigit() && s[k].unicode() < 128; ++k, ++expDigits)
            exp += char(s[k].unicode());
        if (expDigits)
            num += exp;
    }
    if (auto v = Locale::parseInvariantNumber(QString::fromLatin1(num)); v && std::isfinite(*v))
        return *v;
    raise(errOverflow, QStringLiteral("Val"));
}

// An empty byte array gives -1, below its LBound of 0, so a loop between the two does not run.
int UBound(const Variant& arr)
{
    if (arr.isByteArray())
        return int(arr.toByteArray().size()) - 1;
    return arr.toArray().ubound();
}

int LBound(const Variant& arr)
{
    if (arr.isByteArray())
        return 0;
    return arr.toArray().lbound;
}

// ---- Dates -----------------------------------------------------------------------------------------

DateValue DateSerial(int year, int month, int day)
{
    // Two-digit years are placed before the months roll: 0 to 29 become 2000 to 2029, and 30 to 99
    // become 1930 to 1999.
    if (year >= 0 && year < 100)
        year += year < 30 ? 2000 : 1900;
    // Months beyond 1..12 roll into the years around, days beyond the month into the months around.
    std::int64_t m0 = std::int64_t(month) - 1;
    // Division truncates toward zero, so the 11 makes negative months round down to the earlier
    // year. Month 14 of 2023 has m0 = 13 and gives February 2024; month 0 has m0 = -1 and gives
    // December of the year before.
    std::int64_t y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    m0 -= (y - year) * 12;
    if (y < 100 || y > 9999)
        raise(errInvalidCall, QStringLiteral("DateSerial"));
    const std::int64_t first = QDate(int(y), int(m0) + 1, 1).toJulianDay() - kJulian18991230;
    // Days are added as a plain count from the first of the month, so day 0 of March 2024 is 29
    // February. This can leave the date range, hence the second check.
    const double serial = double(first + std::int64_t(day) - 1);
    if (!(serial >= kMinDate && serial < kMaxDate))
        raise(errInvalidCall, QStringLiteral("DateSerial"));
    return DateValue{serial};
}

// Nothing is limited to a clock's range: 6 hours give 0.25, and 25 hours give a little over one
// day. Working in double keeps large arguments from overflowing.
DateValue TimeSerial(int hour, int minute, int second)
{
    const double total = double(hour) * 3600 + double(minute) * 60 + double(second);
    return DateValue{total / 86400.0};
}

void DateParts(DateValue d, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    // Refuses NaN as well, before the casts to integer that need a bounded value.
    if (!(d.serial >= kMinDate && d.serial < kMaxDate))
        raise(errOverflow, QStringLiteral("DateParts"));
    // The whole days give the date and the fraction's size the time of day, also before 1899-12-30.
    double days = std::trunc(d.serial);
    // Rounding to the nearest second absorbs the inexactness of the stored fraction. The absolute
    // value makes -1.25 mean six in the morning of 1899-12-29, not a time counted back from
    // midnight.
    double secs = std::round(std::fabs(d.serial - days) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += d.serial < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(std::int64_t(days) + kJulian18991230);
    year = date.year();
    month = date.month();
    day = date.day();
    const int s = int(secs);
    hour = s / 3600;
    minute = (s / 60) % 60;
    second = s % 60;
}

DateValue Now()
{
    return HostServices::clock().now();
}

// Reads the same clock as Now and drops the time of day.
DateValue Today()
{
    return DateValue{std::trunc(HostServices::clock().now().serial)};
}

}  // namespace rt
