// Access keys of captions: the key a caption holds as the windows read it, one key per item of a menu
// (a later item whose key is held moves its mark to a free letter of its own words, or loses it), keys
// given to plain texts, and the numbers of numbered buttons.
#include "platform/runtime/AccessKeys.h"
#include <gtest/gtest.h>

namespace {

using rt::AccessKeys;

// A doubled mark is skipped as a pair, so "Fish && &chips" yields C and "&&Co" nothing. A mark at
// the very end has no character to name, and keys come back in upper case, as "Rec&ords" gives O.
TEST(AccessKeys, TheKeyIsTheCharacterAfterTheFirstMarkAsTheWindowsReadIt)
{
    const struct {
        const char* caption;
        char key;  // 0: none
    } cases[] = {
        {"&Save", 'S'},        {"Rec&ords", 'O'},        {"Fish && &chips", 'C'}, {"&&Co", 0},
        {"No key", 0},         {"Trailing &", 0},        {"&1", '1'},             {"Sa&ve &As", 'V'},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromUtf8(c.caption);
        // The 0 of the table becomes a null QChar, which is how Of reports a caption without a
        // key.
        EXPECT_EQ(AccessKeys::Of(caption), c.key ? QChar(QLatin1Char(c.key)) : QChar());
    }
    EXPECT_EQ(AccessKeys::Held({QStringLiteral("&Sales"), QStringLiteral("New &Sale"), QStringLiteral("D&ial"), QStringLiteral("Plain")}),
              "SI");
}

// Keys that later items keep count as held too: "&Mailing" cannot have M from "&Mail" nor A from
// "&Ailing", so it ends as "Ma&iling". With three times "&Co", the second takes O and the third is
// left without a mark.
TEST(AccessKeys, DistinctGivesEachKeyOfAMenuToOneItem)
{
    const struct {
        const char* what;
        QStringList captions;
        QString taken;
        QStringList expected;
    } cases[] = {
        {"apart already: unchanged", {"&Details", "&Contacts", "Plain"}, {}, {"&Details", "&Contacts", "Plain"}},
        {"a later item moves to the start of its next word",
         {"Customer &Details", "&Delete Selected"},
         {},
         {"Customer &Details", "Delete &Selected"}},
        {"the start of its first word when that is free", {"&Sales", "New &Sale"}, {}, {"&Sales", "&New Sale"}},
        {"a key a later item keeps is not taken by a moved one",
         {"&Mail", "&Mailing", "&Ailing"},
         {},
         {"&Mail", "Ma&iling", "&Ailing"}},
        {"any free letter when no word start is free", {"&Ab", "&Ba", "&Abc"}, {}, {"&Ab", "&Ba", "Ab&c"}},
        {"no free letter: the mark goes", {"&Ab", "&Ba", "&Ab"}, {}, {"&Ab", "&Ba", "Ab"}},
        {"keys held around the menu are taken", {"&File"}, "f", {"F&ile"}},
        {"an && stays and is no key", {"&Fish", "&Fish && chips"}, {}, {"&Fish", "Fish && &chips"}},
        {"three sharing one key", {"&Co", "&Co", "&Co"}, {}, {"&Co", "C&o", "Co"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Case does not matter in the taken keys: a lower-case "f" still blocks F, and "&File"
        // moves on to I.
        EXPECT_EQ(AccessKeys::Distinct(c.captions, c.taken), c.expected);
    }
}

// Word starts are tried in order: with B taken, "Back up the database" gets U. When F, O and B are
// all held, "Fob" stays unmarked and the taken keys stay as they are.
TEST(AccessKeys, MarkedGivesAPlainTextAFreeKey)
{
    const struct {
        const char* text;
        const char* taken;
        const char* marked;
        const char* takenAfter;
    } cases[] = {
        {"Back up the database", "123", "&Back up the database", "123B"},
        {"Back up the database", "B", "Back &up the database", "BU"},
        {"Tax & VAT", "T", "Tax && &VAT", "TV"},
        {"Fob", "FOB", "Fob", "FOB"},
        {"e-mail", "e", "e-&mail", "EM"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Marked adds the key it chose to this string, so each case needs its own changeable copy.
        // A caller can pass the same string on from text to text to keep their keys apart.
        QString taken = QString::fromUtf8(c.taken);
        const QString marked = AccessKeys::Marked(QString::fromUtf8(c.text), taken);
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(taken, c.takenAfter);
        // Shown has to undo both the mark and the doubling: "Tax && &VAT" reads "Tax & VAT" again.
        EXPECT_EQ(AccessKeys::Shown(marked), QString::fromUtf8(c.text)) << "the words stay as they were";
    }
}

// A key is a single character, so from 10 on the number is plain text without a mark.
TEST(AccessKeys, NumberedButtonsHaveADigitKeyUpToNine)
{
    EXPECT_EQ(AccessKeys::Numbered(1), "&1");
    EXPECT_EQ(AccessKeys::Numbered(9), "&9");
    EXPECT_EQ(AccessKeys::Numbered(10), "10");
    EXPECT_EQ(AccessKeys::Numbered(14), "14");
}

}  // namespace
