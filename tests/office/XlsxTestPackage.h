// Small workbook packages built in the tests: parts written into a zip archive with libzip, and a
// minimal workbook around sheets, shared strings and styles given as XML text.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace xlsxtest {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the parts, deflated (or stored when store is true), in memory.
inline QByteArray zipParts(const Parts& parts, bool store = false)
{
    zip_error_t error;
    zip_error_init(&error);
    // With no data and size 0 this is an empty buffer that grows as libzip writes the archive into
    // it.
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Takes a second reference. Closing the archive gives up the one it holds, and without this
    // the buffer would be gone before its bytes are copied out below.
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        // The 0 at the end leaves the memory with the caller. libzip keeps only the pointer and
        // reads the data in zip_close, so the strings in parts must stay unchanged until then;
        // binding by reference avoids pointing into loop copies.
        zip_source_t* src = zip_source_buffer(archive, data.data(), data.size(), 0);
        // With ZIP_FL_OVERWRITE a later part of the same name replaces the earlier one, so the
        // order of parts matters when names repeat.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The parts are read, compressed and written here, not when they are added. The buffer holds a
    // complete archive only after this call.
    zip_close(archive);
    QByteArray result;
    zip_stat_t st;
    // The size of the finished archive, needed to make room in result before reading into it.
    zip_source_stat(out, &st);
    zip_source_open(out);
    result.resize(qsizetype(st.size));
    zip_source_read(out, result.data(), st.size);
    zip_source_close(out);
    // Drops the reference taken by zip_source_keep, which frees the buffer; result has its own
    // copy of the bytes by now.
    zip_source_free(out);
    zip_error_fini(&error);
    return result;
}

// The main spreadsheet namespace in its strict or its transitional form. Workbook, sheets and
// shared strings of one book should be given the same choice.
inline const char* mainNs(bool strict)
{
    return strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main" : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
}
// Appends last to the prefix of the chosen form, so "worksheet" gives the full type of a worksheet
// relationship. Only these types differ between the forms; the namespace of the Relationships
// element itself is the same for both.
inline std::string relType(bool strict, const char* last)
{
    return std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/"
                              : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/") +
           last;
}

// A sheet part whose sheetData holds the given rows XML.
inline std::string sheetXml(const std::string& rows, bool strict = false)
{
    // The rows go in unescaped. The scanner tests cut this text by length and rely on it ending in
    // exactly "</sheetData></worksheet>" with no line end, and on the declaration being its very
    // first characters.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + mainNs(strict) +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// The items are inserted as raw XML, so the caller supplies complete elements with their text
// already escaped.
inline std::string sharedStringsXml(const std::string& items, bool strict = false)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + mainNs(strict) + "\">" + items + "</sst>";
}

// Styles with the given custom number formats (id, code) and cell styles by number format id.
inline std::string stylesXml(const std::vector<std::pair<int, std::string>>& formats, const std::vector<int>& xfFormats)
{
    std::string s = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + mainNs(false) + "\"><numFmts>";
    // The code lands in a double-quoted attribute as it is, so quotes and ampersands in it must
    // arrive escaped.
    for (const auto& [id, code] : formats)
        s += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    s += "</numFmts><cellXfs>";
    // The position in this list is the number a cell gives in its s attribute: for {0, 14}, s="1"
    // selects format 14.
    for (int f : xfFormats)
        s += "<xf numFmtId=\"" + std::to_string(f) + "\" applyNumberFormat=\"1\"/>";
    return s + "</cellXfs></styleSheet>";
}

// What bookParts turns into package parts. The sheets alone are enough for a usable book; the
// other fields add to it or change its form.
struct Book {
    std::vector<std::pair<std::string, std::string>> sheets;  // name, sheet part XML
    std::vector<std::string> chartSheets;                    // names of chart sheets after the worksheets
    std::string sharedStrings;                              // sst part XML, or empty
    std::string styles;                                     // styles part XML, or empty
    // Applies to what bookParts writes itself. The XML in sheets, sharedStrings and styles is
    // copied as given, so it has to be built in the matching form by the caller.
    bool strict = false;
    bool date1904 = false;
    int activeTab = -1;  // no bookViews when negative
    // Raw Relationship elements placed before the end of the workbook's relationships. Their ids
    // must not repeat rIdS or rIdC with a number, rIdSst or rIdSty.
    std::string extraWorkbookRels;
    // Appended after the generated parts, so one with the same name replaces the generated part
    // when the archive is written.
    Parts extraParts;
};

