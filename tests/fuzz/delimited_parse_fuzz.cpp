// Delimited text files: the first byte chooses the delimiter and the second the qualifier (letters
// too, which match either case; empty and two-character ones switch splitting or quoting off), the
// third whether the first record holds headings; the rest is the file, decoded by the text stream's
// own rules. Every record is read and headings are built from the first. Checks: every record holds
// at least one value and each read consumes input; the headings are as many as the first record's
// values and unique without regard to case. Inputs are cut at 64 KiB.
#include "import/TextStream.h"
#include "import/modGeneral.h"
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

    auto stream = Zant_Import::TextStream::FromBytes(bytes);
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
    return 0;
}
