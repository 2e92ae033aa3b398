// Cuts to a number of UTF-16 units: a character outside the Basic Multilingual Plane goes whole or not
// at all, and what a unit-counting limit left of one is dropped.
#include "platform/runtime/TextCut.h"
#include <gtest/gtest.h>

namespace {

// Cuts texts at limits that fall before, inside and after a surrogate pair, and removes halves
// that have lost their partner. Left returns the cut text and Fit only its length, so one table
// checks that the two agree.
TEST(TextCut, APairAcrossTheCutIsLeftOutWhole)
{
    const QString e = QString::fromUtf8("\xF0\x9F\x98\x80");  // two units
    // One unit of a two-unit character, that is, a lone high surrogate.
    const QString high = e.left(1);
    struct Case {
        const char* what;
        QString text;
        qsizetype units;
        QString kept;
    };
    // With "ab", a pair and "c", a limit of 3 would end between the halves, so only 2 units are
    // kept; a limit of 4 takes the pair whole. A negative limit acts like 0.
    const Case cases[] = {
        {"fits", QStringLiteral("ab") + e, 4, QStringLiteral("ab") + e},
        {"more room than text", QStringLiteral("ab") + e, 10, QStringLiteral("ab") + e},
        {"pair across the cut", QStringLiteral("ab") + e + QStringLiteral("c"), 3, QStringLiteral("ab")},
        {"pair ends at the cut", QStringLiteral("ab") + e + QStringLiteral("c"), 4, QStringLiteral("ab") + e},
        {"pair starts at the cut", QStringLiteral("ab") + e, 2, QStringLiteral("ab")},
        {"only a pair, cut to one", e, 1, QString()},
        {"two pairs, cut inside the second", e + e, 3, e},
        {"a first half another limit left alone", QStringLiteral("ab") + high, 3, QStringLiteral("ab")},
        {"nothing", QStringLiteral("abc"), 0, QString()},
        {"below nothing", QStringLiteral("abc"), -1, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::TextCut::Left(c.text, c.units), c.kept) << c.what;
        // The length can be below both the limit and the text's own size: "ab" plus a lone half
        // has 3 units, the limit is 3, and the answer is 2.
        EXPECT_EQ(rt::TextCut::Fit(c.text, c.units), c.kept.size()) << c.what;
    }
}

TEST(TextCut, WholeCharactersDropsLoneHalvesAndKeepsPairs)
{
    const QString e = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString high = e.left(1);
    const QString low = e.right(1);
    EXPECT_EQ(rt::TextCut::WholeCharacters(QStringLiteral("a") + e + QStringLiteral("b")), QStringLiteral("a") + e + QStringLiteral("b"));
    EXPECT_EQ(rt::TextCut::WholeCharacters(QStringLiteral("a") + high + QStringLiteral("b")), QStringLiteral("ab"));
    EXPECT_EQ(rt::TextCut::WholeCharacters(low + QStringLiteral("a") + high), QStringLiteral("a"));
    // Two high halves stand before two low ones. Only the middle two are neighbours in the right
    // order, so the first and last units go.
    EXPECT_EQ(rt::TextCut::WholeCharacters(high + e + low), e);
}

}  // namespace
