// A station (this test program started again, see dao/StationProcess.h) killed with SIGKILL while it
// writes, and what SQLite's own shell would then read of the file it wrote.
#pragma once

#include "dao/StationProcess.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace killedstation {

// PRAGMA integrity_check through a plain connection (which also rolls back what a killed program left
// in its journal): "ok" for a whole file.
inline QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    QString out = QStringLiteral("<cannot open>");
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        out.clear();
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Starts the station test in a marker folder inside folder (TMPDIR pointed there, so that what a
// killed station leaves goes with it), waits for its "started" marker, lets it run afterMs and kills
// it. The marker's text (what the station wrote into it: the file it works on).
inline QString killDuring(const QString& folder, const QString& test, QMap<QString, QString> values, int afterMs)
{
    QTemporaryDir markers(QDir(folder).filePath(QStringLiteral("markers-XXXXXX")));
    values.insert(QStringLiteral("DIR"), markers.path());
    // An unset TMPDIR is unset again afterwards (an empty one breaks programs started later).
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder));
    auto p = stations::start(test, values);
    if (hadTmp)
        qputenv("TMPDIR", tmp);
    else
        qunsetenv("TMPDIR");
    EXPECT_TRUE(stations::waitFor(markers.path(), QStringLiteral("started"), 180000)) << test.toStdString();
    QThread::msleep(ulong(afterMs));
    const bool running = !QFile::exists(QDir(markers.path()).filePath(QStringLiteral("finished"))) && !p->waitForFinished(0);
    p->kill();
    p->waitForFinished(30000);
    std::printf("%s killed after %d ms%s\n", qPrintable(test), afterMs, running ? "" : " (had finished)");
    QFile started(QDir(markers.path()).filePath(QStringLiteral("started")));
    return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()) : QString();
}

// The station's sign that it begins: the marker names the file it works on.
inline void begin(const QString& file)
{
    QFile f(QDir(stations::arg("DIR")).filePath(QStringLiteral("started")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file.toUtf8());
}

}  // namespace killedstation
