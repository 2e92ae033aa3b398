// Reading records of delimited text and building column headings from a first record.
#include "ImportRecords.h"
#include "platform/runtime/RuntimeError.h"
#include <gtest/gtest.h>
#include <new>

using namespace Zant_Import;
using rt::TextStream;
using importtest::parseAll;
using importtest::texts;

namespace {

using Records = QList<QStringList>;

// One row of the table below. The delimiter and qualifier are strings, not characters, so that a
// row can also pass none or two. The expected records are those of reading the whole input: an
// empty outer list means no record at all, while {{""}} means one record holding one empty value.
struct ParseCase {
    const char* name;
    QByteArray input;
    QString delimiter;
    QString qualifier;
    Records expected;
};

const QString kComma = QStringLiteral(",");
const QString kQuote = QStringLiteral("\"");

}  // namespace

TEST(DelimitedParse, RecordsFollowTheRulesOfEachCharacter)
{
    // Pairs of rows that differ in one byte mark the boundaries. "a,b,\n" ends with an empty third
    // value, but "a,b," at the end of the stream gives two values only. A CR outside quotes is
    // dropped like other control characters and ends nothing, so "a,b\rc,d\r" joins b and c into
    // "bc". In four qualifiers the first opens, the middle two stand for one and the last closes.
    // Literals such as "\x1f" "b" are split because a hex escape would otherwise take the
    // following b as another digit.
    const ParseCase cases[] = {
        {"stream at its end gives none", "", kComma, kQuote, {}},
        {"CR LF ends a record", "a,b\r\n", kComma, kQuote, {{"a", "b"}}},
        {"LF alone ends a record", "a,b\nc\n", kComma, kQuote, {{"a", "b"}, {"c"}}},
        {"blank line is one empty value", "\r\n", kComma, kQuote, {{""}}},
        {"blank line between records", "a\r\n\r\nb", kComma, kQuote, {{"a"}, {""}, {"b"}}},
        {"trailing delimiter then LF", "a,b,\n", kComma, kQuote, {{"a", "b", ""}}},
        {"trailing delimiter at the very end", "a,b,", kComma, kQuote, {{"a", "b"}}},
        {"doubled qualifier inside quotes", "\"a\"\"b\"", kComma, kQuote, {{"a\"b"}}},
        {"two qualifiers alone", "\"\",x", kComma, kQuote, {{"", "x"}}},
        {"four qualifiers alone", "\"\"\"\"", kComma, kQuote, {{"\""}}},
        {"quoted delimiter", "\"x\",\"y,z\"", kComma, kQuote, {{"x", "y,z"}}},
        {"quoted line break", "\"a\r\nb\",c\nd", kComma, kQuote, {{"a\r\nb", "c"}, {"d"}}},
        {"CR-only lines are one record", "a,b\rc,d\r", kComma, kQuote, {{"a", "bc", "d"}}},
        {"unclosed qualifier takes the rest", "\"a,b\nc,d\ne", kComma, kQuote, {{"a,b\nc,d\ne"}}},
        {"text after a closing qualifier", "\"a\"b,c", kComma, kQuote, {{"ab", "c"}}},
        {"a qualifier inside a value opens quoting", "x\"a,b\"y,z", kComma, kQuote, {{"xa,by", "z"}}},
        {"delimiter x also splits on X", "1x2X3", QStringLiteral("x"), kQuote, {{"1", "2", "3"}}},
        {"qualifier q also quotes with Q", "Qa,bq,c", kComma, QStringLiteral("q"), {{"a,b", "c"}}},
        {"tab dropped outside quotes", "a\tb,c", kComma, kQuote, {{"ab", "c"}}},
        {"tab kept inside quotes", "\"a\tb\",c", kComma, kQuote, {{"a\tb", "c"}}},
        {"tab as the delimiter", "a\tb,c\r\n", QStringLiteral("\t"), kQuote, {{"a", "b,c"}}},
        {"other control characters dropped", QByteArray("a\x01\x1f" "b", 4), kComma, kQuote, {{"ab"}}},
        {"empty delimiter: one value per line", "a,b\nc", QString(), kQuote, {{"a,b"}, {"c"}}},
        {"two-character delimiter: one value per line", "a,,b\nc", QStringLiteral(",,"), kQuote, {{"a,,b"}, {"c"}}},
        {"empty qualifier: no quoting", "\"a,b\"", kComma, QString(), {{"\"a", "b\""}}},
        {"two-character qualifier: no quoting", "\"a,b\"", kComma, QStringLiteral("\"\""), {{"\"a", "b\""}}},
        {"missing qualifier reads quotes as text", "say \"hi\",x", kComma, QString(), {{"say \"hi\"", "x"}}},
        {"LF as the delimiter", "a\nb", QStringLiteral("\n"), kQuote, {{"a", "b"}}},
        {"delimiter k also splits on the Kelvin sign", "1\xE2\x84\xAA" "2k3K4", QStringLiteral("k"), kQuote,
         {{"1", "2", "3", "4"}}},
        {"non-ASCII delimiter splits on its other case", "a\xC3\xA9" "B\xC3\x89" "c", QString::fromUtf8("\xC3\xA9"), kQuote,
         {{"a", "B", "c"}}},
        {"non-ASCII text around quotes", "\xC3\xA9t\xC3\xA9,\"\xC3\xA0,\xC3\xB6\"\r\n", kComma, kQuote,
         {{QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("\xC3\xA0,\xC3\xB6")}}},
        {"doubled qualifier right after plain text", "ab\"\"cd,e", kComma, kQuote, {{"abcd", "e"}}},
        {"dropped control character before a plain value", "\x01" "ab,\x02" "c\n", kComma, kQuote, {{"ab", "c"}}},
        {"two qualifiers before a plain value", "\"\"b,c\n", kComma, kQuote, {{"b", "c"}}},
        {"plain values ending at the delimiter and the line feed", "ab,cd\nef,gh", kComma, kQuote, {{"ab", "cd"}, {"ef", "gh"}}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row, and the
    // name in the message tells which it was.
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseAll(c.input, c.delimiter, c.qualifier), c.expected) << c.name;
}

TEST(DelimitedParse, EachCallReadsOneRecordAndAStreamAtItsEndGivesNone)
{
    auto stream = TextStream::FromBytes("a,b\r\n");
    EXPECT_EQ(texts(modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote)), (QStringList{"a", "b"}));
    // The line end is consumed together with its record. If it were left in the stream, the next
    // call would find something to read and return a record instead of null.
    EXPECT_TRUE(stream->AtEndOfStream());
    // Null marks the end, as distinct from a blank line, which gives a collection with one empty
    // value. The call is repeated to check that reading past the end keeps giving null.
    EXPECT_EQ(modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote), nullptr);
    EXPECT_EQ(modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote), nullptr);
}

