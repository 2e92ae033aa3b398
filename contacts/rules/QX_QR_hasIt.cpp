/*
 * Turns has-flag restrictions on an entity into SQL over values computed per record. Initialise
 * must run first: it sets the entity and the flag groups that the assessing and translating steps
 * read. AssessQuery splits an enquiry's restrictions into the rule's own flags and the rest, and
 * asks the planner about the rest. TranslateQuery builds an inner enquiry from the flags, lets the
 * whole rule set translate it, and then filters the result, either as a plain SELECT over the
 * inner view or, through allRecords, as a left join from the entity's own object. Both ways share
 * listOutputs for their columns.
 */
#include "contacts/rules/QX_QR_hasIt.h"
#include "contacts/rules/ContactRuleSupport.h"
#include "contacts/rules/RuleDialect.h"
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
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kShowAll = QStringLiteral("ShowAll");
const QString kHasItInitialise = QStringLiteral("QX_QR_HasIt::Initialise");

// Only a numeric constant equal to 0 counts here. A null or empty constant gives false, unlike the
// low end of a range in ZeroTest, where it means an open end.
bool hasItZeroValue(const OP_ExpressionPtr& c)
{
    auto constant = std::dynamic_pointer_cast<OP_Constant>(c);
    if (!constant)
        return false;
    const rt::Variant v = constant->Value();
    return !v.isNull() && !v.isEmpty() && v.isNumber() && v.toDouble() == 0;
}

// Puts the current extraction's scratch collection back when the inner translation ends.
class HasItResourcesSwap {
public:
    // The member initialiser saves the current collection before the body installs an empty one;
    // the other order would save the new collection and lose the old.
    HasItResourcesSwap() : previous_(QX_LibGlobals::QX_Resources())
    {
        QX_LibGlobals::setQX_Resources(rt::Collection::create(rt::Collection::Policy::Lenient));
    }
    // Being a destructor, this also runs when the inner translation raises, so the outer
    // extraction gets its collection back on that path too.
    ~HasItResourcesSwap() { QX_LibGlobals::setQX_Resources(previous_); }
    // A copy would put the saved collection back a second time, possibly after another one had
    // been installed.
    HasItResourcesSwap(const HasItResourcesSwap&) = delete;
    HasItResourcesSwap& operator=(const HasItResourcesSwap&) = delete;

private:
    rt::CollectionPtr previous_;
};

}  // namespace

// Lists are searched recursively and one zero member is enough: (0, 5) gives true, (1, 5) false.
// TranslateQuery uses the answer to decide whether records without a computed value must be listed
// as well.
bool QX_QR_hasIt::ZeroTest(const OP_ExpressionPtr& w)
{
    if (std::dynamic_pointer_cast<OP_Constant>(w))
        return hasItZeroValue(w);
    if (auto list = std::dynamic_pointer_cast<OP_List>(w)) {
        const OP_ExpressionsPtr members = list->Arguments();
        for (const OP_ExpressionPtr& m : *members)
            if (ZeroTest(m))
                return true;
        return false;
    }
    if (auto range = std::dynamic_pointer_cast<OP_Range>(w)) {
        // Arguments are counted from 1, so item 1 is the low end. The high end plays no part: a
        // range from 1 upwards gives false, one from 0 to 5 gives true.
        auto low = std::dynamic_pointer_cast<OP_Constant>(range->Arguments()->item(1));
        if (!low)
            return false;
        const rt::Variant v = low->Value();
        return v.isNull() || v.isEmpty() || (v.isNumber() && v.toDouble() == 0);
    }
    return false;
}

// Nothing is copied here, so a caller that needs its nodes untouched passes copies. TranslateQuery
// also relies on the sharing: it keeps the variable it passes in and changes it later through the
// filter.
OP_ExpressionPtr QX_QR_hasIt::MyFixedItem(const OP_ExpressionPtr& var, const OP_ExpressionPtr& ex) const
{
    return OP_Operation::create(OP_Equals, {var, ex});
}

