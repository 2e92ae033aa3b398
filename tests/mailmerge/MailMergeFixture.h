// Fixtures of the mail-merge tests. MailMergeFixture: the framework's session opens a copy of the shipped
// demonstration database with the mail-merge library registered, as the shell does, and the library's
// channels are replaced by recorders. ListFixture: a small database file opened by the framework's
// database class, with dictionary fields of its own and the status reports recorded.
#pragma once

#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Pair.h"
#include "framework/DatabaseTestSupport.h"
#include "framework/core/KGUI_CommandRunner.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/clsSession.h"
#include "framework/db/clsDatabase.h"
#include "framework/db/modDBParameters.h"
#include "mailmerge/modGlobals.h"
#include "mailmerge/modMailMerge.h"
#include "platform/dao/DBEngine.h"
#include "platform/runtime/Components.h"
#include "support/QStringPrinter.h"
#include <QCoreApplication>

namespace mailmergetest {

// The application services with the status reports recorded; a stop can be asked for at a report.
class StatusRecorder : public QX_IApplication {
public:
    explicit StatusRecorder(std::shared_ptr<QX_IApplication> inner) : inner(std::move(inner)) {}
    std::shared_ptr<QX_IApplication> inner;
    QStringList statuses;
    int checks = 0;
    int stopAtStatus = 0;  // raise 18000 at this report (1-based); 0 never
    void ReportError() override {}
    void ReportStatus(const QString& statusText, bool CanCancel) override
    {
        statuses << statusText + (CanCancel ? QString() : QStringLiteral(" [no cancel]"));
        if (stopAtStatus > 0 && statuses.size() == stopAtStatus)
            rt::raise(18000, QStringLiteral("clsApplication"), QStringLiteral("Processing terminated at your request"));
    }
    void CheckEvents() override { ++checks; }
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& Parameters) override
    {
        return inner ? inner->CreateObject(className, Parameters) : nullptr;
    }
};

inline void publishGlobal(const char* name, const QString& value)
{
    QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), OP_Pair::create(QLatin1String(name), value));
}

inline void registerMailMergeLibrary()
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        RunRegistrationEntryOf("libCBKMailMerge.so");
    }
}

// The UTF-16 little-endian bytes with byte order mark of a text.
inline QByteArray utf16File(const QString& text)
{
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : text) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ListFixture : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        registerMailMergeLibrary();
        status = std::make_shared<StatusRecorder>(QX_LibGlobals::QX_Application());
        QX_LibGlobals::setQX_Application(status);
    }
    void TearDown() override
    {
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setQX_DB(nullptr);
        QX_LibGlobals::setDB_DatabaseType(QString());
        database.reset();
        DatabaseFixture::TearDown();
    }
    // A database file of the statements opened by the framework's database class, with dictionary
    // fields (name, caption, type) of its own.
    void openDatabase(const QStringList& statements, const QList<std::tuple<QString, QString, int>>& fields)
    {
        const QString path = dir.filePath(QStringLiteral("list.mdb"));
        dbtest::makeFile(path, statements);
        database = clsDatabase::create();
        database->OpenDatabase(path);
        QX_LibGlobals::setDB_Database(database);
        QX_LibGlobals::setQX_GetSQLObj(database);
        QX_LibGlobals::setQX_DB(database->QX_DB());
        QX_LibGlobals::setDB_DatabaseType(database->DatabaseType);
        auto dictionary = QX_Fields::create();
        for (const auto& [name, caption, type] : fields) {
            auto field = QX_Field::create();
            field->setName(name);
            field->setCaption(caption);
            field->setDataType(type);
            dictionary->Add(field, name);
        }
        QX_LibGlobals::setQX_Fields(dictionary);
        status->statuses.clear();
    }
    std::shared_ptr<clsDatabase> database;
    std::shared_ptr<StatusRecorder> status;
};

// What a channel was handed.
struct ChannelCall {
    QString channel;
    QString typeText;
    QString tableName;
    QStringList types;  // the Com_Type of every row of the type table
    int rows = 0;
    bool hadSort = false;
    bool hadEnquiry = false;
    bool hadEditor = false;
};

