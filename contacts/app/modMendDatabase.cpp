#include "contacts/app/modMendDatabase.h"

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QueryRules.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

// Runs the statement only when the count finds rows to change: an opening with nothing to mend takes
// no write lock. True when rows were mended.
bool mendWhereNeeded(const QString& countSql, const QString& mendSql)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return false;
    bool mended = false;
    rt::tryRun([&] {
        auto rs = db->OpenRecordset(countSql, dao::dbOpenSnapshot);
        const bool needed = !rs->Eof() && rs->value(0).toLong() > 0;
        rs->Close();
        if (needed) {
            db->Execute(mendSql, dao::dbFailOnError);
            mended = true;
        }
    });
    return mended;
}

const char* const kFractionFields = "('DiscLevel', 'Tax_Rate')";

// How wide a long text of the dictionary is: the most its width holds, and the most a workbook cell
// holds.
constexpr std::int16_t kLongTextWidth = 32767;

// The dictionary rows of long texts as earlier versions wrote them: a designed long text as text of
// its designer width, without a subtype; a long-text column of the system tables 8 characters wide.
const char* const kOlderLongTexts =
    " WHERE (Type = 10 AND (subType IS NULL OR subType = '') AND EXISTS (SELECT 1 FROM SetFields s WHERE "
    "s.Field = ZuRez_Fields.Field AND s.Type = 12 AND s.Width = ZuRez_Fields.Width)) OR (Type = 12 AND Width = 8)";

}  // namespace

void modMendDatabase::MendOnOpen()
{
    MendFractionFields();
    MendLongTextFields();
    MendUsersObject();
    MendEquipmentRule();
}

void modMendDatabase::MendLongTextFields()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        return;
    QStringList names;
    rt::tryRun([&] {
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Field FROM ZuRez_Fields") + QLatin1String(kOlderLongTexts), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext())
            names << rs->value(0).toString();
        rs->Close();
    });
    if (names.isEmpty())
        return;
    const bool mended = rt::tryRun([&] {
        db->Execute(QStringLiteral("UPDATE ZuRez_Fields SET Type = 12, Width = ") + QString::number(kLongTextWidth) +
                        QLatin1String(kOlderLongTexts),
                    dao::dbFailOnError);
    });
    if (!mended)
        return;
    // The dictionary was loaded before: its entries follow the table.
    rt::tryRun([&] {
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        if (!fields)
            return;
        for (const QString& name : names)
            if (const QX_FieldPtr f = fields->item(name); f && (f->dataType() == 10 || f->dataType() == 12)) {
                f->setDataType(12);
                f->setWidth(kLongTextWidth);
            }
    });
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

void modMendDatabase::MendEquipmentRule()
{
    const QString where = QStringLiteral(" WHERE QueryRule = 'Equipment' AND Class = 'QX_QR_Table2' AND DBObject = 'Equipment' "
                                         "AND Cost0 IS NULL");
    if (!mendWhereNeeded(QStringLiteral("SELECT COUNT(*) FROM ZuRez_QueryRules") + where,
                         QStringLiteral("UPDATE ZuRez_QueryRules SET Cost0 = 1000") + where))
        return;
    // The rules were loaded before: the equipment's rule reads its row again.
    rt::tryRun([&] {
        const auto db = QX_LibGlobals::QX_DB();
        const auto rules = QX_LibGlobals::QX_QueryRules();
        const QX_IQueryRulePtr rule = rules ? rules->item(QStringLiteral("Equipment")) : nullptr;
        if (!rule || !db)
            return;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_QueryRules WHERE QueryRule = 'Equipment'"), dao::dbOpenSnapshot);
        if (!rs->Eof()) {
            auto attributes = rt::Collection::create();
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                attributes->Add(rs->value(i), rs->Fields()->Item(i)->Name());
            rule->Initialise(attributes);
        }
        rs->Close();
    });
}

}  // namespace Clientbook
