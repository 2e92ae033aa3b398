/*
 * Fetches newer program files from the database into the Update folder, where the shell picks them
 * up. CheckUpdates compares the database's update date with the one in the installation's ini,
 * asks the user, then streams each newer row to a hidden partial file, hashes it, flushes it and
 * renames it into place. The manifest is written last, and only then does the ini date advance. A
 * runtime error during the writing empties the folder and is raised again with the failing file's
 * name; success also ends in a raised error, which asks for a restart.
 */
#include "framework/core/ProgramFileUpdater.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/db/modDBParameters.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

const QString kSource = QStringLiteral("CheckUpdates");

// Gives the date as a serial number of days, so that dates compare as plain numbers. Blank text,
// text that is no date and a failing conversion all give nothing instead of an error.
std::optional<double> dateOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const rt::Variant v(text);
    if (!rt::IsDate(v))
        return std::nullopt;
    try {
        return v.toDate().serial;
    } catch (const rt::RuntimeError&) {
        return std::nullopt;
    }
}

QString appTitle()
{
    try {
        // A global that is missing, raises, or is not an OP_Pair falls through to the framework's
        // own title.
        if (auto pair = std::dynamic_pointer_cast<OP_Pair>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("AppTitle"))))
            return pair->Value().toString();
    } catch (const rt::RuntimeError&) {
    }
    return FrameworkState::instance().AppTitle;
}