OP_ExpressionsPtr QX_QR_hasIt::Vars() const
{
    return ContactRuleSupport::oneVariable(entity_);
}

// The entity is checked before the descript is read, because parseDescript registers the flag
// fields under that entity.
void QX_QR_hasIt::Initialise(const rt::CollectionPtr& attr)
{
    entity_ = ContactRuleSupport::rowColumn(attr, QStringLiteral("Entity"));
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr field = fields ? fields->item(entity_) : nullptr;
    if (!field)
        rt::raise(9301, QString(), QStringLiteral("Field ") + entity_ + QStringLiteral(" not found"));
    if (!field->IsEntity())
        rt::raise(9301, QString(), entity_ + QStringLiteral(" is not an entity"));
    // Without this, a second call would add its groups to those of the first.
    groups_.clear();
    parseDescript(ContactRuleSupport::rowColumn(attr, QStringLiteral("descript")));
}

// Reads one group per turn, each a keyword and a bracketed list; the commas between variables and
// between groups are optional, since the result of reading them is ignored. Has(Num_Sale,
// Num_Contact) gives one group with the keys has_Num_Sale and has_Num_Contact.
void QX_QR_hasIt::parseDescript(const QString& descript)
{
    // The code after each call relies on the raise not returning; the variable X, for one, is used
    // without a further test.
    const auto listExpected = [] {
        rt::raise(9903, kHasItInitialise, QStringLiteral("Invalid syntax in descript, expected list of variables in brackets"));
    };
    OP_Parse p;
    p.Initialise(descript);
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    while (!p.NextItem(QString())) {
        Group g;
        // HasNot starts with the letters of Has, so the longer keyword is tried first.
        if (p.NextItem(QStringLiteral("HasNot")))
            g.hasNot = true;
        else if (p.NextItem(QStringLiteral("Has")))
            g.hasNot = false;
        else
            rt::raise(9901, kHasItInitialise, QStringLiteral("Invalid syntax in descript, expected HAS or HASNOT"));
        if (!p.NextItem(QStringLiteral("(")))
            listExpected();
        g.vars = OP_Expressions::create();
        while (!p.NextItem(QStringLiteral(")"))) {
            // Only a name may stand here: anything else (and the end of the text) ends the descript.
            const char16_t next = p.peekChar();
            // A next character of 0 is the end of the text, so an unclosed list raises here
            // instead of looping for a bracket that does not come.
            if (next == 0 || !(QChar(next).isLetter() || next == u'_' || next >= 0x80))
                listExpected();
            OP_ExpressionPtr read;
            const int before = p.pos();
            // The position must have moved on as well; a read that consumed nothing would repeat
            // this loop without end.
            if (!p.Variable(read) || p.pos() <= before)
                listExpected();
            auto X = std::dynamic_pointer_cast<OP_Variable>(read);
            if (!X)
                listExpected();
            const QString flagName = (g.hasNot ? QStringLiteral("hasNot_") : QStringLiteral("has_")) + X->Name();
            const QX_FieldPtr flagField = fields ? fields->item(flagName) : nullptr;
            // Only the first variable of a group may lack a dictionary field for its flag; from
            // the second on a missing field raises 9902.
            if (g.vars->Count() > 0 && !flagField)
                rt::raise(9902, kHasItInitialise, QStringLiteral("Field ") + flagName + QStringLiteral(" is not in data dictionary"));
            if (flagField) {
                const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
                const QX_FieldsPtr set = parents ? parents->item(entity_) : nullptr;
                if (!set)
                    rt::raise(9903, kHasItInitialise, QStringLiteral("Field ") + entity_ + QStringLiteral(" is not in data dictionary"));
                // Lists the flag among the fields kept for the entity in QX_Parents. This changes
                // shared library state, not only this rule.
                set->Add(flagField, flagName);
            }
            // The key is the flag name while the variable keeps the bare name: an enquiry's
            // has_Num_Sale finds the variable Num_Sale, which is the value to compute.
            g.vars->Add(X, flagName);
            p.NextItem(QStringLiteral(","));
        }
        groups_ << g;
        p.NextItem(QStringLiteral(","));
    }
}

