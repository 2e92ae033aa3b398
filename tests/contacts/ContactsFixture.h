// Common fixture of the contacts library's tests: the framework's session opens a copy of the shipped
// new-database template (or of the demonstration database) with the contacts library registered, as the
// shell does; the framework's command handler can be replaced by a recorder of what the library sends.
#pragma once

#include "common/Proc.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/core/KGUI_CommandRunner.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/clsSession.h"
#include "framework/db/modDBParameters.h"
#include "platform/dao/DBEngine.h"
#include "platform/runtime/Components.h"
#include "support/QStringPrinter.h"
#include <QCoreApplication>

// Records the commands the library sends to the framework.
class SentCommands : public QX_ICommandHandler {
public:
    QStringList sent;  // "command [parameter]"
    // The last message the library showed through cmdAlert; "<no alert>" when it showed none.
    QString lastAlert() const
    {
        for (qsizetype i = sent.size() - 1; i >= 0; --i)
            if (sent[i].startsWith(QStringLiteral("cmdAlert [")))
                return sent[i].mid(10).chopped(1);
        return QStringLiteral("<no alert>");
    }
    int Assess(const QString&, const QString&) override { return 0; }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        sent << cmdControl + QStringLiteral(" [") + cmdTag + QStringLiteral("]");
        return true;
    }
};

class ContactsFixture : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libClientbook.so");
        }
        publish("AppName", QStringLiteral("Clientbook"));
        publish("AppPath", program);
        publish("AppTitle", QStringLiteral("Clientbook Test"));
        // The shell has run the framework's main procedure before any database opens.
        FrameworkState::instance().MainRan = true;
        FrameworkState::instance().UserName = QStringLiteral("joe");
        FrameworkState::instance().StartUpLoginName = QStringLiteral("joe");
        session = std::make_shared<clsSession>();
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<KGUI_Menus>());
        KGUI_ICommandRunner::Install(std::make_shared<KGUI_CommandRunner>());
        modDBParameters::ResetParameters();
    }
    void TearDown() override
    {
        rt::tryRun([&] { session->CloseSession(); });
        Clientbook::modGlobals::Terminate();
        modDBParameters::ResetParameters();
        DatabaseFixture::TearDown();
    }

    static void publish(const char* name, const QString& value)
    {
        QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), OP_Pair::create(QLatin1String(name), value));
    }
    static QString shipped(const QString& name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }

    // A copy of a shipped database under name, changed by the statements, opened by the session.
    QString openCopy(const QString& name, const QStringList& statements = {},
                     const QString& from = QStringLiteral("Clientbook.dbtmpl"))
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::exists(shipped(from))) << "build the target shipped_databases first";
        EXPECT_TRUE(QFile::copy(shipped(from), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QStringList changes = statements;
        // The shipped databases open on the home screen, whose command runs the library's start-up
        // step; these tests start the library themselves, so the copy opens on the customer list.
        if (!opensOnHomeScreen)
            changes.prepend(QStringLiteral("UPDATE ZuRez_Menus SET Command = 'cmdExec', Params = 'MnuCustList' WHERE Menu = 'AutoExec'"));
        {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            for (const QString& sql : changes)
                db->Execute(sql);
            db->Close();
        }
        host.messageBox->prompts.clear();
        session->OpenSession(path);
        return path;
    }

    // The library's ini file in the program folder, named after the variant's short name.
    void writeLibraryIni(const QString& name, const QStringList& lines) const
    {
        QFile f(program + QLatin1Char('/') + name + QStringLiteral(".INI"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QLatin1Char('[') + name + QStringLiteral("]\r\n") + lines.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n"))
                    .toUtf8());
    }
    // The user's own settings file of an application (where the libraries write what the user chose).
    QString readLibraryIni(const QString& name) const
    {
        QFile f(Proc::UserDataFolder() + QLatin1Char('/') + name + QStringLiteral(".INI"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The framework's command handler replaced by a recorder (the session puts its own back on close).
    std::shared_ptr<SentCommands> recordCommands()
    {
        auto recorder = std::make_shared<SentCommands>();
        QX_LibGlobals::setQX_CommandHandler(recorder);
        return recorder;
    }

    // The open database's dictionary without the standard font's fields, for tests that count every
    // command the start-up step sends (with them it also sends cmdSetStandardFont).
    static void dropStandardFontFields()
    {
        for (const char* name : {"StdFontName", "StdFontSize", "StdCharSet"})
            rt::tryRun([&] { QX_LibGlobals::QX_Fields()->Remove(rt::Variant(QString::fromLatin1(name))); });
    }

    // The library's command object, as the command road reaches it: ExecCommand by name.
    bool exec(const QString& command, const QString& parameters = QString())
    {
        if (!operations)
            operations = rt::ComponentRegistry::instance().create(QStringLiteral("Clientbook.clsOperations"));
        return rt::CallByName(operations, QStringLiteral("ExecCommand"), rt::CallType::Method,
                              {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }

    static Clientbook::LibraryState& state() { return Clientbook::LibraryState::instance(); }

    // Runs a statement on the open database.
    static void run(const QString& sql) { QX_LibGlobals::QX_DB()->Execute(sql); }

    std::shared_ptr<clsSession> session;
    rt::ObjectPtr operations;
    // Whether copies keep the shipped AutoExec row that shows the home screen.
    bool opensOnHomeScreen = false;
};
