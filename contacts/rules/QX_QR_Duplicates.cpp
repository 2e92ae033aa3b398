/*
 * Lists records that share the values of chosen fields with another record. The fields are named
 * by the value side of a fixed item on DuplField. Both methods take that item out of a copy of the
 * enquiry and leave the remainder to the other rules: assessment passes it to the whole rule set,
 * translation has it planned into a table. The final statement compares that table with itself
 * under the aliases a and b. AssessQuery must put the item back into its answer, because
 * TranslateQuery raises without it.
 */
#include "contacts/rules/QX_QR_Duplicates.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kDuplField = QStringLiteral("DuplField");

[[noreturn]] void duplicatesNotConstants(const QString& source)
{
    rt::raise(9434, source, QStringLiteral("Expected OP_Constant-s"));
}

// The dictionary fields a "DuplField" value side names, in order: one constant or a list of them.
QStringList duplicateFieldNames(const OP_ExpressionPtr& values, const QString& source)
{
    // A single constant is treated as a list of one. Any other form of value side raises 9434, as
    // does a list member that is not a constant.
    QVector<OP_ExpressionPtr> members;
    if (std::dynamic_pointer_cast<OP_Constant>(values))
        members << values;
    else if (auto list = std::dynamic_pointer_cast<OP_List>(values))
        members = list->Arguments()->items();
    else
        duplicatesNotConstants(source);
    QStringList names;
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    for (const OP_ExpressionPtr& m : members) {
        auto c = std::dynamic_pointer_cast<OP_Constant>(m);
        if (!c)
            duplicatesNotConstants(source);
        const QString text = OP_Values::plainText(c->Value()).trimmed();
        // A field name goes into the statement: only a dictionary field may stand there.
        const QX_FieldPtr field = dictionary && !text.isEmpty() ? dictionary->item(text) : nullptr;
        if (!field)
            duplicatesNotConstants(source);
        // The dictionary's own spelling is returned, not the text that was given, so the later
        // steps work with the registered name.
        names << field->Name();
    }
    // An empty list is refused, because the statement would otherwise have no equalities to
    // compare the records by.
    if (names.isEmpty())
        duplicatesNotConstants(source);
    return names;
}

}  // namespace

void QX_QR_Duplicates::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                                   std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    // Enquiries that do not mention DuplField are turned away before the guard is taken.
    if (!ContactRuleSupport::constrainedBy(desc, kDuplField))
        return;
    // The guard stays in force during the call to the whole rule set below. Should that call come
    // back to this rule, for instance because DuplField is a break-down as well, the nested call
    // finds the name held and declines instead of recursing.
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld() || !ContactRuleSupport::dataAreVariables(desc))
        return;
    const OP_DescriptionPtr copy = ContactRuleSupport::withNormalisedFixed(desc);
    const OP_ExpressionPtr item = copy->Fixed()->item(kDuplField);
    if (!item)
        return;  // "DuplField" only as a break-down
    // The other rules are asked about the enquiry without DuplField, which is handled here alone.
    copy->Fixed()->Remove(kDuplField);
    QX_RuleSupport::wholeRuleSet(QStringLiteral("QX_QR_Duplicates::QX_IQueryRule_AssessQuery"))
        ->AssessQuery(copy, descOut, quality, cost);
    // A very low quality and a missing answer are both reported as the one value for a refusal.
    if (quality < -99999 || !descOut) {
        quality = QX_CANNOT_DO;
        return;
    }
    // The quality is passed on unchanged and only the cost rises: a remainder costing 250 is
    // offered at 350, for the extra comparison of the table with itself.
    cost += 100;
    // The item is returned under its name, so the answer shows the restriction as covered.
    descOut->Fixed()->Add(item, kDuplField);
}