// ShowAll belongs to the rule although no group holds it, so AssessQuery accepts an enquiry
// restricted by ShowAll alone.
bool QX_QR_hasIt::ownVariable(const QString& name) const
{
    if (QX_RuleSupport::same(name, kShowAll))
        return true;
    for (const Group& g : groups_)
        if (g.vars->ContainsKey(name))
            return true;
    return false;
}

// Quality starts as QX_CANNOT_DO, so each early return refuses the enquiry. With one own flag, no
// other restriction and two data items besides the entity, quality is -2000 and cost 200.
void QX_QR_hasIt::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                              std::int32_t& cost)
{
    quality = QX_CANNOT_DO;
    // The planner call below may come back to this rule for the remaining restrictions. The guard,
    // held under the rule's name, makes that nested assessment refuse and so ends the recursion.
    QX_ResourceGuard guard(name_);
    if (guard.alreadyHeld() || !desc || !ContactRuleSupport::dataAreVariables(desc))
        return;
    auto own = rt::Collection::create(rt::Collection::Policy::Lenient);
    auto others = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Constraints())) {
        const rt::CollectionPtr& list = ownVariable(v->Name()) ? own : others;
        // A variable constrained more than once is entered once, so it counts once in the cost and
        // in the penalty.
        if (!list->Exists(v->Name()))
            list->Add(rt::Variant(std::static_pointer_cast<rt::Object>(v->Copy())), v->Name());
    }
    if (own->Count() == 0)
        return;

    // The rule can deliver nothing but the entity itself. Other data items are left out of the
    // offer and take 1000 each off the quality.
    auto data = OP_Expressions::create();
    std::int32_t penalty = 0;
    for (int i = 1; i <= desc->Data()->Count(); ++i) {
        const OP_ExpressionPtr item = desc->Data()->item(i);
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item); v && QX_RuleSupport::same(v->Name(), entity_))
            data->Add(item->Copy(), desc->Data()->KeyAt(i));
        else
            penalty += 1000;
    }

    std::int32_t q = 0;
    std::int32_t c = 0;
    OP_DescriptionPtr sub;
    if (others->Count() > 0) {
        const QX_RuleSupport::PlannerAnswer a = QX_RuleSupport::plannerAssess(
            modOPLib::OP_FormAvailable(desc, others), QStringLiteral("QX_QR_HasIt::QX_IQueryRule_AssessQuery"));
        if (a.usable()) {
            q = a.quality;
            c = a.cost;
            sub = a.out;
        } else {
            // Without a usable plan for the rest the rule still offers itself, at 100 less quality
            // per restriction left over: three of them give -300.
            q = -100 * others->Count();
        }
    }
    quality = q - penalty;
    cost = c + 100 * own->Count() + 100;
    // What the planner can cover for the rest is added to the rule's own flags, so the offered
    // description claims both. Restrictions nobody covers stay out of it.
    if (sub) {
        const rt::CollectionPtr covered = QX_RuleSupport::coveredConstraints(sub);
        for (int i = 1; i <= covered->Count(); ++i)
            if (!own->Exists(covered->KeyAt(i)))
                own->Add(covered->Item(rt::Variant(i)), covered->KeyAt(i));
    }
    descOut = modOPLib::OP_FormAvailable(desc, own);
    descOut->setData(data);
}

