/*
 * Creates text files and works out parent folders from the path text alone, keeping no state
 * between calls.
 */
#include "mailmerge/FileSystemObject.h"

#include "common/Proc.h"

namespace CBkMailMerge {

UnicodeTextStreamPtr FileSystemObject::CreateTextFile(const QString& path)
{
    const int fd = Proc::CreateFileForWriting(path);
    return std::make_shared<UnicodeTextStream>(fd, path);
}

QString FileSystemObject::GetParentFolderName(const QString& path)
{
    qsizetype at = path.size() - 1;
    while (at >= 0 && path[at] != QLatin1Char('/') && path[at] != QLatin1Char('\\'))
        --at;
    if (at < 0)
        return QString();
    QString folder = path.left(at);
    // Doubled separators go too: "/a//b" is cut to "/a/" and then to "/a". For "/b" nothing is
    // left, which stands for the root.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

}  // namespace CBkMailMerge
