// The utility module's blank test, token readers, text routines and collection helpers.
#include "common/Proc.h"

#include "platform/runtime/Collection.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"

#include <gtest/gtest.h>

using Proc::Flavour;
using rt::Variant;

namespace {

// An object whose default member answers a fixed value.
class ValueObject : public rt::Object {
public:
    explicit ValueObject(Variant v) : value(std::move(v)) {}
    // IsBlank has to look through the object to this value: in the table below "  " makes the
    // object blank and "x" does not.
    Variant defaultValue() const override { return value; }
    Variant value;
};

// An object with no indexed default member (item raises 438).
class PlainObject : public rt::Object {};

// A keyed list that answers Nothing for a missing key.
class NothingList : public rt::Object {
public:
    // A missing key raises no error here, so ItemExists has to look at the answer too: 1 for
    // "here" counts as found, Nothing for "gone" does not.
    Variant item(const Variant& key) const override
    {
        return key.toString() == QLatin1String("here") ? Variant(1) : Variant::nothing();
    }
};

// 0 means f returned normally, so a test that expects an error fails if none comes.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(ProcBlank, TableOfValues)
{
    struct Case {
        const char* name;
        Variant value;
        bool framework;
        bool dataLibrary;
    };
    // Text is blank when it is empty, all blanks or exactly the marker, lower case included; the
    // marker with blanks around it is not trimmed first and counts as a value. Zero and False are
    // values. The byte array is the one row where the two flavours differ.
    const Case cases[] = {
        {"Null", Variant::null(), true, true},
        {"Empty", Variant(), true, true},
        {"three blanks", "   ", true, true},
        {"empty text", "", true, true},
        {"marker lower case", "**blank**", true, true},
        {"marker with blanks around", " **BLANK** ", false, false},
        {"tab is not a blank", "\t", false, false},
        {"number 0", 0, false, false},
        {"text 0", "0", false, false},
        {"False", false, false, false},
        {"error value", Variant::error(2042), false, false},
        {"byte array", Variant(QByteArray("x")), true, false},
        {"Nothing", Variant::nothing(), true, true},
        {"object with blank default", std::make_shared<ValueObject>(Variant("  ")), true, true},
        {"object with a value", std::make_shared<ValueObject>(Variant("x")), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Proc::IsBlank(c.value), c.framework) << c.name;
        EXPECT_EQ(Proc::IsBlank(c.value, Flavour::DataLibrary), c.dataLibrary) << c.name;
    }
}

// Positions count from 1. A match moves pos just past the word, not past the blanks behind it: "
// by x" skips two blanks, matches 3 to 4 and leaves pos at 5, the blank. A failed match leaves pos
// alone, so a caller can try another word at the same place.
TEST(ProcTokens, MatchWord)
{
    struct Case {
        const char* text;
        int pos;
        const char* word;
        bool ok;
        int posAfter;
    };
    // The empty word asks whether just blanks are left: true for "ab   " from 3, and pos stays at
    // 3 since the blanks are not consumed.
    const Case cases[] = {
        {"get (a)", 1, "GET", true, 4},
        {"getter", 1, "get", true, 4},            // prefix match, no word boundary
        {"  by x", 1, "By", true, 5},             // blanks skipped before the word
        {"  by x", 1, "sort", false, 1},          // no match leaves pos where it was
        {"ab   ", 3, "", true, 3},                // empty word: only blanks remain
        {"ab   ", 1, "", false, 1},
        {"ab", 3, "", true, 3},                   // at the end
        {"ab", 2, "bc", false, 2},                // runs past the end
        {"x @(a)", 2, "@", true, 4},
    };
    for (const Case& c : cases) {
        int pos = c.pos;
        EXPECT_EQ(Proc::MatchWord(QString::fromUtf8(c.text), pos, QString::fromUtf8(c.word)), c.ok) << c.text;
        EXPECT_EQ(pos, c.posAfter) << c.text << " / " << c.word;
    }
}

struct TokenCase {
    QString text;
    int pos;
    bool ok;
    QString token;
    int posAfter;
};

// A token ends before its stop character and pos stays on that character. In "  Customer.Name" the
// first name fills 3 to 10 and pos becomes 11, the point, so the caller has to step over it. The
// second row does so in "Customer.Name": it starts at 10, behind the point at 9.
TEST(ProcTokens, FrameworkGetToken)
{
    const TokenCase cases[] = {
        {"  Customer.Name", 1, true, "Customer", 11},
        {"Customer.Name", 10, true, "Name", 14},
        {"\"\"", 1, false, "", 1},                      // empty quoted string
        {"\"a b.c\"x", 1, true, "a b.c", 8},            // quotes keep stops, pos past the closing quote
        {"\"open", 1, true, "open", 6},                 // unterminated runs to the end
        {"\"a\"\"b\" c", 1, true, "a", 4},              // no doubled quotes here
        {".Name", 1, false, "", 1},                     // a stop character first
        {"   ", 1, false, "", 1},
        {"10:30", 1, true, "10:30", 6},                 // ":" and "@" are not stops here
        {"a@b=c", 1, true, "a@b", 4},
        {"x*y", 1, true, "x", 2},
        {"name;rest", 1, true, "name", 5},
    };
    for (const TokenCase& c : cases) {
        int pos = c.pos;
        QString token = "junk";
        EXPECT_EQ(Proc::GetToken(c.text, pos, token), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(token, c.token) << c.text.toStdString();
        }
        EXPECT_EQ(pos, c.posAfter) << c.text.toStdString();
    }
}

TEST(ProcTokens, DataLibraryGetToken)
{
    struct Case {
        QString text;
        QString stops;
        bool ok;
        QString token;
        int posAfter;
    };
    // Empty stops stand for the built-in set, which here holds ":" and "@" as well as the point.
    // Stops given by the caller replace that set: with "," the blank in "a b,c" stays in the token
    // and pos stops at 4, the comma.
    const Case cases[] = {
        {"  Customer.Name", "", true, "Customer", 11},
        {"10:30", "", true, "10", 3},
        {"a@b", "", true, "a", 2},
        {"@b", "", false, "", 1},
        {"\"a\"\"b\" c", "", true, "a\"b", 7},          // doubled quote is one; pos at the blank
        {"\"\"", "", false, "", 1},
        {"\"\"\"\"", "", true, "\"", 5},                // just a quote character
        {"\"open\"\"", "", true, "open\"", 8},          // unterminated after a doubled quote
        {"a b,c", ",", true, "a b", 4},                 // the caller's stops only
        {"\"x\"", "\",", false, "", 1},                 // stop test before the quote test
        {"  ", "", false, "", 1},
    };
    for (const Case& c : cases) {
        int pos = 1;
        QString token;
        EXPECT_EQ(Proc::GetToken(c.text, pos, token, c.stops), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(token, c.token) << c.text.toStdString();
        }
        EXPECT_EQ(pos, c.posAfter) << c.text.toStdString();
    }
}

// Unlike GetToken, GetEscapedToken succeeds on an empty pair of quotes and moves pos to 3, so the
// result, not the token, tells a caller whether something was read. Empty stops mean no stops
// here, so "a b c" is read whole and pos ends at 6.
TEST(ProcTokens, GetEscapedToken)
{
    struct Case {
        QString text;
        QString stops;
        bool ok;
        QString token;
        int posAfter;
    };
    const Case cases[] = {
        {"\"\"", ",", true, "", 3},                     // an empty quoted token counts
        {"\"a\\\"b\" x", ",", true, "a\"b", 7},         // backslash escape
        {"\"a\"\"b\"", ",", true, "a\"b", 7},           // doubled quote
        {"\"ab\\", ",", true, "ab\\", 5},               // a final backslash is itself
        {"abYc", "xy", true, "ab", 3},                  // stops without regard to case
        {"a b c", "", true, "a b c", 6},                // no stops: to the end, blanks included
        {",a", ",", false, "", 1},
        {"   ", ",", false, "", 1},
    };
    for (const Case& c : cases) {
        int pos = 1;
        QString token;
        EXPECT_EQ(Proc::GetEscapedToken(c.text, pos, token, c.stops), c.ok) << c.text.toStdString();
        EXPECT_EQ(token, c.token) << c.text.toStdString();
        EXPECT_EQ(pos, c.posAfter) << c.text.toStdString();
    }
}

// start counts from 1 and moves past the separator, so each call may name a different one. Here
// "one" ends at 3 and the line end fills 4 and 5, giving 6; "two" and " AND " fill 6 to 13, and
// "three" is read from 14.
TEST(ProcTokens, NextFieldWalksSeparatedText)
{
    const QString text = "one\r\ntwo AND three\r\n";
    int start = 1;
    QString field;
    ASSERT_TRUE(Proc::NextField(text, start, "\r\n", field));
    EXPECT_EQ(field, "one");
    EXPECT_EQ(start, 6);
    ASSERT_TRUE(Proc::NextField(text, start, " and ", field));  // separator without regard to case
    EXPECT_EQ(field, "two");
    ASSERT_TRUE(Proc::NextField(text, start, "\r\n", field));
    EXPECT_EQ(field, "three");
    EXPECT_EQ(start, text.size() + 1);
    // Past the end there is no field, so a text that ends in a separator gives no empty last
    // field. SplitToCollection, further down, does count one.
    EXPECT_FALSE(Proc::NextField(text, start, "\r\n", field));

    start = 1;
    ASSERT_TRUE(Proc::NextField("last", start, ";", field));  // no separator: the rest
    EXPECT_EQ(field, "last");
    EXPECT_EQ(start, 5);
}

TEST(ProcText, ReplaceAll)
{
    struct Case {
        QString text, find, replacement, expected;
    };
    // Matching ignores case. After a replacement the search goes on behind the inserted text: in
    // "aa" the first a becomes "aa", then the original second a does, giving four letters. An
    // empty find text gives the text back unchanged.
    const Case cases[] = {
        {"%s1%s1", "%s1", "x", "xx"},
        {"a**b", "*", "%", "a%%b"},
        {"Path $APPPATH and $apppath", "$AppPath", "/opt", "Path /opt and /opt"},
        {"aa", "a", "aa", "aaaa"},              // inserted text is not searched again
        {"abc", "", "x", "abc"},
        {"abc", "z", "x", "abc"},
        {"hh:nn", "HH", "07", "07:nn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Proc::ReplaceAll(c.text, c.find, c.replacement), c.expected) << c.text.toStdString();
}

// Quote doubles the mark inside the text and adds one at both ends. Unquote trims, takes off a
// surrounding pair of quotes and trims again, so the blanks just inside the quotes go too.
TEST(ProcText, QuoteUnquoteStrip)
{
    EXPECT_EQ(Proc::Quote("it's", "'"), "'it''s'");
    EXPECT_EQ(Proc::Quote("say \"hi\"", "\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(Proc::Unquote("  \" a b \"  "), "a b");
    EXPECT_EQ(Proc::Unquote("\"\""), "\"\"");  // two characters: left as they are
    EXPECT_EQ(Proc::Unquote(" \"x "), "\"x");
    EXPECT_EQ(Proc::StripPunctuation("a b.c:d,e;f'g"), "abcdefg");
}

TEST(ProcText, PadRight)
{
    struct Case {
        Variant value;
        int width;
        QString fill, expected;
    };
    // The fill has to be exactly one character; with "" or "--" the result is empty rather than
    // unpadded. The trimmed length decides between padding and cutting: "  ab  " trims to 2, below
    // 4, and is padded to "ab..", while " abcd" trims to 4, is not shorter, and is cut from the
    // untrimmed value, which loses the d.
    const Case cases[] = {
        {"ab", 5, " ", "ab   "},
        {"abcdef", 3, " ", "abc"},
        {"ab", 5, "", ""},
        {"ab", 5, "--", ""},
        {Variant::null(), 3, "*", "***"},
        {"  ab  ", 4, ".", "ab.."},   // trimmed when shorter
        {" abcd", 4, ".", " abc"},    // else the first characters of the untrimmed value
        {12, 4, "0", "1200"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Proc::PadRight(c.value, c.width, c.fill), c.expected) << c.expected.toStdString();
}

TEST(ProcText, AddToListAndNullToZero)
{
    QString list;
    Proc::AddToList(list, "a", ", ");
    Proc::AddToList(list, "  ", ", ");
    Proc::AddToList(list, "b", ", ");
    EXPECT_EQ(list, "a, b");

    EXPECT_EQ(Proc::NullToZero(Variant::null()), 0.0);
    EXPECT_EQ(Proc::NullToZero(Variant(2.5)), 2.5);
    EXPECT_EQ(errorOf([] { Proc::NullToZero(Variant("abc")); }), rt::errTypeMismatch);
}

TEST(ProcText, WrapText)
{
    EXPECT_EQ(Proc::WrapText("short", 5), "short");
    // The first five characters are "aaa b"; the line ends after their last blank, which stays on
    // it, and "bbb ccc" goes on in the same way.
    EXPECT_EQ(Proc::WrapText("aaa bbb ccc", 5), "aaa \nbbb \nccc");
    EXPECT_EQ(Proc::WrapText("abcdefghij", 4), "abcd\nefgh\nij");
    EXPECT_EQ(Proc::WrapText(" abcdef", 4), " abc\ndef");  // a blank at the line's start does not count
}

TEST(ProcText, WrapLongText)
{
    const QString sixty(60, 'x');
    EXPECT_EQ(Proc::WrapLongText(sixty), sixty);

    const QString hundred(100, 'x');
    // Without a blank to break at, the framework cuts after 86 characters and the data library
    // after 76: 86 + 14 and 76 + 24.
    EXPECT_EQ(Proc::WrapLongText(hundred), QString(86, 'x') + "\r\n" + QString(14, 'x'));
    EXPECT_EQ(Proc::WrapLongText(hundred, Flavour::DataLibrary), QString(76, 'x') + "\r\n" + QString(24, 'x'));

    // A blank as the 65th character ends the first line and stays on it.
    const QString withBlank = QString(64, 'a') + " " + QString(40, 'b');
    EXPECT_EQ(Proc::WrapLongText(withBlank), QString(64, 'a') + " \r\n" + QString(40, 'b'));
    // A blank only after the 71st character does not count.
    const QString lateBlank = QString(75, 'a') + " " + QString(30, 'b');
    EXPECT_EQ(Proc::WrapLongText(lateBlank), lateBlank.left(86) + "\r\n" + lateBlank.mid(86));
    // Exactly one hard line leaves no empty line behind.
    EXPECT_EQ(Proc::WrapLongText(QString(86, 'x')), QString(86, 'x'));
}

TEST(ProcText, FormatDuration)
{
    // One day, 2 hours, 3 minutes and 4 seconds.
    const Variant value = Variant::date(1.0 + (2 * 3600 + 3 * 60 + 4) / 86400.0);
    // Days are counted into the hours, 24 + 2 = 26, and an empty format stands for hh:nn:ss.
    EXPECT_EQ(Proc::FormatDuration(value, ""), "26:03:04");
    EXPECT_EQ(Proc::FormatDuration(value, "HH h NN m"), "26 h 03 m");
    EXPECT_EQ(Proc::FormatDuration(Variant::date(59.0 / 86400.0), "nn:ss"), "00:59");
    // The value is 43199.6 seconds; cutting off the fraction would show 11:59:59.
    EXPECT_EQ(Proc::FormatDuration(Variant::date(0.5 - 0.4 / 86400.0), ""), "12:00:00");  // rounded to the second

    // Only the data library knows the named time formats.
    const Variant afternoon = Variant::date(14.5 / 24.0);
    EXPECT_EQ(Proc::FormatDuration(afternoon, "Medium Time", Flavour::DataLibrary), "02:30 PM");
    EXPECT_EQ(Proc::FormatDuration(afternoon, "short time", Flavour::DataLibrary),
              rt::Locale::current().formatShortTime(afternoon.toDate()));
    EXPECT_EQ(Proc::FormatDuration(afternoon, "Long Time", Flavour::DataLibrary),
              rt::Locale::current().formatLongTime(afternoon.toDate()));
    EXPECT_EQ(Proc::FormatDuration(afternoon, "Short Time"), "Short Time");  // letters without h, n or s pairs
}

TEST(ProcText, CheckDateCompletesTypedDates)
{
    rt::FakeHost host;
    // The clock supplies the parts a typed date leaves out: "0512" gets the year 2024, and "15"
    // gets June 2024.
    host.clock->current = rt::DateSerial(2024, 6, 15);
    // Noon, so that "NOW" with dateOnly shows the time being dropped.
    host.clock->current.serial += 0.5;
    // Puts the day before the month, which makes "0512" 5 December and not 12 May.
    rt::Locale::setCurrent(rt::Locale::englishUK());

    struct Case {
        Variant input;
        bool dateOnly;
        bool ok;
        QString expected;
    };
    const Case cases[] = {
        {"0512", true, true, "05/12/2024"},
        {"15", true, true, "15/06/2024"},
        {"051223", true, true, "05/12/2023"},
        {"05121999", true, true, "05/12/1999"},
        {"NOW", true, true, "15/06/2024"},
        {"0512", false, true, "05/12/2024 00:00"},
        {"5/12/2024", true, true, "05/12/2024"},
        {Variant::date(rt::DateSerial(2001, 2, 3).serial), true, true, "03/02/2001"},
    };
    for (const Case& c : cases) {
        Variant v = c.input;
        EXPECT_EQ(Proc::CheckDate(v, c.dateOnly), c.ok) << c.expected.toStdString();
        EXPECT_EQ(v.toString(), c.expected);
    }

    // "3299" has the digits of a day and month, but 32 and 99 are neither. A refused input must be
    // left as it was, Null included.
    for (const Variant& bad : {Variant("abc"), Variant("3299"), Variant::null()}) {
        Variant v = bad;
        EXPECT_FALSE(Proc::CheckDate(v, true));
        EXPECT_TRUE(v == bad);
    }
}

TEST(ProcCollections, ItemExists)
{
    auto strict = rt::Collection::create();
    strict->Add(1, "One");
    // The key is there but holds no object, and ItemExists must answer false for it both by key
    // and by position 2.
    strict->Add(Variant::nothing(), "Empty");
    auto lenient = rt::Collection::create(rt::Collection::Policy::Lenient);
    lenient->Add(1, "One");

    EXPECT_TRUE(Proc::ItemExists(strict, "one"));
    EXPECT_FALSE(Proc::ItemExists(strict, "two"));
    EXPECT_FALSE(Proc::ItemExists(strict, "Empty"));   // an empty object reference
    EXPECT_TRUE(Proc::ItemExists(strict, 1));
    EXPECT_FALSE(Proc::ItemExists(strict, 2));         // by position, the same rule
    EXPECT_FALSE(Proc::ItemExists(strict, 3));
    EXPECT_TRUE(Proc::ItemExists(lenient, "ONE"));
    EXPECT_FALSE(Proc::ItemExists(lenient, "two"));    // not fooled by the lenient Empty answer
    EXPECT_TRUE(Proc::ItemExists(std::make_shared<NothingList>(), "here"));
    EXPECT_FALSE(Proc::ItemExists(std::make_shared<NothingList>(), "gone"));
    // An object that has no item member at all counts as having the item: error 438 does not mean
    // missing.
    EXPECT_TRUE(Proc::ItemExists(std::make_shared<PlainObject>(), "x"));  // 438: no such member
    EXPECT_FALSE(Proc::ItemExists(Variant::nothing(), "x"));
}

// The caller sizes the array and element 0 is unused, so four elements hold items 1 to 3. Items
// are trimmed and lose their quotes, and an empty text gives one empty item.
TEST(ProcCollections, SplitToArray)
{
    struct Case {
        QString text;
        int count;
        QStringList items;  // items 1..3
    };
    const Case cases[] = {
        {"a\tb", 2, {"a", "b", ""}},
        {"a\t \"b\" \tc", 3, {"a", "b", "c"}},
        {"a\tb\tc\td", 4, {"a", "b", "c"}},  // more than fit: the rest is dropped
        {"", 1, {"", "", ""}},
    };
    for (const Case& c : cases) {
        QVector<QString> items(4);
        int count = -1;
        Proc::SplitToArray(c.text, "\t", items, count);
        EXPECT_EQ(count, c.count) << c.text.toStdString();
        EXPECT_EQ(QStringList(items.begin() + 1, items.end()), c.items) << c.text.toStdString();
    }
    QVector<QString> one(2);
    int count = 0;
    Proc::SplitToArray("aXbxc", "x", one, count);  // separator without regard to case
    // The count stops one above the last index: "aXbxc" has three parts, but with room for one
    // item the count is 2, as it was 4 with room for three. Such a count tells the caller that
    // items were dropped; a loop up to it would run out of the array.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(one[1], "a");
}

TEST(ProcCollections, BuildingCollections)
{
    auto split = Proc::SplitToCollection(" a ;\"b\";", ";");
    ASSERT_EQ(split->Count(), 3);
    EXPECT_EQ(split->Item(1).toString(), "a");
    EXPECT_EQ(split->Item(2).toString(), "b");
    EXPECT_EQ(split->Item(3).toString(), "");
    EXPECT_EQ(Proc::SplitToCollection("", ";")->Count(), 1);

    auto first = rt::Collection::create();
    first->Add("x", "k");
    auto joined = Proc::JoinCollections(first, nullptr);
    joined = Proc::JoinCollections(joined, Proc::ArrayToCollection({"y", 2}));
    ASSERT_EQ(joined->Count(), 3);
    EXPECT_EQ(joined->KeyAt(1), "");  // keys are not kept
    EXPECT_EQ(joined->Item(3).toLong(), 2);

    // Keys are the values as text without regard to case, so "red" after "Red" adds no second
    // item, and neither does Null: five values give three items.
    auto keyed = Proc::ArrayToKeyedCollection({"Red", "red", Variant::null(), "Blue", 7});
    ASSERT_EQ(keyed->Count(), 3);
    EXPECT_EQ(keyed->Item("BLUE").toString(), "Blue");
    EXPECT_EQ(keyed->Item("7").toLong(), 7);

    EXPECT_EQ(Proc::NewArray(2).toArray().ubound(), 2);
}

TEST(ProcCollections, ReplaceItem)
{
    // ReplaceItem changes the collection in place, so each round builds its own.
    auto make = [] { return Proc::ArrayToCollection({"a", "b", "c"}); };
    auto texts = [](const rt::CollectionPtr& c) {
        QStringList out;
        for (const Variant& v : *c)
            out << v.toString();
        return out;
    };
    for (auto [position, expected] : {std::pair{1, QStringList{"X", "b", "c"}}, std::pair{2, QStringList{"a", "X", "c"}},
                                      std::pair{3, QStringList{"a", "b", "X"}}}) {
        auto c = make();
        Proc::ReplaceItem(*c, position, "X");
        EXPECT_EQ(texts(c), expected) << position;
    }
    auto single = Proc::ArrayToCollection({"a"});
    Proc::ReplaceItem(*single, 1, "X");
    EXPECT_EQ(texts(single), QStringList{"X"});
}