std::shared_ptr<DB_Object> QX_QR_hasIt::TranslateQuery(const OP_DescriptionPtr& desc)
{
    const QString source = QStringLiteral("QX_QR_HasIt::QX_IQueryRule_TranslateQuery");
    OP_VariablePtr E;
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data()))
        if (!E && QX_RuleSupport::same(v->Name(), entity_))
            E = v;
    if (!E)
        rt::raise(9878, source, QStringLiteral("Invalid call QX_QR_HasSale (") + desc->toString() + QLatin1Char(')'));

    // The three vectors run parallel to groups_: whether the enquiry touches the group, which
    // values are computed for it, and which entity restrictions narrow those values.
    const int n = groups_.size();
    QVector<bool> used(n, false);
    QVector<OP_ExpressionsPtr> computed(n);
    QVector<OP_ExpressionsPtr> entityItems(n);
    for (int g = 0; g < n; ++g) {
        computed[g] = OP_Expressions::create();
        entityItems[g] = OP_Expressions::create();
    }
    auto filters = OP_Expressions::create();
    auto passed = OP_Expressions::create();
    auto innerData = OP_Expressions::create();
    bool needAll = false;
    bool showAll = false;

    const OP_ExpressionsPtr asked = desc->Fixed();
    for (const OP_ExpressionPtr& item : *asked) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        const OP_ExpressionPtr w = QX_RuleSupport::argument(item, 2);
        if (!v)
            continue;
        bool matched = false;
        // There is no break in this loop, so a flag named in several groups acts on each of them.
        for (int g = 0; g < n; ++g) {
            const auto X = std::dynamic_pointer_cast<OP_Variable>(groups_[g].vars->item(v->Name()));
            if (!X)
                continue;
            matched = true;
            used[g] = true;
            // A flag on an entity variable is no number to compare. It becomes a condition inside
            // the group's computed values, while other flags become filters on the values
            // themselves.
            if (QX_RuleSupport::isEntityVariable(X)) {
                entityItems[g]->AddFast(MyFixedItem(X->Copy(), w->Copy()));
            } else {
                auto copy = std::static_pointer_cast<OP_Variable>(X->Copy());
                // The same node goes into the filter and into the computed list, so what is later
                // set on one is seen through the other.
                filters->AddFast(MyFixedItem(copy, w->Copy()));
                computed[g]->Add(copy, copy->Name());
                // A restriction that admits 0, such as 0 to 5, also matches records with no
                // related rows, and the inner result does not hold those.
                if (!needAll)
                    needAll = ZeroTest(w);
            }
            if (groups_[g].hasNot)
                needAll = true;
        }
        if (QX_RuleSupport::same(v->Name(), kShowAll))
            showAll = true;
        else if (!matched)
            passed->AddFast(item);
    }
    for (const OP_VariablePtr& b : QX_RuleSupport::plainVariables(desc->BreakBy())) {
        for (int g = 0; g < n; ++g) {
            if (groups_[g].vars->ContainsKey(b->Name())) {
                used[g] = true;
                // "has not" is found only among all the records, as for a restriction on the flag.
                needAll = needAll || groups_[g].hasNot;
                break;
            }
        }
    }
    needAll = needAll || showAll;
    const auto entityCopy = std::static_pointer_cast<OP_Variable>(E->Copy());
    // The entity is added as one more data item of the inner enquiry; the count check further down
    // takes it off again.
    if (needAll)
        innerData->Add(entityCopy, entityCopy->Name());

    for (int g = 0; g < n; ++g) {
        if (!used[g])
            continue;
        // A group used only in a break-down, or only through entity restrictions, has no value to
        // filter yet. Its first variable gets the default meaning of the flag: 1 or more for Has,
        // 0 or blank for HasNot.
        if (computed[g]->Count() == 0 && groups_[g].vars->Count() > 0) {
            auto X = std::static_pointer_cast<OP_Variable>(groups_[g].vars->item(1)->Copy());
            const QX_FieldPtr fld = X->Field();
            OP_ExpressionPtr values;
            if (groups_[g].hasNot) {
                auto members = OP_Expressions::create();
                members->AddFast(modOPLib::OP_FormConstantNew(fld, rt::Variant(0)));
                members->AddFast(modOPLib::OP_FormConstantBlank(fld));
                values = OP_List::create(members);
            } else {
                values = OP_Range::create(modOPLib::OP_FormConstantNew(fld, rt::Variant(1)),
                                          modOPLib::OP_FormConstantNew(fld, rt::Variant::null()));
            }
            filters->AddFast(MyFixedItem(X, values));
            computed[g]->AddFast(X);
        }
        for (const OP_VariablePtr& X : QX_RuleSupport::plainVariables(computed[g])) {
            // Every computed value of a group carries that group's entity restrictions as the
            // third argument, so a restriction in one group does not narrow the values of another.
            X->setExpr(OP_Operation::create(OP_Function, {modOPLib::OP_FormVariable(QStringLiteral("@")),
                                                          modOPLib::OP_FormVariable(X->Name()),
                                                          modOPLib::OP_FormList(entityItems[g])}));
            innerData->AddFast(X);
        }
    }

    auto innerBy = OP_Expressions::create();
    innerBy->Add(entityCopy, entityCopy->Name());
    auto hasBy = OP_Expressions::create();
    const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
    for (const OP_VariablePtr& b : QX_RuleSupport::plainVariables(desc->BreakBy())) {
        // A hasNot_ flag does not pass this test, as its fourth character is N and not an
        // underscore.
        if (!b->Name().startsWith(QLatin1String("has_"), Qt::CaseInsensitive))
            continue;
        hasBy->Add(b->Copy(), b->Name());
        const QString rest = b->Name().mid(4);
        const QX_FieldPtr f = fields ? fields->item(rest) : nullptr;
        // has_X adds X itself to the inner break-down only when X is an entity field; otherwise
        // the flag stays in hasBy alone and is matched to the computed column after translation.
        if (f && f->IsEntity())
            innerBy->Add(modOPLib::OP_FormVariable(rest), rest);
    }

    auto innerFixed = OP_Expressions::create();
    innerFixed->Append(passed, false);
    innerFixed->AddFast(modOPLib::OP_FormFixedItem(entityCopy, modOPLib::OP_FormConstantNonBlank(entityCopy->Field())));
    auto inner = OP_Description::create();
    inner->setData(innerData);
    inner->setFixed(innerFixed);
    inner->setBreakBy(innerBy);
    inner->setSort(OP_Expressions::create());
    modOPLib::OP_AssignFieldNames(inner);

    // Each filter needs exactly one computed column. With the entity added, three inner data items
    // go with two filters.
    if (innerData->Count() - (needAll ? 1 : 0) != filters->Count())
        rt::raise(9888, source, QStringLiteral("comp.Count<>data.Count in queryrule ") + name_ + QStringLiteral("(type QX_QR_HasIt)"));

    std::shared_ptr<DB_Object> result;
    {
        // The block limits the swap to the inner translation; the steps after it work with the
        // outer collection again.
        HasItResourcesSwap fresh;
        result = QX_RuleSupport::wholeRuleSet(source)->TranslateQuery(inner);
    }
    if (!result)
        rt::raise(rt::errObjectNotSet, source);

    // A "has_" break-down shows the computed value in the flag's place. The column keeps its name, so
    // that the filter on the computed value still finds it.
    const OP_ExpressionsPtr resultFields = result->Fields();
    for (int i = 1; resultFields && i <= resultFields->Count(); ++i) {
        auto f = std::dynamic_pointer_cast<OP_Variable>(resultFields->item(i));
        if (!f)
            continue;
        if (auto h = std::dynamic_pointer_cast<OP_Variable>(hasBy->item(QStringLiteral("has_") + f->Name()))) {
            // The flag's variable takes over both the expression and the column name before it
            // replaces the computed one, so the SQL column stays the same and only the variable
            // shown for it changes.
            h->setComputeExpr(f->ComputeExpr());
            h->setDBName(f->DBName());
            resultFields->Replace(i, h);
        }
    }

    // No flag restricted (ShowAll alone): the inner result already lists every record of the entity.
    if (filters->Count() == 0)
        return QX_RuleSupport::convertedAs(result, QStringLiteral("DB_Table"), source);
    const RuleDialect& dialect = RuleDialect::forType(QX_LibGlobals::DB_DatabaseType());
    // When allRecords returns nothing, the code goes on to the plain filter over the view. Its
    // empty returns all come before it touches the filters, so they arrive here unchanged.
    if (needAll) {
        if (auto all = allRecords(desc, E, entityCopy, innerBy, hasBy, filters, passed, result, dialect))
            return all;
    }
    QStringList conditions;
    for (const OP_ExpressionPtr& filter : *filters) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(filter);
        // A missing value is compared as 0: on SQL Server the column becomes COALESCE(column, 0).
        // This must be set before the filter is turned into SQL on the next line.
        v->setComputeExpr(dialect.zeroForNull(QX_RuleSupport::dbName(v)));
        conditions << modOPLib::OP_GetSQL(filter);
    }
    const QString condition = conditions.join(QStringLiteral(" AND "));
    if (condition.trimmed().isEmpty())
        return QX_RuleSupport::convertedAs(result, QStringLiteral("DB_Table"), source);

    const std::shared_ptr<DB_Object> view = QX_RuleSupport::convertedAs(result, QStringLiteral("DB_View"), source);
    QStringList selected;
    auto outFields = OP_Expressions::create();
    listOutputs(desc, E, innerBy, hasBy, view, QString(), selected, outFields);
    const QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                        + ContactRuleSupport::objectSqlName(view) + QStringLiteral(" WHERE ") + condition;
    return ContactRuleSupport::queryOf(sql, outFields, view, view->Name());
}

