// The SQL texts the contacts library's query rules write that differ between the database kinds
// ("ACCESS", "SQLSRV", "ORACLE"), kept as data like the framework's dialects: the replacement of a
// missing count by 0 and the difference of two dates in days, weeks or months. Texts with "%1" take
// the column in its place; date differences take the earlier date for "%1" and the later for "%2".
#pragma once

#include <QString>

namespace Clientbook {

class RuleDialect {
public:
    QString name;            // the DatabaseType
    QString nullAsZero;      // a column whose Null counts as 0
    QString daysBetween;     // whole days between the two dates
    QString weeksBetween;    // week boundaries (Sundays) crossed
    QString monthsBetween;   // month boundaries crossed

    // nullAsZero for a column.
    QString zeroForNull(const QString& column) const;
    // The difference "LeadTime_Days", "LeadTime_Weeks" or "LeadTime_Months" stands for between the
    // earlier and the later date; empty for any other name.
    QString dateDifference(const QString& variableName, const QString& earlier, const QString& later) const;

    static const RuleDialect& access();
    static const RuleDialect& sqlServer();
    static const RuleDialect& oracle();
    // The dialect of a database type, compared without regard to case; the file dialect when the type
    // is blank or unknown.
    static const RuleDialect& forType(const QString& databaseType);
};

}  // namespace Clientbook
