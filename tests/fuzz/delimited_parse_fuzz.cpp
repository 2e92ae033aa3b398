// Delimited text files: the first byte chooses the delimiter and the second the qualifier (letters
// too, which match either case; empty and two-character ones switch splitting or quoting off), the
// third whether the first record holds headings; the rest is the file, decoded by the text stream's
// own rules. Every record is read and headings are built from the first. Checks: every record holds
// at least one value and each read consumes input; the headings are as many as the first record's
// values and unique without regard to case. Then the writer: the decoded text cut into values at the
// byte 0x1F and into records at 0x1E, written as lines with a usual delimiter and qualifier (by either
// quoting rule), is read back by the reader value for value. Inputs are cut at 64 KiB.
#include "platform/runtime/TextStream.h"
#include "import/modGeneral.h"
#include "platform/runtime/DelimitedText.h"
#include "platform/runtime/Collection.h"
#include <QSet>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void delimitedFail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > 65536)
        return 0;
    static const char16_t* const kDelimiters[] = {u",", u";", u"\t", u"|", u"x", u"X", u"q", u"\n", u"\"", u"",
                                                  u",,", u"\u00E9", u" ", u"\r"};
    static const char16_t* const kQualifiers[] = {u"\"", u"'", u"q", u"Q", u"x", u"", u"\"\"", u"\t", u",",
                                                  u"\u00C9"};
    const QString delimiter = QString::fromUtf16(kDelimiters[data[0] % (sizeof kDelimiters / sizeof *kDelimiters)]);
    const QString qualifier = QString::fromUtf16(kQualifiers[data[1] % (sizeof kQualifiers / sizeof *kQualifiers)]);
    const bool firstRowHeadings = data[2] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    auto stream = rt::TextStream::FromBytes(bytes);
    rt::CollectionPtr first;
    qsizetype records = 0;
    while (const rt::CollectionPtr record = Zant_Import::modGeneral::ParseDelimitedRecord(*stream, delimiter, qualifier)) {
        if (record->Count() < 1)
            delimitedFail("a record without values");
        if (++records > bytes.size())
            delimitedFail("more records than bytes: the parser did not consume its input");
        if (!first)
            first = record;
    }
    if (!stream->AtEndOfStream())
        delimitedFail("the parser stopped before the end of the stream");
    if (bytes.isEmpty() && records != 0)
        delimitedFail("records from no input");
    if (first) {
        const rt::CollectionPtr headings = Zant_Import::modGeneral::BuildHeadings(first, firstRowHeadings);
        if (headings->Count() != first->Count())
            delimitedFail("not one heading per value");
        QSet<QString> seen;
        for (const rt::Variant& h : *headings) {
            const QString folded = h.toString().toCaseFolded();
            if (folded.isEmpty() || seen.contains(folded))
                delimitedFail("an empty or repeated heading");
            seen.insert(folded);
        }
    }

    // The writer and the reader together, with the delimiters and qualifiers exports and the
    // clipboard use (letters, whose other case also matches, and line breaks as delimiters aside).
    static const char16_t* const kUsualDelimiters[] = {u",", u";", u"\t", u"|"};
    static const char16_t* const kUsualQualifiers[] = {u"\"", u"'"};
    const rt::DelimitedText format(QString::fromUtf16(kUsualDelimiters[data[0] % 4]), QString::fromUtf16(kUsualQualifiers[data[1] % 2]),
                                   data[2] & 2 ? rt::DelimitedText::Quoting::AtValueStart : rt::DelimitedText::Quoting::Anywhere);
    QString text;
    for (const auto stream2 = rt::TextStream::FromBytes(bytes); !stream2->AtEndOfStream();)
        text += stream2->Read();
    QList<QStringList> written;
    QString lines;
    for (const QString& line : text.split(QChar(0x1E))) {
        const QStringList values = line.split(QChar(0x1F));
        written << values;
        lines += format.Line(values) + QStringLiteral("\r\n");
    }
    const QList<QStringList> read = format.ReadAll(lines);
    if (read.size() != written.size())
        delimitedFail("written lines read back as another number of records");
    for (qsizetype i = 0; i < read.size(); ++i)
        if (read[i] != written[i])
            delimitedFail("a written value read back otherwise");
    return 0;
}