// Break-downs come first, then data. The select list and outFields grow together, one entry each
// per column, and must stay in the same order.
void QX_QR_hasIt::listOutputs(const OP_DescriptionPtr& desc, const OP_VariablePtr& E, const OP_ExpressionsPtr& innerBy,
                              const OP_ExpressionsPtr& hasBy, const std::shared_ptr<DB_Object>& view,
                              const QString& entityColumn, QStringList& selected, const OP_ExpressionsPtr& outFields) const
{
    const QString viewName = ContactRuleSupport::objectSqlName(view);
    // Read from the view alone the columns stand bare; beside the entity's object they are qualified.
    const QString prefix = entityColumn.isEmpty() ? QString() : viewName + QLatin1Char('.');
    for (const OP_VariablePtr& b : QX_RuleSupport::plainVariables(desc->BreakBy())) {
        auto counterpart = std::dynamic_pointer_cast<OP_Variable>(innerBy->item(b->Name()));
        if (!counterpart)
            counterpart = std::dynamic_pointer_cast<OP_Variable>(hasBy->item(b->Name()));
        if (!counterpart)
            continue;  // nothing answers it: the extraction reports the missing break-down
        // The column keeps the name the enquiry gave the break-down.
        const QString db = QX_RuleSupport::dbName(counterpart);
        const QString asked = QX_RuleSupport::dbName(b);
        // In the joined form the entity is read from its own object, because the view's column is
        // Null for records without related rows.
        const QString column = !entityColumn.isEmpty() && QX_RuleSupport::same(b->Name(), entity_) ? entityColumn : prefix + db;
        selected << (asked.isEmpty() || QX_RuleSupport::same(column, asked) ? column : column + QStringLiteral(" AS ") + asked);
        auto copy = std::static_pointer_cast<OP_Variable>(b->Copy());
        // An unnamed break-down takes the view's column name. This has to precede the next step,
        // which builds the expression and the key from the copy's name.
        if (asked.isEmpty())
            copy->setDBName(rt::Variant(db));
        copy->setComputeExpr(viewName + QLatin1Char('.') + QX_RuleSupport::dbName(copy));
        outFields->Add(copy, QX_RuleSupport::dbName(copy));
    }
    const QString entityDb = entityColumn.isEmpty() ? QX_RuleSupport::dbName(E) : entityColumn;
    // AssessQuery offers no data but the entity, so each data variable is read from the entity's
    // column, renamed where its own column name differs.
    for (const OP_VariablePtr& v : QX_RuleSupport::plainVariables(desc->Data())) {
        const QString db = QX_RuleSupport::dbName(v);
        selected << (QX_RuleSupport::same(db, entityDb) ? db : entityDb + QStringLiteral(" AS ") + db);
        auto copy = std::static_pointer_cast<OP_Variable>(v->Copy());
        copy->setComputeExpr(viewName + QLatin1Char('.') + db);
        outFields->Add(copy, db);
    }
}

