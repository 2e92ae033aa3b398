#include "contacts/app/modMendDatabase.h"

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

// Runs the statement only when the count finds rows to change: an opening with nothing to mend takes
// no write lock.
void mendWhereNeeded(const QString& countSql, const QString& mendSql)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return;
    rt::tryRun([&] {
        auto rs = db->OpenRecordset(countSql, dao::dbOpenSnapshot);
        const bool needed = !rs->Eof() && rs->value(0).toLong() > 0;
        rs->Close();
        if (needed)
            db->Execute(mendSql, dao::dbFailOnError);
    });
}

const char* const kFractionFields = "('DiscLevel', 'Tax_Rate')";

}  // namespace

void modMendDatabase::MendOnOpen()
{
    MendFractionFields();
    MendUsersObject();
}

void modMendDatabase::MendFractionFields()
{
    const QString where = QStringLiteral(" WHERE Field IN ") + QLatin1String(kFractionFields) +
                          QStringLiteral(" AND Type IN (6, 7) AND (subType IS NULL OR subType = '')");
    mendWhereNeeded(QStringLiteral("SELECT COUNT(*) FROM ZuRez_Fields") + where,
                    QStringLiteral("UPDATE ZuRez_Fields SET subType = 'Fraction'") + where);
    // Only the numeric fields a user has not given a subtype. The dictionary was loaded before: its
    // entries follow the table.
    rt::tryRun([] {
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        if (!fields)
            return;
        for (const char* name : {"DiscLevel", "Tax_Rate"}) {
            const QX_FieldPtr f = fields->item(name);
            if (f && (f->dataType() == 6 || f->dataType() == 7) && f->subType().trimmed().isEmpty())
                f->setSubType(QStringLiteral("Fraction"));
        }
    });
}

void modMendDatabase::MendUsersObject()
{
    const QString where = QStringLiteral(" WHERE dbObject = 'ZuRez_Users' AND IsSystem = 0");
    mendWhereNeeded(QStringLiteral("SELECT COUNT(*) FROM ZuRez_DBObjects") + where,
                    QStringLiteral("UPDATE ZuRez_DBObjects SET IsSystem = 1") + where);
}

}  // namespace Clientbook
