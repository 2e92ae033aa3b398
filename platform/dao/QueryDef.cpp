/*
 * Holds a statement's text and hands it to the owning database to run, which it reaches through a
 * weak reference locked anew for each call.
 */
#include "platform/dao/QueryDef.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"

namespace dao {

QueryDef::QueryDef(std::weak_ptr<Database> database, QString name, QString sql, bool stored)
    : database_(std::move(database)), name_(std::move(name)), sql_(std::move(sql)), stored_(stored)
{
}

// Raises errObjectInvalid, with the calling member in the source, once the database object is
// gone.
std::shared_ptr<Database> QueryDef::database(const char* member) const
{
    auto db = database_.lock();
    if (!db)
        DBEngine::raise(errObjectInvalid, QStringLiteral("QueryDef::") + QString::fromLatin1(member),
                        Error::standardText(errObjectInvalid));
    return db;
}

void QueryDef::setSQL(const QString& sql)
{
    if (stored_) {
        auto db = database("SQL");
        // The old definition goes first because the new one takes the same name. sql_ changes only
        // after both calls succeed, so it still has the old text for the restore.
        db->backend()->dropQuery(name_);
        try {
            db->backend()->createQuery(name_, sql);
        } catch (...) {
            db->backend()->createQuery(name_, sql_);  // puts the old text back
            throw;
        }
    }
    sql_ = sql;
}

int QueryDef::Type() const
{
    // Only the first word decides, except that a selecting statement with " INTO " in it counts as
    // an action: "select a into b from c" gives dbQAction.
    const QString head = sql_.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (head == QLatin1String("SELECT") || head == QLatin1String("TRANSFORM") || head == QLatin1String("PARAMETERS")
        || head.startsWith(QLatin1Char('(')))
        return sql_.contains(QStringLiteral(" INTO "), Qt::CaseInsensitive) ? dbQAction : dbQSelect;
    if (head == QLatin1String("CREATE") || head == QLatin1String("DROP") || head == QLatin1String("ALTER"))
        return dbQDDL;
    return dbQAction;
}

void QueryDef::Execute(int options, const Params& params)
{
    auto db = database("Execute");
    db->Execute(sql_, params, options);
    // Not reached when Execute raises, so the previous count stays.
    recordsAffected_ = db->RecordsAffected();
}

std::shared_ptr<Recordset> QueryDef::OpenRecordset(int type, int options, const Params& params)
{
    return database("OpenRecordset")->OpenRecordset(sql_, params, type, options);
}

}  // namespace dao