// Each call splits by the delimiter and qualifier it is given, whatever the call before used.
TEST(DelimitedParse, EachRecordIsSplitByItsOwnCallsDelimiterAndQualifier)
{
    // The pair used changes for the second line and changes back for the third, so a setting kept
    // from the previous call would split a line in the wrong places.
    auto stream = TextStream::FromBytes("a;'b,c';d\n'a;b',c;d\n'x;y',z\n");
    const QString semicolon = QStringLiteral(";"), apostrophe = QStringLiteral("'");
    EXPECT_EQ(texts(modGeneral::ParseDelimitedRecord(*stream, semicolon, apostrophe)), (QStringList{"a", "b,c", "d"}));
    // Here the apostrophes and semicolons are plain text, so the line splits once, at its comma,
    // and the apostrophes stay in the value.
    EXPECT_EQ(texts(modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote)), (QStringList{"'a;b'", "c;d"}));
    // The semicolon stands between qualifiers and the comma is no delimiter in this call, so ",z"
    // is added to the quoted text and the line is a single value.
    EXPECT_EQ(texts(modGeneral::ParseDelimitedRecord(*stream, semicolon, apostrophe)), (QStringList{"x;y,z"}));
}

TEST(DelimitedParse, LongValuesAcrossBlocksAreReadWhole)
{
    // Values longer than the stream's block, quoted and not, with a control character to drop and
    // a doubled qualifier at their ends.
    const QByteArray longText(300000, 'x');
    // Of the three quotes after the second long run, two make one literal quote and the third
    // closes the value. The \x01 after the first run must vanish without cutting or splitting it.
    const QByteArray bytes = longText + "\x01,\"" + longText + "\"\"\"\r\n" + longText + "\n";
    const QString text = QString::fromLatin1(longText);
    EXPECT_EQ(parseAll(bytes, kComma, kQuote), (Records{{text, text + "\""}, {text}}));
}

TEST(DelimitedParse, AGivenCollectionIsEmptiedAndFilled)
{
    auto stream = TextStream::FromBytes("a,b,c\r\nd\r\n");
    rt::CollectionPtr first = modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote);
    // The address is taken before the move, because the moved-from pointer no longer gives it.
    rt::Collection* const firstAddress = first.get();
    const rt::CollectionPtr second = modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote, std::move(first));
    EXPECT_EQ(second.get(), firstAddress);
    // The second record is shorter than the first, so values left over from "a,b,c" would show
    // here.
    EXPECT_EQ(texts(second), QStringList{"d"});
    EXPECT_FALSE(second->Exists(QStringLiteral("a")));
}

