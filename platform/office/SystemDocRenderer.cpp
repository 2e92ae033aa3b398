/*
 * Converts, prints and shows documents by running the desktop's own programs, and keeps the
 * renderer that the process shares. Callers get it from installed(), which makes a
 * SystemDocRenderer unless install() has put another in the slot; one mutex guards that slot. Each
 * operation looks its program up at the time of the call and raises errDocxCannotOpen when it is
 * missing or fails. Converting and printing block until the program ends or timeoutMs runs out,
 * whereas show() does not wait for the opener's answer and may report a failure later.
 */
#include "platform/office/SystemDocRenderer.h"

#include "platform/office/DocxLimits.h"
#include "platform/runtime/DesktopOpener.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <mutex>

namespace office {

namespace {

const QString kRendererSource = QStringLiteral("DocRenderer");

// A local static is made on first use, so the lock works even when it is asked for while the
// statics of other files are still being set up.
std::mutex& rendererLock()
{
    static std::mutex lock;
    return lock;
}

// Hold rendererLock() while using the returned reference, since install() may replace the pointer
// from another thread.
std::shared_ptr<DocRenderer>& rendererSlot()
{
    static std::shared_ptr<DocRenderer> slot;
    return slot;
}

}  // namespace

// Hands out a shared copy, so a caller's renderer stays alive even if install() replaces it
// meanwhile. An empty slot, at the first call or after install(nullptr), is filled with a new
// SystemDocRenderer.
std::shared_ptr<DocRenderer> DocRenderer::installed()
{
    const std::lock_guard<std::mutex> guard(rendererLock());
    if (!rendererSlot())
        rendererSlot() = std::make_shared<SystemDocRenderer>();
    return rendererSlot();
}

void DocRenderer::install(std::shared_ptr<DocRenderer> renderer)
{
    const std::lock_guard<std::mutex> guard(rendererLock());
    rendererSlot() = std::move(renderer);
}

// Searches the PATH anew on each call, so a program installed while this one runs is found; the
// result is empty when there is none.
QString SystemDocRenderer::program(const QString& name) { return QStandardPaths::findExecutable(name); }

QString SystemDocRenderer::missingConverterText()
{
    return QStringLiteral("Documents cannot be converted or printed: the converter LibreOffice (soffice) is not installed");
}

bool SystemDocRenderer::canConvert() const { return !program(QStringLiteral("soffice")).isEmpty(); }

bool SystemDocRenderer::canPrint() const { return !program(QStringLiteral("lp")).isEmpty(); }

// The target's ending picks the format: "Out.DOCX" gives docx, any other ending pdf. A second
// attempt follows only a run that ended within timeoutMs, so with 120000 ms the two together can
// take close to 240 seconds.
void SystemDocRenderer::convert(const QString& source, const QString& target)
{
    const QString soffice = program(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        rt::raise(errDocxCannotOpen, kRendererSource, missingConverterText());
    // A profile of its own per run: a running office suite of the user is not disturbed, and two
    // runs do not share a locked profile. A suite that sets up a fresh profile now and then ends
    // without converting (it asks to be started again), so a failed conversion is tried once more.
    const QString format = target.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) ? QStringLiteral("docx") : QStringLiteral("pdf");
    const QString suffix = QFileInfo(source).suffix().toLower();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Both folders are deleted at the end of each attempt, so the result must be copied out
        // before then. The process is declared after them and is therefore destroyed first.
        QTemporaryDir profile;
        QTemporaryDir outDir;
        if (!profile.isValid() || !outDir.isValid())
            rt::raise(errDocxCannotOpen, kRendererSource, QStringLiteral("No folder for the conversion of %1").arg(source));
        QStringList arguments{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--norestore")};
        // HTML is read as a word-processing document: the web view's own export gives empty pages.
        if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
            arguments << QStringLiteral("--infilter=HTML (StarWriter)");
        arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << outDir.path()
                  // An absolute path cannot be taken for an option.
                  << QFileInfo(source).absoluteFilePath();
        QProcess process;
        process.setProgram(soffice);
        process.setArguments(arguments);
        process.start();
        const bool finished = process.waitForFinished(timeoutMs);
        if (!finished) {
            // The killed process is waited for, at most 5 seconds, so that it is gone before its
            // profile and output folders are removed.
            process.kill();
            process.waitForFinished(5000);
        }
        // The converter names its output after the source with only the last suffix replaced:
        // "report.v2.docx" becomes "report.v2.pdf".
        const QString produced = outDir.filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + format);
        // An exit code of 0 is not enough, because the suite can end normally without having
        // written a file.
        if (finished && process.exitCode() == 0 && QFileInfo::exists(produced)) {
            // QFile::copy refuses to overwrite, so an existing target has to go first.
            QFile::remove(target);
            if (!QFile::copy(produced, target))
                rt::raise(errDocxCannotOpen, kRendererSource, QStringLiteral("The converted document cannot be written to %1").arg(target));
            return;
        }
        // A conversion that ran out of time is not tried again.
        if (!finished)
            break;
    }
    rt::raise(errDocxCannotOpen, kRendererSource, QStringLiteral("The document %1 could not be converted").arg(source));
}

