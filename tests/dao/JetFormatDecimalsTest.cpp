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
