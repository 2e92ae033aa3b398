// Work measured in a child process: the test program started again with a filter that runs one child
// test, which does its work only when the environment gives it a task (a plain run of the whole program
// skips it) and reports a result and its own peak memory (VmHWM: a child started from a large parent
// could inherit the parent's ru_maxrss).
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <cstdio>

namespace childrun {

inline constexpr const char* kTask = "CB_CHILD_TASK";

// The task this process was started for; empty in an ordinary run.
inline QString task() { return qEnvironmentVariable(kTask); }

// The child's peak resident memory in KiB, from /proc.
inline long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// In the child: its result and peak memory, for the parent to read back; startKib, the peak before
// the work began (the program's own start), when the child took it.
inline void report(const QString& result, long startKib = -1)
{
    std::printf("\nCHILD-RESULT %s\nCHILD-PEAK-KIB %ld\nCHILD-START-KIB %ld\n", result.toUtf8().constData(), peakKib(), startKib);
    std::fflush(stdout);
}

struct Outcome {
    bool finished = false;
    QString result;
    long peakKib = -1;
    long startKib = -1;
    QString output;
};

// Runs the child test ("Suite.Name") with the task. The sanitizer's quarantine of freed memory is kept
// small in the child, so that its peak is the memory it holds.
inline Outcome run(const QString& test, const QString& taskText, int timeoutMs = 300000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTask), taskText);
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("quarantine_size_mb=8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    Outcome out;
    out.finished = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    out.output = QString::fromUtf8(p.readAll());
    for (const QString& line : out.output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("CHILD-RESULT ")))
            out.result = line.mid(13).trimmed();
        else if (line.startsWith(QLatin1String("CHILD-PEAK-KIB ")))
            out.peakKib = line.mid(15).trimmed().toLong();
        else if (line.startsWith(QLatin1String("CHILD-START-KIB ")))
            out.startKib = line.mid(16).trimmed().toLong();
    }
    return out;
}

}  // namespace childrun