class MailMergeFixture : public dbtest::DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        publishGlobal("AppName", QStringLiteral("TBK"));
        publishGlobal("AppPath", program);
        publishGlobal("AppTitle", QStringLiteral("Clientbook Test"));
        FrameworkState::instance().MainRan = true;
        FrameworkState::instance().UserName = QStringLiteral("joe");
        FrameworkState::instance().StartUpLoginName = QStringLiteral("joe");
        registerMailMergeLibrary();
        CBkMailMerge::modGlobals::Main();
        session = std::make_shared<clsSession>();
        KGUI_ISession::Install(session);
        KGUI_IMenus::Install(std::make_shared<KGUI_Menus>());
        KGUI_ICommandRunner::Install(std::make_shared<KGUI_CommandRunner>());
        modDBParameters::ResetParameters();
        recordChannels();
    }
    void TearDown() override
    {
        CBkMailMerge::modMailMerge::resetEntries();
        rt::tryRun([&] { session->CloseSession(); });
        modDBParameters::ResetParameters();
        DatabaseFixture::TearDown();
    }

    static QString shipped(const QString& name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }

    // A copy of the demonstration database changed by the statements, opened by the session. The contacts
    // library is not loaded here: its own query rules are left out of the copy.
    QString openDemo(QStringList statements = {})
    {
        statements.prepend(QStringLiteral("DELETE FROM ZuRez_QueryRules WHERE Left(Class, 11) = 'Clientbook.'"));
        const QString path = dir.filePath(QStringLiteral("demo.mdb"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(shipped(QStringLiteral("Database/VurAvazeDevu.mdb")), path))
            << "build the target shipped_databases first";
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        for (const QString& sql : statements)
            db->Execute(sql);
        db->Close();
        session->OpenSession(path);
        host.messageBox->prompts.clear();
        return path;
    }

    // The channels record what they are handed; the types in countedTypes count one item per row.
    void recordChannels()
    {
        using CBkMailMerge::modMailMerge;
        auto record = [this](const char* channel, const std::shared_ptr<DB_Object>& table, const QString& type,
                             bool hadSort, bool hadEnquiry) {
            ChannelCall call;
            call.channel = QLatin1String(channel);
            call.typeText = type;
            call.tableName = table ? table->Name() : QString();
            call.hadSort = hadSort;
            call.hadEnquiry = hadEnquiry;
            call.hadEditor = modMailMerge::Run().CommEditor != nullptr;
            if (table)
                call.types = dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT Com_Type FROM ") + table->Name());
            call.rows = int(call.types.size());
            calls << call;
            if (countedTypes.contains(type, Qt::CaseInsensitive))
                modMailMerge::Run().ItemsSent += call.rows;
            if (failWith)
                rt::raise(failWith, QStringLiteral("channel"), QStringLiteral("channel failed"));
        };
        modMailMerge::entries().MailOut = [record](const auto& t, const QString& type, const auto& sort, const auto& desc) {
            record("MailOut", t, type, sort != nullptr, desc != nullptr);
        };
        modMailMerge::entries().FaxOut = [record](const auto& t, const QString& type) { record("FaxOut", t, type, false, false); };
        modMailMerge::entries().EmailOut = [record](const auto& t, const QString& type, const auto& desc) {
            record("EmailOut", t, type, false, desc != nullptr);
        };
    }

    // The command object as the framework's command road reaches it: the command definitions name
    // "CBkMailMerge.MailMerge" and its ExecCommand is called by name.
    static bool execDirect(const QString& command, const QString& parameters)
    {
        const rt::ObjectPtr object = rt::ComponentRegistry::instance().create(QStringLiteral("CBkMailMerge.MailMerge"));
        return rt::CallByName(object, QStringLiteral("ExecCommand"), rt::CallType::Method,
                              {rt::Variant(command), rt::Variant(parameters)})
            .toBool();
    }
    // The number of tables in the connection's temporary schema.
    static long long tempTables()
    {
        return dbtest::column(QX_LibGlobals::QX_DB(), QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type='table'"))
            .value(0)
            .toLongLong();
    }
    static void run(const QString& sql) { QX_LibGlobals::QX_DB()->Execute(sql); }

    std::shared_ptr<clsSession> session;
    QList<ChannelCall> calls;
    QStringList countedTypes;
    int failWith = 0;
};

}  // namespace mailmergetest
