#include "platform/runtime/DesktopOpener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

rt::DesktopOpenOutcome DesktopOpener::OutcomeOf(int exitStatus)
{
    if (exitStatus == 0)
        return rt::DesktopOpenOutcome::Opened;
    if (exitStatus == kNoMethodStatus)
        return rt::DesktopOpenOutcome::NoProgram;
    return rt::DesktopOpenOutcome::Failed;
}

DesktopOpener::Result DesktopOpener::Open(const QString& pathOrUrl, int waitMs)
{
    Result result;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return result;
    result.openerFound = true;
    // A target that could be read as an option is not given (paths come absolute, addresses with a scheme).
    if (pathOrUrl.isEmpty() || pathOrUrl.startsWith(QLatin1Char('-'))) {
        result.outcome = rt::DesktopOpenOutcome::Failed;
        return result;
    }

    // The opener may outlive this call, running the program it started: it belongs to the
    // application, shares no pipe with this program (a program writing to a closed pipe would be
    // stopped) and goes once it ends.
    QCoreApplication* app = QCoreApplication::instance();
    auto* process = new QProcess(app);
    process->setProgram(opener);
    process->setArguments({pathOrUrl});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });

    bool ended = false;
    bool started = true;
    int status = -1;
    bool normalExit = false;
    if (!app) {
        // No loop to wait in: the opener is waited for here.
        process->start();
        ended = !process->waitForStarted() || process->waitForFinished(waitMs);
        started = process->error() != QProcess::FailedToStart;
        status = process->exitCode();
        normalExit = process->exitStatus() == QProcess::NormalExit;
        delete process;
    } else {
        // The windows repaint while the opener decides; the user's input waits for the answer.
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus how) {
            ended = true;
            status = code;
            normalExit = how == QProcess::NormalExit;
            loop.quit();
        });
        QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            ended = true;
            started = false;
            loop.quit();
        });
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        process->start();
        if (!ended)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (!ended) {
        result.outcome = rt::DesktopOpenOutcome::Opened;
        return result;
    }
    if (!started || !normalExit) {
        result.outcome = rt::DesktopOpenOutcome::Failed;
        return result;
    }
    result.exitStatus = status;
    result.outcome = OutcomeOf(status);
    return result;
}
