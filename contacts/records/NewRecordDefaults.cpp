/*
 * Fills the creation date and user columns of a new record through two callbacks, so it needs to
 * know nothing of how the caller keeps its members. The user value comes from the user filter
 * first, then from the signed-in id, checked against the column's code table where it has one.
 * Lookups that fail fall through to the next source or to Null instead of stopping the new record.
 */
#include "contacts/records/NewRecordDefaults.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/QX_Relations.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace Clientbook {

void NewRecordDefaults::Apply(const std::function<std::shared_ptr<QX_DataMember>(const QString&)>& memberOf,
                              const std::function<rt::Variant(const QString&)>& userValueOf)
{
    // Date and user columns are separate steps, so a failure in the first does not keep the second
    // from running; within the second, a failure at Salesperson also skips CreatedBy.
    rt::runIgnoringErrors({
        [&] {
            const QX_DataMemberPtr created = memberOf(QStringLiteral("CRDate"));
            if (created && created->Field() && created->Field()->dataType() == 8) {
                // The floor drops the time of day: a serial of 45000.75 is stored as 45000.
                created->setValue(rt::Variant::date(std::floor(rt::HostServices::clock().now().serial)));
                created->setIsMandatory(true);
            }
        },
        [&] {
            for (const char* name : {"Salesperson", "CreatedBy"}) {
                const QX_DataMemberPtr m = memberOf(QLatin1String(name));
                if (m && m->Field() && m->Field()->dataType() == 10)
                    m->setValue(userValueOf(QLatin1String(name)));
            }
        },
    });
}

rt::Variant NewRecordDefaults::UserValue(const QString& column)
{
    rt::Variant value;
    rt::tryRun([&] {
        const auto filter = std::dynamic_pointer_cast<OP_Expressions>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userFilter")));
        // Items count from 1. The first item that yields a value for the column ends the search;
        // one that yields none lets it go on. A missing filter, or a global of another kind, skips
        // the loop.
        for (int i = 1; filter && i <= filter->Count() && !RecordValues::hasValue(value); ++i) {
            const OP_ExpressionPtr item = filter->item(i);
            const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
            const OP_VariablePtr var = args && args->Count() >= 1 ? OP_Lib::OP_GetVariable(args->item(1)) : nullptr;
            if (var && RecordValues::same(var->Name(), column))
                value = OP_Lib::OP_GetSoleValueFromFixed(item);
        }
    });
    if (RecordValues::hasValue(value))
        return value;

    const rt::ObjectPtr user = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("userId"));
    // With no user object the id is an empty string, which the blank test below returns as it is,
    // without a lookup.
    const rt::Variant id = user ? user->defaultValue() : rt::Variant(QString());
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr field = fields ? fields->item(column) : nullptr;
    const QString codes = field ? RecordValues::text(field->codeTable()).trimmed() : QString();
    if (codes.isEmpty() || RecordValues::text(id).trimmed().isEmpty())
        return id;
    // The code as its table holds it (codes compare without case).
    rt::Variant code = rt::Variant::null();
    rt::tryRun([&] {
        QString key = QX_Relations::KeyOf(codes);
        // When no key is known for the code table, the column's own name serves as its key field.
        if (key.isEmpty())
            key = column;
        // The key is both searched and returned, so an id "anna" stored as "ANNA" comes back as
        // "ANNA".
        code = QX_Lib::QXLookup(DB_Object::sqlName(key), DB_Object::sqlName(codes),
                                DB_Object::sqlName(key) + QLatin1Char('=') + OP_Lib::OP_WrapForSQL(field->dataType(), id));
    });
    // No match, an empty result and a failed lookup all end as Null.
    return RecordValues::hasValue(code) ? code : rt::Variant::null();
}

}  // namespace Clientbook
