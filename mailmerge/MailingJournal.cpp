/*
 * Keeps one small file per unfinished message, whose mere presence tells a later run not to send
 * that message again. ForOpenDatabase picks the folder, MessageKey turns a merge row into a file
 * name, and the other methods work on that file, so nothing is held in memory but the folder path.
 * The order that makes this work is OnItsWay, Begin, the sending, End, and Tidy last. With an
 * empty folder path OnItsWay answers false, and Begin, End and Tidy do nothing.
 */
#include "mailmerge/MailingJournal.h"

#include "common/Proc.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CBkMailMerge {

namespace {

const QString kJournalSource = QStringLiteral("CBkMailMerge");

// The database file whose tables the session works on: the file its links name, else the file it
// opened; empty for a server.
QString journalDatabaseFile(dao::Database& db)
{
    // The first table whose connect string holds DATABASE= decides. Everything behind those 9
    // characters is taken, to the end of the string.
    QString file;
    rt::tryRun([&] {
        for (const auto& table : *db.TableDefs()) {
            const QString connect = table->Connect();
            const qsizetype at = connect.indexOf(QLatin1String("DATABASE="), 0, Qt::CaseInsensitive);
            if (at >= 0) {
                file = connect.mid(at + 9).trimmed();
                return;
            }
        }
    });
    // The opened file counts only when no link named one, its connect string is not an ODBC one
    // and its name is an existing file. An empty result sends ForOpenDatabase to the user's state
    // folder.
    if (file.isEmpty() && !db.Connect().startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive) && QFileInfo(db.Name()).isFile())
        file = db.Name();
    return file;
}

// One line of an entry: no line breaks or other control characters.
QByteArray journalLine(const char* label, const QString& value)
{
    // Blanking the line breaks keeps a subject such as "Hi", line break, "To: x" on one line.
    // Otherwise Recipient could take its second half for the recipient when the real "To: " line
    // is blank.
    QString text = value.left(500);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return QByteArray(label) + ": " + text.toUtf8() + '\n';
}

bool journalWriteAll(int fd, const QByteArray& bytes)
{
    // One write may take only part of the bytes, so the loop goes on from done. A call interrupted
    // by a signal is repeated; any other result of 0 or less gives up.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

MailingJournal MailingJournal::ForOpenDatabase()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return MailingJournal(QString());
    const QString file = journalDatabaseFile(*db);
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        // "/data/shop.accdb" gives "/data/.shop.accdb.mailings".
        return MailingJournal(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".mailings"));
    }
    // A server: the user's own folder, under a name that does not show the connection.
    const QByteArray hash = QCryptographicHash::hash(db->Connect().toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return MailingJournal(Proc::StateFolder() + QStringLiteral("/CBKMailMerge/mailings-") + QString::fromLatin1(hash));
}

QString MailingJournal::MessageKey(const QString& entity, const QString& rowKey, const QString& address, const QString& subject,
                                   const QString& document)
{
    // The separator keeps neighbouring parts apart: "ab" + "c" and "a" + "bc" would otherwise give
    // one key. Only entity and address ignore case and outer blanks; a change in any other part
    // makes a different message.
    const QString identity = QStringList{entity.trimmed().toLower(), rowKey, address.trimmed().toLower(), subject, document}.join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

QString MailingJournal::entryPath(const QString& key) const { return folder_ + QLatin1Char('/') + key + QStringLiteral(".sending"); }

bool MailingJournal::OnItsWay(const QString& key) const { return !folder_.isEmpty() && QFileInfo::exists(entryPath(key)); }

QString MailingJournal::Recipient(const QString& key, const QString& otherwise) const
{
    QFile entry(entryPath(key));
    // Only the first 4096 bytes are looked at, and a blank "To: " line is passed over. An entry
    // that cannot be opened gives `otherwise`.
    if (entry.open(QIODevice::ReadOnly))
        for (const QByteArray& line : entry.read(4096).split('\n'))
            if (line.startsWith("To: ")) {
                const QString named = QString::fromUtf8(line.mid(4)).trimmed();
                if (!named.isEmpty())
                    return named;
            }
    return otherwise;
}

void MailingJournal::Begin(const QString& key, const QString& recipient, const QString& subject, const QString& document) const
{
    if (folder_.isEmpty())
        return;
    const QString path = entryPath(key);
    const QByteArray text = journalLine("To", recipient) + journalLine("Subject", subject) + journalLine("Document", document) +
                            journalLine("Began", QDateTime::currentDateTime().toString(Qt::ISODate));
    // Shared as the database's folder is (its group's when the group may write there).
    const QFileInfo folder(folder_);
    const int fileMode = Proc::NewFileMode(folder.absolutePath());
    const QByteArray nativeFolder = QFile::encodeName(folder_);
    const QByteArray native = QFile::encodeName(path);
    Proc::MakePrivateFolder(folder.absolutePath());
    int fd = -1;
    // Another run may take an empty folder away between the two steps: once more then.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        // A folder needs the execute bit to be entered: file mode 0660 gives 0770, and 0600 gives
        // 0700. The chmod undoes what the umask took from mkdir's mode, and runs only when this
        // call made the folder.
        if (::mkdir(nativeFolder.constData(), mode_t(fileMode | ((fileMode & 0060) ? 0110 : 0100))) == 0)
            ::chmod(nativeFolder.constData(), mode_t(fileMode | ((fileMode & 0060) ? 0110 : 0100)));
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, fileMode);
        // ENOENT can mean that the folder has just gone, which another round mends; other errors
        // end the attempts.
        if (fd < 0 && errno != ENOENT)
            break;
    }
    bool ok = fd >= 0 && journalWriteAll(fd, text) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and a failing close counts as a failure
    // too.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    // The entry's name in its folder reaches the disk too.
    if (ok) {
        const int dir = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
    }
    // An entry left behind here would make a later run take an unsent message for one on its way.
    if (!ok) {
        ::unlink(native.constData());
        rt::raise(75, kJournalSource, QStringLiteral("Path/File access error: ") + path);
    }
}

void MailingJournal::End(const QString& key) const
{
    if (!folder_.isEmpty())
        ::unlink(QFile::encodeName(entryPath(key)).constData());
}

void MailingJournal::Tidy() const
{
    // rmdir refuses a folder that still has entries, so those of other runs stay.
    if (!folder_.isEmpty())
        ::rmdir(QFile::encodeName(folder_).constData());
}

}  // namespace CBkMailMerge
