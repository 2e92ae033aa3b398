// An SMTP server on loopback for the e-mail tests: tests/mailmerge/smtp_server.py under the system's
// python3 (python3-aiosmtpd), on a port the system gives, with STARTTLS on a certificate made once per
// test program (openssl), a login for one user, chosen recipients refused, and chosen recipients held
// (their first message stored, then never answered). Its stored messages, envelopes and events are read
// back here.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mailmergetest {

class SmtpServer {
public:
    static constexpr const char* kUser = "mailer";
    static constexpr const char* kPassword = "Pa55-wOrd-xyz";

    explicit SmtpServer(const QString& refused = QString(), bool requireLogin = true, const QString& held = QString())
    {
        if (!certificate())
            return;
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
        process_.start(python, {QStringLiteral(CB_TESTS_DIR "/mailmerge/smtp_server.py"), dir_.path(), certFile(), keyFile(),
                                QLatin1String(kUser), QLatin1String(kPassword), refused,
                                requireLogin ? QStringLiteral("auth") : QStringLiteral("optional"), held});
        if (!process_.waitForStarted(10000) || !process_.waitForReadyRead(20000))
            return;
        port_ = process_.readLine().trimmed().toInt();
    }
    ~SmtpServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The certificate is its own authority: the file to trust it by.
    static QString certFile() { return certDir().filePath(QStringLiteral("cert.pem")); }
    static QString keyFile() { return certDir().filePath(QStringLiteral("key.pem")); }

    QList<QByteArray> messages() const
    {
        QList<QByteArray> out;
        for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("msg-*.eml")}, QDir::Files, QDir::Name)) {
            QFile f(dir_.filePath(name));
            out << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        return out;
    }
    QStringList envelopes() const
    {
        QStringList out;
        for (const QString& name : QDir(dir_.path()).entryList({QStringLiteral("msg-*.env")}, QDir::Files, QDir::Name)) {
            QFile f(dir_.filePath(name));
            out << (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString());
        }
        return out;
    }
    QStringList events() const
    {
        QFile f(dir_.filePath(QStringLiteral("events.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static QTemporaryDir& certDir()
    {
        static QTemporaryDir d;
        return d;
    }
    static bool certificate()
    {
        static const bool made = [] {
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                           QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile(), QStringLiteral("-out"), certFile(),
                           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
            return openssl.waitForFinished(60000) && openssl.exitCode() == 0 && QFile::exists(certFile());
        }();
        return made;
    }

    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

}  // namespace mailmergetest
