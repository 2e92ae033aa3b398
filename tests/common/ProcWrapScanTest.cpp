// Wrapping long texts (compared with the straightforward cut-and-copy algorithm on random texts) and
// reading a literal for a dictionary field.
#include "common/Proc.h"

#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/ScopedLocale.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using Proc::Flavour;
using rt::Variant;

namespace {

// The wrapping as first written: cut each line off a copy of the rest of the text.
QString referenceWrapText(const QString& text, int width)
{
    // With a width of 0 the loop below would cut empty lines off an unchanged rest and not end.
    if (width >= text.size() || width < 1)
        return text;
    QStringList lines;
    QString rest = text;
    while (rest.size() > width) {
        const QString chunk = rest.left(width);
        const qsizetype blank = chunk.lastIndexOf(QLatin1Char(' '));
        // A blank at index 0 is passed over, since it would make a line of one blank; a later one
        // ends the line and stays on it. "ab cd" at width 4 takes "ab c", finds the blank at 2 and
        // gives "ab " and "cd".
        const QString line = blank > 0 ? chunk.left(blank + 1) : chunk;
        lines << line;
        rest = rest.mid(line.size());
    }
    lines << rest;
    return lines.join(QLatin1Char('\n'));
}

// hardBreak is the line length where no blank fits: the tests pass 86 for the framework and 76 for
// the data library.
QString referenceWrapLongText(const QString& text, int hardBreak)
{
    QStringList lines;
    QString rest = text;
    while (rest.size() > 50) {
        // Index 60 to 70 is the 61st to 71st character. The first blank found there ends the line
        // and stays on it; an earlier blank, as at the 60th, is not seen. So a line cut at a blank
        // has 61 to 71 characters.
        const qsizetype blank = rest.indexOf(QLatin1Char(' '), 60);
        const qsizetype length = (blank >= 0 && blank <= 70) ? blank + 1 : hardBreak;
        lines << rest.left(length);
        rest = rest.mid(length);
    }
    // A cut that takes the whole rest leaves nothing to add: 86 characters give one line with no
    // line break after it.
    if (!rest.isEmpty() || lines.isEmpty())
        lines << rest;
    return lines.join(QLatin1String("\r\n"));
}

// A random text of words and blanks; sparse blanks give long words and hard breaks.
QString randomText(std::mt19937& gen, int length, int blankEvery)
{
    // Both ends count, so a place is a blank once in blankEvery + 1 times on average: 1 makes
    // about half the text blanks, 120 makes words longer than a line common.
    std::uniform_int_distribution<int> pick(0, blankEvery);
    QString s(length, QLatin1Char('x'));
    for (int i = 0; i < length; ++i)
        if (pick(gen) == 0)
            s[i] = QLatin1Char(' ');
        else
            s[i] = QChar(u'a' + char16_t(i % 26));
    return s;
}

// A dictionary field as ScanConstant sees it: "dataType" and "Name" by name.
class TestField : public rt::Object {
public:
    TestField(int type, QString name) : type_(type), name_(std::move(name)) {}
    const rt::MemberTable* memberTable() const override
    {
        // Built on first use and shared by all TestField objects; the getters get the object as an
        // argument, so the table holds no instance's data.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.property<TestField>("dataType", [](TestField& f) { return Variant(std::int16_t(f.type_)); });
            t.property<TestField>("Name", [](TestField& f) { return Variant(f.name_); });
            return t;
        }();
        return &table;
    }

private:
    int type_;
    QString name_;
};

rt::ObjectPtr field(int type, const QString& name = QStringLiteral("Amount"))
{
    return std::make_shared<TestField>(type, name);
}

struct Raised {
    int number = 0;
    QString source, description;
};
Raised raisedBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.source(), e.description()};
    }
    return {};
}

}  // namespace

