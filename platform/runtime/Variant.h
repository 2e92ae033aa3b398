// The value type of the whole system: what the old runtime called a Variant.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace rt {

class Object;
class Variant;
using ObjectPtr = std::shared_ptr<Object>;

// Kinds, numbered as the old runtime's VarType codes.
enum class VarType : int {
    Empty = 0,
    Null = 1,
    Integer = 2,   // 16-bit
    Long = 3,      // 32-bit
    Single = 4,
    Double = 5,
    Currency = 6,  // int64 scaled by 10^4
    Date = 7,      // days since 1899-12-30, time as the fraction
    String = 8,
    Object = 9,    // a shared reference, or Nothing
    Error = 10,    // an error value (CVErr)
    Boolean = 11,  // True is -1
    Byte = 17,
    Array = 8192,  // an array of variants
    ByteArray = 8192 + 17,
};

struct Currency {
    std::int64_t scaled = 0;  // value * 10000
    static Currency fromDouble(double d);
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

struct DateValue {
    double serial = 0;  // days since 1899-12-30
    friend bool operator==(DateValue a, DateValue b) { return a.serial == b.serial; }
};

struct ErrorValue {
    int code = 0;
    friend bool operator==(ErrorValue a, ErrorValue b) { return a.code == b.code; }
};

// A variant array: value semantics (copied on assignment, as the old runtime did), any lower bound.
struct VariantArray {
    int lbound = 0;
    QVector<Variant> items;
    int ubound() const { return lbound + int(items.size()) - 1; }
};

struct NullTag {
    friend bool operator==(NullTag, NullTag) { return true; }
};
struct NothingTag {};

class Variant {
public:
    Variant() = default;                      // Empty
    Variant(NullTag) : v_(NullTag{}) {}
    Variant(NothingTag) : v_(ObjectPtr{}) {}
    Variant(bool b) : v_(b) {}
    Variant(std::int16_t i) : v_(i) {}
    Variant(int i) : v_(std::int32_t(i)) {}   // Long
    Variant(std::int64_t) = delete;           // say which: Long, Double or Currency
    Variant(float f) : v_(f) {}
    Variant(double d) : v_(d) {}
    Variant(Currency c) : v_(c) {}
    Variant(DateValue d) : v_(d) {}
    Variant(ErrorValue e) : v_(e) {}
    Variant(const QString& s) : v_(s) {}
    Variant(QString&& s) : v_(std::move(s)) {}
    Variant(const char* s) : v_(QString::fromUtf8(s)) {}
    Variant(const QByteArray& b) : v_(b) {}
    Variant(std::uint8_t b) : v_(b) {}
    Variant(ObjectPtr o) : v_(std::move(o)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Variant(std::shared_ptr<T> o) : v_(ObjectPtr(std::move(o))) {}
    Variant(const VariantArray& a) : v_(std::make_shared<VariantArray>(a)) {}

    static Variant null() { return Variant(NullTag{}); }
    static Variant nothing() { return Variant(NothingTag{}); }
    static Variant date(double serial) { return Variant(DateValue{serial}); }
    static Variant currency(double value) { return Variant(Currency::fromDouble(value)); }
    static Variant error(int code) { return Variant(ErrorValue{code}); }
    static Variant array(int lbound, QVector<Variant> items);

    VarType type() const;
    QString typeName() const;  // as the old TypeName: "Empty", "Null", "String", "Long", ... or the object's class

    bool isEmpty() const { return v_.index() == 0; }
    bool isNull() const { return std::holds_alternative<NullTag>(v_); }
    bool isObject() const { return std::holds_alternative<ObjectPtr>(v_); }
    bool isNothing() const;  // an object reference that is not set
    bool isString() const { return std::holds_alternative<QString>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    bool isDate() const { return std::holds_alternative<DateValue>(v_); }
    bool isError() const { return std::holds_alternative<ErrorValue>(v_); }
    bool isArray() const { return std::holds_alternative<std::shared_ptr<VariantArray>>(v_); }
    bool isByteArray() const { return std::holds_alternative<QByteArray>(v_); }
    bool isNumber() const;   // Integer, Long, Single, Double, Currency, Byte (not Boolean, not Date)
    bool isNumeric() const;  // IsNumeric: numbers, Booleans, Empty, and texts that read as numbers in the locale

    // Conversions with the old runtime's rules. They raise 13 (type mismatch) or 6 (overflow);
    // Null raises 94 ("Invalid use of Null") except where the old runtime let it through.
    bool toBool() const;                 // CBool
    std::int16_t toInt() const;          // CInt: round half to even
    std::int32_t toLong() const;         // CLng: round half to even
    float toSingle() const;              // CSng
    double toDouble() const;             // CDbl
    Currency toCurrency() const;         // CCur
    DateValue toDate() const;            // CDate, reading texts through the locale service
    QString toString() const;            // CStr; Null gives "" (the text form), Empty ""
    QByteArray toByteArray() const;

    // The invariant text form: numbers with "." and no grouping, dates ISO "yyyy-MM-dd[ HH:mm:ss]",
    // Booleans "True"/"False". Used wherever values are compared or stored as text.
    QString toInvariantString() const;

    ObjectPtr toObject() const;          // raises 13 unless an object (Nothing gives null)
    template <class T> std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(toObject()); }
    const VariantArray& toArray() const; // raises 13 unless an array
    VariantArray& arrayRef();            // detaches before writing
    ErrorValue toError() const;

    // Direct access without conversion (callers checked type()).
    const auto& raw() const { return v_; }

    // Identity-free equality of kind and value (for tests and containers), not the language's "=".
    friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, NullTag, bool, std::uint8_t, std::int16_t, std::int32_t, float, double, Currency,
                 DateValue, ErrorValue, QString, QByteArray, ObjectPtr, std::shared_ptr<VariantArray>>
        v_;
};

// ---- Comparison -------------------------------------------------------------------------------------
// The system's value comparison: numbers (dates and Booleans count as numbers) numerically, texts
// without regard to case, a number is smaller than any text, Empty counts as 0 against a number and
// as "" against a text. Any comparison with Null has no result (std::nullopt).
std::optional<int> compareValues(const Variant& a, const Variant& b);
// True only when compareValues gives 0 (Null never equals anything, not even Null).
bool valuesEqual(const Variant& a, const Variant& b);

// ---- Arithmetic (Null propagates; a text operand is converted as the old runtime did) --------------
Variant add(const Variant& a, const Variant& b);        // "+": two texts concatenate
Variant subtract(const Variant& a, const Variant& b);
Variant multiply(const Variant& a, const Variant& b);
Variant divide(const Variant& a, const Variant& b);     // "/": division by zero raises 11
Variant intDivide(const Variant& a, const Variant& b);  // "\"
Variant modulo(const Variant& a, const Variant& b);     // Mod
Variant concat(const Variant& a, const Variant& b);     // "&": Null counts as "", both Null gives Null
Variant negate(const Variant& a);

// ---- Runtime helpers with the old names ------------------------------------------------------------
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);
bool IsNull(const Variant& v);
bool IsEmpty(const Variant& v);
bool IsObject(const Variant& v);
bool IsArray(const Variant& v);
int VarTypeOf(const Variant& v);
QString TypeName(const Variant& v);
Variant Nz(const Variant& v, const Variant& ifNull = Variant(QString()));
Variant CDate(const Variant& v);
double Val(const QString& text);  // leading number of a text, "." as decimal point, blanks skipped
int UBound(const Variant& arr);
int LBound(const Variant& arr);

// Date parts and construction (serial dates).
DateValue DateSerial(int year, int month, int day);
DateValue TimeSerial(int hour, int minute, int second);
void DateParts(DateValue d, int& year, int& month, int& day, int& hour, int& minute, int& second);
DateValue Now();   // through the clock service
DateValue Today(); // Date()

}  // namespace rt
