// The Format function of the old engine for numbers and dates: named formats ("Short Date",
// "Standard", "Percent", ...) and user formats ("yyyy-mm-dd", "#,##0.00", "000-00", "0%",
// sections for positive;negative;zero;null). Separators and date patterns come from the locale.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace dao {

class JetFormat {
public:
    // Format writes a decimal separator whenever the pattern has one, so "#,##0.##" gives "4." for 4;
    // a value shown on screen or paper drops a separator that no digit follows ("4").
    enum class Point { AsPattern, OnlyWithDigits };
    static QString formatNumber(double value, QStringView format, Point point = Point::AsPattern);
    static QString formatDate(double serial, QStringView format, int firstDayOfWeek = 1, int firstWeekOfYear = 1);
    // A named date or time format, or a user format with date or time parts and no digit placeholders.
    static bool isDateFormat(QStringView format);
    // The text of the fourth section, which a user format gives for Null; none without one.
    static std::optional<QString> nullSection(QStringView format);
    // A text format: ">" upper case, "<" lower case (with any "@" or "&"); none for other formats.
    static std::optional<QString> formatText(const QString& value, QStringView format);
    // A number as CStr writes it: whole numbers in full, others with up to 15 significant digits,
    // the locale's decimal separator.
    static QString generalNumber(double value);
};

}  // namespace dao
