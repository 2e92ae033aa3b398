// Small workbook packages built in the tests: parts written into a zip archive with libzip, and a
// minimal workbook around sheets, shared strings and styles given as XML text.
#pragma once

#include <QByteArray>
#include <QString>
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
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(out);
    zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    QByteArray result;
    zip_stat_t st;
    zip_source_stat(out, &st);
    zip_source_open(out);
    result.resize(qsizetype(st.size));
    zip_source_read(out, result.data(), st.size);
    zip_source_close(out);
    zip_source_free(out);
    zip_error_fini(&error);
    return result;
}

inline const char* mainNs(bool strict)
{
    return strict ? "http://purl.oclc.org/ooxml/spreadsheetml/main" : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
}
inline std::string relType(bool strict, const char* last)
{
    return std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/"
                              : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/") +
           last;
}

// A sheet part whose sheetData holds the given rows XML.
inline std::string sheetXml(const std::string& rows, bool strict = false)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + mainNs(strict) +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

inline std::string sharedStringsXml(const std::string& items, bool strict = false)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"") + mainNs(strict) + "\">" + items + "</sst>";
}

// Styles with the given custom number formats (id, code) and cell styles by number format id.
inline std::string stylesXml(const std::vector<std::pair<int, std::string>>& formats, const std::vector<int>& xfFormats)
{
    std::string s = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + mainNs(false) + "\"><numFmts>";
    for (const auto& [id, code] : formats)
        s += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    s += "</numFmts><cellXfs>";
    for (int f : xfFormats)
        s += "<xf numFmtId=\"" + std::to_string(f) + "\" applyNumberFormat=\"1\"/>";
    return s + "</cellXfs></styleSheet>";
}

struct Book {
    std::vector<std::pair<std::string, std::string>> sheets;  // name, sheet part XML
    std::string sharedStrings;                              // sst part XML, or empty
    std::string styles;                                     // styles part XML, or empty
    bool strict = false;
    bool date1904 = false;
    int activeTab = -1;  // no bookViews when negative
    std::string extraWorkbookRels;
    Parts extraParts;
};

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
    if (b.date1904)
        wb += "<workbookPr date1904=\"1\"/>";
    if (b.activeTab >= 0)
        wb += "<bookViews><workbookView activeTab=\"" + std::to_string(b.activeTab) + "\"/></bookViews>";
    wb += "<sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < b.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        wb += "<sheet name=\"" + b.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
        rels += "<Relationship Id=\"rIdS" + n + "\" Type=\"" + relType(st, "worksheet") + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n + ".xml", b.sheets[i].second);
    }
    wb += "</sheets></workbook>";
    if (!b.sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdSst\" Type=\"" + relType(st, "sharedStrings") + "\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", b.sharedStrings);
    }
    if (!b.styles.empty()) {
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

inline QByteArray bookPackage(const Book& b) { return zipParts(bookParts(b)); }

}  // namespace xlsxtest
