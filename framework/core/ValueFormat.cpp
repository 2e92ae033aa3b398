/*
 * Chooses a formatter by the value's own type first and by the kind of pattern second. Nulls,
 * dates and numbers are settled early; the remaining values go on as text, where a text pattern is
 * tried before the text is read as a date or a number.
 */
#include "framework/core/ValueFormat.h"
#include "platform/dao/JetFormat.h"
#include "platform/runtime/RuntimeError.h"

namespace {
constexpr int vbSunday = 1;
constexpr int vbFirstJan1 = 1;
}  // namespace

QString ValueFormat::Format(const rt::Variant& value, const QString& pattern)
{
    if (value.isNull() || value.isEmpty())
        return dao::JetFormat::nullSection(pattern).value_or(QString());
    const bool datePattern = dao::JetFormat::isDateFormat(pattern);
    // A date with a number pattern is written as its serial number.
    if (value.isDate())
        return datePattern || pattern.isEmpty()
                   ? dao::JetFormat::formatDate(value.toDate().serial, pattern, vbSunday, vbFirstJan1)
                   : dao::JetFormat::formatNumber(value.toDate().serial, pattern, dao::JetFormat::Point::OnlyWithDigits);
    if (value.isNumber() || value.isBool()) {
        const double number = value.toDouble();
        return datePattern ? dao::JetFormat::formatDate(number, pattern, vbSunday, vbFirstJan1)
                           : dao::JetFormat::formatNumber(number, pattern, dao::JetFormat::Point::OnlyWithDigits);
    }
    const QString text = value.toString();
    if (pattern.isEmpty())
        return text;
    if (const auto formatted = dao::JetFormat::formatText(text, pattern))
        return *formatted;
    // A text that is no date is returned unchanged and is not tried as a number.
    if (datePattern) {
        if (rt::IsDate(value))
            return dao::JetFormat::formatDate(value.toDate().serial, pattern, vbSunday, vbFirstJan1);
        return text;
    }
    if (rt::IsNumeric(value))
        return dao::JetFormat::formatNumber(value.toDouble(), pattern, dao::JetFormat::Point::OnlyWithDigits);
    return text;
}
