// Bytes of a text file read line by line: the decoding of UTF-8 with the Windows-1252 fallback and the
// split at CR, CR LF and LF. Checks that valid UTF-8 decodes as UTF-8, that no byte is lost, that
// no returned line holds a line end, and that the lines are those of a simple model of the split. Inputs are cut at 64 KiB.
#include "contacts/app/QX_File.h"
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = Clientbook::QX_File::DecodeLine(bytes);
    if (decoded.size() < bytes.size() / 4 || (bytes.isEmpty() != decoded.isEmpty()))
        std::abort();
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString utf8 = strict.decode(bytes);
    if (!strict.hasError() && utf8 != decoded) {
        std::fprintf(stderr, "valid UTF-8 decoded otherwise\n");
        std::abort();
    }

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    Clientbook::QX_File file;
    file.OpenFile(path, QStringLiteral("Input"));
    QStringList lines;
    while (!file.Eof()) {
        const QString line = file.GetNextLine();
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
        lines << line;
        if (lines.size() > bytes.size() + 1)
            std::abort();  // no progress
    }
    if (file.lineNo != lines.size())
        std::abort();
    // The model: physical lines end at CR or CR LF; each is split at its line feeds, a line feed at
    // its end closing the last piece without starting another. Decoded per physical line.
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringList expected;
    qsizetype start = 0;
    while (start < body.size()) {
        qsizetype cr = body.indexOf('\r', start);
        const qsizetype stop = cr < 0 ? body.size() : cr;
        const QString physical = Clientbook::QX_File::DecodeLine(body.mid(start, stop - start));
        QStringList pieces = physical.split(QLatin1Char('\n'));
        if (pieces.size() > 1 && physical.endsWith(QLatin1Char('\n')))
            pieces.removeLast();
        expected << pieces;
        start = stop + 1;
        if (cr >= 0 && start < body.size() && body[start] == '\n')
            ++start;
    }
    if (lines != expected) {
        std::fprintf(stderr, "lines do not give the text back\n");
        std::abort();
    }
    return 0;
}
