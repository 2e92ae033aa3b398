// Small hand-made word-processing packages for the document layer's tests: the parts are written
// here as XML text and zipped into a file or into memory.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <string>
#include <zip.h>

namespace doclayer_test {

using Parts = std::map<std::string, std::string>;

inline const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// The body's content becomes word/document.xml; headers, footers, settings and pictures are added
// with their relationships and content types.
struct DocxSpec {
    std::string body;
    std::string header;            // content of w:hdr, when not empty
    std::string footer;            // content of w:ftr, when not empty
    std::string mergeType;         // "formLetters", "mailingLabels", "catalog"; "" for no merge settings
    std::map<std::string, std::string> media;  // "image1.png" -> bytes
    std::string extraRels;         // more Relationship elements of the main document
};

inline Parts docxParts(const DocxSpec& spec)
{
    Parts parts;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>";
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>";
    std::string sect = "<w:sectPr>";
    if (!spec.header.empty()) {
        parts["word/header1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr ") + kWordNs + ">" + spec.header + "</w:hdr>";
        rels += "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>";
        types += "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
        sect += "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>";
    }
    if (!spec.footer.empty()) {
        parts["word/footer1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr ") + kWordNs + ">" + spec.footer + "</w:ftr>";
        rels += "<Relationship Id=\"rIdF\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";
        types += "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
        sect += "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
    }
    int n = 0;
    for (const auto& [name, bytes] : spec.media) {
        parts["word/media/" + name] = bytes;
        rels += "<Relationship Id=\"rIdP" + std::to_string(++n) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/" + name + "\"/>";
    }
    rels += spec.extraRels + "</Relationships>";
    sect += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
    types += "</Types>";
    parts["[Content_Types].xml"] = types;
    parts["_rels/.rels"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    parts["word/_rels/document.xml.rels"] = rels;
    parts["word/document.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document ") + kWordNs + "><w:body>" + spec.body + sect + "</w:body></w:document>";
    std::string settings = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings ") + kWordNs + ">";
    if (!spec.mergeType.empty())
        settings += "<w:mailMerge><w:mainDocumentType w:val=\"" + spec.mergeType + "\"/><w:dataType w:val=\"textFile\"/></w:mailMerge>";
    parts["word/settings.xml"] = settings + "</w:settings>";
    return parts;
}

// Zips the parts into the file (written in one go) and gives its bytes.
inline QByteArray zipParts(const Parts& parts, const QString& path = QString())
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_file_add(archive, name.c_str(), src, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    if (!path.isEmpty()) {
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
        if (f) {
            std::fwrite(out.constData(), 1, std::size_t(out.size()), f);
            std::fclose(f);
        }
    }
    return out;
}

// A paragraph of one plain run.
inline std::string para(const std::string& text, const std::string& rPr = "")
{
    return "<w:p><w:r>" + rPr + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

inline std::string simpleField(const std::string& instr, const std::string& shown, const std::string& rPr = "")
{
    std::string quoted;
    for (char c : instr)
        quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
    return "<w:fldSimple w:instr=\"" + quoted + "\"><w:r>" + rPr + "<w:t>" + shown + "</w:t></w:r></w:fldSimple>";
}

}  // namespace doclayer_test