// Builds the workbook text and its relationships side by side, because each sheet element refers
// to a relationship by id, and adds both once all sheets are in. Names go into attributes
// unescaped.
inline Parts bookParts(const Book& b)
{
    const bool st = b.strict;
    Parts parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    parts.emplace_back("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                      "<Relationship Id=\"rId1\" Type=\"" + relType(st, "officeDocument") +
                                          "\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string wb = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + mainNs(st) + "\" xmlns:r=\"" +
                     (st ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                         : "http://schemas.openxmlformats.org/officeDocument/2006/relationships") +
                     "\">";
    // The schema fixes the order of these children: workbookPr, then bookViews, then sheets.
    if (b.date1904)
        wb += "<workbookPr date1904=\"1\"/>";
    if (b.activeTab >= 0)
        wb += "<bookViews><workbookView activeTab=\"" + std::to_string(b.activeTab) + "\"/></bookViews>";
    wb += "<sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The first sheet gets sheetId 1, relationship rIdS1 and the part xl/worksheets/sheet1.xml.
    // Its target leaves out "xl/" because it is resolved from the workbook's folder.
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        wb += "<sheet name=\"" + b.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
        rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + relType(st, "worksheet") + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml", b.sheets[i].second);
    }
    // Part numbers start again at 1 in their own folder, while sheetId continues after the
    // worksheets: with two of those, the first chart sheet has sheetId 3, rIdC1 and
    // chartsheets/sheet1.xml. The letters S and C keep the relationship ids apart.
    for (std::size_t i = 0; i < b.chartSheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        wb += "<sheet name=\"" + b.chartSheets[i] + "\" sheetId=\"" + std::to_string(b.sheets.size() + i + 1) + "\" r:id=\"rIdC" + n + "\"/>";
        rels += "<Relationship Id=\"rIdC" + n + "\" Type=\"" + relType(st, "chartsheet") + "\" Target=\"chartsheets/sheet" + n + ".xml\"/>";
        parts.emplace_back("xl/chartsheets/sheet" + n + ".xml", std::string("<chartsheet xmlns=\"") + mainNs(st) + "\"/>");
    }
    wb += "</sheets></workbook>";
    // An empty string leaves out both the part and its relationship, so the book has no dangling
    // reference.
    if (!b.sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdSst\" Type=\"" + relType(st, "sharedStrings") + "\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", b.sharedStrings);
    }
    if (!b.styles.empty()) {
        // This target starts at the package root, unlike the relative ones above, so books with
        // styles cover both ways of writing a target.
        rels += "<Relationship Id=\"rIdSty\" Type=\"" + relType(st, "styles") + "\" Target=\"/xl/styles.xml\"/>";
        parts.emplace_back("xl/styles.xml", b.styles);
    }
    rels += b.extraWorkbookRels + "</Relationships>";
    parts.emplace_back("xl/workbook.xml", wb);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    for (const auto& p : b.extraParts)
        parts.push_back(p);
    return parts;
}

// Always deflated; for stored parts call zipParts(bookParts(b), true).
inline QByteArray bookPackage(const Book& b) { return zipParts(bookParts(b)); }

// A binary workbook (.xlsb) as the spreadsheet program writes one: the same package of parts, its
// workbook, sheet and styles parts binary records (a record's type and size as variable-length
// numbers, then its data) instead of XML.
inline QByteArray binaryBookPackage()
{
    // Serves as the default type for the extension "bin". The workbook part takes it that way,
    // while the sheet and styles parts have overrides of their own.
    const std::string binaryMain = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"bin\" ContentType=\"" + binaryMain + "\"/>"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.bin\" ContentType=\"application/vnd.ms-excel.worksheet\"/>"
        "<Override PartName=\"/xl/styles.bin\" ContentType=\"application/vnd.ms-excel.styles\"/></Types>";
    const std::string rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + relType(false, "officeDocument") + "\" Target=\"xl/workbook.bin\"/></Relationships>";
    const std::string bookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + relType(false, "worksheet") + "\" Target=\"worksheets/sheet1.bin\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + relType(false, "styles") + "\" Target=\"styles.bin\"/></Relationships>";
    // Begin and end of the book (types 131, 132), of a sheet (129, 130), of a style sheet (278, 279).
    const std::string book("\x83\x01\x00\x84\x01\x00", 6);
    // The length is passed because the records contain zero bytes, at which a plain literal would
    // end.
    const std::string sheet("\x81\x01\x00\x82\x01\x00", 6);
    const std::string styles("\x96\x02\x00\x97\x02\x00", 6);
    return zipParts({{"[Content_Types].xml", types},
                     {"_rels/.rels", rootRels},
                     {"xl/workbook.bin", book},
                     {"xl/_rels/workbook.bin.rels", bookRels},
                     {"xl/worksheets/sheet1.bin", sheet},
                     {"xl/styles.bin", styles}});
}

