// Several stations on one database file, as separate processes: a test starts this test program again
// with a filter that runs one "station" test, which does its part only when the environment names it
// (a plain run of the whole program skips it). Stations meet through marker files in a shared folder,
// so that no step depends on how fast another process is.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace stations {

inline constexpr const char* kRole = "CB_STATION_ROLE";

// The test this process was started to run as a station; empty in an ordinary run.
inline QString role() { return qEnvironmentVariable(kRole); }
inline bool isStation(const char* test) { return role() == QLatin1String(test); }
// A value the starting test gave its station ("CB_STATION_" + name).
inline QString arg(const char* name) { return qEnvironmentVariable((QByteArray("CB_STATION_") + name).constData()); }

// Starts this program as the station that runs test ("Suite.Name"), with the values given.
inline std::unique_ptr<QProcess> start(const QString& test, const QMap<QString, QString>& values)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = values.begin(); it != values.end(); ++it)
        env.insert(QStringLiteral("CB_STATION_") + it.key(), it.value());
    env.insert(QString::fromLatin1(kRole), test);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return p;
}

// Waits for a station to end (generously); true when its test passed. output: what it printed.
inline bool finish(QProcess& p, QString* output, int timeoutMs = 120000)
{
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Marker files in the folder the stations share.
inline void mark(const QString& dir, const QString& name)
{
    QFile f(QDir(dir).filePath(name));
    f.open(QIODevice::WriteOnly);
}

inline bool waitFor(const QString& dir, const QString& name, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    const QString path = QDir(dir).filePath(name);
    while (!QFile::exists(path)) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// The last line of a station's output that begins with key and a blank: the rest of it.
inline QString reported(const QString& output, const QString& key)
{
    QString value;
    for (const QString& line : output.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(' ')))
            value = line.mid(key.size() + 1).trimmed();
    return value;
}

}  // namespace stations
