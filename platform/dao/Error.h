// One entry of the engine's error list: the number, text and source of a database failure.
#pragma once

#include "platform/runtime/Object.h"
#include <QString>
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

private:
    int number_;
    QString description_;
    QString source_;
    QString sqlState_;
};

using ErrorPtr = std::shared_ptr<Error>;

}  // namespace dao
