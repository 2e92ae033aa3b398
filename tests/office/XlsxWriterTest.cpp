// The office layer's workbook writer, read back by the workbook reader: texts, numbers, Booleans and
// dates in formatted cells, solid fills by RGB, texts over the cell limit, kept until Close or sent on
// row by row, and a workbook dropped without Close (or written out of order) leaving no file.
#include "platform/office/XlsxPackage.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/office/XlsxWriter.h"
#include "runtime/Printers.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <functional>

namespace {

// The RGB fill of each cell of the written sheet that has a solid fill ("B2" -> "FF0000").
QMap<QString, QString> writerFillsOf(const QString& path)
{
    // The raw parts are read because a cell does not hold its colour: its "s" points into cellXfs,
    // whose fillId points into the fills.
    const auto package = office::XlsxPackage::openFile(path);
    const QByteArray stylesXml = package->readPart(QStringLiteral("xl/styles.xml"));
    const QByteArray sheetXml = package->readPart(QStringLiteral("xl/worksheets/sheet1.xml"));
    pugi::xml_document styles, sheet;
    EXPECT_TRUE(styles.load_buffer(stylesXml.constData(), size_t(stylesXml.size())));
    EXPECT_TRUE(sheet.load_buffer(sheetXml.constData(), size_t(sheetXml.size())));
    // Fills that are not solid keep their place as empty strings, since fillId is a position in
    // this list.
    QStringList fills;
    for (pugi::xml_node fill : styles.child("styleSheet").child("fills").children("fill")) {
        const pugi::xml_node pattern = fill.child("patternFill");
        const bool solid = QString::fromUtf8(pattern.attribute("patternType").value()) == QLatin1String("solid");
        // The stored value may carry an alpha byte in front; the last six digits leave it out, so
        // "FFFF0000" becomes "FF0000".
        fills << (solid ? QString::fromUtf8(pattern.child("fgColor").attribute("rgb").value()).right(6).toUpper() : QString());
    }
    QStringList xfFills;
    for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf")) {
        const int id = xf.attribute("fillId").as_int();
        xfFills << (id >= 0 && id < fills.size() ? fills[id] : QString());
    }
    QMap<QString, QString> out;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
            // A cell without the attribute reads as 0, the default style, and is passed over.
            const int s = c.attribute("s").as_int();
            if (s > 0 && s < xfFills.size() && !xfFills[s].isEmpty())
                out.insert(QString::fromUtf8(c.attribute("r").value()), xfFills[s]);
        }
    return out;
}