TEST(DelimitedParse, AValuePastTheLongestAllowedThrowsAsRunningOutOfMemory)
{
    // The limit is not passed with the call but holds for later calls too, so it is saved here and
    // put back at the end. Otherwise the tests after this one would run with a limit of 100.
    const qsizetype saved = modGeneral::MaxValueLength();
    modGeneral::SetMaxValueLength(100);
    // The qualifier is never closed, so all 500 characters belong to one value, five times the
    // limit.
    auto stream = TextStream::FromBytes("\"" + QByteArray(500, 'x'));
    EXPECT_THROW(modGeneral::ParseDelimitedRecord(*stream, kComma, kQuote), std::bad_alloc);
    // A value of exactly the limit is read.
    auto fits = TextStream::FromBytes(QByteArray(100, 'y'));
    // value(0) gives an empty string if no value was read, so a failure shows as a size of 0 and
    // not as an index out of range.
    EXPECT_EQ(texts(modGeneral::ParseDelimitedRecord(*fits, kComma, kQuote)).value(0).size(), 100);
    modGeneral::SetMaxValueLength(saved);
}

TEST(BuildHeadings, RepeatedNamesGetTheFirstFreeSuffix)
{
    auto first = rt::Collection::create();
    for (const char* v : {"Name", "", "Name", "NAME", "Name(1)"})
        first->Add(rt::Variant(v));
    const rt::CollectionPtr h = modGeneral::BuildHeadings(first, true);
    // The empty second value is named by its position. "NAME" equals "Name" apart from case and
    // (1) is taken by the third value, so it gets (2) and keeps its own spelling. The last value
    // clashes with the suffixed heading made before it and takes a suffix on top of its own.
    EXPECT_EQ(texts(h), (QStringList{"Name", "Column 2", "Name(1)", "NAME(2)", "Name(1)(1)"}));
    // Each heading is its own key.
    for (int i = 1; i <= h->Count(); ++i)
        EXPECT_EQ(h->KeyAt(i), h->Item(rt::Variant(i)).toString());
}

TEST(BuildHeadings, WithoutAHeadingRowTheColumnsAreNumbered)
{
    auto first = rt::Collection::create();
    for (const char* v : {"Name", "Name", ""})
        first->Add(rt::Variant(v));
    // Without a heading row the values supply only the number of columns, so the repeated and the
    // empty value make no difference.
    EXPECT_EQ(texts(modGeneral::BuildHeadings(first, false)), (QStringList{"Column 1", "Column 2", "Column 3"}));
    // A first row that holds a "Column 2" of its own.
    auto clash = rt::Collection::create();
    for (const char* v : {"Column 2", ""})
        clash->Add(rt::Variant(v));
    // The name made up for the empty value goes through the same clash check as a name read from
    // the row.
    EXPECT_EQ(texts(modGeneral::BuildHeadings(clash, true)), (QStringList{"Column 2", "Column 2(1)"}));
}

TEST(BuildHeadings, ALineOfManyEqualValuesGetsItsSuffixesInLinearTime)
{
    // A search from 1 for every value would take some 5e9 key tests here.
    const int n = 100000;
    auto first = rt::Collection::create();
    // The two spellings differ only in case, so all values compete for one run of suffixes.
    for (int i = 0; i < n; ++i)
        first->Add(rt::Variant(i % 2 ? "a" : "A"));
    const rt::CollectionPtr h = modGeneral::BuildHeadings(first, true);
    // ASSERT stops the test here on a wrong count, since the items read below rely on it.
    ASSERT_EQ(h->Count(), n);
    EXPECT_EQ(h->Item(rt::Variant(1)).toString(), "A");
    EXPECT_EQ(h->Item(rt::Variant(2)).toString(), "a(1)");
    EXPECT_EQ(h->Item(rt::Variant(3)).toString(), "A(2)");
    // The last value has index n - 1 = 99999, which is odd, so it is "a", and as the first value
    // has no suffix it gets (99999).
    EXPECT_EQ(h->Item(rt::Variant(n)).toString(), QStringLiteral("a(%1)").arg(n - 1));
}

TEST(CollectionHasKey, OnlyAKeyHoldingSomethingCounts)
{
    auto c = rt::Collection::create();
    c->Add(rt::Variant("x"), "Text");
    // This key exists but holds nothing, and must give the same answer as a key that was never
    // added.
    c->Add(rt::Variant::nothing(), "Empty");
    c->Add(rt::Variant(rt::ObjectPtr(rt::Collection::create())), "Object");
    // The key was added as "Text", so this also checks that case is ignored.
    EXPECT_TRUE(modGeneral::CollectionHasKey(c, "text"));
    EXPECT_TRUE(modGeneral::CollectionHasKey(c, "Object"));
    EXPECT_FALSE(modGeneral::CollectionHasKey(c, "Empty"));
    EXPECT_FALSE(modGeneral::CollectionHasKey(c, "Missing"));
    // A null collection gives false and raises no error, so callers need not test for it first.
    EXPECT_FALSE(modGeneral::CollectionHasKey(nullptr, "Text"));
}