void SystemDocRenderer::printPdf(const QString& pdf, const QString& printer)
{
    const QString lp = program(QStringLiteral("lp"));
    if (lp.isEmpty())
        rt::raise(errDocxCannotOpen, kRendererSource, QStringLiteral("Documents cannot be printed: the print command lp is not installed"));
    QStringList args;
    // Without -d, lp prints to the default printer.
    if (!printer.isEmpty())
        args << QStringLiteral("-d") << printer;
    args << QFileInfo(pdf).absoluteFilePath();
    QProcess process;
    process.start(lp, args);
    // The wait also returns false when lp could not be started. Success means that lp accepted the
    // job, not that the pages are printed.
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        process.kill();
        rt::raise(errDocxCannotOpen, kRendererSource, QStringLiteral("The document %1 could not be printed").arg(pdf));
    }
}

void SystemDocRenderer::show(const QString& document)
{
    const QString path = QFileInfo(document).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    const QString kind = QFileInfo(path).suffix().toUpper();
    const QString opener = program(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        rt::raise(errDocxCannotOpen, kRendererSource,
                  QStringLiteral("The document %1 cannot be shown: no program to show documents is installed. Install xdg-utils and a "
                                 "word processor such as LibreOffice Writer (the package libreoffice-writer), or open the file "
                                 "yourself from its folder %2.")
                      .arg(path, folder));
    // Filling the markers in one arg call keeps a "%2" inside the path from being taken for a
    // marker.
    const QString noProgram =
        QStringLiteral("The document %1 cannot be shown: no program for %2 files is installed. Install a word processor "
                       "such as LibreOffice Writer (the package libreoffice-writer), or open the file yourself from its "
                       "folder %3.")
            .arg(path, kind, folder);
    if (!hasViewer(path))
        rt::raise(errDocxCannotOpen, kRendererSource, noProgram);
    const QString failed =
        QStringLiteral("The document %1 cannot be shown: the program for %2 files could not open it. Open the file yourself "
                       "from its folder %3.")
            .arg(path, kind, folder);
    // The opener's answer tells whether a program took the document. The program does not wait for
    // it: an answer that comes after the return is reported then.
    const rt::CallerWaiting waiting;
    // The callback can run after show() has returned, so it holds its own copies of both texts and
    // of the waiting flag, which decides between raising to the caller and reporting late.
    DesktopOpener::Start(path, [waiting = waiting.flag(), noProgram, failed](const DesktopOpener::Result& result) {
        if (result.outcome != rt::DesktopOpenOutcome::Opened)
            rt::raiseOrReportLate(*waiting, errDocxCannotOpen, kRendererSource,
                                  result.outcome == rt::DesktopOpenOutcome::NoProgram ? noProgram : failed);
    });
}

bool SystemDocRenderer::hasViewer(const QString& path) const
{
    // The desktop's own table of programs by kind of file; without it the opener is trusted.
    const QString mime = program(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return true;
    // Gives the trimmed output, so a bare line end counts as empty, or "?" when the query did not
    // finish within 10 seconds.
    const auto ask = [&](const QStringList& args) {
        QProcess process;
        process.start(mime, args);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            return QStringLiteral("?");
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    };
    const QString type = ask({QStringLiteral("query"), QStringLiteral("filetype"), path});
    if (type.isEmpty() || type == QLatin1String("?"))
        return true;
    // Only an empty answer means that no program is registered. A query that timed out gives "?",
    // which is not empty, so the document still goes to the opener.
    return !ask({QStringLiteral("query"), QStringLiteral("default"), type}).isEmpty();
}

}  // namespace office
