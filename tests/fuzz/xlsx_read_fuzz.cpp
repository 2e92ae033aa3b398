// The workbook reader. The first byte of the input chooses what the rest is: a whole package (0), or
// one sheet (1), shared-strings (2) or styles (3) part placed in a fixed minimal package. The target
// opens the workbook and reads every row of the active sheet (in steps when the used range is too
// large to read whole in a run), checking that rows have the used range's width and that its first
// and last rows hold a value; it reads twice, with the sheet scanner's one-step reading of cells and
// without, and checks that both give the same values or the same failure. A cell longer than a cell
// can hold must come back refused, blank, in the range asked for. Inputs are cut at 1 MiB; parts and
// package are capped at a few MiB.
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxSheet.h"
#include "platform/office/XlsxSheetScanner.h"
#include "platform/runtime/RuntimeError.h"
#include "tests/office/XlsxTestPackage.h"
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using XlsxFuzzParts = xlsxtest::Parts;

const char* const kFuzzNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kFuzzRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

QByteArray xlsxFuzzPackage(int kind, const std::string& part)
{
    const std::string sheet = kind == 1 ? part
                                        : std::string("<worksheet xmlns=\"") + kFuzzNs +
                                              "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                              "<c r=\"C1\" s=\"1\"><v>45000.5</v></c><c r=\"D1\" s=\"2\"><v>0.25</v></c>"
                                              "<c r=\"E1\" s=\"3\"><v>12</v></c></row></sheetData></worksheet>";
    const std::string strings = kind == 2 ? part : std::string("<sst xmlns=\"") + kFuzzNs + "\"><si><t>a</t></si><si><t>b</t></si></sst>";
    const std::string styles = kind == 3 ? part
                                         : std::string("<styleSheet xmlns=\"") + kFuzzNs +
                                               "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts><cellXfs>"
                                               "<xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/><xf numFmtId=\"4\"/></cellXfs></styleSheet>";
    XlsxFuzzParts parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                    "<Relationship Id=\"rId1\" Type=\"") +
                            kFuzzRel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + kFuzzNs + "\" xmlns:r=\"" + kFuzzRel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"") +
             kFuzzRel + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + kFuzzRel +
             "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + kFuzzRel +
             "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", strings},
        {"xl/styles.xml", styles},
    };
    return xlsxtest::zipParts(parts, true);
}

[[noreturn]] void xlsxFuzzFail(const char* what, int row)
{
    std::fprintf(stderr, "xlsx_read: %s (row %d)\n", what, row);
    std::abort();
}

// What a read gave: the rows read, the cells refused as too long, and the failure's text when it failed.
struct XlsxFuzzOutcome {
    std::vector<QVector<rt::Variant>> rows;
    std::vector<std::pair<int, int>> refused;
    std::size_t rowCount = 0;
    QString failure;
};

XlsxFuzzOutcome xlsxFuzzRead(const QByteArray& package)
{
    XlsxFuzzOutcome out;
    office::XlsxLimits limits;
    limits.maxStreamedPartBytes = 8 << 20;
    limits.maxLoadedPartBytes = 8 << 20;
    limits.maxPackageBytes = 32 << 20;
    try {
        auto reader = office::XlsxReader::openData(package, QStringLiteral("fuzz.xlsx"), limits);
        const int active = reader->activeSheet();
        if (active < -1 || active >= reader->sheetCount())
            xlsxFuzzFail("active tab outside the sheets", 0);
        for (int i = 0; i < reader->sheetCount(); ++i)
            (void)reader->sheetName(i);
        if (active < 0 || !reader->isWorksheet(active))
            return out;
        auto sheet = reader->openSheet(active);
        const office::XlsxRange used = sheet->usedRange();
        if (used.isEmpty())
            return out;
        if (used.firstRow < 1 || used.lastRow < used.firstRow || used.firstColumn < 1 || used.lastColumn < used.firstColumn)
            xlsxFuzzFail("used range out of order", used.firstRow);
        // Every row when the range is of a size to read in a run; else rows in steps, first and last included.
        const std::int64_t cells = std::int64_t(used.rowCount()) * used.columnCount();
        const int step = cells <= (1 << 20) ? 1 : int(cells / (1 << 20)) + 1;
        for (int r = used.firstRow; r <= used.lastRow; r = (r < used.lastRow && r + step > used.lastRow) ? used.lastRow : r + step) {
            QList<int> refused;
            QVector<rt::Variant> row = sheet->readRow(r, used.firstColumn, used.lastColumn, &refused);
            if (row.size() != used.columnCount())
                xlsxFuzzFail("row of the wrong width", r);
            for (const int c : refused) {
                if (c < used.firstColumn || c > used.lastColumn || !row[c - used.firstColumn].isEmpty())
                    xlsxFuzzFail("a refused cell outside the range or with a value", r);
                row[c - used.firstColumn] = rt::Variant(true);  // an edge row that holds it holds a value
                out.refused.emplace_back(r, c);
            }
            if (r == used.firstRow || r == used.lastRow) {
                bool any = false;
                for (const auto& v : row)
                    any = any || !v.isEmpty();
                if (!any)
                    xlsxFuzzFail("an edge row of the used range holds no value", r);
            }
            // Of large ranges the first rows and columns are compared, to keep the memory small.
            ++out.rowCount;
            if (row.size() > 64)
                row.resize(64);
            if (out.rows.size() < 4096)
                out.rows.push_back(std::move(row));
            if (r == used.lastRow)
                break;
        }
    } catch (const rt::RuntimeError& e) {
        if (e.number() != office::errXlsxUnreadable && e.number() != rt::errFileNotFound)
            xlsxFuzzFail("unexpected error number", e.number());
        out.failure = e.description();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const int kind = data[0] % 4;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const QByteArray package = kind == 0 ? QByteArray(rest, qsizetype(size - 1)) : xlsxFuzzPackage(kind, std::string(rest, size - 1));
    // Read with the scanner's one-step reading of cells and without it: both must give the same.
    office::XlsxSheetScanner::setCellShortcut(true);
    const XlsxFuzzOutcome quick = xlsxFuzzRead(package);
    office::XlsxSheetScanner::setCellShortcut(false);
    const XlsxFuzzOutcome slow = xlsxFuzzRead(package);
    office::XlsxSheetScanner::setCellShortcut(true);
    if (quick.failure != slow.failure)
        xlsxFuzzFail("the one-step reading of cells fails otherwise", 0);
    if (quick.rowCount != slow.rowCount || quick.rows.size() != slow.rows.size() || quick.refused != slow.refused)
        xlsxFuzzFail("the one-step reading of cells gives other rows", 0);
    for (std::size_t i = 0; i < quick.rows.size(); ++i)
        if (!(quick.rows[i] == slow.rows[i]))
            xlsxFuzzFail("the one-step reading of cells gives other values", int(i));
    return 0;
}
