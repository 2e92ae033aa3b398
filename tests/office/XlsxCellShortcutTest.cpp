// The sheet scanner reads most cells whole in one step and falls back to reading token by token for
// anything unusual. Both ways must give the same: the same values for what they accept and the same
// failure for what they refuse. Each case here is read both ways and the outcomes compared; the
// cases sit on both sides of what the one-step reading takes.
#include "XlsxTestPackage.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/office/XlsxSheetScanner.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <charconv>
#include <cmath>
#include <string>
#include <gtest/gtest.h>

using office::XlsxReader;
using office::XlsxSheetScanner;
using xlsxtest::Book;

namespace {

// The used range and every row of it, or the failure's text.
struct ShortcutOutcome {
    // Stays at its default when opening the package or the sheet fails before the range is known,
    // so two early failures still compare equal here.
    office::XlsxRange used;
    // The first entry is row used.firstRow, not row 1, and each entry starts at column
    // used.firstColumn. A row without cells inside the range still has its entry.
    std::vector<QVector<rt::Variant>> rows;
    // Empty when the whole reading succeeded. Rows read before a failure stay in the list above,
    // so they are compared as well.
    QString failure;
};

// Switches the one-step reading of cells on or off for a scope.
class ShortcutSwitch {
public:
    // The setting belongs to the scanner class and not to one reader, so the switch has to be made
    // before the reader is opened and must outlive it.
    explicit ShortcutSwitch(bool on) { XlsxSheetScanner::setCellShortcut(on); }
    // Goes back to on, whatever was set before, also when an exception leaves the scope. Scopes of
    // this kind therefore follow one another; an inner one that ends would turn the shortcut on
    // for the rest of an outer one.
    ~ShortcutSwitch() { XlsxSheetScanner::setCellShortcut(true); }
    // A copy would have a destructor of its own and turn the shortcut on in the middle of the
    // scope.
    ShortcutSwitch(const ShortcutSwitch&) = delete;
    ShortcutSwitch& operator=(const ShortcutSwitch&) = delete;
};

// Puts the sheet's text into a workbook as it is given, damaged or cut short, around which
// everything else is in order. The cases rely on the fixed surroundings: one shared string, so
// that index 0 exists and index 1 does not, and two cell styles.
QByteArray shortcutPackage(const std::string& sheet)
{
    Book b;
    b.sheets = {{"Sheet1", sheet}};
    b.sharedStrings = xlsxtest::sharedStringsXml("<si><t>shared</t></si>");
    // A cell's s attribute is a position in the second list: s="0" leads to format 0, s="1" to
    // format 164, the date format defined in the first list.
    b.styles = xlsxtest::stylesXml({{164, "yyyy-mm-dd"}}, {0, 164});
    return xlsxtest::bookPackage(b);
}

// Reads the active sheet in full and turns a refusal into text, so that a failed reading can be
// compared like a successful one.
ShortcutOutcome shortcutRead(const QByteArray& package, bool shortcut)
{
    // Declared outside the try block, so the reader and the sheet inside it are gone before the
    // shortcut is switched back on.
    const ShortcutSwitch on(shortcut);
    ShortcutOutcome out;
    try {
        auto reader = XlsxReader::openData(package, QStringLiteral("t.xlsx"));
        auto s = reader->openSheet(reader->activeSheet());
        out.used = s->usedRange();
        // The test for an empty range stands in the loop's condition: a sheet without values gives
        // no rows at all, whatever numbers an empty range holds.
        for (int r = out.used.firstRow; !out.used.isEmpty() && r <= out.used.lastRow; ++r)
            out.rows.push_back(s->readRow(r, out.used.firstColumn, out.used.lastColumn));
    } catch (const rt::RuntimeError& e) {
        // Another error number is reported here but its text is still kept, so the comparison of
        // both ways goes on. Exceptions of other types are not caught and end the test.
        EXPECT_EQ(e.number(), office::errXlsxUnreadable);
        out.failure = e.description();
    }
    return out;
}

// Reads the package both ways; the outcome of the one-step way.
ShortcutOutcome shortcutBothWays(const QByteArray& package, const char* what)
{
    // Each reading opens its own reader on the same bytes, so nothing the first one has worked out
    // can help the second.
    const ShortcutOutcome quick = shortcutRead(package, true);
    const ShortcutOutcome slow = shortcutRead(package, false);
    // These are EXPECT and not ASSERT checks because the function returns a value, and a fatal
    // assertion of GoogleTest can only stand in a function returning void. The failure texts have
    // to agree in full, not just in the part a caller looks for.
    EXPECT_EQ(quick.failure, slow.failure) << what;
    EXPECT_EQ(quick.used, slow.used) << what;
    EXPECT_EQ(quick.rows, slow.rows) << what;
    return quick;
}

// The cells go in unchecked, so they may be damaged. Cells without a reference count from column
// A, as nothing stands before them in the row.
std::string shortcutRow(const std::string& cells) { return xlsxtest::sheetXml("<row r=\"1\">" + cells + "</row>"); }

// Agreement of the two ways alone would let both be wrong together, so the value of A1 is also
// checked against a known one. Where A1 is meant to be blank, some cases add a B1 with a value to
// give the sheet a used range.
TEST(XlsxCellShortcut, CellsReadTheSameBothWays)
{
    const QString text = QStringLiteral("a b");
    // Two expected values need working out. The date style turns serial 2 into 2 January 1900,
    // which is 3 days after 30 December 1899, hence date(3). In a_x0041_ the escape stands for the
    // letter A, which leaves aA.
    const struct {
        const char* what;
        std::string cells;
        rt::Variant a1;  // the value of A1 when the sheet is read
    } cases[] = {
        // Forms read in one step.
        {"number", "<c r=\"A1\"><v>1.5</v></c>", rt::Variant(1.5)},
        {"inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>a b</t></is></c>", rt::Variant(text)},
        {"inline string kept as written", "<c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x </t></is></c>", rt::Variant(QStringLiteral(" x "))},
        {"empty cell", "<c r=\"A1\" s=\"1\"/><c r=\"B1\"><v>2</v></c>", rt::Variant()},
        {"cell without content", "<c r=\"A1\"></c><c r=\"B1\"><v>2</v></c>", rt::Variant()},
        {"empty value", "<c r=\"A1\"><v></v></c><c r=\"B1\"><v>2</v></c>", rt::Variant()},
        {"empty inline text", "<c r=\"A1\" t=\"inlineStr\"><is><t></t></is></c>", rt::Variant(QString())},
        {"shared string", "<c r=\"A1\" t=\"s\"><v>0</v></c>", rt::Variant(QStringLiteral("shared"))},
        {"date style", "<c r=\"A1\" s=\"1\"><v>2</v></c>", rt::Variant::date(3)},
        {"Boolean", "<c r=\"A1\" t=\"b\"><v>1</v></c>", rt::Variant(true)},
        {"error", "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", rt::Variant::error(2042)},
        {"formula text", "<c r=\"A1\" t=\"str\"><v>f</v></c>", rt::Variant(QStringLiteral("f"))},
        {"no reference", "<c><v>3</v></c>", rt::Variant(3.0)},
        {"single quotes, spaces and line ends between attributes", "<c\n r = 'A1'\r\n\tt='str' ><v>q</v></c>", rt::Variant(QStringLiteral("q"))},
        {"markup and the other quote in values", "<c x=\"a>b'\" y='\"' r=\"A1\"><v>4</v></c>", rt::Variant(4.0)},
        {"prefixed attribute names", "<c r=\"A1\" x:r=\"B7\"><v>5</v></c>", rt::Variant(5.0)},
        {"one-letter and longer names", "<c rr=\"x\" r=\"A1\" r2='y' s =\"0\"><v>16</v></c>", rt::Variant(16.0)},
        {"colon as a name", "<c :=\"x\" r=\"A1\"><v>17</v></c>", rt::Variant(17.0)},
        {"tab and line feed in a value's text", "<c r=\"A1\"><v>\t6\n</v></c>", rt::Variant(6.0)},
        {"greater-than and brackets in text", "<c r=\"A1\" t=\"inlineStr\"><is><t>]]&gt;x></t></is></c>", rt::Variant(QStringLiteral("]]>x>"))},
        {"escaped underscore text", "<c r=\"A1\" t=\"inlineStr\"><is><t>a_x0041_</t></is></c>", rt::Variant(QStringLiteral("aA"))},
        // Forms read token by token.
        {"entity in a value", "<c r=\"A1\" t=\"str\"><v>a&amp;b</v></c>", rt::Variant(QStringLiteral("a&b"))},
        {"character beyond ASCII", "<c r=\"A1\" t=\"inlineStr\"><is><t>\xC3\xBC</t></is></c>", rt::Variant(QStringLiteral("\u00FC"))},
        {"carriage return in text", "<c r=\"A1\" t=\"str\"><v>a\r\nb</v></c>", rt::Variant(QStringLiteral("a\nb"))},
        {"reference in an attribute", "<c r=\"A&#49;\"><v>7</v></c>", rt::Variant(7.0)},
        {"tab in an attribute value", "<c r=\"A1\" x=\"a\tb\"><v>8</v></c>", rt::Variant(8.0)},
        {"non-ASCII attribute value", "<c r=\"A1\" x=\"\xC3\xBC\"><v>9</v></c>", rt::Variant(9.0)},
        {"prefixed elements", "<x:c r=\"A1\" xmlns:x=\"u\"><x:v>10</x:v></x:c>", rt::Variant(10.0)},
        {"formula before the value", "<c r=\"A1\"><f>5+5</f><v>10</v></c>", rt::Variant(10.0)},
        {"space in an end tag", "<c r=\"A1\"><v>11</v ></c >", rt::Variant(11.0)},
        {"rich inline runs", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>a</t></r><r><t>b</t></r></is></c>", rt::Variant(QStringLiteral("ab"))},
        {"two texts in one inline string", "<c r=\"A1\" t=\"inlineStr\"><is><t>a</t><t>b</t></is></c>", rt::Variant(QStringLiteral("ab"))},
        {"phonetic run", "<c r=\"A1\" t=\"inlineStr\"><is><t>a</t><rPh><t>x</t></rPh></is></c>", rt::Variant(QStringLiteral("a"))},
        {"empty value element", "<c r=\"A1\"><v/></c><c r=\"B1\"><v>2</v></c>", rt::Variant()},
        {"empty inline text element", "<c r=\"A1\" t=\"inlineStr\"><is><t/></is></c>", rt::Variant(QString())},
        {"comment in a cell", "<c r=\"A1\"><!-- x --><v>12</v></c>", rt::Variant(12.0)},
        {"CDATA value", "<c r=\"A1\" t=\"str\"><v><![CDATA[<>]]></v></c>", rt::Variant(QStringLiteral("<>"))},
        {"white space between cells", "<c r=\"A1\"><v>13</v></c>\n  <c r=\"B1\"><v>14</v></c>", rt::Variant(13.0)},
        {"element named like c", "<col/><cx r=\"A1\"><v>1</v></cx><c r=\"A1\"><v>15</v></c>", rt::Variant(15.0)},
        {"text element named like t", "<c r=\"A1\" t=\"inlineStr\"><is><tt>a</tt></is></c>", rt::Variant(QString())},
    };
    for (const auto& c : cases) {
        const ShortcutOutcome out = shortcutBothWays(shortcutPackage(shortcutRow(c.cells)), c.what);
        EXPECT_TRUE(out.failure.isEmpty()) << c.what << ": " << out.failure.toStdString();
        // A blank A1 does not count for the used range. With A1 blank and B1 holding 2, the range
        // starts at column 2 and the first value of the row is B1's, so A1 is taken as blank
        // instead of reading the wrong cell. A sheet without any rows counts the same way.
        const rt::Variant a1 = out.rows.empty() || out.used.firstColumn != 1 ? rt::Variant() : out.rows.front().value(0);
        EXPECT_EQ(a1, c.a1) << c.what;
    }
}

TEST(XlsxCellShortcut, DamagedCellsRefusedTheSameBothWays)
{
    using namespace std::string_literals;
    // Covers damage to the markup as well as well-formed cells whose content makes no sense, such
    // as the shared string 1 where only string 0 exists, or column XFE, one past the last column
    // XFD.
    const struct {
        const char* what;
        // The cases with a NUL end in the s suffix, which keeps the literal's full length. Built
        // from a plain literal, the string would stop at the NUL and test a cut cell instead.
        std::string cells;
        // A fragment of the message, enough to tell that the cell was refused for the expected
        // reason.
        const char* says;
    } cases[] = {
        {"duplicate attribute", "<c r=\"A1\" r=\"A1\"><v>1</v></c>", "duplicate attribute"},
        {"duplicate prefixed attribute", "<c x:r=\"A1\" x:r=\"A1\"><v>1</v></c>", "duplicate attribute"},
        {"duplicate attribute written otherwise", "<c r=\"A1\" t='n' r = \"A1\"><v>1</v></c>", "duplicate attribute"},
        {"duplicate attribute in an inline text", "<c r=\"A1\" t=\"inlineStr\"><is><t a=\"1\" a='1'>x</t></is></c>", "duplicate attribute"},
        {"attributes without space", "<c r=\"A1\"t=\"n\"><v>1</v></c>", "invalid token"},
        {"unquoted attribute", "<c r=A1><v>1</v></c>", "invalid token"},
        {"attribute without value", "<c r><v>1</v></c>", "invalid token"},
        {"unclosed attribute value", "<c r=\"A1><v>1</v></c>", "invalid token"},
        {"less-than in an attribute value", "<c r=\"A<1\"><v>1</v></c>", "invalid token"},
        {"slash without greater-than", "<c r=\"A1\"/ ><v>1</v></c>", "invalid token"},
        {"mismatched end tags", "<c r=\"A1\"><v>1</c></v>", "mismatched tag"},
        {"inline text left open", "<c r=\"A1\" t=\"inlineStr\"><is><t>a</is></c>", "mismatched tag"},
        {"control character in text", "<c r=\"A1\"><v>1\x01</v></c>", "invalid token"},
        {"NUL in text", "<c r=\"A1\"><v>1\0</v></c>"s, "invalid token"},
        {"NUL in an attribute value", "<c r=\"A\0\"><v>1</v></c>"s, "invalid token"},
        {"bare ampersand", "<c r=\"A1\" t=\"str\"><v>a & b</v></c>", "invalid token"},
        {"invalid UTF-8", "<c r=\"A1\" t=\"str\"><v>\xFF</v></c>", "invalid token"},
        {"invalid cell reference", "<c r=\"1A\"><v>1</v></c>", "cell reference 1A is invalid"},
        {"style not a number", "<c r=\"A1\" s=\"x\"><v>1</v></c>", "style is not a number"},
        {"unknown type", "<c r=\"A1\" t=\"zz\"><v>1</v></c>", "unknown type zz"},
        {"no number", "<c r=\"A1\"><v>1,5</v></c>", "holds no number"},
        {"no shared string", "<c r=\"A1\" t=\"s\"><v>1</v></c>", "shared string that does not exist"},
        {"no Boolean", "<c r=\"A1\" t=\"b\"><v>2</v></c>", "no Boolean value"},
        {"column past the sheet", "<c r=\"XFE1\"><v>1</v></c>", "invalid"},
    };
    for (const auto& c : cases) {
        const ShortcutOutcome out = shortcutBothWays(shortcutPackage(shortcutRow(c.cells)), c.what);
        // A cell that was accepted fails here too, since its empty failure text contains none of
        // the fragments.
        EXPECT_TRUE(out.failure.contains(QLatin1String(c.says))) << c.what << ": " << out.failure.toStdString();
    }
}

// The part cut at every byte of a few cells: each cut is refused the same both ways.
TEST(XlsxCellShortcut, PartCutInsideCells)
{
    // Three forms in a row: an inline string with nested elements, a number with a style, and an
    // empty cell closed in its own tag.
    const std::string sheet = shortcutRow("<c r=\"A1\" t=\"inlineStr\"><is><t>ab</t></is></c><c r=\"B1\" s=\"0\"><v>2.5</v></c><c r=\"C1\"/>");
    const std::size_t from = sheet.find("<c ");
    const std::size_t to = sheet.find("</row>");
    // The cut is the number of bytes kept. At the first one no cell has begun; at the last, which
    // is included, all three are complete but their row is still open. So every cut leaves an
    // element unclosed, and the same message is due each time.
    for (std::size_t cut = from; cut <= to; ++cut) {
        // Kept in a variable because the call below takes a pointer into it.
        const std::string what = "cut at " + std::to_string(cut);
        const ShortcutOutcome out = shortcutBothWays(shortcutPackage(sheet.substr(0, cut)), what.c_str());
        EXPECT_TRUE(out.failure.contains(QLatin1String("ends inside"))) << what << ": " << out.failure.toStdString();
    }
}

// Numbers read as the standard conversion reads them, in one step or not.
TEST(XlsxCellShortcut, NumbersAsTheStandardConversionReadsThem)
{
    // Besides plain numbers, the list has ones that are hard to convert: 9007199254740993 is 2^53
    // + 1, which no double can hold, and the last two lie at the upper and lower ends of what a
    // double can express.
    const char* const numbers[] = {"0",     "-0",    "7",        "0.1",      "0.3",       "-12.75",          "123456789012345",
                                   "1234567890.12345", "0.000000000000001", "9007199254740993", "1234567890123456",
                                   "1e5",   "2.5E-3", "1.",      "007",      "1.7976931348623157e308", "4.9e-324"};
    std::string cells;
    // Without references the cells take the columns from A on, one for each number. The first
    // number is a value, so the used range starts at column A and entry i of the row belongs to
    // numbers[i].
    for (const char* n : numbers)
        cells += std::string("<c><v>") + n + "</v></c>";
    const ShortcutOutcome out = shortcutBothWays(shortcutPackage(shortcutRow(cells)), "numbers");
    ASSERT_TRUE(out.failure.isEmpty()) << out.failure.toStdString();
    ASSERT_EQ(out.rows.size(), 1u);
    for (int i = 0; i < int(std::size(numbers)); ++i) {
        const std::string_view n = numbers[i];
        double expected = 0;
        // Works on the characters alone, without regard to the locale, and rounds to the nearest
        // double.
        std::from_chars(n.data(), n.data() + n.size(), expected);
        const rt::Variant v = out.rows.front().value(i);
        EXPECT_EQ(v, rt::Variant(expected)) << n;
        // As doubles, -0.0 and 0.0 compare equal, so only the sign bit shows whether the minus was
        // kept.
        if (n == "-0") {
            EXPECT_TRUE(std::signbit(v.toDouble())) << n;
        }
    }
}

// A large plain sheet, read in one step nearly throughout and unpacked and parsed ahead on helper
// threads: cells fall across the scanner's blocks, and every value comes out as written.
TEST(XlsxCellShortcut, LargePlainSheet)
{
    constexpr int kRows = 40000;
    std::string rows;
    for (int r = 1; r <= kRows; ++r) {
        const std::string n = std::to_string(r);
        // The spans attribute names columns 1 to 3 although D holds a value, so a reader that took
        // it for the row's width would lose the Booleans. C has a style but no value.
        rows += "<row r=\"" + n + "\" spans=\"1:3\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Customer " + n + "</t></is></c><c r=\"B" + n +
                "\"><v>" + n + ".5</v></c><c r=\"C" + n + "\" s=\"0\"/><c r=\"D" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c></row>";
    }
    const QByteArray package = shortcutPackage(xlsxtest::sheetXml(rows));
    // Guards the size the test depends on: with 40,000 rows, each must take more than about 105
    // bytes on average. Shorter rows would fail here instead of quietly making a smaller sheet.
    ASSERT_GT(rows.size(), std::size_t(4) << 20);
    const ShortcutOutcome out = shortcutBothWays(package, "large sheet");
    ASSERT_TRUE(out.failure.isEmpty()) << out.failure.toStdString();
    // Fixes the first row and column as 1, on which the indexes below depend, and column D as the
    // last in spite of the spans.
    ASSERT_EQ(out.used, (office::XlsxRange{1, 1, kRows, 4}));
    // The checks are fatal, so one early slip in the reading gives one message and not one for
    // each of the rows after it.
    for (int r = 1; r <= kRows; ++r) {
        const QVector<rt::Variant>& v = out.rows[std::size_t(r - 1)];
        ASSERT_EQ(v.value(0), rt::Variant(QStringLiteral("Customer ") + QString::number(r))) << r;
        ASSERT_EQ(v.value(1), rt::Variant(r + 0.5)) << r;
        ASSERT_EQ(v.value(2), rt::Variant()) << r;
        ASSERT_EQ(v.value(3), rt::Variant(r % 2 == 1)) << r;
    }
}

}  // namespace
