#include "platform/runtime/DesktopOpener.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <optional>

rt::DesktopOpenOutcome DesktopOpener::OutcomeOf(int exitStatus)
{
    if (exitStatus == 0)
        return rt::DesktopOpenOutcome::Opened;
    if (exitStatus == kNoMethodStatus)
        return rt::DesktopOpenOutcome::NoProgram;
    return rt::DesktopOpenOutcome::Failed;
}

void DesktopOpener::Start(const QString& pathOrUrl, std::function<void(const Result&)> done, int waitMs)
{
    Result result;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        done(result);
        return;
    }
    result.openerFound = true;
    // A target that could be read as an option is not given (paths come absolute, addresses with a scheme).
    if (pathOrUrl.isEmpty() || pathOrUrl.startsWith(QLatin1Char('-'))) {
        result.outcome = rt::DesktopOpenOutcome::Failed;
        done(result);
        return;
    }

    // The opener may outlive the answer, running the program it started: it belongs to the
    // application, shares no pipe with this program (a program writing to a closed pipe would be
    // stopped) and goes once it ends.
    QCoreApplication* app = QCoreApplication::instance();
    auto* process = new QProcess(app);
    process->setProgram(opener);
    process->setArguments({pathOrUrl});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    if (!app) {
        // No loop to answer from: the opener is waited for here.
        process->start();
        const bool ended = !process->waitForStarted() || process->waitForFinished(waitMs);
        const bool started = process->error() != QProcess::FailedToStart;
        const int status = process->exitCode();
        const bool normalExit = process->exitStatus() == QProcess::NormalExit;
        delete process;
        if (!ended)
            result.outcome = rt::DesktopOpenOutcome::Opened;
        else if (!started || !normalExit)
            result.outcome = rt::DesktopOpenOutcome::Failed;
        else
            result = Result{true, OutcomeOf(status), status};
        done(result);
        return;
    }

    // One answer: the opener's end, its failure to start or the end of the wait, whichever comes first.
    auto answer = std::make_shared<std::function<void(const Result&)>>(std::move(done));
    auto give = [answer](const Result& r) {
        if (!*answer)
            return;
        const std::function<void(const Result&)> once = std::move(*answer);
        *answer = nullptr;
        once(r);
    };
    QObject::connect(process, &QProcess::finished, process, [process, give](int code, QProcess::ExitStatus how) {
        process->deleteLater();
        give(how == QProcess::NormalExit ? Result{true, OutcomeOf(code), code}
                                         : Result{true, rt::DesktopOpenOutcome::Failed, -1});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, give](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        give(Result{true, rt::DesktopOpenOutcome::Failed, -1});
    });
    QTimer::singleShot(waitMs, process, [give] { give(Result{true, rt::DesktopOpenOutcome::Opened, -1}); });
    process->start();
}

DesktopOpener::Result DesktopOpener::Open(const QString& pathOrUrl, int waitMs)
{
    std::optional<Result> outcome;
    QEventLoop loop;
    Start(
        pathOrUrl,
        [&](const Result& r) {
            outcome = r;
            loop.quit();
        },
        waitMs);
    if (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome.value_or(Result{});
}
