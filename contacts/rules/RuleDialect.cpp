#include "contacts/rules/RuleDialect.h"

namespace Clientbook {

namespace {

// Jet: IIf and DateDiff with the date part quoted.
const RuleDialect kRuleDialectAccess{
    .name = QStringLiteral("ACCESS"),
    .nullAsZero = QStringLiteral("iif(%1 is null,0,%1)"),
    .daysBetween = QStringLiteral("DateDiff('d',%1,%2)"),
    .weeksBetween = QStringLiteral("DateDiff('ww',%1,%2)"),
    .monthsBetween = QStringLiteral("DateDiff('m',%1,%2)"),
};

// SQL Server: the date part of DATEDIFF is a keyword, never quoted; its week count crosses Sundays as
// Jet's does.
const RuleDialect kRuleDialectSqlServer{
    .name = QStringLiteral("SQLSRV"),
    .nullAsZero = QStringLiteral("COALESCE(%1, 0)"),
    .daysBetween = QStringLiteral("DateDiff(d,%1,%2)"),
    .weeksBetween = QStringLiteral("DateDiff(ww,%1,%2)"),
    .monthsBetween = QStringLiteral("DateDiff(m,%1,%2)"),
};

// Oracle has no DATEDIFF: differences of truncated dates give the same counts of boundaries crossed
// (a day shifted by one makes the ISO week start on Sunday).
const RuleDialect kRuleDialectOracle{
    .name = QStringLiteral("ORACLE"),
    .nullAsZero = QStringLiteral("COALESCE(%1, 0)"),
    .daysBetween = QStringLiteral("(TRUNC(%2) - TRUNC(%1))"),
    .weeksBetween = QStringLiteral("((TRUNC(%2 + 1, 'IW') - TRUNC(%1 + 1, 'IW')) / 7)"),
    .monthsBetween = QStringLiteral("MONTHS_BETWEEN(TRUNC(%2, 'MM'), TRUNC(%1, 'MM'))"),
};

QString ruleDialectFill(QString form, const QString& first, const QString& second)
{
    // One pass, so that a "%2" inside the first part is never read as a placeholder.
    QString out;
    out.reserve(form.size() + first.size() + second.size());
    for (int i = 0; i < form.size(); ++i) {
        if (form[i] == QLatin1Char('%') && i + 1 < form.size() && (form[i + 1] == QLatin1Char('1') || form[i + 1] == QLatin1Char('2'))) {
            out += form[i + 1] == QLatin1Char('1') ? first : second;
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

}  // namespace

QString RuleDialect::zeroForNull(const QString& column) const
{
    return ruleDialectFill(nullAsZero, column, QString());
}

QString RuleDialect::dateDifference(const QString& variableName, const QString& earlier, const QString& later) const
{
    const QString* form = nullptr;
    if (variableName.compare(QLatin1String("LeadTime_Days"), Qt::CaseInsensitive) == 0)
        form = &daysBetween;
    else if (variableName.compare(QLatin1String("LeadTime_Weeks"), Qt::CaseInsensitive) == 0)
        form = &weeksBetween;
    else if (variableName.compare(QLatin1String("LeadTime_Months"), Qt::CaseInsensitive) == 0)
        form = &monthsBetween;
    return form ? ruleDialectFill(*form, earlier, later) : QString();
}

const RuleDialect& RuleDialect::access() { return kRuleDialectAccess; }
const RuleDialect& RuleDialect::sqlServer() { return kRuleDialectSqlServer; }
const RuleDialect& RuleDialect::oracle() { return kRuleDialectOracle; }

const RuleDialect& RuleDialect::forType(const QString& databaseType)
{
    for (const RuleDialect* d : {&kRuleDialectAccess, &kRuleDialectSqlServer, &kRuleDialectOracle})
        if (d->name.compare(databaseType.trimmed(), Qt::CaseInsensitive) == 0)
            return *d;
    return kRuleDialectAccess;
}

}  // namespace Clientbook
