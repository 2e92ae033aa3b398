// An ftp server on loopback for the upload tests: python3-pyftpdlib started from the test, on a port
// the system gives (read back from the server's first line), passive ports on 127.0.0.1. Users: "joe"
// (password "s3cret"), "alice@realhost" (password "pw", the login a proxy passes on), a reader "rita"
// (password "r", who may not make folders) and the anonymous login, all rooted in root(). Its log
// (logins, commands, connects and disconnects) is in log().
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

class FtpServer {
public:
    FtpServer()
    {
        QDir().mkpath(root());
        const QString script = dir_.filePath(QStringLiteral("server.py"));
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(R"(import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, log = sys.argv[1], sys.argv[2]
logging.basicConfig(filename=log, level=logging.DEBUG, format='%(message)s')
auth = DummyAuthorizer()
auth.add_user('joe', 's3cret', root, perm='elradfmw')
auth.add_user('alice@realhost', 'pw', root, perm='elradfmw')
auth.add_user('rita', 'r', root, perm='elr')
auth.add_anonymous(root, perm='elrw')
class Handler(FTPHandler):
    pass
Handler.authorizer = auth
Handler.passive_ports = range(30000, 60000)
Handler.masquerade_address = None
server = FTPServer(('127.0.0.1', 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)");
        f.close();
        // The Debian package's library belongs to the system's interpreter.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
        process_.start(python, {script, root(), log()});
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(10000))
            return;
        port_ = process_.readLine().trimmed().toInt();
    }
    ~FtpServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }
    QString root() const { return dir_.filePath(QStringLiteral("root")); }
    QString address(const QString& login, const QString& folder = QString()) const
    {
        return QStringLiteral("ftp://%1@127.0.0.1:%2/%3").arg(login).arg(port_).arg(folder);
    }
    QString log() const { return dir_.filePath(QStringLiteral("server.log")); }
    QString logText() const
    {
        QFile f(log());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Waits (up to 10 s) until the log holds the text.
    bool awaitLog(const QString& text) const
    {
        QElapsedTimer t;
        t.start();
        while (!logText().contains(text)) {
            if (t.elapsed() > 10000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};