// A workbook whose only sheet holds the rows: texts as inline strings, numbers as numbers, dates as
// day numbers in a date format (columns A to Z).
inline QByteArray rowsPackage(const QList<QVariantList>& rows)
{
    std::string xml;
    for (int r = 0; r < rows.size(); ++r) {
        const std::string rowNumber = std::to_string(r + 1);
        xml += "<row r=\"" + rowNumber + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            // Row index 1 and column index 2 give "C2". One letter is all there is, so a row may
            // have at most 26 values.
            const std::string ref = std::string(1, char('A' + c)) + rowNumber;
            // Days are counted from 30 December 1899, which matches the 1900 date system from 1
            // March 1900 on: that day is 61. The style s="1" makes the number a date. Whatever is
            // neither a date, a double nor an int ends up as text, a null value as an empty
            // string.
            if (v.metaType().id() == QMetaType::QDate)
                xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(QDate(1899, 12, 30).daysTo(v.toDate())) + "</v></c>";
            else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int)
                xml += "<c r=\"" + ref + "\"><v>" + QString::number(v.toDouble()).toStdString() + "</v></c>";
            else
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       v.toString().toHtmlEscaped().toStdString() + "</t></is></c>";
        }
        xml += "</row>";
    }
    Book b;
    b.sheets = {{"Data", sheetXml(xml)}};
    // Style 0 is the general format and style 1 the built-in date format 14, which needs no numFmt
    // entry. The date cells above depend on this order.
    b.styles = stylesXml({}, {0, 14});
    return bookPackage(b);
}

// A part too large to build in memory, made while libzip packs it: a head, one piece repeated, a tail.
struct RepeatedPart {
    std::string head;
    std::string piece;
    // How many times piece follows head; with 0 the part is just head and tail.
    zip_uint64_t pieces = 0;
    std::string tail;
    // Position in the whole imagined text, kept from one read to the next and set to 0 on open.
    zip_uint64_t at = 0;

    // Worked out from the fields on each call, so they must not change while the part is being
    // packed.
    zip_uint64_t size() const { return head.size() + pieces * piece.size() + tail.size(); }
    // Copies from one of the three texts per turn, up to its end or the end of the buffer. With a
    // head of 3 bytes, 2 pieces of 4 and a tail of 2, a read of 10 takes 3 + 4 + 3 bytes; the next
    // starts at offset (10 - 3) % 4 = 3, takes the last byte of the piece and the tail, and
    // returns 3. After that it returns 0, the end of the data.
    std::size_t read(char* out, zip_uint64_t length)
    {
        std::size_t done = 0;
        while (done < length && at < size()) {
            const std::string* from;
            zip_uint64_t offset;
            if (at < head.size()) {
                from = &head;
                // When piece is empty or pieces is 0 this range is empty too, so the remainder
                // below is never taken by zero.
                offset = at;
            } else if (at < head.size() + pieces * piece.size()) {
                from = &piece;
                offset = (at - head.size()) % piece.size();
            } else {
                from = &tail;
                offset = at - head.size() - pieces * piece.size();
            }
            const std::size_t n = std::size_t(std::min<zip_uint64_t>(from->size() - offset, length - done));
            std::memcpy(out + done, from->data() + offset, n);
            done += n;
            at += n;
        }
        return done;
    }
    // The callback libzip calls for each step of reading the part; state is the RepeatedPart given
    // to zip_source_function. It is static because libzip takes a plain function pointer.
    static zip_int64_t source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* part = static_cast<RepeatedPart*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // Starting over on each open lets the same part be read more than once.
            part->at = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return zip_int64_t(part->read(static_cast<char*>(data), length));
        case ZIP_SOURCE_CLOSE:
        // Nothing to release: the RepeatedPart belongs to the caller.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = part->size();
            // Only fields flagged in valid count, so the size has to be marked as well as set. The
            // return value is the number of bytes filled in.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SUPPORTS:
            // The list ends with -1. No seek command is offered, so the part is read from front to
            // back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        default:
            return -1;
        }
    }
};

// Writes the parts to a workbook file, the part named streamed made from repeated instead of its text.
inline bool writeWithRepeatedPart(const std::string& path, const Parts& parts, const std::string& streamed, RepeatedPart& repeated)
{
    int error = 0;
    // Creates the file, or discards what an existing one holds.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, data] : parts) {
        // The text paired with the streamed name is ignored, but parts must contain an entry of
        // that name or repeated is never written.
        zip_source_t* source = name == streamed ? zip_source_function(archive, &RepeatedPart::source, &repeated)
                                                : zip_source_buffer(archive, data.data(), data.size(), 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
            return false;
    }
    // The data is produced and written only now, through RepeatedPart::source, so true means that
    // the whole file was written.
    return zip_close(archive) == 0;
}

}  // namespace xlsxtest
