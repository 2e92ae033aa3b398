/*
 * Chooses the Jet formatting routine by the kind of the value first and the kind of the format
 * second. Null and empty values are answered before any conversion, and an exception from the
 * formatting ends in the value's plain text.
 */
#include "framework/views/KGUI_FormatValue.h"
#include "platform/dao/JetFormat.h"

namespace {

constexpr int vbSunday = 1;
constexpr int vbFirstJan1 = 1;

QString plain(const rt::Variant& v)
{
    try {
        return v.toString();
    } catch (...) {
        return QString();
    }
}

}  // namespace

QString KGUI_FormatValue::Format(const rt::Variant& value, const QString& format)
{
    if (value.isNull() || value.isEmpty())
        return dao::JetFormat::nullSection(format).value_or(QString());
    try {
        const bool dateFormat = dao::JetFormat::isDateFormat(format);
        if (value.isDate())
            return dao::JetFormat::formatDate(value.toDate().serial, format, vbSunday, vbFirstJan1);
        if (value.isString()) {
            if (auto text = dao::JetFormat::formatText(value.toString(), format))
                return *text;
            // A text is converted only when it suits the format: a text that is no date comes back
            // unchanged under a date format.
            if (dateFormat && rt::IsDate(value))
                return dao::JetFormat::formatDate(value.toDate().serial, format, vbSunday, vbFirstJan1);
            if (!dateFormat && rt::IsNumeric(value))
                return dao::JetFormat::formatNumber(value.toDouble(), format, dao::JetFormat::Point::OnlyWithDigits);
            return value.toString();
        }
        if (value.isNumber() || value.isBool()) {
            // Under a date format the number itself is taken as the date serial.
            if (dateFormat)
                return dao::JetFormat::formatDate(value.toDouble(), format, vbSunday, vbFirstJan1);
            return dao::JetFormat::formatNumber(value.toDouble(), format, dao::JetFormat::Point::OnlyWithDigits);
        }
    } catch (...) {
    }
    return plain(value);
}
