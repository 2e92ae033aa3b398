// A line editor with a length limit cuts what goes in by UTF-16 units; its validator leaves out whole
// the character outside the Basic Multilingual Plane (an emoji) that the limit split, where it was
// typed, pasted or set, and the cursor stays among the characters that remain.
#include "platform/widgets/WholeCharacterValidator.h"
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(WholeCharacterValidator, AnEmojiTheLimitSplitsGoesWhole)
{
    const QString e = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* what;
        QString before;  // the editor's text, the cursor at cursorAt
        int cursorAt;
        QString inserted;
        QString after;
        int cursorAfter;
    };
    const Case cases[] = {
        {"across the limit at the end", QStringLiteral("abcd"), 4, e + QStringLiteral("z"), QStringLiteral("abcd"), 4},
        {"ending at the limit", QStringLiteral("abc"), 3, e + QStringLiteral("z"), QStringLiteral("abc") + e, 5},
        {"across the limit in the middle", QStringLiteral("abcd"), 2, e, QStringLiteral("abcd"), 2},
        {"the second of two across the limit", QString(), 0, e + e + e, e + e, 4},
    };
    for (const Case& c : cases) {
        QLineEdit line;
        line.setMaxLength(5);
        line.setValidator(new WholeCharacterValidator(&line));
        line.setText(c.before);
        line.setCursorPosition(c.cursorAt);
        line.insert(c.inserted);
        EXPECT_EQ(line.text(), c.after) << c.what;
        EXPECT_EQ(line.cursorPosition(), c.cursorAfter) << c.what;
    }
    // Set whole, as a record's value is shown.
    QLineEdit line;
    line.setMaxLength(5);
    line.setValidator(new WholeCharacterValidator(&line));
    line.setText(QStringLiteral("abcd") + e);
    EXPECT_EQ(line.text(), QStringLiteral("abcd"));
}

}  // namespace
