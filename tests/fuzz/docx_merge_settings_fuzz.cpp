// Merge settings written into a word-processing package the user chose: the package read, its
// relationships and settings parsed and changed, and the package written back to a temporary file.
// The first byte picks whether the input is the whole package, the settings part inside a fixed
// package (bit 1) or the main document's relationships part in a fixed package (bit 2).
#include "platform/office/DocxMergeTemplate.h"
#include "platform/runtime/RuntimeError.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <map>
#include <string>
#include <zip.h>

namespace {

QByteArray mergeSettingsFuzzPackage(const std::map<std::string, std::string>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : parts)
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), 0);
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
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    std::map<std::string, std::string> parts{
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body/></w:document>"},
        {"word/_rels/document.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"s\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/></Relationships>"},
        {"word/settings.xml", "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"},
    };
    QByteArray package;
    if (data[0] & 1) {
        parts["word/settings.xml"] = input;
        package = mergeSettingsFuzzPackage(parts);
    } else if (data[0] & 2) {
        parts["word/_rels/document.xml.rels"] = input;
        package = mergeSettingsFuzzPackage(parts);
    } else {
        package = QByteArray::fromStdString(input);
    }
    const QString path = dir.filePath(QStringLiteral("fuzz.docx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(package);
    file.close();
    rt::tryRun([&] { office::DocxMergeTemplate::setMergeSettings(path, data[0] & 4 ? 1 : 0, QStringLiteral("/tmp/list file.txt")); });
    // A second pass over what the first wrote.
    rt::tryRun([&] { office::DocxMergeTemplate::setMergeSettings(path, 0, QStringLiteral("/tmp/list.txt")); });
    return 0;
}
