// Number formats with more decimal places than whole-number arithmetic holds (more than 18): the
// digits come out right, and none of them crashes (64 places made the divisor wrap to 0).
#include "platform/dao/JetFormat.h"
#include "platform/runtime/Locale.h"
#include <gtest/gtest.h>

namespace {

TEST(JetFormatDecimalsTest, ManyDecimalPlaces)
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    auto zeros = [](int n) { return QString(n, QLatin1Char('0')); };
    struct Case {
        double value;
        QString format;
        QString expected;
    } cases[] = {
        {0, "0." + zeros(18), "0." + zeros(18)},
        {0, "0." + zeros(19), "0." + zeros(19)},
        {0, "0." + zeros(64), "0." + zeros(64)},
        {0, "0." + zeros(70), "0." + zeros(70)},
        {1e-10, "0." + zeros(25), "0.0000000001" + zeros(15)},
        {0.25, "0." + zeros(20), "0.25" + zeros(18)},
        {-2.5, "0." + zeros(30), "-2.5" + zeros(29)},
        {0.125, "0.###", "0.125"},
        {3, "0." + QString(40, QLatin1Char('#')), "3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " " + std::to_string(c.value));
        EXPECT_EQ(dao::JetFormat::formatNumber(c.value, c.format), c.expected);
    }
}

}  // namespace

// Values shown on screen or paper leave out a decimal separator that no digit follows; the pattern's
// own literals stay, and required decimals keep their separator.
TEST(JetFormatDecimalsTest, ShownNumbersLeaveOutABareSeparator)
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    struct Case {
        double value;
        const char* format;
        const char* asPattern;
        const char* shown;
    } cases[] = {
        {4, "#,##0.##", "4.", "4"},
        {1234, "#,##0.##", "1,234.", "1,234"},
        {2.5, "#,##0.##", "2.5", "2.5"},
        {-3, "#,##0.##", "-3.", "-3"},
        {0.5, "0.##%", "50.%", "50%"},
        {4, "0.00", "4.00", "4.00"},
        {0, "#,##0.##;(#,##0.##);\"nil\"", "nil", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        EXPECT_EQ(dao::JetFormat::formatNumber(c.value, QString::fromLatin1(c.format)), QString::fromLatin1(c.asPattern));
        EXPECT_EQ(dao::JetFormat::formatNumber(c.value, QString::fromLatin1(c.format), dao::JetFormat::Point::OnlyWithDigits),
                  QString::fromLatin1(c.shown));
    }
}
