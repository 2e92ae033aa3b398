// Tab-separated clipboard text: records at line breaks, items at tabs, values quoted only where a
// double quote opens them; and rows copied in that form come back whole.
#include "framework/views/KGUI_PasteText.h"
#include "support/QStringPrinter.h"
#include <gtest/gtest.h>

namespace {

TEST(PasteTextTest, RecordsSplitAtLineBreaksAndItemsAtTabsFromIndexOne)
{
    using Records = QList<QVector<QString>>;
    struct Case {
        const char* text;
        Records records;
    } cases[] = {
        {"", {}},
        {"a", {{"", "a"}}},
        {"a\r\n", {{"", "a"}}},
        {"a\r\n\r\n", {{"", "a"}, {"", ""}}},
        {"\r\n", {{"", ""}}},
        {"a\r\nb\tc\r\nd", {{"", "a"}, {"", "b", "c"}, {"", "d"}}},
        {"a\nb\rc", {{"", "a"}, {"", "bc"}}},  // LF ends a record too; a lone CR is dropped
        {"Anne\tLeeds\t10.5", {{"", "Anne", "Leeds", "10.5"}}},
        {"\"Bob\"\t\" York \"\t", {{"", "Bob", "York", ""}}},
        {"\"\"", {{"", ""}}},
        {"\"two\r\nlines\"\t\"a\tb\"\r\nnext", {{"", "two\r\nlines", "a\tb"}, {"", "next"}}},
        {"37.8\"N\t12\" x 5\"", {{"", "37.8\"N", "12\" x 5\""}}},
        {"\"say \"\"hi\"\"\"", {{"", "say \"hi\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KGUI_PasteText::Records(QString::fromUtf8(c.text)), c.records);
    }
    // Items beyond the most taken are left out.
    const auto many = KGUI_PasteText::Records(QString(KGUI_PasteText::MaxItems + 10, QLatin1Char('\t')));
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many.front().size(), KGUI_PasteText::MaxItems + 1);
}

TEST(PasteTextTest, CopiedRowsComeBackWhole)
{
    const QStringList row = {"Unit 4, Mill Lane\r\nThornbury", "tab\there", "\"quoted\"", "37.8\"N", "", "plain"};
    const QString text = KGUI_PasteText::CopyLine({"Address", "Note"}) + "\r\n" + KGUI_PasteText::CopyLine(row);
    const auto records = KGUI_PasteText::Records(text);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(QStringList(records[1].begin() + 1, records[1].end()), row);
    EXPECT_EQ(KGUI_PasteText::Line(records[1]), KGUI_PasteText::CopyLine(row));
}

}  // namespace
