// One entry of the engine's error list: the number, text and source of a database failure.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace dao {

class Error : public rt::Object {
public:
    Error(int number, QString description, QString source = QString(), QString sqlState = QString());

    int Number() const { return number_; }
    const QString& Description() const { return description_; }
    const QString& Source() const { return source_; }
    // The five-character state of an ODBC diagnostic record; empty for database files.
    const QString& SQLState() const { return sqlState_; }
    // The name the Errors collection keys it under (its number as text).
    QString Name() const { return QString::number(number_); }

    QString className() const override { return QStringLiteral("Error"); }

    // The layer's standard text for its own numbers ("No current record."); empty for others.
    static QString standardText(int number);
    // Whether an SQLite result (primary or extended code) and the system's errno of the failed call tell
    // of a disk with no room left or a quota reached.
    static bool isDiskFull(int sqliteCode, int sysErrno);
    // The text of a write that found no room (3026), naming the files it writes (none: the disk alone).
    static QString diskFullText(const QStringList& files);
    // The text of a statement refused because the database undid its whole transaction earlier (after
    // a full disk): the fault's own text followed by undoneText(). causeOf gives the fault's text alone,
    // for a caller that says itself what was kept.
    static QString undoneText();
    static QString causeOf(const QString& description);

private:
    int number_;
    QString description_;
    QString source_;
    QString sqlState_;
};

using ErrorPtr = std::shared_ptr<Error>;

}  // namespace dao
