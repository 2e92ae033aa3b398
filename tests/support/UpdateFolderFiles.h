// Files of a test's Update folder: written and read whole, and the manifest line the shell expects
// for a file (SHA-256 in hex, size, name).
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace updatefiles {

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray manifestLine(const QByteArray& body, const QString& name)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + ' ' + QByteArray::number(body.size()) + ' '
           + name.toUtf8() + '\n';
}

}  // namespace updatefiles
