// Fixture of the backup, schema change and load tests: a copy of the demonstration database opened by
// the framework's session with the contacts library in front, the commands the library sends recorded,
// the file dialogs and message boxes answered by the fake host, and helpers that read other files.
#pragma once

#include "salesandcomms/RecordEditorFixture.h"
#include "framework/FrameworkFakes.h"
#include "framework/core/FrameworkState.h"
#include "support/DaoRows.h"
#include "platform/dao/TableDef.h"
#include <QDir>

// A wait window whose stop button is pressed once the status has been shown a number of times.
class StoppingWaitWindow : public FakeWaitWindow {
public:
    int stopAfter = -1;  // status texts starting with prefix before the stop; -1 never
    QString prefix = QStringLiteral("Copied");
    QStringList shown;
    std::function<void()> onStatus;
    void DisplayText(const QString& msg) override
    {
        FakeWaitWindow::DisplayText(msg);
        shown << msg;
        if (msg.startsWith(prefix)) {
            if (onStatus)
                onStatus();
            if (stopAfter >= 0 && --stopAfter < 0)
                stop = true;
        }
    }
};

class BackupFixture : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            registered = true;
            RunRegistrationEntryOf("libSchemasmith.so");
        }
        open({}, QStringLiteral("Database/VurAvazeDevu.mdb"));
        sent = recordCommands();
        boxes().prompts.clear();
        boxes().answers.clear();
        target = dir.filePath("backups");
        QDir().mkpath(target);
        wait = std::make_shared<StoppingWaitWindow>();
        FrameworkState::instance().WaitWindow = wait;
    }
    void TearDown() override
    {
        FrameworkState::instance().WaitWindow.reset();
        RecordEditorFixture::TearDown();
    }
    // The error number a command raises (0 when none), its text kept in lastError.
    int errorOf(const QString& command)
    {
        lastError.clear();
        try {
            exec(command);
        } catch (const rt::RuntimeError& e) {
            lastError = e.description();
            return e.number();
        }
        return 0;
    }
    void choose(const QString& path) { host.fileDialog->answers.enqueue(QStringList{path}); }
    static QString rowsIn(const QString& path, const QString& sql)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path, rt::Variant(false), true);
        const QString out = DaoRows(db, sql);
        db->Close();
        return out;
    }
    static QString rowsHere(const QString& sql) { return DaoRows(QX_LibGlobals::QX_DB(), sql); }
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // A copy of the demonstration database changed by the statements, not opened.
    QString makeDemoCopy(const QString& name, const QStringList& statements)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(shipped(QStringLiteral("Database/VurAvazeDevu.mdb")), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        for (const QString& sql : statements)
            db->Execute(sql);
        db->Close();
        return path;
    }

    std::shared_ptr<SentCommands> sent;
    std::shared_ptr<StoppingWaitWindow> wait;
    QString target;
    QString lastError;
};
