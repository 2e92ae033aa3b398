// Names of the temporary tables, views and derived tables of a connection: a prefix, the connection's
// suffix and a counter. On a server the suffix carries the time of opening and a token of the session,
// so that two sessions opened in the same second never share names, and the clean-up of a connection
// touches only names that carry its own suffix exactly.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>

class DB_Dialect;

class DB_TempNames {
public:
    static QString tablePrefix() { return QStringLiteral("TEMP_T_"); }
    static QString viewPrefix() { return QStringLiteral("TEMP_V_"); }
    static QString queryPrefix() { return QStringLiteral("TEMP_Q_"); }

    // prefix + suffix + number formatted "00000".
    static QString Name(const QString& prefix, const QString& suffix, long number);

    // "_" + the time of opening as hhnnss + a token of six letters and digits: the server's number of
    // the session when one is given (unique among the server's live sessions), otherwise random.
    static QString ConnectionSuffix(rt::DateValue openedAt, long sessionNumber = 0);

    // True when name is a temporary table, view or derived table of the connection with that suffix:
    // one of the prefixes, exactly the suffix, then digits only (without regard to case).
    static bool BelongsTo(const QString& name, const QString& suffix);

    // A condition on column that lists the connection's objects of one prefix, with the pattern's
    // characters made literal in the dialect (a "_" is a wildcard of LIKE). Its answers are a superset
    // only in case; check each with BelongsTo before dropping it.
    static QString LikeCondition(const DB_Dialect& dialect, const QString& column, const QString& prefix,
                                 const QString& suffix);
};
