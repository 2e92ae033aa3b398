// The whole program started in the test's own process as the shell starts it: a program folder of its
// own (settings, profile, pictures, templates and a copy of a shipped database), the libraries of the
// build's program folder registered, the Qt host services (real message boxes and dialogs), and the
// framework's Commands object started. Outside effects are recorded instead of carried out: documents
// and addresses opened on the desktop, programs started, documents converted or printed.
//
// Modal windows are answered while they are open by a watcher that every few milliseconds looks at the
// active modal window or pop-up menu and answers it from a table of scripted answers (Cancel or Escape
// by default), recording what it saw.
#pragma once

#include "contacts/app/frmSwitchboard.h"
#include "framework/core/FrameworkState.h"
#include "platform/office/DocRenderer.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/ProgramStarter.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/QtHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "shell/desktop/LibraryRegistration.h"
#include "shell/desktop/MainProgram.h"
#include "shell/desktop/MainScreen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace crawl {

// What was seen of one modal window or pop-up menu, and how it was answered.
struct Prompt {
    QString kind;    // "message", "input", "file", "menu" or the dialog's class or object name
    QString title;
    QString text;
    QString answer;
    QString line() const { return kind + QStringLiteral(" \"") + title + QStringLiteral("\": ") + text + QStringLiteral(" -> ") + answer; }
};

// A scripted answer for the modal windows whose kind, title or text matches `pattern`.
struct Answer {
    QString pattern;  // regular expression over "kind|title|text"
    // Gets the window; true when it answered (else the default answer is given).
    std::function<bool(QWidget* window, QString& answer)> act;
};

// Records the outside effects the program asks the desktop for.
class DesktopRecorder : public rt::IDesktopOpen {
public:
    QStringList opened;
    bool open(const QString& pathOrUrl) override
    {
        opened << pathOrUrl;
        return true;
    }
};
class StarterRecorder : public ProgramStarter {
public:
    QStringList started;
    bool Start(const QString& program, const QStringList& arguments, const QHash<QString, QString>&) override
    {
        started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    }
};
// Documents are converted into a small stand-in PDF; prints and shows are recorded.
class RendererRecorder : public office::DocRenderer {
public:
    QStringList calls;
    bool canConvert() const override { return true; }
    void convert(const QString& source, const QString& target) override
    {
        calls << QStringLiteral("convert ") + source;
        QFile f(target);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n%%EOF\n");
    }
    void printPdf(const QString& pdf, const QString& printer) override { calls << QStringLiteral("print ") + pdf + QLatin1Char(' ') + printer; }
    void show(const QString& document) override { calls << QStringLiteral("show ") + document; }
};

// Aborts the process, naming the step, when one step runs longer than the limit: a hang inside a
// nested event loop cannot be ended from the user-interface thread.
class Watchdog {
public:
    explicit Watchdog(int limitSeconds) : limit_(limitSeconds)
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                std::lock_guard<std::mutex> lock(mutex_);
                if (!step_.empty() && std::chrono::steady_clock::now() - started_ > std::chrono::seconds(limit_)) {
                    std::fprintf(stderr, "\nHANG: the step \"%s\" ran longer than %d s\n", step_.c_str(), limit_);
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
    }
    ~Watchdog()
    {
        stop_ = true;
        thread_.join();
    }
    void begin(const QString& step)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = step.toStdString();
        started_ = std::chrono::steady_clock::now();
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_.clear();
    }

private:
    int limit_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string step_;
    std::chrono::steady_clock::time_point started_;
    std::thread thread_;
};

// Answers the modal windows and pop-up menus of the program while they are open.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer()
    {
        timer_.setInterval(25);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
    }

    QList<Prompt> prompts;       // every window answered, in order
    QList<Answer> answers;       // scripted answers, tried in order before the defaults
    QString menuChoice;          // the caption (without '&') to choose in the next pop-up menu
    QPointer<QWidget> ownMenu;   // a menu the test opened and clicks itself: left alone
    // Sees each modal window once, before it is answered (the crawl takes its picture).
    std::function<void(QWidget* window)> onPrompt;
    bool busy() const { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); }

    // The buttons of a message box or dialog, by their texts without '&'.
    static QAbstractButton* button(QWidget* window, const QStringList& texts)
    {
        for (const QString& t : texts)
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled() && plain(b->text()).trimmed().compare(t, Qt::CaseInsensitive) == 0)
                    return b;
        return nullptr;
    }
    static QString plain(QString s) { return s.remove(QLatin1Char('&')); }
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

