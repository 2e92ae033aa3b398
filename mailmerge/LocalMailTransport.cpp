/*
 * Delivers each message either by piping it to sendmail or by writing it as an .eml file into an
 * Outbox folder. Installed gathers what both ways need, and a non-empty sendmail_ selects the
 * first way in Open and in Send. Open has to come before Send: for the folder way it creates the
 * folder and makes outbox_ absolute. Open raises 15121 when neither way is usable, and Send raises
 * 15134 for a message that was not delivered.
 */
#include "mailmerge/LocalMailTransport.h"

#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "mailmerge/EmailSettings.h"
#include "platform/runtime/RuntimeError.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace CBkMailMerge {

namespace {

const QString kLocalMailSource = QStringLiteral("modMailMerge::EmailViaOutlook");

bool localMailWriteAll(int fd, const QByteArray& bytes)
{
    // write() may take fewer bytes than it was offered, so the loop goes on from the first byte
    // not yet written.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

LocalMailTransport::LocalMailTransport(QString sendmail, QString outbox, bool keeps)
    : sendmail_(std::move(sendmail)), outbox_(std::move(outbox)), keeps_(keeps)
{
}

LocalMailTransport LocalMailTransport::Installed()
{
    // The last argument is true only while MailStore is not set, which tells the default folder
    // from one the user has named.
    return LocalMailTransport(FindSendmail(), OutboxFolder(), Proc::ReadIni(QStringLiteral("MailStore")).trimmed().isEmpty());
}

QString LocalMailTransport::FindSendmail()
{
    QString path = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
    // These folders are often not on the PATH of an ordinary user, so they are searched
    // separately.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
    return path;
}

QString LocalMailTransport::OutboxFolder()
{
    const QString store = Proc::ReadIni(QStringLiteral("MailStore")).trimmed();
    // "/srv/mail/" gives "/srv/mail/Outbox", as cleanPath drops the closing slash.
    if (!store.isEmpty())
        return QDir::cleanPath(store) + QStringLiteral("/Outbox");
    const QString data = Proc::UserDataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/Outbox");
}

void LocalMailTransport::Open()
{
    // With sendmail at hand the Outbox folder is neither created nor checked.
    if (!sendmail_.isEmpty()) {
        Proc::WriteLog(QStringLiteral("E-mail through ") + sendmail_);
        return;
    }
    // QDir takes an empty path for the current directory, so the test below looks at outbox_
    // itself and not at this result.
    const QString absolute = QDir(outbox_).absolutePath();
    if (outbox_.isEmpty() || !Proc::MakePrivateFolder(absolute)) {
        Proc::WriteLog(QStringLiteral("E-mail: no sendmail program and no Outbox folder ") + outbox_);
        rt::raise(15121, kLocalMailSource,
                  QStringLiteral("Cannot connect to Microsoft Outlook. Please make sure it is correctly installed") + QStringLiteral("\r\n") +
                      EmailSettings::NoTransportHint());
    }
    outbox_ = absolute;
    Proc::WriteLog(QStringLiteral("E-mail into the Outbox folder ") + outbox_);
}

void LocalMailTransport::Send(const QByteArray& message, const QString& from, const QString& to)
{
    Q_UNUSED(from);
    if (sendmail_.isEmpty()) {
        // A new file of its own (never one that is there), written whole before it takes its name.
        const QString stem = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
                             QStringLiteral("-%1-%2").arg(qint64(::getpid())).arg(++written_);
        // The time, the process id and the counter in the stem keep two messages of the same
        // millisecond apart. The leading dot and ".tmp" keep a half-written file from looking like
        // a finished message.
        const QString temporary = outbox_ + QStringLiteral("/.") + stem + QStringLiteral(".tmp");
        const QString target = outbox_ + QLatin1Char('/') + stem + QStringLiteral(".eml");
        // O_EXCL makes the call fail when the name is taken, even by a link, and mode 0600 keeps
        // the message to its owner.
        const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            rt::raise(15134, kLocalMailSource, QStringLiteral("Error while sending e-mail: cannot write into ") + outbox_);
        // The data is forced to disk before the rename, so that the final name does not appear
        // ahead of its content after a crash.
        const bool ok = localMailWriteAll(fd, message) && ::fsync(fd) == 0;
        ::close(fd);
        // rename() would silently replace an existing file, hence the test for the target first.
        if (!ok || QFileInfo::exists(target) || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(temporary);
            rt::raise(15134, kLocalMailSource, QStringLiteral("Error while sending e-mail: cannot write into ") + outbox_);
        }
        Proc::WriteLog(QStringLiteral("E-mail to ") + to + QStringLiteral(" put into ") + target);
        return;
    }
    // The recipients come from the message's own headers (-t), which name only the checked address;
    // a line holding a single dot does not end the message (-oi).
    QProcess process;
    process.setProgram(sendmail_);
    process.setArguments({QStringLiteral("-t"), QStringLiteral("-oi")});
    // What sendmail writes to its error channel then reaches the error text below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        rt::raise(15134, kLocalMailSource, QStringLiteral("Error while sending e-mail: ") + sendmail_ + QStringLiteral(" cannot be started"));
    process.write(message);
    // Marks the end of the message; without it sendmail would keep waiting for input.
    process.closeWriteChannel();
    const auto app = QX_LibGlobals::QX_Application();
    QElapsedTimer timer;
    timer.start();
    // Waiting in slices of 100 ms leaves room to notice a stop of the user and the time limit.
    while (!process.waitForFinished(100)) {
        // waitForFinished also returns false for a process that has already ended, which would
        // otherwise keep the loop running until the time limit.
        if (process.state() == QProcess::NotRunning)
            break;
        try {
            if (app)
                app->CheckEvents();
        } catch (...) {
            // The program is ended and waited for before the stop goes on, so it does not keep
            // running behind the user's back.
            process.kill();
            process.waitForFinished(5000);
            throw;
        }
        // Widened to 64 bits before the multiplication, so that a large limit can't overflow.
        if (timer.elapsed() > qint64(timeoutSeconds) * 1000) {
            process.kill();
            process.waitForFinished(5000);
            rt::raise(15134, kLocalMailSource, QStringLiteral("Error while sending e-mail: ") + sendmail_ + QStringLiteral(" did not finish"));
        }
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed().left(500);
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        rt::raise(15134, kLocalMailSource,
                  QStringLiteral("Error while sending e-mail: ") + sendmail_ + QStringLiteral(" ended with code ") +
                      QString::number(process.exitCode()) + (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    Proc::WriteLog(QStringLiteral("E-mail to ") + to + QStringLiteral(" handed to ") + sendmail_);
}

}  // namespace CBkMailMerge