TEST(ProcWrap, SameLinesAsTheCutAndCopyAlgorithmOnRandomTexts)
{
    std::mt19937 gen(31);
    for (int round = 0; round < 300; ++round) {
        const int length = std::uniform_int_distribution<int>(0, 400)(gen);
        const int blankEvery = std::uniform_int_distribution<int>(1, 120)(gen);
        const QString text = randomText(gen, length, blankEvery);
        // -1 and 0 are drawn as well, for the widths that leave the text unwrapped.
        const int width = std::uniform_int_distribution<int>(-1, 90)(gen);
        ASSERT_EQ(Proc::WrapText(text, width), referenceWrapText(text, width))
            << "width " << width << " text \"" << text.toStdString() << '"';
        ASSERT_EQ(Proc::WrapLongText(text), referenceWrapLongText(text, 86)) << text.toStdString();
        ASSERT_EQ(Proc::WrapLongText(text, Flavour::DataLibrary), referenceWrapLongText(text, 76)) << text.toStdString();
    }
}

TEST(ProcWrap, EdgesOfTheLineRules)
{
    // The rows lie on both sides of the limits: 50 and 51 for wrapping at all, 86 and 87 for the
    // hard break, 60th, 61st, 71st and 72nd for the blank. The 200 blanks break at the first blank
    // in reach: lines of 61, 61, 61 and 17.
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", ""},
        {"exactly 50", QString(50, 'a')},
        {"51 without blanks", QString(51, 'a')},
        {"exactly one hard line", QString(86, 'a')},
        {"hard line and one more", QString(87, 'a')},
        {"blank at the 61st", QString(60, 'a') + ' ' + QString(40, 'b')},
        {"blank at the 71st", QString(70, 'a') + ' ' + QString(40, 'b')},
        {"blank at the 72nd", QString(71, 'a') + ' ' + QString(40, 'b')},
        {"blank at the 60th", QString(59, 'a') + ' ' + QString(40, 'b')},
        {"only blanks", QString(200, ' ')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Proc::WrapLongText(c.text), referenceWrapLongText(c.text, 86)) << c.name;
        EXPECT_EQ(Proc::WrapLongText(c.text, Flavour::DataLibrary), referenceWrapLongText(c.text, 76)) << c.name;
        for (int width : {1, 2, 5, 50, 86})
            EXPECT_EQ(Proc::WrapText(c.text, width), referenceWrapText(c.text, width)) << c.name << " width " << width;
    }
}

TEST(ProcWrap, AnEightyThousandCharacterTextWrapsWhole)
{
    // Long texts keep every character: the lines joined again give the text back.
    std::mt19937 gen(7);
    const QString text = randomText(gen, 80000, 9);
    QString joined = Proc::WrapText(text, 40);
    // The text itself has letters and blanks only, so what is removed here was put in by the
    // wrapping.
    joined.remove(QLatin1Char('\n'));
    EXPECT_EQ(joined, text);
    joined = Proc::WrapLongText(text);
    joined.remove(QStringLiteral("\r\n"));
    EXPECT_EQ(joined, text);
}

