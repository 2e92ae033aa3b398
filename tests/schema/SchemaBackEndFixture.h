// Fixture of the runs on a database file: a copy of the demonstration database (or a file made for the
// test) is the back end, changed first by the test's statements; a work database links every table of
// it (";DATABASE=" + path, as the session's work copy does) and is installed as the engine's database.
#pragma once

#include "SchemaFixture.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Index.h"
#include "platform/dao/Field.h"
#include "schema/modDBAlter.h"
#include "datalib/engine/QX_Lib.h"
#include "schema/Interface.h"
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace schematest {

class SchemaBackEndTest : public SchemaTest {
protected:
    void SetUp() override
    {
        SchemaTest::SetUp();
        modDBAlter::Install();
    }
    void TearDown() override
    {
        if (back && back->isOpen())
            back->Close();
        back.reset();
        SchemaTest::TearDown();
    }

    static QString demoPath() { return QStringLiteral(CB_BIN_DIR "/Database/VurAvazeDevu.mdb"); }

    // The back end: a copy of the demonstration database, or an empty file, then the statements.
    void makeBackEnd(const QStringList& statements, bool demo = true)
    {
        backPath = dir.filePath(QStringLiteral("back.mdb"));
        if (demo) {
            ASSERT_TRUE(QFile::exists(demoPath())) << "build the target shipped_databases first";
            ASSERT_TRUE(QFile::copy(demoPath(), backPath));
            QFile::setPermissions(backPath, QFile::ReadOwner | QFile::WriteOwner);
            back = dao::DBEngine::instance().OpenDatabase(backPath);
        } else {
            back = dao::DBEngine::instance().CreateDatabase(backPath);
        }
        for (const QString& sql : statements)
            back->Execute(sql);
    }
    // A stored query of the back end.
    void addQuery(const QString& name, const QString& sql) { back->CreateQueryDef(name, sql); }

    // The work database linking every table of the back end, installed as the engine's.
    void openSession()
    {
        back->Close();
        back.reset();
        auto source = dao::DBEngine::instance().OpenDatabase(backPath);
        QStringList names;
        QVector<QPair<QString, QString>> queries;
        for (int i = 0; i < source->TableDefs()->Count(); ++i)
            if (!source->TableDefs()->Item(i)->Name().startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
                names << source->TableDefs()->Item(i)->Name();
        for (int i = 0; i < source->QueryDefs()->Count(); ++i)
            queries.push_back({source->QueryDefs()->Item(i)->Name(), source->QueryDefs()->Item(i)->SQL()});
        source->Close();
        // As the session's work copy: every table linked, every query copied.
        auto work = dao::DBEngine::instance().CreateDatabase(dir.filePath(QStringLiteral("work%1.tmp").arg(++files)));
        for (const QString& name : names)
            work->TableDefs()->Append(work->CreateTableDef(name, 0, name, QStringLiteral(";DATABASE=") + backPath));
        for (const auto& [name, sql] : queries)
            work->CreateQueryDef(name, sql);
        install(work, QStringLiteral("ACCESS"));
        loadDictionary();
    }
    // The session's dictionary, as the data engine loads it when the database opens.
    void loadDictionary()
    {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields ORDER BY Field"), dao::dbOpenSnapshot);
        QX_Lib::QX_LoadFieldsList(rs);
        rs->Close();
    }

    // The back end opened again after the run, for checking.
    dao::DatabasePtr reopen()
    {
        if (!back || !back->isOpen())
            back = dao::DBEngine::instance().OpenDatabase(backPath);
        return back;
    }

    // ImplementDB and ReverseEngineer as the contacts library calls them: on the engine made by
    // identifier, by member name.
    static void callEngine(const char* member)
    {
        auto engine = Interface::create();
        rt::CallByName(engine, QLatin1String(member), rt::CallType::Method, {});
    }

    QStringList logLines() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "hh:nn:ss text"
            QString l = line;
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            lines << (l.size() > 9 && l[2] == QLatin1Char(':') ? l.mid(9) : l);
        }
        return lines;
    }
    QStringList logLinesStarting(const QString& head) const
    {
        QStringList out;
        for (const QString& l : logLines())
            if (l.startsWith(head))
                out << l;
        return out;
    }

    // The columns of a table as "name type size required", the indexes as "name unique primary
    // (fields)", in the file's order.
    QString columnsOf(const QString& table)
    {
        auto td = reopen()->TableDefs()->Item(table);
        QStringList out;
        for (int i = 0; i < td->Fields()->Count(); ++i) {
            const auto& f = td->Fields()->Item(i);
            out << QStringLiteral("%1 %2 %3 %4").arg(f->Name()).arg(f->Type()).arg(f->Size()).arg(f->Required() ? 1 : 0);
        }
        return out.join(QStringLiteral(", "));
    }
    QString indexesOf(const QString& table)
    {
        auto td = reopen()->TableDefs()->Item(table);
        QStringList out;
        for (int i = 0; i < td->Indexes()->Count(); ++i) {
            const auto& ix = td->Indexes()->Item(i);
            QStringList fields;
            for (int f = 0; f < ix->Fields()->Count(); ++f)
                fields << ix->Fields()->Item(f)->Name();
            out << QStringLiteral("%1%2%3 (%4)")
                       .arg(ix->Name(), ix->Primary() ? QStringLiteral(" primary") : QString(),
                            ix->Unique() && !ix->Primary() ? QStringLiteral(" unique") : QString(), fields.join(QStringLiteral(", ")));
        }
        return out.join(QStringLiteral("; "));
    }

    // PRAGMA integrity_check of the file in the stock sqlite3 shell; empty when there is no shell.
    QString shellIntegrity()
    {
        if (back && back->isOpen())
            back->Close();
        back.reset();
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            return QString();
        QProcess p;
        p.start(shell, {backPath, QStringLiteral("PRAGMA integrity_check; SELECT count(*) > 0 FROM sqlite_master;")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
    }

    QString backPath;
    dao::DatabasePtr back;
};

}  // namespace schematest
