// Common fixture of the framework tests: fresh process state, fake host services, a fake database
// layer and program starter, a temporary program folder, and the log read back line by line.
#pragma once

#include "common/Proc.h"

#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/FrameworkFakes.h"
#include "framework/RoadFakes.h"
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/modCommands.h"
#include "framework/core/DatabaseLayer.h"
#include "framework/core/FrameworkHooks.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/ProgramStarter.h"
#include "framework/core/TraceStack.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <dlfcn.h>

// Objects the registered test factories hand out; a test sets what it needs.
struct TestWindows {
    std::shared_ptr<FakeWaitWindow> wait;     // "Orvo2.frmWait"
    int paramsLoads = 0;                      // "Orvo2.frmSpecifyParams"
    std::shared_ptr<FakeWindow> params;
    std::shared_ptr<FakeJobList> jobs;        // "Orvo2.frmJobs"
    static TestWindows& current()
    {
        static TestWindows w;
        return w;
    }
};

// Runs a library's own registration entry (each library has one of the same name).
// The library is loaded from the program folder when the test program did not load it already: an
// optimised link drops a library that no code of the program refers to. It stays loaded for the
// rest of the process, as the registered factories live in it.
inline void RunRegistrationEntryOf(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                                  QString::fromLatin1(library));
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL);
    }
    ASSERT_NE(handle, nullptr) << library << ": " << dlerror();
    using Entry = void (*)(rt::ComponentRegistry&);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "RtRegisterComponents"));
    ASSERT_NE(entry, nullptr) << library;
    entry(rt::ComponentRegistry::instance());
}

class FrameworkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings a test before chose are that test's user's: each test starts on the defaults.
        if (const QString data = Proc::UserDataFolder(); !data.isEmpty())
            for (const QString& name : QDir(data).entryList({QStringLiteral("*.INI")}, QDir::Files))
                QFile::remove(data + QLatin1Char('/') + name);
        // One log file for the whole test process: the framework's log writer keeps the first name.
        if (qEnvironmentVariable("LogFileXX").isEmpty())
            qputenv("LogFileXX", QFile::encodeName(QDir::tempPath() + QStringLiteral("/framework_tests_%1.log")
                                                                          .arg(QCoreApplication::applicationPid())));
        logPath = qEnvironmentVariable("LogFileXX");
        QFile(logPath).remove();

        FrameworkState::instance().reset();
        TraceStack::instance().reset();
        FrameworkHooks::instance().reset();
        KGUI_Interface::instance().reset();
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        for (const char* name : {"CommandString", "MainScreen", "DBProfile", "AppTitle", "AppName", "AppPath",
                                 "CompanyName", "LastFixed", "userId", "password"})
            QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), nullptr);
        resetRoad();
        DatabaseLayer::Install(database);
        ProgramStarter::Install(starter);
        TestWindows::current() = TestWindows();

        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libOrvo2.so");
            RunRegistrationEntryOf("libZant_Lib.so");
            auto& r = rt::ComponentRegistry::instance();
            r.registerClass(QStringLiteral("Orvo2.frmWait"),
                            [] { return rt::ObjectPtr(TestWindows::current().wait); });
            r.registerClass(QStringLiteral("Orvo2.frmJobs"), [] {
                auto& w = TestWindows::current();
                w.jobs = std::make_shared<FakeJobList>();
                return rt::ObjectPtr(w.jobs);
            });
            r.registerClass(QStringLiteral("Orvo2.frmSpecifyParams"), [] {
                auto& w = TestWindows::current();
                ++w.paramsLoads;
                w.params = std::make_shared<FakeWindow>(QStringLiteral("frmSpecifyParams"));
                return rt::ObjectPtr(w.params);
            });
        }
        // The registration installs the ftp transfer of job files; a test installs its own.
        KGUI_IFileTransfer::Install(nullptr);
    }

    void TearDown() override
    {
        FrameworkState::instance().reset();
        TraceStack::instance().reset();
        FrameworkHooks::instance().reset();
        KGUI_Interface::instance().reset();
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        DatabaseLayer::Install(nullptr);
        ProgramStarter::Install(nullptr);
        TestWindows::current() = TestWindows();
        resetRoad();
    }

    // No part of the road installed, no command definitions, an empty journal.
    static void resetRoad()
    {
        KGUI_ISession::Install(nullptr);
        KGUI_IMenus::Install(nullptr);
        KGUI_IEnquiryRoad::Install(nullptr);
        KGUI_ICommandRunner::Install(nullptr);
        KGUI_IRefreshQueue::Install(nullptr);
        KGUI_ITipsWindow::Install(nullptr);
        KGUI_IEnquiryFiles::Install(nullptr);
        KGUI_IParamPrompting::Install(nullptr);
        QX_LibGlobals::setQX_Commands(nullptr);
        QX_LibGlobals::setQX_CommandObjects(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        for (const char* name : {"SelectedValues", "TitleStr", "curMenuName", "Style"})
            QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), nullptr);
        Journal().clear();
    }

    // Publishes the command string as the shell does and runs the library's main procedure.
    void runMain(const QString& commandString)
    {
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("CommandString"),
                                     OP_Pair::create(QStringLiteral("CommandString"), commandString));
        modCommands::Main();
    }
    // Makes the temporary folder the program folder of application TBK with these ini lines.
    void useIni(const QStringList& lines)
    {
        writeIni(lines);
        runMain(QStringLiteral("\"Tallybook\" TBK Path=\"%1\"").arg(dir.path()));
    }
    void writeIni(const QStringList& lines) const
    {
        QFile f(dir.filePath(QStringLiteral("TBK.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("[TBK]\r\n") + lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    // The log's lines without their time stamps.
    QStringList logLines() const
    {
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& l : lines)
            l = l.mid(9);  // "hh:nn:ss "
        return lines;
    }
    QString logText() const
    {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void clearLog() const { QFile(logPath).remove(); }

    rt::FakeHost host;
    QTemporaryDir dir;
    QString logPath;
    std::shared_ptr<FakeDatabaseLayer> database = std::make_shared<FakeDatabaseLayer>();
    std::shared_ptr<FakeStarter> starter = std::make_shared<FakeStarter>();
};
