// Date and number texts: the locale service's reading and writing (CDbl, CDate, CStr, IsNumeric) in
// three locales, and the old engine's date reading, canonical dates and Format. The first byte picks
// the locale, the week settings and a sample value; the rest is the text (a value, or a format).
// Checks that what is written reads back to the same text. Inputs are cut at 1 KiB (values and formats
// are short).
#include "platform/dao/JetDate.h"
#include "platform/dao/JetFormat.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Variant.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& text, const QString& detail)
{
    std::fprintf(stderr, "%s\n text: %s\n got: %s\n", what, qPrintable(text), qPrintable(detail));
    std::abort();
}

template <typename F>
void ignoringErrors(F&& f)
{
    try {
        f();
    } catch (const rt::RuntimeError&) {
    }
}

void locale(const QString& text)
{
    const rt::Locale& loc = rt::Locale::current();
    if (const auto n = loc.parseNumber(text); n && std::isfinite(*n)) {
        const QString written = loc.formatNumber(*n);
        const auto back = loc.parseNumber(written);
        if (!back || *back != *n)
            fail("a number written does not read back", text, written);
    }
    if (const auto d = loc.parseDate(text)) {
        const QString written = loc.formatDate(*d);
        const auto back = loc.parseDate(written);
        if (!back)
            fail("a date written does not read back", text, written);
        if (loc.formatDate(*back) != written)
            fail("a date written reads back as another", text, written + QStringLiteral(" / ") + loc.formatDate(*back));
        (void)loc.formatShortDate(*d);
        (void)loc.formatShortTime(*d);
        (void)loc.formatLongTime(*d);
        (void)rt::Locale::formatInvariantDate(*d);
    }
    if (const auto n = rt::Locale::parseInvariantNumber(text); n && std::isfinite(*n)) {
        const auto back = rt::Locale::parseInvariantNumber(rt::Locale::formatInvariantNumber(*n));
        if (!back || *back != *n)
            fail("an invariant number written does not read back", text, rt::Locale::formatInvariantNumber(*n));
    }
    const rt::Variant v(text);
    (void)v.isNumeric();
    ignoringErrors([&] { (void)v.toDouble(); });
    ignoringErrors([&] { (void)v.toDate(); });
    ignoringErrors([&] { (void)rt::CDate(v); });
}

void jetDate(const QString& text, std::uint8_t mode)
{
    const auto order = mode & 1 ? dao::JetDate::Order::MonthFirst : dao::JetDate::Order::DayFirst;
    bool hasDate = false, hasTime = false;
    if (const auto p = dao::JetDate::parse(text, order, 2000, &hasDate, &hasTime)) {
        const double serial = dao::JetDate::toSerial(*p);
        const QString canonical = dao::JetDate::toCanonical(serial);
        if (const auto back = dao::JetDate::fromCanonical(canonical)) {
            if (dao::JetDate::toCanonical(*back) != canonical)
                fail("a canonical date reads back as another", text, canonical);
        } else if (p->year >= 100 && p->year <= 9999) {
            fail("a canonical date does not read back", text, canonical);
        }
        const long long day = dao::JetDate::dayNumber(p->year, p->month, p->day);
        (void)dao::JetDate::weekday(day, mode % 8);
        (void)dao::JetDate::weekOfYear(day, mode % 8, mode / 8 % 4);
    }
    (void)dao::JetDate::fromCanonical(text);
}

// Formats of any text over sample values; the system's errors (such as 6 for a date out of range) are
// answers here.
void jetFormat(const QString& format, std::uint8_t mode)
{
    static const double samples[] = {0, -1.5, 1234567.891, 0.000123, 36526.75, -700000.5, 2958465.5, 1e15, -3e-9, 45000.5};
    const double value = samples[mode % 10];
    ignoringErrors([&] { (void)dao::JetFormat::formatNumber(value, format); });
    ignoringErrors([&] { (void)dao::JetFormat::formatDate(value, format, mode % 8, mode / 8 % 4); });
    ignoringErrors([&] { (void)dao::JetFormat::isDateFormat(format); });
    ignoringErrors([&] { (void)dao::JetFormat::nullSection(format); });
    ignoringErrors([&] { (void)dao::JetFormat::formatText(QStringLiteral("Mixed Case 12"), format); });
    ignoringErrors([&] { (void)dao::JetFormat::generalNumber(value); });
    ignoringErrors([&] { (void)rt::Locale::current().formatPattern(rt::DateValue{value}, format); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1024)
        return 0;
    const std::uint8_t mode = data[0];
    static const rt::Locale locales[] = {rt::Locale::englishUK(), rt::Locale::englishUS(), rt::Locale::german()};
    rt::Locale::setCurrent(locales[mode % 3]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    locale(text);
    jetDate(text, mode);
    jetFormat(text, mode);
    return 0;
}