// Booleans come back as 0 or 1 in 16 bits, so "-1" gives 1 and "0.4" rounds to 0. Numbers come
// back as a double whatever the field's type, and reading stops at the blank in "3.25 rest"; the
// text types take the whole literal, blanks and commas included.
TEST(ProcScanConstant, ReadsALiteralByTheFieldsType)
{
    rt::FakeHost host;
    host.clock->current = rt::DateSerial(2024, 6, 15);
    ScopedLocale locale(rt::Locale::englishUK());

    struct Case {
        const char* name;
        int type;
        QString text;
        Variant expected;
    } cases[] = {
        {"boolean number 0", 1, "0", Variant(std::int16_t(0))},
        {"boolean -1", 1, "-1", Variant(std::int16_t(1))},
        {"boolean 1", 1, "1", Variant(std::int16_t(1))},
        {"boolean rounding to 0", 1, "0.4", Variant(std::int16_t(0))},
        {"boolean False", 1, "False", Variant(std::int16_t(0))},
        {"boolean no", 1, "no", Variant(std::int16_t(0))},
        {"boolean TRUE", 1, "TRUE", Variant(std::int16_t(1))},
        {"boolean Yes", 1, "Yes", Variant(std::int16_t(1))},
        {"integer", 3, "42", Variant(42.0)},
        {"long -1", 4, "-1", Variant(-1.0)},
        {"single with a point", 6, "12.5", Variant(12.5)},
        {"double with a point", 7, " 3.25 rest", Variant(3.25)},
        {"double with a point and nothing after it", 7, "3.", Variant(3.0)},
        {"text", 10, "Smith & Co", Variant("Smith & Co")},
        {"memo-like text type 18", 18, "a, b", Variant("a, b")},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        Variant value = "untouched";
        ASSERT_TRUE(Proc::ScanConstant(text, field(c.type), value)) << c.name;
        EXPECT_TRUE(value == c.expected) << c.name << ": " << value.toString().toStdString();
        EXPECT_EQ(value.type(), c.expected.type()) << c.name;
    }
}

TEST(ProcScanConstant, DatesAreCompletedAndTheCallersTextRewritten)
{
    rt::FakeHost host;
    host.clock->current = rt::DateSerial(2024, 6, 15);
    ScopedLocale locale(rt::Locale::englishUK());
    // Both types read a date: "0512" is completed with the clock's year to 5 December 2024, and
    // the caller's text gets the completed form with its time.
    for (int type : {8, 22}) {
        QString text = "0512";
        Variant value;
        ASSERT_TRUE(Proc::ScanConstant(text, field(type, "Due"), value));
        EXPECT_EQ(text, "05/12/2024 00:00");
        ASSERT_TRUE(rt::IsDate(value));
        EXPECT_EQ(value.toDate().serial, rt::DateSerial(2024, 12, 5).serial);
    }
}

// "-5" counts as no token for type 7, although the table above reads "-1" for types 1 and 4. A
// failure overwrites the caller's value with Null, so a default set beforehand does not survive.
TEST(ProcScanConstant, NoTokenGivesFalseAndValueNull)
{
    for (const QString& t : {QString(), QString("   "), QString("-5"), QString("(x)"), QString("\"\"")}) {
        QString text = t;
        Variant value = 3;
        EXPECT_FALSE(Proc::ScanConstant(text, field(7), value)) << t.toStdString();
        EXPECT_TRUE(value.isNull());
    }
}

// 13344 stands for a literal that is no boolean or number, 13333 for one that is no date, and
// 12334 for a field type that is not handled, whatever the text. As a boolean "2" is refused where
// "1" and "-1" are taken, and "1.x" fails although "3." is accepted as a number.
TEST(ProcScanConstant, ErrorsNameTheField)
{
    rt::FakeHost host;
    host.clock->current = rt::DateSerial(2024, 6, 15);
    ScopedLocale locale(rt::Locale::englishUK());
    struct Case {
        int type;
        QString text;
        int number;
        QString description;
    } cases[] = {
        {1, "2", 13344, "Boolean expected in field Paid"},
        {1, "maybe", 13344, "Boolean expected in field Paid"},
        {3, "abc", 13344, "Number expected in field Paid"},
        {7, "1.x", 13344, "Number expected in field Paid"},
        {8, "abc", 13333, "Date or time expected in field Paid"},
        {22, "3299", 13333, "Date or time expected in field Paid"},
        {5, "12", 12334, "Unknown datatype 5 for variable Paid"},
        {12, "memo", 12334, "Unknown datatype 12 for variable Paid"},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        Variant value;
        const Raised r = raisedBy([&] { Proc::ScanConstant(text, field(c.type, "Paid"), value); });
        EXPECT_EQ(r.number, c.number) << c.text.toStdString();
        EXPECT_EQ(r.source, "ScanConstant");
        EXPECT_EQ(r.description, c.description);
    }
}
