// The locale service: one per process, settable, independent of the machine's installed locales.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <optional>

namespace rt {

class Locale {
public:
    enum class DateOrder { DMY, MDY, YMD };

    QChar decimalSeparator = '.';
    QChar thousandsSeparator = ',';
    QChar dateSeparator = '/';
    DateOrder dateOrder = DateOrder::DMY;
    QString shortDatePattern = QStringLiteral("dd/MM/yyyy");  // Qt date pattern
    QString longDatePattern = QStringLiteral("dd MMMM yyyy");
    QString timePattern = QStringLiteral("HH:mm:ss");          // long time
    QString shortTimePattern = QStringLiteral("HH:mm");
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    QString currencySymbol = QStringLiteral("£");

    static const Locale& current();
    static void setCurrent(const Locale& locale);
    static Locale englishUK();  // day first, "." decimals
    static Locale englishUS();  // month first
    static Locale german();     // day first, "," decimals, "." dates

    // Reads a number as the locale writes it (thousands separators allowed, leading sign, exponent).
    std::optional<double> parseNumber(const QString& text) const;
    // Reads a date, a time or both as CDate does: the locale's order, numeric or month names, ISO too.
    std::optional<DateValue> parseDate(const QString& text) const;
    // Text forms as CStr writes them.
    QString formatNumber(double value) const;   // shortest round-trip, locale decimal, no grouping
    QString formatDate(DateValue value) const;  // date only, time only, or both, as CStr does
    QString formatShortDate(DateValue value) const;
    QString formatShortTime(DateValue value) const;
    QString formatLongTime(DateValue value) const;
    // Formats with a Qt-style pattern (d dd ddd dddd M MM MMM MMMM yy yyyy h hh H HH m mm s ss AP ap,
    // 'quoted' literals), using this locale's AM/PM designators and English names.
    QString formatPattern(DateValue value, const QString& pattern) const;

    // The invariant forms: shortest round-trip number with "." and no grouping; "yyyy-MM-dd",
    // "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss" (time only, day 0).
    static QString formatInvariantNumber(double value);
    static QString formatInvariantDate(DateValue value);
    // Reads the invariant number form ("." decimals, optional exponent); nullopt when it is not one.
    static std::optional<double> parseInvariantNumber(const QString& text);
};

}  // namespace rt