std::shared_ptr<DB_Object> QX_QR_hasIt::allRecords(const OP_DescriptionPtr& desc, const OP_VariablePtr& E,
                                                   const OP_VariablePtr& innerE, const OP_ExpressionsPtr& innerBy,
                                                   const OP_ExpressionsPtr& hasBy, const OP_ExpressionsPtr& filters,
                                                   const OP_ExpressionsPtr& passed, const std::shared_ptr<DB_Object>& inner,
                                                   const RuleDialect& dialect) const
{
    // The computed values exist only for records with related rows: the entity's own object, with the
    // enquiry's other restrictions (the user's row filter among them) on its columns, is left-joined to
    // them. When a restriction is no column of the object the rule set's answer stands as it is.
    const QString source = QStringLiteral("QX_QR_HasIt::QX_IQueryRule_TranslateQuery");
    const auto objects = QX_LibGlobals::DB_Objects();
    const std::shared_ptr<DB_Object> object = objects ? objects->item(entity_) : nullptr;
    // Only a table or a view can stand in the join; for anything else the caller falls back to the
    // plain filter.
    if (!std::dynamic_pointer_cast<DB_Table>(object) && !std::dynamic_pointer_cast<DB_View>(object))
        return nullptr;
    const OP_VariablePtr key = ContactRuleSupport::objectColumn(object, entity_);
    if (!key)
        return nullptr;
    QStringList conditions;
    for (const OP_ExpressionPtr& item : *passed) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(item);
        const OP_VariablePtr column = v ? ContactRuleSupport::objectColumn(object, v->Name()) : nullptr;
        // One restriction without a matching column gives up the whole join, since leaving it out
        // would list records the enquiry excludes.
        if (!column)
            return nullptr;
        conditions << ContactRuleSupport::itemSqlOn(item, column);
    }
    const std::shared_ptr<DB_Object> view = QX_RuleSupport::convertedAs(inner, QStringLiteral("DB_View"), source);
    const QString viewName = ContactRuleSupport::objectSqlName(view);
    for (const OP_ExpressionPtr& filter : *filters) {
        const OP_VariablePtr v = QX_RuleSupport::fixedVariable(filter);
        // The name is qualified because two objects are joined. A record without a match has Null
        // here, which counts as 0 and so passes a HasNot filter of 0 or blank.
        v->setComputeExpr(dialect.zeroForNull(viewName + QLatin1Char('.') + QX_RuleSupport::dbName(v)));
        conditions << modOPLib::OP_GetSQL(filter);
    }
    QStringList selected;
    auto outFields = OP_Expressions::create();
    listOutputs(desc, E, innerBy, hasBy, view, key->ComputeExpr(), selected, outFields);
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + ContactRuleSupport::objectSqlName(object) + QStringLiteral(" LEFT JOIN ") + viewName + QStringLiteral(" ON ")
                  + key->ComputeExpr() + QStringLiteral(" = ") + viewName + QLatin1Char('.') + QX_RuleSupport::dbName(innerE);
    // The conditions belong in WHERE: placed in the ON clause of a left join they would let every
    // record of the entity through.
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    const auto query = ContactRuleSupport::queryOf(sql, outFields, view, view->Name());
    // The statement reads the entity's object beside the view, so the object is entered among what
    // the query uses.
    query->uses()->Add(object, object->Name());
    return query;
}

// The table is built on the first call and shared by all instances; the lambdas therefore take the
// instance as an argument and capture nothing.
const rt::MemberTable* QX_QR_hasIt::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.property<QX_QR_hasIt>("Name", [](QX_QR_hasIt& s) { return rt::Variant(s.Name()); },
                                [](QX_QR_hasIt& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.method<QX_QR_hasIt>("MyFixedItem", [](QX_QR_hasIt& s, rt::Args& a) {
            return rt::Variant(std::static_pointer_cast<rt::Object>(s.MyFixedItem(
                a.value(0).as<OP_Expression>(), a.value(1).as<OP_Expression>())));
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
