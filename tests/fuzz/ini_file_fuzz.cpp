// The settings file: read as the program reads it, then a key written and read back. The input is
// the file's content; its first line also gives the key and value to write. Checks that a value
// written reads back as written (for values the reader gives as they are: no blanks at the ends, no
// quotes around, no "$AppPath"). Each process works on a file in a private folder of its own.
// Inputs are cut at 16 KiB (a settings file).
#include "common/Proc.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384 || !folder().isValid())
        return 0;
    static bool ready = [] {
        Proc::setProgramFolder(folder().path());
        Proc::setApplicationName(QStringLiteral("Clientbook"));
        return true;
    }();
    (void)ready;
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = folder().path() + QStringLiteral("/Clientbook.INI");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(content);
    }
    for (const char* key : {"DATABASE", "PROFILEDB", "LogTrace", "LOGOBJECTS", "", " ", "=", "[Clientbook]", ";x"})
        (void)Proc::ReadIni(QString::fromLatin1(key));

    // The key: the letters of the first line's start; the value: the rest of that line.
    const QString text = QString::fromUtf8(content);
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    qsizetype k = 0;
    while (k < firstLine.size() && k < 20 && firstLine[k].isLetter() && firstLine[k].unicode() < 128)
        ++k;
    const QString key = firstLine.left(k);
    (void)Proc::ReadIni(key);
    if (key.isEmpty())
        return 0;
    QString value = firstLine.mid(k);
    value.remove(QLatin1Char('\r'));
    Proc::WriteIni(key, value);
    const QString back = Proc::ReadIni(key);
    const QString v = value.trimmed();
    const bool plain = v == value && !v.contains(QStringLiteral("$AppPath"), Qt::CaseInsensitive) &&
                       !(v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front());
    if (plain && back != value) {
        std::fprintf(stderr, "value written does not read back: [%s]=[%s] -> [%s]\n", qPrintable(key), qPrintable(value),
                     qPrintable(back));
        std::abort();
    }
    return 0;
}
