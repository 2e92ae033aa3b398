/*
 * Finds an entity's records by a phone value given once and compared with several columns.
 * AssessQuery accepts an enquiry only if it fixes Sys_Phone, mentions the entity, and places its
 * other fixed items on columns of the entity's object. TranslateQuery then writes one alternative
 * per phone column, joins them with OR and adds the other restrictions with AND. Both depend on
 * the entity name that Initialise reads from the rule's row, and both look the object up afresh.
 */
#include "contacts/rules/QX_QR_ByPhone.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/DB_View.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kSysPhone = QStringLiteral("Sys_Phone");

std::shared_ptr<DB_Object> phoneEntityObject(const QString& entity)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    return objects ? objects->item(entity) : nullptr;
}

}  // namespace

void QX_QR_ByPhone::Initialise(const rt::CollectionPtr& attr)
{
    entity_ = ContactRuleSupport::rowColumn(attr, QStringLiteral("Entity"));
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr phone = fields ? fields->item(kSysPhone) : nullptr;
    // Without the dictionary field or an entity name nothing is registered as a parent; the entity
    // name read above is kept either way.
    if (phone && !entity_.isEmpty()) {
        const QX_RelatedPtr parents = QX_RuleSupport::related(&QX_LibGlobals::QX_Parents, &QX_LibGlobals::setQX_Parents);
        parents->AddNew(entity_)->Add(phone);
    }
}

OP_ExpressionsPtr QX_QR_ByPhone::Vars() const
{
    return ContactRuleSupport::oneVariable(entity_);
}

QStringList QX_QR_ByPhone::PhoneColumns(const std::shared_ptr<DB_Object>& object)
{
    QStringList columns;
    if (!object || !object->Fields())
        return columns;
    // The comparison ignores case and the length must be below 7: Phone1 and MPhone, with 6
    // characters, are taken, while Phone12 with 7 and WorkPhone with 9 are not.
    for (const OP_VariablePtr& f : QX_RuleSupport::plainVariables(object->Fields()))
        if (f->Name().contains(QLatin1String("Phone"), Qt::CaseInsensitive) && f->Name().size() < 7)
            columns << f->Name();
    return columns;
}

void QX_QR_ByPhone::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    // The rule declines while its own name is already held, and also when a data item is anything
    // but a plain variable.
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld() || !desc || !ContactRuleSupport::dataAreVariables(desc))
        return;
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariables(desc, vars, false, false);
    // The entity must occur somewhere among the enquiry's variables; a phone condition alone does
    // not bring this rule in.
    if (!vars->item(entity_))
        return;
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(desc->Fixed());
    if (!fixed->item(kSysPhone))
        return;
    const std::shared_ptr<DB_Object> object = phoneEntityObject(entity_);
    // An unknown entity gives a null object, for which PhoneColumns returns an empty list, so this
    // one test covers both cases.
    if (PhoneColumns(object).isEmpty())
        return;
    // Every other restriction (the user's row filter too) must hold on the entity's own columns.
    const rt::CollectionPtr answered = ContactRuleSupport::variablesNamed({kSysPhone});
    for (const OP_ExpressionPtr& item : *fixed) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        // An item that cannot be tied to a variable cannot be moved to a column, so the whole
        // enquiry is refused rather than answered with a condition missing.
        if (!v)
            return;
        if (QX_RuleSupport::same(v->Name(), kSysPhone))
            continue;
        if (!ContactRuleSupport::objectColumn(object, v->Name()))
            return;
        // Only names that passed the column test join the list from which the answer is formed.
        ContactRuleSupport::addVariableNamed(answered, v->Name());
    }
    int others = 0;
    for (const QString& n : ContactRuleSupport::dataNames(desc))
        others += QX_RuleSupport::same(n, entity_) ? 0 : 1;
    // The entity alone with one constraint scores 100 - 0 - 100 = 0; two further data items bring
    // it to 100 - 2000 - 100 = -2000. The rule thus rates itself best for bare lists of the
    // entity.
    quality = 100 - 1000 * others - 100 * desc->Constraints()->Count();
    cost = 100;
    descOut = modOPLib::OP_FormAvailable(desc, answered);
}

std::shared_ptr<DB_Object> QX_QR_ByPhone::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_ByPhone::QX_IQueryRule_TranslateQuery");
    // Normalising leaves one item per variable under its name, which makes the lookup by Sys_Phone
    // possible.
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(desc->Fixed());
    const OP_ExpressionPtr phone = fixed->item(kSysPhone);
    if (!phone)
        rt::raise(9898, source, QStringLiteral("Parameter Sys_Phone not specified when calling QX_QR_ByPhone"));
    std::shared_ptr<DB_Object> object = phoneEntityObject(entity_);
    if (!object)
        rt::raise(rt::errObjectNotSet, source);
    const QStringList columns = PhoneColumns(object);
    // Tables and views can be named in FROM directly; any other kind of object is turned into a
    // view first. The columns below are looked up on the converted object, so that the conditions
    // carry its name.
    if (!std::dynamic_pointer_cast<DB_Table>(object) && !std::dynamic_pointer_cast<DB_View>(object))
        object = QX_RuleSupport::convertedAs(object, QStringLiteral("DB_View"), source);

    QStringList alternatives;
    // Each alternative has its own brackets, so a phone item that renders to a compound condition
    // stays together within the OR chain.
    for (const QString& c : columns)
        alternatives << QLatin1Char('(') + ContactRuleSupport::itemSqlOn(phone, ContactRuleSupport::objectColumn(object, c)) + QLatin1Char(')');
    QString condition = alternatives.join(QStringLiteral(" OR "));

    QStringList restrictions;
    for (const OP_ExpressionPtr& item : *fixed) {
        // The phone item came from this same list, so comparing pointers is enough to leave it
        // out.
        if (item == phone)
            continue;
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        const OP_VariablePtr column = v ? ContactRuleSupport::objectColumn(object, v->Name()) : nullptr;
        // The restriction may be the user's row filter. Dropping it silently would list records
        // that the filter excludes, so the translation stops with an error.
        if (!column)
            rt::raise(9897, source,
                      QStringLiteral("Cannot apply the restriction on ") + (v ? v->Name() : QString()) +
                          QStringLiteral(" in QX_QR_ByPhone"));
        restrictions << ContactRuleSupport::itemSqlOn(item, column);
    }
    // AND binds tighter than OR. Without the outer brackets, "(Phone) OR (MPhone) AND City" would
    // apply the City restriction to the MPhone matches only and let the Phone matches past it.
    if (!restrictions.isEmpty())
        condition = QLatin1Char('(') + condition + QStringLiteral(") AND ") + restrictions.join(QStringLiteral(" AND "));

    const QString objectName = ContactRuleSupport::objectSqlName(object);
    auto fields = OP_Expressions::create();
    QStringList selected;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data())) {
        // The expression is set on a copy, so the enquiry's own data variable is not altered.
        auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
        const QString db = QX_RuleSupport::dbName(v);
        copy->setComputeExpr(objectName + QLatin1Char('.') + db);
        selected << v->Name() + QStringLiteral(" AS ") + db;
        fields->Add(copy, db);
    }
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + objectName
                        + QStringLiteral(" WHERE ") + condition;
    // The source object is keyed by its name here.
    return ContactRuleSupport::queryOf(sql, fields, object, object->Name());
}

}  // namespace Clientbook
