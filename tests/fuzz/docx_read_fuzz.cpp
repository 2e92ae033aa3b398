// Word-processing packages: open, read text, headers, fields and tables, merge a fixed record and
// save nothing. The first byte picks whether the input is the whole package, the main document
// part inside a fixed package (bit 1) or the text of a distribution list file (bit 2).
#include "platform/office/DocxDataSource.h"
#include "platform/office/DocxDocument.h"
#include "platform/office/DocxFieldCode.h"
#include "platform/office/DocxTable.h"
#include "platform/runtime/RuntimeError.h"
#include <QByteArray>
#include <cstdint>
#include <string>
#include <zip.h>

namespace {

// Builds a three-part package in memory around the given main document part, so that mutated XML
// reaches the document reader without the input first having to be a valid zip. The entry point
// calls it only for inputs whose first byte selects that form.
QByteArray docxFuzzPackage(const std::string& document)
{
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive drops its reference to this source; the extra one taken here keeps the
    // written bytes readable afterwards and is released by zip_source_free below.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // The final 0 leaves ownership of the bytes with the caller. libzip reads them only in
    // zip_close, so types, rels and document must all live until then.
    zip_file_add(archive, "[Content_Types].xml", zip_source_buffer(archive, types.data(), types.size(), 0), 0);
    zip_file_add(archive, "_rels/.rels", zip_source_buffer(archive, rels.data(), rels.size(), 0), 0);
    zip_file_add(archive, "word/document.xml", zip_source_buffer(archive, document.data(), document.size(), 0), 0);
    zip_close(archive);
    QByteArray out;
    zip_stat_t st;
    // The size is asked for after zip_close, since only then does the buffer hold the finished
    // archive.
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
    // Without a first byte there is no selector, and size - 1 below would wrap round.
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Bit 2 is tested before bit 1 and wins: a first byte of 3 reads list text, 1 wraps the input
    // as the document part, and 4 takes it as a whole package.
    if (data[0] & 2) {
        // The distribution list file's text.
        const auto source = office::DocxDataSource::parseListText(QString::fromUtf8(input));
        // Eight records at most are read, which bounds the time a long list can take.
        for (int r = 0; r < source.recordCount() && r < 8; ++r)
            for (const QString& column : source.columns())
                (void)source.value(r, column);
        return 0;
    }
    const QByteArray package = (data[0] & 1) ? docxFuzzPackage(input.toStdString()) : input;
    office::DocxLimits limits;
    // 1 MiB for a part and 4 MiB for the package.
    limits.maxPartBytes = 1 << 20;
    limits.maxPackageBytes = 4 << 20;
    rt::tryRun([&] {
        auto doc = office::DocxDocument::openData(package, QStringLiteral("fuzz.docx"), limits);
        (void)doc->text();
        (void)doc->headerTexts();
        for (const QString& code : doc->fieldCodes())
            (void)office::DocxFieldCode::parse(code).shape(QStringLiteral("value"));
        // Tables and rows are counted from 1, and at most four of each are visited.
        for (int t = 1; t <= doc->tableCount() && t <= 4; ++t) {
            auto table = doc->table(t);
            for (int r = 1; r <= table.rowCount() && r <= 4; ++r)
                (void)table.cellText(r, 1);
        }
        doc->propagateLabel();
        // One document serves all three passes, so each type is set on what the earlier passes
        // left behind, with a fresh data source each time.
        for (int type : {0, 1, 3}) {
            doc->setMainDocumentType(type);
            doc->setDataSource(std::make_shared<office::DocxDataSource>(
                office::DocxDataSource::parseListText(QStringLiteral("\"a\",\"b\"\r\n\"1\",\"2\"\r\n\"3\",\"4\"\r\n"))));
            rt::tryRun([&] { (void)doc->execute()->text(); });
        }
    });
    return 0;
}