TEST(XlsxWriterTest, ValuesLooksAndFillsReadBack)
{
    // The same cells, kept until Close or sent on row by row: the same workbook.
    for (const auto rows : {office::XlsxWriter::Rows::AnyOrder, office::XlsxWriter::Rows::InOrder}) {
        SCOPED_TRACE(rows == office::XlsxWriter::Rows::InOrder ? "in order" : "any order");
        QTemporaryDir dir;
        const QString path = dir.filePath("written.xlsx");
        // The date is put as a plain number, 45356; only the number format set on its cell makes
        // it read back as a date.
        const double day = double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5)));
        {
            // The inner block destroys the writer before the file is read and the folder is
            // listed.
            office::XlsxWriter book;
            ASSERT_TRUE(book.Open(path, rows));
            // The calls below keep to rising rows, from 1 to 3, because the in-order mode fails on
            // a return to an earlier row.
            book.Put(1, 1, QStringLiteral("text\twith tab"));
            book.Put(1, 2, 12.5);
            book.Put(1, 3, true);
            // The width is set after row 1 has been started, and both modes must still store it.
            book.SetColumnWidth(2, 30);
            book.Put(2, 1, day);
            book.LookAt(2, 1).NumberFormat = QStringLiteral("dd/mm/yyyy");
            // Red also tests the byte order: with red and blue swapped it would read back as
            // 0000FF, while green would look the same.
            book.SetFill(2, 2, 0xFF0000);  // a blank cell with a fill
            book.Put(2, 3, QStringLiteral("green"));
            book.SetFill(2, 3, 0x00FF00);
            book.Put(3, 1, QString(40000, QLatin1Char('x')));
            // The corners go in as first row, first column, last row, last column, so 2, 1, 3, 3
            // becomes $A$2:$C$3.
            ASSERT_TRUE(book.DefineName(QStringLiteral("DataArea"), 2, 1, 3, 3));
            ASSERT_TRUE(book.Close()) << book.ErrorText().toStdString();
        }
        const auto reader = office::XlsxReader::openFile(path);
        const auto sheet = reader->openSheet(reader->activeSheet());
        EXPECT_EQ(sheet->usedRange(), (office::XlsxRange{1, 1, 3, 3}));
        const QVector<rt::Variant> first = sheet->readRow(1, 1, 3);
        EXPECT_EQ(first[0].toString(), "text\twith tab");
        EXPECT_EQ(first[1].toDouble(), 12.5);
        EXPECT_TRUE(first[2].isBool());
        EXPECT_TRUE(first[2].toBool());
        const QVector<rt::Variant> second = sheet->readRow(2, 1, 3);
        ASSERT_TRUE(second[0].isDate());
        EXPECT_EQ(second[0].toDate().serial, day);
        // B2 has a fill but no value: it reads as empty here, yet must appear among the fills
        // below.
        EXPECT_TRUE(second[1].isEmpty());
        // Of the 40000 characters put, the last 7233 are cut off, and Close still succeeds.
        EXPECT_EQ(sheet->readRow(3, 1, 1)[0].toString().size(), 32767) << "a cell holds at most 32767 characters";
        EXPECT_EQ(writerFillsOf(path), (QMap<QString, QString>{{"B2", "FF0000"}, {"C2", "00FF00"}}));
        const auto package = office::XlsxPackage::openFile(path);
        // The match ends at the decimal point, so the stored width may be a fraction over the 30
        // asked for.
        EXPECT_TRUE(package->readPart(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<col min=\"2\" max=\"2\" width=\"30."));
        EXPECT_TRUE(package->readPart(QStringLiteral("xl/workbook.xml")).contains("<definedName name=\"DataArea\">Sheet1!$A$2:$C$3</definedName>"));
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"written.xlsx"}) << "no temporary file stays";
    }
}

TEST(XlsxWriterTest, InOrderACellOfARowAlreadyWrittenFailsTheWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("late.xlsx");
    struct Case {
        const char* what;
        std::function<void(office::XlsxWriter&)> late;
    };
    // The first two cases go back to row 1 after row 2 was started. The merge names row 2 itself,
    // the row just put, and is expected to fail in the same way.
    const Case cases[] = {
        {"a value", [](office::XlsxWriter& book) { book.Put(1, 2, QStringLiteral("late")); }},
        {"a look", [](office::XlsxWriter& book) { book.LookAt(1, 1).Bold = true; }},
        {"a merge", [](office::XlsxWriter& book) { book.Merge(2, 1, 2, 2); }},
    };
    // The cases share one path, which works because each must leave no file there for the next.
    for (const Case& c : cases) {
        office::XlsxWriter book;
        ASSERT_TRUE(book.Open(path, office::XlsxWriter::Rows::InOrder));
        book.Put(1, 1, QStringLiteral("first"));
        book.Put(2, 1, QStringLiteral("second"));
        c.late(book);
        // The late call itself reports nothing that is checked here; the failure has to be
        // remembered until Close, which returns false and sets the error text.
        EXPECT_FALSE(book.Close()) << c.what;
        EXPECT_EQ(book.ErrorText(), QStringLiteral("The spreadsheet's rows were written out of order")) << c.what;
        // The writer is still alive at this point, so the failed Close, not the destructor, must
        // have seen to it that no file is left.
        EXPECT_FALSE(QFile::exists(path)) << c.what;
    }
}

TEST(XlsxWriterTest, AWorkbookDroppedWithoutCloseLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.xlsx");
    {
        // The block ends the writer's life without Close, so the check after it sees what the
        // destructor leaves behind.
        office::XlsxWriter book;
        ASSERT_TRUE(book.Open(path));
        book.Put(1, 1, QStringLiteral("never written"));
    }
    EXPECT_FALSE(QFile::exists(path));
    // FromRgb swaps the outer two bytes, putting red lowest: 0x112233 becomes 0x332211. ToRgb must
    // undo this, as the round trip with pure red shows.
    EXPECT_EQ(office::XlsxWriter::FromRgb(0x112233), 0x332211u);
    EXPECT_EQ(office::XlsxWriter::ToRgb(office::XlsxWriter::FromRgb(0xFF0000)), 0xFF0000u);
}

}  // namespace
