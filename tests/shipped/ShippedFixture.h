// Common fixture of the shipped databases' tests: the contacts library registered as the shell
// registers it, a copy of a shipped file (the new-database template or the demonstration database), its
// rows read straight from the file, and the session that opens the copy as the program does.
#pragma once

#include "contacts/ContactsFixture.h"
#include "contacts/app/frmSwitchboard.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Locale.h"
#include "shell/desktop/MainScreen.h"
#include "shell/desktop/MainScreenHandle.h"
#include "support/MainScreenSetup.h"

#include <QApplication>
#include <QDir>
#include <memory>

namespace shipped {

// A row of a statement: each cell as text, Null as kNull.
using Row = QStringList;
inline const QString kNull = QStringLiteral("<null>");

// The two files the build makes from the application scripts.
struct ShippedFile {
    const char* relative;  // under the program folder
    const char* label;     // for failure messages and test names
};
inline const ShippedFile kShippedFiles[] = {{"Clientbook.dbtmpl", "Template"},
                                            {"Database/VurAvazeDevu.mdb", "Demonstration"}};

class ShippedFixture : public ContactsFixture {
protected:
    // A copy of a shipped file, changed by the statements, not yet opened.
    QString copyOf(const QString& relative, const QString& name, const QStringList& statements = {})
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::exists(shipped(relative))) << "build the target shipped_databases first";
        EXPECT_TRUE(QFile::copy(shipped(relative), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!statements.isEmpty()) {
            auto db = dao::DBEngine::instance().OpenDatabase(path);
            for (const QString& sql : statements)
                db->Execute(sql);
            db->Close();
        }
        return path;
    }

    // The rows of a statement on a database file, in the statement's order.
    static QList<Row> fileRows(const QString& path, const QString& sql)
    {
        auto db = dao::DBEngine::instance().OpenDatabase(path);
        QList<Row> out;
        {
            const auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
            while (!rs->Eof()) {
                Row cells;
                for (int i = 0; i < rs->Fields()->Count(); ++i) {
                    const rt::Variant v = rs->value(i);
                    cells << (v.isNull() ? kNull : v.toString());
                }
                out << cells;
                rs->MoveNext();
            }
            rs->Close();
        }
        db->Close();
        return out;
    }
    static QString fileScalar(const QString& path, const QString& sql)
    {
        const QList<Row> r = fileRows(path, sql);
        return r.isEmpty() || r[0].isEmpty() ? kNull : r[0][0];
    }

    // The rows of a statement on the database the session has open.
    static QList<Row> openRows(const QString& sql)
    {
        QList<Row> out;
        const auto rs = QX_LibGlobals::QX_DB()->OpenRecordset(sql, dao::dbOpenSnapshot);
        while (!rs->Eof()) {
            Row cells;
            for (int i = 0; i < rs->Fields()->Count(); ++i) {
                const rt::Variant v = rs->value(i);
                cells << (v.isNull() ? kNull : v.toString());
            }
            out << cells;
            rs->MoveNext();
        }
        rs->Close();
        return out;
    }
    static long openCount(const QString& sql)
    {
        const QList<Row> r = openRows(sql);
        return r.isEmpty() ? -1 : r[0].value(0).toLong();
    }
};

// The shipped files opened under the program's main screen, as the launcher shows it.
class ShippedScreenFixture : public ShippedFixture {
protected:
    void SetUp() override
    {
        ShippedFixture::SetUp();
        if (HasFatalFailure())
            return;
        rt::Locale::setCurrent(rt::Locale::englishUK());
        screen = std::make_unique<MainScreen>();
        handle = testsupport::ShowMainScreen(*screen, app);
    }
    void TearDown() override
    {
        if (session)
            rt::tryRun([&] { session->CloseSession(); });
        QApplication::processEvents();
        if (auto* home = Clientbook::frmSwitchboard::Current())
            delete home;
        testsupport::HideMainScreen(screen, handle);
        ShippedFixture::TearDown();
    }

    std::unique_ptr<MainScreen> screen;
    std::shared_ptr<MainScreenHandle> handle;
};

}  // namespace shipped
