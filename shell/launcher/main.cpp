// TBK: the product launcher. Shows the splash, fixes the run's log file and starts the desktop shell.
#include "shell/launcher/frmSplash.h"
#include "shell/launcher/modMain.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include "common/Proc.h"
#include <QThread>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(modMain::kTitle);
    QCoreApplication::setApplicationVersion(QStringLiteral(CB_VERSION));

    frmSplash splash;
    splash.show();
    splash.activateWindow();

    const QStringList args = app.arguments().mid(1);
    if (modMain::IsAboutOnly(args)) {
        splash.setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(&splash, &QDialog::finished, &app, &QApplication::quit);
        return app.exec();
    }

    const QString folder = QCoreApplication::applicationDirPath();
    const auto getEnv = [](const QString& n) { return qEnvironmentVariable(n.toUtf8()); };
    const QString logFile = modMain::LogFilePath(getEnv, folder);
    // A log in the user's state folder is created private before anything writes to it.
    if (logFile.startsWith(modMain::UserStateFolder(getEnv) + QLatin1Char('/')))
        modMain::PreparePrivateLogFile(logFile);
    qputenv("LogFileXX", logFile.toUtf8());
    QCoreApplication::processEvents();

    // A database password set in the ini file travels in the shell's environment, never on a command
    // line; without one none is passed.
    Proc::setApplicationName(modMain::kAppName);
    Proc::setProgramFolder(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(modMain::kPasswordVariable);
    const QString password = modMain::DatabasePassword([](const QString& key) { return Proc::ReadIni(key); });
    if (!password.isEmpty())
        env.insert(modMain::kPasswordVariable, password);
    QProcess shell;
    shell.setProgram(folder + QStringLiteral("/Orvo"));
    shell.setArguments({modMain::ShellCommandString(folder)});
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(folder);
    if (!shell.startDetached()) {
        qCritical("Could not start %s", qPrintable(shell.program()));
        return 1;
    }
    QTimer::singleShot(3000, &splash, &QDialog::close);
    QObject::connect(&splash, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
