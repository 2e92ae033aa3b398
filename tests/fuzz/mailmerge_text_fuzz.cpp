// The mail-merge library's readers of outside text: captions from the dictionary turned into merge
// field names, document paths from the database resolved, and text files read line by line. The first
// byte chooses the reader; the rest is the input. Checks: a merge field name holds none of the removed
// characters; a resolved path holds no "\" and either starts with "/" or fails cleanly; a text read
// back is lines each ended by CR LF. Inputs are cut at 16 KiB.
#include "mailmerge/modMailMerge.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void mailMergeFuzzFail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s\n text: %s\n", what, qPrintable(text));
    std::abort();
}

void checkFieldName(const QString& caption)
{
    const QString name = CBkMailMerge::modMailMerge::MergeFieldName(caption);
    for (const QChar c : name)
        if (QStringLiteral(" #/()-.,;").contains(c))
            mailMergeFuzzFail("a merge field name keeps a removed character", caption);
}

void checkPath(const QString& path)
{
    try {
        const QString resolved = CBkMailMerge::modMailMerge::ResolvePath(path);
        if (resolved.contains(QLatin1Char('\\')))
            mailMergeFuzzFail("a resolved path keeps a backslash", path);
        if (!resolved.isEmpty() && !resolved.startsWith(QLatin1Char('/')))
            mailMergeFuzzFail("a relative path resolved without a reference area", path);
    } catch (const rt::RuntimeError& e) {
        if (e.number() != 91)
            mailMergeFuzzFail("an unexpected error resolving a path", path);
    }
}

void checkTextFile(const QByteArray& bytes)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/mailmerge_text_fuzz_%1.txt").arg(::getpid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    f.write(bytes);
    f.close();
    const QString text = CBkMailMerge::modMailMerge::ReadTextFile(path);
    QFile::remove(path);
    if (!text.isEmpty() && !text.endsWith(QStringLiteral("\r\n")))
        mailMergeFuzzFail("a text read back does not end its last line", text);
    QString rest = text;
    rest.remove(QStringLiteral("\r\n"));
    if (rest.contains(QLatin1Char('\n')) || rest.contains(QLatin1Char('\r')))
        mailMergeFuzzFail("a line break is left inside a line", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 3) {
    case 0:
        checkFieldName(text);
        break;
    case 1:
        checkPath(text);
        break;
    default:
        checkTextFile(bytes);
        break;
    }
    return 0;
}
