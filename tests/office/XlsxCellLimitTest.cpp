// A cell holds at most 32,767 characters. A longer text is refused as it is read, wherever it stands
// (an inline string, a shared string, a formula's text), without the whole of it ever being held: a
// child process (this program run again for one test) reads workbooks with one such cell, of 40,000
// characters and of 50 MB, and its peak memory stays low. The reader this replaced held a 150 MB cell
// in about 4 GB.
#include "../support/ChildRun.h"
#include "XlsxTestPackage.h"
#include "platform/office/XlsxLimits.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using office::XlsxReader;

constexpr int kLimit = office::xlsxMaxCellCharacters;

std::string limitInline(const std::string& cell) { return "<c r=\"B2\" t=\"inlineStr\"><is><t>" + cell + "</t></is></c>"; }

TEST(XlsxCellLimit, LongerTextsAreRefusedAsTheyAreRead)
{
    const std::string at = std::string(kLimit, 'a');
    const std::string over = std::string(kLimit + 1, 'a');
    std::string emoji;  // kLimit + 1 UTF-16 units in half as many characters
    for (int i = 0; i < kLimit / 2 + 1; ++i)
        emoji += "\xF0\x9F\x98\x80";
    std::string escaped;  // kLimit characters written in seven bytes each
    for (int i = 0; i < kLimit; ++i)
        escaped += "_x0041_";
    const struct {
        const char* what;
        std::string cell;
        std::string strings;  // shared strings' items
        bool refused;
        int length;           // of the value read, when not refused
    } cases[] = {
        {"inline string at the limit", limitInline(at), "", false, kLimit},
        {"inline string one over", limitInline(over), "", true, 0},
        {"inline string in runs over the limit",
         "<c r=\"B2\" t=\"inlineStr\"><is><r><t>" + at + "</t></r><r><t>z</t></r></is></c>", "", true, 0},
        {"characters beyond the Basic Multilingual Plane count twice", limitInline(emoji), "", true, 0},
        {"escapes undone before counting", limitInline(escaped), "", false, kLimit},
        {"a formula's text over the limit", "<c r=\"B2\" t=\"str\"><f>A1</f><v>" + over + "</v></c>", "", true, 0},
        {"shared string at the limit", "<c r=\"B2\" t=\"s\"><v>1</v></c>", "<si><t>x</t></si><si><t>" + at + "</t></si>", false, kLimit},
        {"shared string of 40,000", "<c r=\"B2\" t=\"s\"><v>1</v></c>", "<si><t>x</t></si><si><t>" + std::string(40000, 's') + "</t></si>",
         true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        xlsxtest::Book b;
        b.sheets = {{"S", xlsxtest::sheetXml("<row r=\"2\"><c r=\"A2\"><v>7</v></c>" + c.cell + "<c r=\"C2\"><v>9</v></c></row>")}};
        if (!c.strings.empty())
            b.sharedStrings = xlsxtest::sharedStringsXml(c.strings);
        auto reader = XlsxReader::openData(xlsxtest::bookPackage(b), QStringLiteral("t.xlsx"));
        auto sheet = reader->openSheet(0);
        EXPECT_EQ(sheet->usedRange(), (office::XlsxRange{2, 1, 2, 3})) << "a refused cell still holds a value";
        QList<int> refused;
        const QVector<rt::Variant> row = sheet->readRow(2, 1, 3, &refused);
        EXPECT_EQ(row.value(0), rt::Variant(7.0));
        EXPECT_EQ(row.value(2), rt::Variant(9.0));
        if (c.refused) {
            EXPECT_EQ(refused, QList<int>({2}));
            EXPECT_TRUE(row.value(1).isEmpty());
            try {
                sheet->readRow(2, 1, 3);
                ADD_FAILURE() << "read without a list of refused cells";
            } catch (const rt::RuntimeError& e) {
                EXPECT_EQ(e.number(), 3163);
                EXPECT_EQ(e.description(), QStringLiteral("The field is too small to accept the amount of data you attempted to add. "
                                                          "The cell B2 holds more than the 32767 characters a cell can hold."));
            }
        } else {
            EXPECT_TRUE(refused.isEmpty());
            EXPECT_EQ(row.value(1).toString().size(), c.length);
        }
    }
}

// A workbook whose cell B2 holds an inline string of `length` letters, written to path.
bool limitWorkbook(const QString& path, std::uint64_t length)
{
    xlsxtest::Book b;
    b.sheets = {{"S", "<sst/>"}};  // replaced by the repeated part
    xlsxtest::RepeatedPart sheet;
    const std::string whole = xlsxtest::sheetXml("<row r=\"2\"><c r=\"A2\"><v>7</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>@</t></is></c></row>");
    const std::size_t cut = whole.find('@');
    sheet.head = whole.substr(0, cut);
    sheet.piece = "abcdefghijklmnopqrstuvwxyz";
    sheet.pieces = length / sheet.piece.size();
    sheet.tail = std::string(std::size_t(length % sheet.piece.size()), 'q') + whole.substr(cut + 1);
    return xlsxtest::writeWithRepeatedPart(QFile::encodeName(path).toStdString(), xlsxtest::bookParts(b), "xl/worksheets/sheet1.xml", sheet);
}

TEST(XlsxCellLimit, AHugeCellIsRefusedInLittleMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::uint64_t length : {std::uint64_t(40000), std::uint64_t(50) << 20}) {
        SCOPED_TRACE(length);
        const QString path = dir.filePath(QStringLiteral("cell%1.xlsx").arg(length));
        ASSERT_TRUE(limitWorkbook(path, length));
        const childrun::Outcome child = childrun::run(QStringLiteral("XlsxCellLimitChild.ReadsTheWorkbook"), path);
        EXPECT_TRUE(child.finished) << child.output.toStdString();
        EXPECT_EQ(child.result, QStringLiteral("A2=7 refused B2")) << child.output.toStdString();
        EXPECT_GT(child.peakKib, 0);
        EXPECT_LT(child.peakKib, 200 * 1024) << "peak memory in KiB";
    }
}

// The child's side: runs only when the test above starts it.
TEST(XlsxCellLimitChild, ReadsTheWorkbook)
{
    const QString path = childrun::task();
    if (path.isEmpty())
        GTEST_SKIP() << "run by XlsxCellLimit";
    // A cell of repeated letters packs far better than real text: the packing test is not what is read here.
    office::XlsxLimits limits;
    limits.maxInflateRatio = 0;
    QString result;
    try {
        auto reader = XlsxReader::openFile(path, limits);
        auto sheet = reader->openSheet(0);
        QList<int> refused;
        const QVector<rt::Variant> row = sheet->readRow(2, 1, 2, &refused);
        result = QStringLiteral("A2=") + row.value(0).toString() + QStringLiteral(" refused ");
        for (const int c : refused)
            result += QChar(u'A' + c - 1) + QString::number(2);
    } catch (const rt::RuntimeError& e) {
        result = QStringLiteral("failed ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
    }
    childrun::report(result);
}

}  // namespace