private:
    void look()
    {
        if (inLook_)
            return;
        inLook_ = true;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (popup != ownMenu)
                answerPopup(popup);
        }
        else if (QWidget* modal = QApplication::activeModalWidget())
            answerModal(modal);
        inLook_ = false;
    }

    void answerPopup(QWidget* popup)
    {
        auto* menu = qobject_cast<QMenu*>(popup);
        Prompt p{QStringLiteral("menu"), popup->objectName(), QString(), QString()};
        QStringList captions;
        QAction* chosen = nullptr;
        if (menu)
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                captions << plain(a->text());
                if (!menuChoice.isEmpty() && plain(a->text()) == menuChoice && a->isEnabled())
                    chosen = a;
            }
        p.text = captions.join(QStringLiteral(" | "));
        if (chosen && menu) {
            p.answer = menuChoice;
            menuChoice.clear();
            prompts << p;
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        } else {
            p.answer = QStringLiteral("Escape");
            prompts << p;
            menuChoice.clear();
            popup->close();
        }
    }

    void answerModal(QWidget* w)
    {
        // A window gets one answer; one that stays open is answered again now and then, then closed.
        if (current_ != w) {
            current_ = w;
            tries_ = 0;
        }
        if (++tries_ > 40) {
            w->close();
            return;
        }
        if (tries_ % 4 != 1)
            return;
        const int tries = tries_;
        Prompt p;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            p = {QStringLiteral("message"), box->windowTitle(), box->text(), QString()};
        } else if (auto* input = qobject_cast<QInputDialog*>(w)) {
            p = {QStringLiteral("input"), input->windowTitle(), input->labelText(), QString()};
        } else if (auto* file = qobject_cast<QFileDialog*>(w)) {
            p = {QStringLiteral("file"), file->windowTitle(), file->nameFilters().join(QLatin1Char(';')), QString()};
        } else {
            p = {w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
                 w->windowTitle(), QString(), QString()};
        }
        const QString key = p.kind + QLatin1Char('|') + p.title + QLatin1Char('|') + p.text;
        if (tries == 1 && onPrompt)
            onPrompt(w);
        if (tries == 1)
            for (const Answer& a : answers)
                if (QRegularExpression(a.pattern, QRegularExpression::DotMatchesEverythingOption).match(key).hasMatch()) {
                    QString answer;
                    const QPointer<QWidget> guard(w);
                    p.answer = QStringLiteral("(scripted)");
                    prompts << p;
                    const qsizetype at = prompts.size() - 1;
                    if (a.act(w, answer)) {
                        prompts[at].answer = answer;
                        return;
                    }
                    if (!guard)
                        return;
                    prompts.removeAt(at);
                    break;
                }
        p.answer = defaultAnswer(w);
        if (tries == 1)
            prompts << p;
    }

    // Cancel, No or Escape; OK where that is the only way out.
    static QString defaultAnswer(QWidget* w)
    {
        if (QAbstractButton* b = button(w, {QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Close")})) {
            const QString text = plain(b->text()).trimmed();
            click(b);
            return text;
        }
        if (qobject_cast<QMessageBox*>(w)) {
            if (QAbstractButton* b = button(w, {QStringLiteral("OK")})) {
                click(b);
                return QStringLiteral("OK");
            }
        }
        QTest::keyClick(w, Qt::Key_Escape);
        return QStringLiteral("Escape");
    }

    QTimer timer_;
    bool inLook_ = false;
    QPointer<QWidget> current_;
    int tries_ = 0;
};

// Copies a folder of the build's program folder into the test's program folder.
inline void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(path, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The program in the test's process, started on a copy of a shipped database.
class Program {
public:
    // `shipped` is a database file of the build's program folder (the demonstration database or the
    // new-database template); it is copied to <program folder>/Database/Crawl.mdb and opened at start.
    explicit Program(const QString& shipped)
    {
        bin_ = QCoreApplication::applicationDirPath();
        program_ = dir_.filePath(QStringLiteral("program"));
        for (const char* sub : {"program/Database", "temp", "home"})
            QDir(dir_.path()).mkpath(QLatin1String(sub));
        for (const char* file : {"Profile.mdb", "Blank.mdb", "Clientbook.dbtmpl"}) {
            QFile::copy(bin_ + QLatin1Char('/') + QLatin1String(file), program_ + QLatin1Char('/') + QLatin1String(file));
            QFile(program_ + QLatin1Char('/') + QLatin1String(file)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        for (const char* folder : {"Pictures", "Templates", "help"})
            copyTree(bin_ + QLatin1Char('/') + QLatin1String(folder), program_ + QLatin1Char('/') + QLatin1String(folder));
        for (const char* file : {"customers.csv", "customers.xlsx", "VurAvazeDevu.mdb"})
            QFile::copy(bin_ + QStringLiteral("/Database/") + QLatin1String(file), program_ + QStringLiteral("/Database/") + QLatin1String(file));
        database_ = program_ + QStringLiteral("/Database/Crawl.mdb");
        QFile::copy(bin_ + QLatin1Char('/') + shipped, database_);
        QFile(database_).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile ini(program_ + QStringLiteral("/TBK.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[TBK]\r\nDATABASE=$AppPath/Database/Crawl.mdb\r\nPROFILEDB=$AppPath/Profile.mdb\r\nEmailServer=\r\n");
        ini.close();

        // The process's outside world: its own temporary folder, home (no mail store of the machine's
        // user) and log file.
        qputenv("TEMP", QFile::encodeName(dir_.filePath(QStringLiteral("temp"))));
        qputenv("HOME", QFile::encodeName(dir_.filePath(QStringLiteral("home"))));
        // Its own data folder: the own copy of the demonstration database that "Open demo" makes.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("home/.local/share"))));
        // The log writer keeps the first name it is given: one log file for the process.
        logPath_ = QDir::tempPath() + QStringLiteral("/crawl_tests_%1.log").arg(QCoreApplication::applicationPid());
        qputenv("LogFileXX", QFile::encodeName(logPath_));
        logRead_ = QFileInfo(logPath_).size();

        QtHostServices::install();
        rt::HostServices::setDesktopOpen(desktop);
        ProgramStarter::Install(starter);
        office::DocRenderer::install(renderer);

        // The framework's state of a new process: a program started earlier in this process has ended.
        FrameworkState::instance().reset();
        // As the shell does: the libraries are registered on a worker while the main window is built.
        libraries_.begin(bin_);
        main_ = std::make_unique<MainProgram>();
        started_ = main_->Start(bin_, QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(program_), &libraries_);
        settle(600);
    }
    ~Program()
    {
        if (main_) {
            rt::tryRun([&] { screen().close(); });
            // No window is left to become active: only the closing's own events are waited for.
            settle(0, false);
            main_.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        rt::HostServices::resetToDefaults();
        ProgramStarter::Install(nullptr);
        office::DocRenderer::install(nullptr);
    }

    bool started() const { return started_; }
    MainScreen& screen() const { return main_->screen(); }
    QMdiArea* mdi() const { return screen().mdiArea(); }
    QString programFolder() const { return program_; }
    QString tempFolder() const { return dir_.filePath(QStringLiteral("temp")); }
    QString databasePath() const { return database_; }

    // Lets the program run until it is quiet: no modal window or pop-up menu open, no delayed command
    // or home-screen command waiting, and nothing opened or closed for a while; at least `minMs`.
    static bool anyShown(QMdiArea* area)
    {
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->isVisible() && !sub->isMinimized())
                return true;
        return false;
    }
    void settle(int minMs = 300, bool windowsOpen = true) const
    {
        QElapsedTimer t;
        t.start();
        QList<QMdiSubWindow*> last;
        qint64 stableSince = 0;
        for (;;) {
            QTest::qWait(25);
            const QList<QMdiSubWindow*> now = main_ ? mdi()->subWindowList() : QList<QMdiSubWindow*>();
            if (now != last) {
                last = now;
                stableSince = t.elapsed();
            }
            const auto* home = Clientbook::frmSwitchboard::Current();
            // A wait window on the screen is a command still running (for a few seconds: one left
            // behind is a fault of its own that the crawl reports).
            bool busyWindow = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                busyWindow = busyWindow || (w->objectName() == QLatin1String("frmWait") && w->isVisible());
            const bool waiting = answerer.busy() || !FrameworkState::instance().DelayedCommand.isEmpty() ||
                                 (home && !const_cast<Clientbook::frmSwitchboard*>(home)->Presenter().PendingCommand().isEmpty()) ||
                                 (busyWindow && t.elapsed() < 5000) ||
                                 // the window manager still handing the activation back (a moment after a window closed)
                                 // (a loaded machine takes seconds for it)
                                 (windowsOpen && main_ && !QApplication::activeWindow() && t.elapsed() < 6000) ||
                                 // ... or the area still to make one of its windows the active one again
                                 (windowsOpen && main_ && QApplication::activeWindow() == mdi()->window() &&
                                  !mdi()->activeSubWindow() && anyShown(mdi()) && t.elapsed() < 6000);
            if (!waiting && t.elapsed() >= minMs && t.elapsed() - stableSince >= 150)
                return;
            if (t.elapsed() > 120000)
                return;  // the watchdog ends a true hang
        }
    }

    // The log written since the last call.
    QString newLog()
    {
        QFile f(logPath_);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        f.seek(logRead_);
        const QByteArray bytes = f.readAll();
        logRead_ += bytes.size();
        return QString::fromUtf8(bytes);
    }

    ModalAnswerer answerer;
    std::shared_ptr<DesktopRecorder> desktop = std::make_shared<DesktopRecorder>();
    std::shared_ptr<StarterRecorder> starter = std::make_shared<StarterRecorder>();
    std::shared_ptr<RendererRecorder> renderer = std::make_shared<RendererRecorder>();

private:
    QTemporaryDir dir_;
    QString bin_, program_, database_, logPath_;
    qint64 logRead_ = 0;
    LibraryRegistration libraries_;
    std::unique_ptr<MainProgram> main_;
    bool started_ = false;
};

}  // namespace crawl
