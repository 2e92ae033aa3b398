// Pasted text split into lines at CR LF and into items at tabs, each item unquoted.
#include "framework/views/KGUI_PasteText.h"
#include <gtest/gtest.h>

namespace {

TEST(PasteTextTest, LinesSplitAtCrLf)
{
    struct Case {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\nb\tc\r\nd", {"a", "b\tc", "d"}},
        {"a\rb\nc", {"a\rb\nc"}},  // a lone CR or LF does not end a line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KGUI_PasteText::Lines(QString::fromUtf8(c.text)), c.lines);
    }
}

TEST(PasteTextTest, ItemsSplitAtTabsFromIndexOne)
{
    struct Case {
        const char* line;
        QVector<QString> items;
    } cases[] = {
        {"", {"", ""}},
        {"Anne", {"", "Anne"}},
        {"Anne\tLeeds\t10.5", {"", "Anne", "Leeds", "10.5"}},
        {"\"Bob\"\t\" York \"\t", {"", "Bob", "York", ""}},
        {"\"\"", {"", "\"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(KGUI_PasteText::Items(QString::fromUtf8(c.line)), c.items);
    }
    // Items beyond the most taken are left out.
    const QVector<QString> many = KGUI_PasteText::Items(QString(KGUI_PasteText::MaxItems + 10, QLatin1Char('\t')));
    EXPECT_EQ(many.size(), KGUI_PasteText::MaxItems + 1);
}

}  // namespace