void removeFilesIn(const QString& folder)
{
    QDir dir(folder);
    // Hidden is needed because partial files start with a dot and would otherwise be left behind.
    // Subfolders are not touched.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// Flushes a file's data to the disk before it is renamed into place; false when that failed.
bool flushToDisk(QFile& file)
{
    // flush only hands Qt's buffer to the system; fsync then forces it to the disk and is repeated
    // when a signal interrupts it.
    if (!file.flush())
        return false;
    int rc;
    do
        rc = ::fsync(file.handle());
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Renames from over to, replacing to in one step.
bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// One manifest line: the SHA-256 in hex, the size in bytes and the file name.
QByteArray manifestLine(const QByteArray& sha256, qint64 size, const QString& name)
{
    // The name stands last, so spaces in it do not disturb the two fields before it; the hash is
    // 64 hex digits.
    return sha256.toHex() + ' ' + QByteArray::number(size) + ' ' + name.toUtf8() + '\n';
}

}  // namespace

QString ProgramFileUpdater::partialName(const QString& updateFolder, const QString& fileName)
{
    // For example, tool.dll becomes .tool.dll.part in the same folder. Staying in one folder keeps
    // the later rename within one file system, which rename requires.
    return updateFolder + QStringLiteral("/.") + fileName + QStringLiteral(".part");
}

bool ProgramFileUpdater::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Separators, colons and control characters are refused, so tool.dll passes while sub/tool.dll
    // and C:tool.dll do not. A name that passes cannot lead out of the folder it is appended to.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

void ProgramFileUpdater::CheckUpdates()
{
    // 1. Dates: nothing to do unless the database holds a newer update than this installation took.
    std::optional<double> dbDate;
    // An error while reading the parameter leaves the date unset, and the check then ends quietly.
    rt::tryRun([&] { dbDate = dateOf(modDBParameters::GetParameter(QStringLiteral("LastClientUpdate"))); });
    if (!dbDate)
        return;
    const QString iniText = Proc::ReadIni(QStringLiteral("LastClientUpdate"));
    const std::optional<double> iniDate = dateOf(iniText);
    // Equal dates count as up to date: 45000 against 45000 stops here, while 45000.5 in the
    // database goes on. An ini without a usable date always goes on.
    if (iniDate && *iniDate >= *dbDate)
        return;

    // 2. The stored files.
    std::shared_ptr<dao::Recordset> rs;
    // A missing database, an unreadable table or an empty one ends the check without bothering the
    // user.
    try {
        const auto db = QX_LibGlobals::QX_DB();
        if (!db)
            return;
        rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_ProgramFiles"), dao::dbOpenSnapshot);
        if (!rs || rs->Eof())
            return;
    } catch (const rt::RuntimeError& e) {
            return;
    }

    // 3. Ask.
    const int answer = KGUI_Application::ShowMessage(
        QStringLiteral("Program files for %s1 require updating. Press OK to update or Cancel to abort."),
        rt::vbOKCancel, {rt::Variant(appTitle())});
    // Nothing has been written yet and the ini date is unchanged, so a cancelled update is offered
    // again at the next check.
    if (answer != rt::vbOK)
        rt::raise(18000, kSource, QStringLiteral("Request cancelled"));

    // 4. The Update folder. A manifest left from an earlier update no longer describes what follows.
    const QString updateFolder = FrameworkState::instance().AppPath + QStringLiteral("/Update");
    QDir().mkpath(updateFolder);
    QFile::remove(updateFolder + QLatin1Char('/') + ManifestName);
    Proc::WriteLog(QStringLiteral("LastUpdate2=") + iniText);

    // 5. Every row newer than this installation's date.
    const auto app = QX_LibGlobals::QX_Application();
    // Declared outside the try so that the handler can name the file being worked on; None stands
    // until a row's name has been read.
    QString target;
    QString current = QStringLiteral("None");
    QFile out;
    QByteArray manifest;
    try {
        for (; !rs->Eof(); rs->MoveNext()) {
            const rt::Variant lastUpdated = rs->Fields(QStringLiteral("LastUpdated"))->Value();
            // With an ini date, a row whose LastUpdated is no date or is not later is skipped.
            // Without one, every row is taken.
            if (iniDate && !(rt::IsDate(lastUpdated) && lastUpdated.toDate().serial > *iniDate))
                continue;
            current = rs->Fields(QStringLiteral("fileName"))->Value().toString();
            target = updateFolder + QLatin1Char('/') + current;
            // Checked before anything is opened, since the name comes from a table row and becomes
            // part of a path. The manifest's own name is refused in any case, as such a file would
            // collide with the list written at the end.
            if (!isPlainFileName(current) || current.compare(ManifestName, Qt::CaseInsensitive) == 0)
                rt::raise(75, kSource, QStringLiteral("Path/File access error"));
            if (app)
                app->ReportStatus(QX_Lib2::FormatString(QStringLiteral("Updating %s1"), {rt::Variant(current)}), false);
            Proc::WriteLog(QStringLiteral("Updating ") + current + QStringLiteral(" into ") + target);
            // Written under a name the shell never installs, then renamed: a kill or a full disk
            // leaves no truncated file under the program file's name.
            const QString partial = partialName(updateFolder, current);
            out.setFileName(partial);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                rt::raise(75, kSource, QStringLiteral("Path/File access error"));
            QCryptographicHash sha(QCryptographicHash::Sha256);
            qint64 written = 0;
            const auto body = rs->Fields(QStringLiteral("FileBody"));
            const long size = body->FieldSize();
            // Reads the body piecewise so that a large file is never held in memory whole. A body
            // of ChunkSize + 10 bytes takes two passes, the second asking for 10 bytes; an empty
            // body takes none and yields an empty file.
            for (long offset = 0; offset < size; offset += ChunkSize) {
                const QByteArray chunk = body->GetChunk(offset, std::min(ChunkSize, size - offset)).toByteArray();
                // A short count and the -1 of a failed write are both reported as a full disk.
                if (out.write(chunk) != chunk.size())
                    rt::raise(61, kSource, QStringLiteral("Disk full"));
                // The hash and the count cover the bytes handed to the file, so the manifest
                // describes what was meant to be stored and a later difference on disk shows up
                // against it.
                sha.addData(chunk);
                written += chunk.size();
                if (app)
                    app->CheckEvents();
            }
            if (!flushToDisk(out))
                rt::raise(61, kSource, QStringLiteral("Disk full"));
            out.close();
            const rt::Variant fileDate = rs->Fields(QStringLiteral("FileDate"))->Value();
            // Dates are set on the closed partial file, because a later write would change the
            // modification time again; the rename keeps them. The floor cuts the present moment to
            // its day, 45000.75 to 45000. A row without FileDate keeps the time of writing.
            if (!fileDate.isNull() && !fileDate.isEmpty())
                Proc::SetFileDates(partial, fileDate, rt::Variant::date(std::floor(rt::HostServices::clock().now().serial)),
                                   fileDate, true);
            if (!renameOver(partial, target))
                rt::raise(75, kSource, QStringLiteral("Path/File access error"));
            // A file is listed only once it has its final name.
            manifest += manifestLine(sha.result(), written, current);
        }
        // The manifest last, by the same write-flush-rename: the shell installs only files it lists
        // with their size and checksum.
        current = ManifestName;
        // The handler reports these two variables, so a failure from here on names the manifest
        // and not the last program file.
        target = updateFolder + QLatin1Char('/') + ManifestName;
        const QString partial = partialName(updateFolder, ManifestName);
        out.setFileName(partial);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            rt::raise(75, kSource, QStringLiteral("Path/File access error"));
        if (out.write(manifest) != manifest.size() || !flushToDisk(out))
            rt::raise(61, kSource, QStringLiteral("Disk full"));
        out.close();
        if (!renameOver(partial, target))
            rt::raise(75, kSource, QStringLiteral("Path/File access error"));
    } catch (const rt::RuntimeError& e) {
        // 7. Undo every partly written update; the installation's date stays, so it is offered again.
        Proc::WriteLog(QStringLiteral("Error when updating program files: file name ") + target + QStringLiteral(", error ")
                       + QString::number(e.number()) + QLatin1Char('-') + e.description());
        // Closed before the folder is emptied, as the failure may have come while a partial file
        // was still open.
        out.close();
        removeFilesIn(updateFolder);
        // The original number is kept, so a caller can still tell 61 from 75; only the text is
        // replaced.
        rt::raise(e.number(), kSource,
                  QX_Lib2::FormatString(QStringLiteral("Error when downloading updated program file %s1\\%s2: %s3 ")
                                            + QStringLiteral("\r\n")
                                            + QStringLiteral("Please contact your system administrator or the software vendor"),
                                        {rt::Variant(updateFolder), rt::Variant(current), rt::Variant(e.description())}));
    }

    // 6. Advance this installation's date and ask for a restart.
    Proc::WriteIni(QStringLiteral("LastClientUpdate"), modDBParameters::GetParameter(QStringLiteral("LastClientUpdate")));
    // Even a complete update leaves by this error, so callers must treat 18300 as a request to
    // restart. It is also reached when no row was newer, in which case the manifest is empty.
    rt::raise(18300, kSource, QStringLiteral("Please re-start program to effect the changes"));
}