std::shared_ptr<DB_Object> QX_QR_Duplicates::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_Duplicates::QX_IQueryRule_TranslateQuery");
    const OP_DescriptionPtr copy = ContactRuleSupport::withNormalisedFixed(desc);
    const OP_ExpressionPtr item = copy->Fixed()->item(kDuplField);
    if (!item)
        rt::raise(9433, source, QStringLiteral("Parameter 'DuplField' not specified where expected"));
    copy->Fixed()->Remove(kDuplField);
    // Argument 2 of the fixed item is its value side, which holds the field names.
    const QStringList names = duplicateFieldNames(QX_RuleSupport::argument(item, 2), source);

    const QStringList data = ContactRuleSupport::dataNames(desc);
    for (const QString& n : names) {
        bool listed = false;
        for (const QString& d : data)
            listed = listed || QX_RuleSupport::same(d, n);
        // A matched field that the enquiry does not list is added to the copy's data, so that the
        // planned table has a column to compare. desc itself keeps the list that was asked for.
        if (!listed)
            copy->Data()->AddFast(modOPLib::OP_FormVariable(n));
    }

    // The remainder must end up as a table, since the statement reads it twice, once as a and once
    // as b.
    const std::shared_ptr<DB_Object> table = QX_RuleSupport::plannedAs(copy, QStringLiteral("DB_Table"), source);
    QStringList equalities, matched;
    for (const QString& n : names) {
        const OP_VariablePtr column = QX_RuleSupport::fieldFor(table, modOPLib::OP_FormVariable(n));
        if (!column)
            duplicatesNotConstants(source);
        const QString quoted = DB_Object::quotedName(QX_RuleSupport::blank(column->DBName()) ? column->Name()
                                                                                            : QX_RuleSupport::dbName(column));
        // One equality is written per field: Surname and Phone together require both to agree in
        // the same other record. In SQL a null equals nothing, so a record with a null in a
        // matched field is not reported.
        equalities << QStringLiteral("a.") + quoted + QStringLiteral(" = b.") + quoted + QStringLiteral("\r\n");
        matched << QStringLiteral("a.") + quoted;
    }
    // The break-down is listed too: an extraction must find every break-by column in the answer.
    QStringList selected, selectedNames;
    for (const OP_VariablePtr& k : QX_RuleSupport::plainVariables(copy->BreakBy())) {
        selected << QStringLiteral("a.") + QX_RuleSupport::dbName(k);
        selectedNames << k->Name();
    }
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data())) {
        selected << QStringLiteral("a.") + QX_RuleSupport::dbName(v);
        selectedNames << v->Name();
    }
    // So are the matched fields the enquiry does not list: the answer names them among its fields, and
    // a list of duplicates is sorted by them.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!selectedNames.contains(names[i], Qt::CaseInsensitive)) {
            // matched was filled in the order of names, one entry each, so the same index gives
            // the column of the same field. The check against selectedNames keeps a column from
            // being selected twice.
            selected << matched[i];
            selectedNames << names[i];
        }
    QStringList differences;
    // With a single break-down such as Customer this gives a.Customer<>b.Customer, which keeps a
    // record from counting as its own duplicate.
    for (const OP_VariablePtr& k : QX_RuleSupport::plainVariables(copy->BreakBy()))
        differences << QStringLiteral("a.") + QX_RuleSupport::dbName(k) + QStringLiteral("<>b.") + QX_RuleSupport::dbName(k);

    const QString t = ContactRuleSupport::objectSqlName(table);
    // EXISTS returns each row of a at most once. Three records with the same phone give three
    // rows, where a join of the table with itself would give 3 x 2 = 6.
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t
                  + QStringLiteral(" a WHERE EXISTS (SELECT 1 FROM ") + t + QStringLiteral(" b WHERE ")
                  + equalities.join(QStringLiteral(" AND "));
    const QString difference = differences.join(QStringLiteral(" AND "));
    if (!difference.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + difference + QLatin1Char(')');
    sql += QStringLiteral(" )");
    // The query gets a copy of the table's field list, or an empty list when the table has none,
    // and the table is registered without a key.
    return ContactRuleSupport::queryOf(sql, table->Fields() ? table->Fields()->Copy() : OP_Expressions::create(), table,
                                       QString());
}

}  // namespace Clientbook
