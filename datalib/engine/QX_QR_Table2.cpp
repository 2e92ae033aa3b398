/*
 * Implements a query rule over one database object: loading the rule's row, judging how well it
 * can answer an enquiry, and building the query that answers it. Initialise must come first, since
 * it sets the object, the own enquiry, the restrictions and the lists that both later steps read.
 * AssessQuery reports a quality, a cost and the part of the enquiry it would answer.
 * TranslateQuery turns an enquiry into a join over the object and goes back to the planner for
 * constraints the object has no column for. Because the planner may reach the same rule again,
 * both steps hold the rule's name while they work and decline when it is already held.
 */
#include <algorithm>
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_ResourceGuard.h"
#include "common/Proc.h"
#include "datalib/engine/QX_RuleSupport.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modExpand.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"
#include <QSet>
#include <optional>

namespace {

using namespace QX_RuleSupport;

const QString kInitialiseSource = QStringLiteral("QX_QR_Table2::Initialise");
const QString kTranslateSource = QStringLiteral("QX_QR_Table::TranslateQuery");

// Callers in this file walk the result of these four without a null check, so they count on
// getting a list even where the enquiry has no such clause.
OP_ExpressionsPtr dataOf(const OP_DescriptionPtr& d) { return modExpand::ClauseOf(d, OP_Description::DataPos); }
OP_ExpressionsPtr fixedOf(const OP_DescriptionPtr& d) { return modExpand::ClauseOf(d, OP_Description::FixedPos); }
OP_ExpressionsPtr breakByOf(const OP_DescriptionPtr& d) { return modExpand::ClauseOf(d, OP_Description::BreakByPos); }
OP_ExpressionsPtr sortOf(const OP_DescriptionPtr& d) { return modExpand::ClauseOf(d, OP_Description::SortPos); }

// The variables of a list (copies, each once), in order.
QVector<OP_VariablePtr> variablesOf(const OP_ExpressionsPtr& list)
{
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(list, vars, false, false);
    QVector<OP_VariablePtr> out;
    for (const OP_ExpressionPtr& item : *vars)
        if (auto v = as<OP_Variable>(item))
            out << v;
    return out;
}

// The variables of desc's constraints: its fixed and break-by clauses, each once.
QVector<OP_VariablePtr> constraintsOf(const OP_DescriptionPtr& desc)
{
    auto both = OP_Expressions::create();
    // Only the left side of a fixed item names the constrained variable. Its second argument is
    // the value, and variables there are no constraints.
    for (const OP_ExpressionsPtr items = fixedOf(desc); const OP_ExpressionPtr& item : *items)
        both->AddFast(argument(item, 1));
    both->Append(breakByOf(desc), false);
    return variablesOf(both);
}

// The same variables as variablesOf, in the same order and each text once, but the list's own
// variables instead of copies: for reading names only (an assessment copies nothing it only reads).
class VariableRefs {
public:
    // Walks an expression depth first, so the variables come out in the order they are written. A
    // null expression, or one without arguments that is no variable, adds nothing.
    void add(const OP_ExpressionPtr& expr)
    {
        if (!expr)
            return;
        if (auto v = as<OP_Variable>(expr)) {
            // The variable's text is its name unless a print mode is on.
            const bool plain = !OP_PrintModes::captionMode() && !OP_PrintModes::fullDetailsMode();
            const QString key = plain ? v->foldedName() : rt::Collection::foldedKey(v->toString());
            // A variable without a text is listed every time, as a keyed list takes it.
            if (key.isEmpty()) {
                out_ << v;
            } else if (!seen_.contains(key)) {
                seen_.insert(key);
                out_ << v;
            }
            return;
        }
        const OP_ExpressionsPtr args = expr->Arguments();
        if (!args)
            return;
        if (auto op = as<OP_Operation>(expr)) {
            const QString name = op->FunctionName();
            // The first argument of Details is passed over and the others are walked: Details(A,
            // B, C) gives B and C.
            if (same(name, QStringLiteral("Details"))) {
                for (int i = 2; i <= args->Count(); ++i)
                    add(args->item(i));
                return;
            }
            // Of share only the second argument counts, whatever else the call holds.
            if (same(name, QStringLiteral("share"))) {
                add(args->item(2));
                return;
            }
        }
        addAll(args);
    }
    void addAll(const OP_ExpressionsPtr& list)
    {
        if (list)
            for (const OP_ExpressionPtr& item : *list)
                add(item);
    }
    const QVector<OP_VariablePtr>& vars() const { return out_; }
    QSet<QString> names() const { return namesOf(out_); }

private:
    // Folded texts already listed, so that names differing only in case count once.
    QSet<QString> seen_;
    QVector<OP_VariablePtr> out_;
};

QVector<OP_VariablePtr> variableRefsOf(const OP_ExpressionsPtr& list)
{
    VariableRefs refs;
    refs.addAll(list);
    return refs.vars();
}

// Gathers as constraintsOf does, but hands out the enquiry's own variables. A caller must only
// read them, since a change would show in desc itself.
QVector<OP_VariablePtr> constraintRefsOf(const OP_DescriptionPtr& desc)
{
    VariableRefs refs;
    for (const OP_ExpressionsPtr items = fixedOf(desc); const OP_ExpressionPtr& item : *items)
        refs.add(argument(item, 1));
    refs.addAll(breakByOf(desc));
    return refs.vars();
}

// The fields of a dictionary set, by name.
bool setHolds(const QX_RelatedPtr& related, const QString& key, const QString& name)
{
    // A missing dictionary set, a key without an entry and an absent name all give false, so
    // callers need no checks of their own.
    const QX_FieldsPtr set = related ? related->item(key) : nullptr;
    return set && set->item(name);
}

}  // namespace

// The lists get their full number at once, so whenAllows can index them by kind even when no
// descript was ever parsed.
QX_QR_Table2::QX_QR_Table2() : lists_(ListCount) {}

// The name under which rows of the entity are counted: an entity Order gives Num_Order. Without an
// entity it is empty.
QString QX_QR_Table2::countName() const { return entity_ ? QStringLiteral("Num_") + entity_->Name() : QString(); }

// The test for an entity comes first, because countName is empty without one and would otherwise
// match a variable with an empty name.
bool QX_QR_Table2::isCountVariable(const QString& name) const { return entity_ && same(name, countName()); }

OP_ExpressionsPtr QX_QR_Table2::Vars() const
{
    // Computed at the first request and kept. Initialise drops the kept list, so anything that
    // changes what computeVars reads must do the same.
    if (!vars_)
        vars_ = computeVars();
    return vars_;
}

OP_ExpressionsPtr QX_QR_Table2::computeVars() const
{
    auto vars = OP_Expressions::create();
    if (entity_) {
        for (const OP_VariablePtr& v : plainVariables(dbObj_ ? dbObj_->Fields() : nullptr))
            vars->Add(v, v->Name());
        // The count variable is offered only when the dictionary defines a field of that name. The
        // object itself need not have such a column, as TranslateQuery computes it.
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        if (fields && fields->item(countName()))
            vars->Add(modOPLib::OP_FormVariable(countName()), countName());
    } else if (ownDesc_) {
        for (const OP_VariablePtr& v : variablesOf(dataOf(ownDesc_)))
            vars->Add(v, v->Name());
    }
    return vars;
}

// ---- Initialise -----------------------------------------------------------------------------------------

void QX_QR_Table2::Initialise(const rt::CollectionPtr& attributes)
{
    online_ = true;
    QX_LibGlobals::InvalidatePlans();  // a rule loaded again answers differently
    vars_.reset();
    const QString loadSource = QStringLiteral("QX_EntityDetails::Initialise(") + name_ + QLatin1Char(')');
    const QString ruleSource = name_ + QStringLiteral(".QX_QR_Table::Initialise");

    // The attribute being read, as the message names it: the object's, then the entity's for the rest.
    const QString objectAttribute = QStringLiteral(", processing attribute DBOBject");
    const QString attribute = QStringLiteral(", processing attribute entity");
    const QString objectName = rowText(attributes, "DBObject", loadSource, objectAttribute);
    const QString entityName = rowText(attributes, "entity", loadSource, attribute);
    cost0_ = rowCost(attributes);
    // PCLink is optional: a table without the column registers no parent links.
    pcLink_ = rowFlag(attributes, "PCLink", loadSource, attribute);

    dbObj_ = ruleObject(objectName, objectName.isEmpty(), name_);
    uids_ = dbObj_->Uids();
    const OP_ExpressionsPtr fields = dbObj_->Fields();

    const QString descript = rowText(attributes, "descript", loadSource, attribute);
    // One of the two must say what the rule delivers: computeVars takes the object's columns for
    // an entity and the data clause of descript otherwise.
    if (entityName.isEmpty() && descript.isEmpty())
        rt::raise(9877, QString(), QStringLiteral("Both entity and descriptions are blank for query rule"));
    checkRuleVariables(plainVariables(fields), nullptr, objectName, ruleSource);

    entity_.reset();
    // Tells an entity named by the row from one that registerDependencies later finds through the
    // own enquiry. AssessQuery charges the second kind one point of quality.
    entityFromColumn_ = false;
    if (!entityName.isEmpty()) {
        entity_ = ruleEntity(entityName, name_);
        entityFromColumn_ = true;
    }

    // Must follow the setting of entity_, which decides how the text is read: as a whole enquiry
    // without an entity, as optional restrictions with one.
    parseDescript(descript);
    if (ownDesc_) {
        checkRuleVariables(variablesOf(dataOf(ownDesc_)), dbObj_, objectName, ruleSource);
        checkRuleVariables(variablesOf(breakByOf(ownDesc_)), dbObj_, objectName, ruleSource);
        ownFixed_ = modOPLib::OP_NormaliseFixed(fixedOf(ownDesc_));
    }

    // A cost of zero stands for none given and is replaced by ten per column, so an object with 12
    // columns costs 120.
    if (cost0_ == 0)
        cost0_ = 10 * fields->Count();

    // Without an own enquiry every column can be constrained on; with one, its break-down.
    availConstr_ = OP_Expressions::create();
    if (!ownDesc_) {
        // A copy is taken because registerDependencies moves the entity's column to the end of
        // this list, and the object's own column order must not change with it.
        availConstr_ = fields->Copy();
    } else {
        for (const OP_VariablePtr& b : variablesOf(breakByOf(ownDesc_)))
            if (const OP_VariablePtr column = fieldFor(dbObj_, b)) {
                // The break-by variable takes over the expression of the object's column. One for
                // which the object has no column is left out and so cannot be constrained on.
                b->setComputeExpr(column->ComputeExpr());
                availConstr_->Add(b, b->Name());
            }
    }
    registerDependencies();
    // Comes last because registerDependencies may set entity_, and computeVars then lists the
    // object's columns instead of the own enquiry's data.
    vars_ = computeVars();
}

// Reads the head of the text first and then the options up to its end. Whatever cannot be read
// raises, so a rule is not left with half of its options unnoticed.
void QX_QR_Table2::parseDescript(const QString& descript)
{
    // Everything the text can set is cleared before the blank text returns, so a rule loaded again
    // with a shorter descript keeps no option from before.
    ownDesc_.reset();
    ownFixed_ = OP_Expressions::create();
    lists_ = QVector<QStringList>(ListCount);
    stackInclude_.clear();
    stackExclude_.clear();
    subRule_.clear();
    returnTable_ = false;
    group_ = false;
    if (descript.isEmpty())
        return;

    OP_Parse parser;
    parser.Initialise(descript);
    // Without an entity the text must open with an enquiry, which becomes the rule's own. With
    // one, it may only open with restrictions after an @ sign.
    if (!entity_) {
        OP_ExpressionPtr head;
        if (!parser.Description(head) || !head)
            parser.ReportSyntaxError(QStringLiteral("OP_Description expected"));
        ownDesc_ = as<OP_Description>(head);
        if (!ownDesc_) {
            // Bare data: a list gives its items, a single expression is the one data item.
            OP_ExpressionsPtr data;
            if (as<OP_List>(head)) {
                data = head->Arguments();
            } else {
                data = OP_Expressions::create();
                data->AddFast(head);
            }
            ownDesc_ = modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr);
        }
    } else if (parser.NextItem(QStringLiteral("@"))) {
        OP_ExpressionPtr fixed;
        if (!parser.FixedClause(fixed) || !fixed)
            parser.ReportSyntaxError(QStringLiteral("Variable expected"));
        ownFixed_ = modOPLib::OP_NormaliseFixed(fixed->Arguments());
    }

    // An empty item matches only the end of the text. The options may come in any order and
    // repeat: a later SUB-TRANSLATE replaces the earlier rule name, while several WHEN clauses add
    // to the same lists.
    while (!parser.NextItem(QString())) {
        if (parser.NextItem(QStringLiteral("WHEN"))) {
            parseWhen(parser);
        } else if (parser.NextItem(QStringLiteral("SUB-TRANSLATE"))) {
            if (!parser.NextItem(QStringLiteral("VIA")))
                parser.ReportSyntaxError(QStringLiteral("expected keyword 'VIA'"));
            QString rule;
            if (!parser.NextStrItem(rule) || rule.trimmed().isEmpty())
                parser.ReportSyntaxError(QStringLiteral("expected query rule name"));
            // Only the name is kept. The rule is looked up when it is used, so it need not be
            // loaded before this one.
            subRule_ = rule.trimmed();
        } else if (parser.NextItem(QStringLiteral("RETURN"))) {
            if (!parser.NextItem(QStringLiteral("TABLE")))
                rt::raise(9872, QString(), QStringLiteral("Invalid return option in descript field of rule ") + name_);
            returnTable_ = true;
        } else if (parser.NextItem(QStringLiteral("GROUP"))) {
            group_ = true;
        } else {
            rt::raise(9871, QString(), QStringLiteral("Syntax error in descript field of rule ") + name_);
        }
    }
}

// Reads the items of one WHEN clause: DATA, CONSTRAINTS, FIXED or STACK, each with INCLUDE or
// EXCLUDE and its names. AND or a comma may stand between two items but is not required.
void QX_QR_Table2::parseWhen(OP_Parse& parser)
{
    QStringList* stackList = nullptr;  // the STACK list the previous STACK item of this clause chose
    for (bool first = true;; first = false) {
        // Taken before the separator is read, so that a separator followed by no item is handed
        // back as well and the caller meets it.
        const int before = parser.pos();
        if (!first && !parser.NextItem(QStringLiteral("AND")))
            parser.NextItem(QStringLiteral(","));

        // ListCount means no list chosen. It is one past the last list, so it must never reach the
        // indexing below; the syntax errors have to leave the method before that.
        ListKind include = ListCount;
        ListKind exclude = ListCount;
        if (parser.NextItem(QStringLiteral("DATA"))) {
            include = DataInclude;
            exclude = DataExclude;
        } else if (parser.NextItem(QStringLiteral("CONSTRAINTS"))) {
            include = ConstraintsInclude;
            exclude = ConstraintsExclude;
        } else if (parser.NextItem(QStringLiteral("FIXED"))) {
            include = FixedInclude;
            exclude = FixedExclude;
        } else if (parser.NextItem(QStringLiteral("STACK"))) {
            // A STACK item without INCLUDE or EXCLUDE goes on filling the list of the STACK item
            // before it: after STACK INCLUDE ("A"), a further STACK ("B") leaves both A and B in
            // stackInclude_.
            if (parser.NextItem(QStringLiteral("INCLUDE")))
                stackList = &stackInclude_;
            else if (parser.NextItem(QStringLiteral("EXCLUDE")))
                stackList = &stackExclude_;
            else if (!stackList)
                parser.ReportSyntaxError(QStringLiteral("expected 'INCLUDE' or 'EXCLUDE'"));
            // In brackets stand constant texts, taken as they are. Without brackets the item is a
            // list of fields, which is expanded and gives the names of its variables.
            if (parser.NextItem(QStringLiteral("("))) {
                for (bool firstText = true; !parser.NextItem(QStringLiteral(")")); firstText = false) {
                    // An unclosed list stops at the end of the text and is refused there.
                    if (parser.NextItem(QString()))
                        parser.ReportSyntaxError(QStringLiteral("\")\" expected"));
                    if (!firstText)
                        parser.NextItem(QStringLiteral(","));
                    OP_ExpressionPtr text;
                    auto constant = parser.text(text) ? as<OP_Constant>(text) : nullptr;
                    if (!constant)
                        parser.ReportSyntaxError(QStringLiteral("\")\" expected"));
                    *stackList << OP_Values::plainText(constant->Value());
                }
            } else {
                for (const OP_VariablePtr& v : fieldList(parser))
                    *stackList << v->Name();
            }
            // STACK fills its own lists here, so it must not fall through to the INCLUDE or
            // EXCLUDE test meant for the other kinds.
            continue;
        } else {
            // The clause ends at the first word that starts no item.
            parser.setPos(before);
            return;
        }
        ListKind kind = ListCount;
        if (parser.NextItem(QStringLiteral("INCLUDE")))
            kind = include;
        else if (parser.NextItem(QStringLiteral("EXCLUDE")))
            kind = exclude;
        else
            parser.ReportSyntaxError(QStringLiteral("expected 'INCLUDE' or 'EXCLUDE'"));
        for (const OP_VariablePtr& v : fieldList(parser))
            lists_[kind] << v->Name();
    }
}

// Reads a data list and returns the variables it expands to. The end of the text is refused first,
// so a keyword with nothing after it gives a clear message.
QVector<OP_VariablePtr> QX_QR_Table2::fieldList(OP_Parse& parser)
{
    OP_ExpressionPtr list;
    if (parser.NextItem(QString()) || !parser.DataClause(list) || !list)
        parser.ReportSyntaxError(QStringLiteral("expected list of fields"));
    OP_ExpressionsPtr items;
    if (as<OP_List>(list)) {
        items = list->Arguments();
    } else {
        items = OP_Expressions::create();
        items->AddFast(list);
    }
    // The list is expanded as an enquiry of these data; its column names are of no interest here, so
    // they are given in a scratch collection of their own.
    const rt::CollectionPtr saved = QX_LibGlobals::QX_Resources();
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    OP_ExpressionsPtr outputs;
    OP_ExpressionsPtr byVars;
    OP_DescriptionPtr expanded;
    // The collection is global and stackAllows reads it too, so it is put back on both ways out.
    // After an error left it swapped, later rules would look for held names in the scratch
    // collection.
    try {
        modExpand::KGUI_ExpandDesc(modOPLib::OP_FormDescription(items, nullptr, nullptr, nullptr), outputs, byVars, expanded);
    } catch (...) {
        QX_LibGlobals::setQX_Resources(saved);
        throw;
    }
    QX_LibGlobals::setQX_Resources(saved);
    QVector<OP_VariablePtr> vars;
    for (const OP_ExpressionPtr& out : *outputs) {
        auto v = as<OP_Variable>(out);
        // The WHEN lists hold plain names and are compared by name, so an expanded item that is an
        // expression could not be matched.
        if (!v)
            rt::raise(9090, kInitialiseSource, QStringLiteral("Only variables are allowed in INCLUDE or EXCLUDE clauses"));
        vars << v;
    }
    return vars;
}

void QX_QR_Table2::registerDependencies()
{
    // An entity named by the row is registered with all columns of the object, plus its count
    // variable where the dictionary has one. The own enquiry is not looked at in this case.
    if (entity_ && entityFromColumn_) {
        QVector<OP_VariablePtr> objectVars = plainVariables(dbObj_->Fields());
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        if (fields && fields->item(countName()))
            objectVars << modOPLib::OP_FormVariable(countName());
        // The entity's own column is the last one joins are tried on.
        if (!moveLast(availConstr_, entity_->Name()))
            rt::raise(10105, name_ + QStringLiteral(".QX_QR_Table::Initialise"),
                      QStringLiteral("Field ") + entity_->Name() + QStringLiteral(" not found in underlying DB Object ") +
                          dbObj_->Name());
        registerEntityDependencies(entity_, objectVars);
        return;
    }
    // Here the entity is the outcome rather than the starting point: whatever the registration
    // returns becomes entity_, possibly null, and entityFromColumn_ stays false.
    if (ownDesc_)
        entity_ = registerOwnDependencies(dataOf(ownDesc_), variablesOf(dataOf(ownDesc_)), constraintsOf(ownDesc_), dbObj_,
                                          pcLink_, availConstr_);
}

// ---- Assessment -------------------------------------------------------------------------------------------

bool QX_QR_Table2::aggregates(const OP_DescriptionPtr& desc, const QVector<OP_VariablePtr>* byRefs) const
{
    // Without keys nothing is totalled: the enquiry's variables need not be gathered.
    if (!uids_ || uids_->Count() == 0)
        return false;
    const QVector<OP_VariablePtr> data = variableRefsOf(dataOf(desc));
    QVector<OP_VariablePtr> known = data;
    known += byRefs ? *byRefs : variableRefsOf(breakByOf(desc));
    // A fixed variable is known only when it has a sole value. One restricted to a list of values
    // may still differ between the rows that are gathered.
    for (const OP_ExpressionsPtr items = fixedOf(desc); const OP_ExpressionPtr& item : *items)
        if (auto v = fixedVariable(item); v && modOPLib::OP_IsSoleValue(argument(item, 2)))
            known << v;
    // A variable whose rows belong to the entity's rows picks one row each. An enquiry of the entity's
    // values alone is the exception: where the object's key is more than the entity (the rows of a
    // map), its rows are gathered to one per value.
    if (entity_ && !pcLink_) {
        // With only the entity E as data, E itself is passed over in the loop below and the keys
        // decide. With E and another data item, the test applies to E as well.
        const bool valuesOnly = !data.isEmpty() && std::all_of(data.begin(), data.end(), [&](const OP_VariablePtr& v) {
            return same(v->Name(), entity_->Name());
        });
        const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
        for (const OP_VariablePtr& v : known)
            if (!(valuesOnly && same(v->Name(), entity_->Name())) && setHolds(parents, v->Name(), entity_->Name()))
                return false;
    }
    return !anyKeyCovered(uids_, namesOf(known));
}

// Compares the rule's STACK lists with the names held at this moment. One held name from the
// include list is enough, and one from the exclude list refuses. With no collection at all nothing
// counts as held.
bool QX_QR_Table2::stackAllows() const
{
    const rt::CollectionPtr held = QX_LibGlobals::QX_Resources();
    auto holdsAny = [&](const QStringList& texts) {
        for (const QString& t : texts)
            if (held && held->Exists(t))
                return true;
        return false;
    };
    if (!stackInclude_.isEmpty() && !holdsAny(stackInclude_))
        return false;
    return !holdsAny(stackExclude_);
}

// Decides by the WHEN lists whether the rule takes part at all. A refusal is final for the enquiry
// and is not weighed against quality.
bool QX_QR_Table2::whenAllows(const OP_DescriptionPtr& desc) const
{
    // The names of the constraints and the data are gathered only for a rule whose lists ask about them.
    auto asks = [&](ListKind include, ListKind exclude) {
        return !lists_[include].isEmpty() || !lists_[exclude].isEmpty();
    };
    QSet<QString> constraints;
    if (asks(ConstraintsInclude, ConstraintsExclude))
        constraints = namesOf(constraintRefsOf(desc));
    QSet<QString> fixed;
    for (const OP_ExpressionsPtr items = modOPLib::OP_NormaliseFixed(fixedOf(desc)); const OP_ExpressionPtr& item : *items)
        if (const OP_VariablePtr v = fixedVariable(item))
            fixed.insert(v->foldedName());
    QSet<QString> data;
    if (asks(DataInclude, DataExclude))
        data = namesOf(variableRefsOf(dataOf(desc)));
    // An include list asks for one of its names, not all of them; an empty list sets no condition.
    // With include A, B and exclude C, the set {A} passes, {A, C} fails on C, and an empty set
    // fails for want of A or B.
    auto test = [&](ListKind include, ListKind exclude, const QSet<QString>& present) {
        bool any = false;
        for (const QString& name : lists_[include])
            any = any || present.contains(fold(name));
        if (!lists_[include].isEmpty() && !any)
            return false;
        for (const QString& name : lists_[exclude])
            if (present.contains(fold(name)))
                return false;
        return true;
    };
    return test(ConstraintsInclude, ConstraintsExclude, constraints) && test(FixedInclude, FixedExclude, fixed) &&
           test(DataInclude, DataExclude, data);
}

QX_IQueryRulePtr QX_QR_Table2::subRule() const
{
    // Without SUB-TRANSLATE the general planner answers the sub-enquiries. A named rule that is
    // not loaded raises 9566, at each use and not when the text is parsed.
    if (subRule_.isEmpty())
        return QX_LibGlobals::QX_Rule();
    const QX_QueryRulesPtr rules = QX_LibGlobals::QX_QueryRules();
    const QX_IQueryRulePtr rule = rules ? rules->item(subRule_) : nullptr;
    if (!rule)
        rt::raise(9566, QString(), QStringLiteral("Sub-Translate rule ") + subRule_ + QStringLiteral(" does not exist"));
    return rule;
}

// The outputs start as a refusal, and quality and descOut are filled only at the very end, so each
// early return means the rule cannot answer. The cheap tests come before the variables are
// gathered.
void QX_QR_Table2::AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                               std::int32_t& cost)
{
    descOut.reset();
    quality = QX_CANNOT_DO;
    cost = cost0_;
    if (!online_ || !desc || !dbObj_)
        return;
    QX_ResourceGuard guard(name_);
    // The name is already held when an outer call of this same rule led here through a
    // sub-enquiry. Refusing then keeps the rule from calling itself without end.
    if (guard.alreadyHeld())
        return;
    if (!stackAllows())
        return;
    if (!subRule_.isEmpty())
        subRule();

    // The break-down's variables, gathered once for the totals test and the covered constraints.
    std::optional<QVector<OP_VariablePtr>> byRefs;
    auto breakByRefs = [&]() -> const QVector<OP_VariablePtr>& {
        if (!byRefs)
            byRefs = variableRefsOf(breakByOf(desc));
        return *byRefs;
    };
    // The test of uids_ stands before the call so that the break-down is not gathered for an
    // object without keys. The method repeats it for TranslateQuery, which calls it directly.
    const bool agg = uids_ && uids_->Count() > 0 && aggregates(desc, &breakByRefs());
    const QVector<OP_VariablePtr> constraints = constraintRefsOf(desc);
    const QSet<QString> constraintNames = namesOf(constraints);
    // Rows that are the object's own rows, listed without being asked by the entity or what belongs to
    // it, deliver no entity columns and no columns that cannot be totalled.
    bool listed = false;
    if (entity_ && modGlobals::QXVersion() >= 20106 && !agg && !constraintNames.contains(fold(entity_->Name()))) {
        listed = true;
        const QX_RelatedPtr children = QX_LibGlobals::QX_Children();
        // A single constraint found among the entity's children is enough to show that the enquiry
        // does ask by the entity, and lifts the limit.
        for (const OP_VariablePtr& c : constraints)
            if (setHolds(children, entity_->Name(), c->Name()))
                listed = false;
    }
    if (!whenAllows(desc))
        return;

    const OP_ExpressionsPtr vars = Vars();
    // Quality falls from zero: 1000 for a data item not delivered, 100 for a constraint not
    // covered, 1 for an entity found only through the own enquiry. One lost item and two open
    // constraints give -1200.
    std::int32_t q = 0;
    auto answered = OP_Expressions::create();
    for (const OP_ExpressionsPtr items = dataOf(desc); const OP_ExpressionPtr& item : *items) {
        auto v = as<OP_Variable>(item);
        // A variable that carries an expression counts as not delivered even if its name is known,
        // as does an item that is no variable at all.
        if (!v || v->expr() || !vars->ContainsKey(v->Name())) {
            q -= 1000;
            continue;
        }
        if (entity_) {
            // The entity itself is always delivered; named only by the rule's own enquiry it costs 1.
            if (same(v->Name(), entity_->Name())) {
                if (!entityFromColumn_)
                    q -= 1;
            } else if (agg || listed) {
                const QX_FieldPtr f = v->Field();
                // A variable without a dictionary field passes this test, since nothing marks it
                // as an entity or as not to be totalled.
                if (f && (f->IsEntity() || same(f->AggrMethod(), QStringLiteral("NONE")))) {
                    q -= 1000;
                    continue;
                }
            }
        }
        answered->AddFast(item);
    }
    // With no data item left the rule refuses outright instead of returning a very low quality, so
    // descOut never comes back with an empty data clause.
    if (answered->Count() == 0 || entityAmongTotals(entity_, agg, answered))
        return;

    // The rule's own restrictions: the enquiry must ask for values within them.
    const OP_ExpressionsPtr asked = modOPLib::OP_NormaliseFixed(fixedOf(desc));
    const QSet<QString> brokenBy = namesOf(breakByRefs());
    const QSet<QString> available = namesOf(plainVariables(availConstr_));
    QSet<QString> covered;
    QVector<OwnRestriction> own;
    // The rule's object holds only rows within its own restrictions, so an enquiry that asks
    // beyond them would get an incomplete answer and must be refused, not marked down.
    if (!ownRestrictions(ownFixed_, asked, own))
        return;
    for (const OwnRestriction& r : own) {
        if (!r.within)
            return;
        const QString& key = r.variable->foldedName();
        // A restriction equal to the asked one needs no further condition. If the enquiry also
        // breaks down by that variable, equality is not enough and the variable must be an
        // available column.
        if ((r.equal && !brokenBy.contains(key)) || available.contains(key))
            covered.insert(key);
    }

    // From here the cost grows with the joins to expect. Above version 20105 each constraint that
    // is not an own column adds 100: with cost0_ 120 and three constraints, two of them own
    // columns, it comes to 120 + 100 + 100 = 320. Up to that version it stays 220.
    cost = cost0_ + 100;
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    const QSet<QString> parentNames = parentNamesOf(availConstr_);
    for (const OP_VariablePtr& c : constraints) {
        const QString& key = c->foldedName();
        if (modGlobals::QXVersion() > 20105)
            cost += 100;
        if (available.contains(key)) {
            if (modGlobals::QXVersion() > 20105)
                cost -= 100;
            covered.insert(key);
            continue;
        }
        if (covered.contains(key))
            continue;
        // Parents of the available columns count as covered because TranslateQuery can join them
        // in through the column they are parents of.
        if (parentNames.contains(key)) {
            covered.insert(key);
            continue;
        }
        const OP_ExpressionPtr mine = asked->item(c->Name());
        const OP_ExpressionPtr own = ownFixed_->item(c->Name());
        // Where both the rule and the enquiry restrict the variable, equality alone decides. The
        // loop goes on either way, so a differing restriction is not counted as covered by the
        // join test below.
        if (mine && own && !brokenBy.contains(key)) {
            if (own->Equals(mine))
                covered.insert(key);
            continue;
        }
        // What the entity belongs to can be joined in.
        const QX_FieldsPtr cParents = parents ? parents->item(c->Name()) : nullptr;
        // Holds when the entity is among the parents of the constraint. The other parents of that
        // constraint then count as covered too, as the same sub-result can bring them.
        if (entity_ && cParents && cParents->item(entity_->Name())) {
            covered.insert(key);
            for (const QX_FieldPtr& p : *cParents)
                if (p)
                    covered.insert(fold(p->Name()));
        }
    }
    auto coveredNames = rt::Collection::create(rt::Collection::Policy::Lenient);
    // Counted after the loop and not within it, because a later constraint may cover an earlier
    // one through its parents.
    for (const OP_VariablePtr& c : constraints) {
        if (covered.contains(c->foldedName()))
            coveredNames->Add(rt::Variant(c->Name()), c->Name());
        else
            q -= 100;
    }
    // Carries only the delivered data items and the covered constraints, so the caller can see
    // what is still open and look for it elsewhere.
    descOut = answerOf(desc, coveredNames, answered);
    quality = q;
}

// ---- Translation -----------------------------------------------------------------------------------------

std::shared_ptr<DB_Object> QX_QR_Table2::TranslateQuery(const OP_DescriptionPtr& desc)
{
    if (!desc || !dbObj_)
        rt::raise(rt::errObjectNotSet, kTranslateSource);
    QX_ResourceGuard guard(name_);
    // A null result tells the caller that the rule is already at work further up. The join loop
    // below skips such a sub-result in the same way.
    if (guard.alreadyHeld())
        return nullptr;
    const std::shared_ptr<QX_ITracer> tracer =
        QX_Lib::EnterTracer(QStringLiteral("QX_QR_Table2"), QStringLiteral("QX_IQueryRule_TranslateQuery"), desc->toString());
    // Fetched before anything is built, so a missing sub-rule raises even for an enquiry that
    // would need no join.
    const QX_IQueryRulePtr planner = subRule();

    const bool agg = aggregates(desc);
    // Forced grouping groups the columns as aggregation does, so that every column is either grouped
    // or totalled.
    const bool totals = agg || group_;
    const QString T = dbObj_->Name();
    auto result = DB_JoinInner::create();
    result->fromItems()->Add(dbObj_, T);
    const OP_ExpressionsPtr fields = result->Fields();
    // Gives the qualified column, such as T.Qty for a name Qty. The test for a plain answer at the
    // end compares with this very text, so the two must be formed alike.
    auto column = [&](const QString& name) { return DB_Object::sqlName(T) + QLatin1Char('.') + name; };
    // Kept to decide, when a sub-result is joined, which of its break-down columns the enquiry
    // wants to see and under which name.
    const OP_ExpressionsPtr outputs = modOPLib::OP_DescriptionOutputVariables(desc);
    const QSet<QString> outputNames = namesOf(plainVariables(outputs));

    const QVector<OP_VariablePtr> dataVars = plainVariables(dataOf(desc));
    const QVector<OP_VariablePtr> byVars = plainVariables(breakByOf(desc));
    QVector<OP_VariablePtr> grouped;
    for (const OP_VariablePtr& v : dataVars) {
        if (isCountVariable(v->Name())) {
            // Each row counts as 1 when rows are listed, and COUNT(*) counts them when they are
            // gathered, so the variable works without a column in the object.
            v->setComputeExpr(totals ? QStringLiteral("COUNT(*)") : QStringLiteral("1"));
        } else if (!isObjectVariable(v->Name())) {
            rt::raise(11300, kTranslateSource,
                      totals ? QStringLiteral("Field ") + v->Name() + QStringLiteral(" is not in the underlying DB Object")
                             : QStringLiteral("Still cannot return field ") + v->Name());
        } else if (totals && !isEntityVariable(v) && !same(v->AggrMethod().trimmed(), QStringLiteral("NONE"))) {
            const QString method = v->AggrMethod().trimmed();
            const QString aggregate = same(method, QStringLiteral("SUM"))   ? QStringLiteral("SUM")
                                      : same(method, QStringLiteral("AVG")) ? QStringLiteral("AVG")
                                                                            : QStringLiteral("MIN");
            v->setComputeExpr(aggregate + QLatin1Char('(') + column(v->Name()) + QLatin1Char(')'));
        } else {
            v->setComputeExpr(column(v->Name()));
            if (totals)
                grouped << v;
        }
        // Filed under its database name, which is how resultField finds the column again for the
        // key, the grouping and the sorting.
        fields->Add(v, dbName(v));
    }

    // With an own enquiry only its break-down is read from the object from here on.
    auto considered = [&](const QString& name) {
        if (!ownDesc_)
            return isObjectVariable(name);
        for (const OP_VariablePtr& a : plainVariables(availConstr_))
            if (same(a->Name(), name))
                return true;
        return false;
    };
    // Takes from the object what considered accepts. The same test sorts out the remaining
    // constraints below, so that a constraint is either read here or left for a join.
    result->setWhereClause(readFromObject(T, byVars, fixedOf(desc), considered, fields));

    // Constraints the object does not hold are met by joining sub-results on its entities.
    QStringList remaining;
    for (const OP_VariablePtr& c : constraintRefsOf(desc)) {
        if (considered(c->Name()))
            continue;
        const OP_ExpressionPtr own = ownFixed_->item(c->Name());
        // A variable that the rule itself fixes to one value is taken as met: its rows are already
        // limited to that value, and no join could narrow them.
        if (own && modOPLib::OP_IsSoleValue(argument(own, 2)))
            continue;
        remaining << c->Name();
    }
    auto isRemaining = [&](const QString& name) { return remaining.contains(name, Qt::CaseInsensitive); };
    auto leaves = [&](const QString& name) { removeName(remaining, name); };
    const OP_ExpressionsPtr subFixed = modOPLib::OP_NormaliseFixed(fixedOf(desc));
    // The restriction on the entity was already offered to the object's own conditions above, so
    // the sub-enquiries need not repeat it.
    if (entity_)
        subFixed->Remove(entity_->Name());
    QX_QueryRules::DropAppliedBoundary(subFixed, considered);
    if (!remaining.isEmpty()) {
        traceStep(tracer, QStringLiteral("Trying to satisfy remaining constraints: ") + remaining.join(QStringLiteral(", ")));
        const OP_ExpressionsPtr subBreakBy = subBreakDown(
            variablesOf(breakByOf(desc)), ownDesc_ ? namesOf(variableRefsOf(breakByOf(ownDesc_))) : QSet<QString>(), entity_);

        const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
        const QX_RelatedPtr children = QX_LibGlobals::QX_Children();
        // Tells whether a join on the given column could meet at least one open constraint, by
        // looking for it in the column's parents or children.
        auto namesRemaining = [&](const QX_RelatedPtr& set, const QString& key) {
            for (const QString& r : remaining)
                if (setHolds(set, key, r))
                    return true;
            return false;
        };
        // Parent joins first (what the object's entities belong to), then the child join (what
        // belongs to the rule's entity).
        QVector<OP_VariablePtr> candidates;
        for (const OP_VariablePtr& a : plainVariables(availConstr_))
            if (isEntityVariable(a) && !isRemaining(a->Name()) && namesRemaining(parents, a->Name()))
                candidates << a;
        // Marks where the parent joins end in the list. With 2 parent candidates and the child
        // join, rounds 1 and 2 look in the parents and round 3 in the children.
        const int parentJoins = int(candidates.size());
        if (entity_)
            for (const OP_VariablePtr& a : plainVariables(availConstr_))
                if (same(a->Name(), entity_->Name())) {
                    if (!isRemaining(a->Name()) && namesRemaining(children, a->Name()))
                        candidates << a;
                    break;
                }

        for (int i = 1; i <= candidates.size(); ++i) {
            // Each join may strike several names from the open ones, so the later candidates are
            // often not needed. The list is therefore tested again at every round.
            if (remaining.isEmpty()) {
                traceStep(tracer, QStringLiteral("All constraints satisfied"));
                break;
            }
            const OP_VariablePtr a = candidates[i - 1];
            const QX_RelatedPtr links = i <= parentJoins ? parents : children;
            auto linked = [&](const QString& name) { return setHolds(links, a->Name(), name); };

            // Asks for the linking column as the only data item, under the restrictions and
            // break-down that are left, so the sub-result lists the values of that column which
            // meet them.
            const OP_DescriptionPtr sub =
                modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(a), subFixed, subBreakBy, nullptr);
            modOPLib::OP_AssignFieldNames(sub);
            OP_DescriptionPtr subOut;
            std::int32_t q = QX_CANNOT_DO;
            std::int32_t c = QX_COST_MAX;
            // A planner that fails to assess the sub-enquiry costs only this candidate, unless the
            // error is one that ends the whole enquiry. An error in the later translation is not
            // caught and goes up to the caller.
            try {
                planner->AssessQuery(sub, subOut, q, c);
            } catch (const rt::RuntimeError& e) {
                if (endsTheEnquiry(e))
                    throw;
                q = QX_CANNOT_DO;
            }
            if (!QX_QueryRules::usable(q) || !subOut || dataOf(subOut)->Count() == 0)
                continue;
            // A sub-result that covers none of the open constraints would add a join without
            // bringing the enquiry any further, so it is dropped before it is translated.
            bool useful = false;
            for (const OP_VariablePtr& sc : constraintRefsOf(subOut))
                useful = useful || isRemaining(sc->Name());
            if (!useful)
                continue;
            DB_ObjectPtr S = planner->TranslateQuery(subOut);
            if (!S)
                continue;

            // A sub-result that totals rows is made a table once and joined as such.
            S = joinableSubResult(S, plainVariables(modOPLib::OP_DescriptionOutputVariables(subOut)), kTranslateSource);

            auto conditions = OP_Expressions::create();
            // The sub-enquiry asked for the linking column alone, so the first data item of the
            // answer is the one to join on. If the sub-result shows no field for it, the item
            // itself is used.
            const OP_ExpressionPtr subFirst = dataOf(subOut)->item(1);
            const OP_VariablePtr sFirst = fieldFor(S, as<OP_Variable>(subFirst));
            conditions->AddFast(OP_Operation::create(OP_Equals, {a->Copy(), sFirst ? OP_ExpressionPtr(sFirst) : subFirst}));
            for (const OP_VariablePtr& b : plainVariables(breakByOf(subOut))) {
                const OP_VariablePtr sField = fieldFor(S, b);
                // The linking column is already joined on, and a break-down the sub-result does
                // not show cannot be compared.
                if (!sField || same(b->Name(), a->Name()))
                    continue;
                // If this query has a column of the same name, the two must agree. Joined on the
                // linking column alone, each row would also meet sub-result rows that belong to
                // other values of the break-down.
                if (const OP_VariablePtr mine = variableNamed(plainVariables(fields), b->Name())) {
                    traceStep(tracer, QStringLiteral("Correlated join on ") + b->Name());
                    conditions->AddFast(OP_Operation::create(OP_Equals, {mine->Copy(), sField}));
                }
                if (outputNames.contains(fold(b->Name()))) {
                    const OP_VariablePtr asked = variableNamed(plainVariables(outputs), b->Name());
                    // A copy is renamed, because the field belongs to the sub-result and a new
                    // database name on it would change the sub-result's own column.
                    auto copy = std::static_pointer_cast<OP_Variable>(sField->Copy());
                    copy->setDBName(asked->DBName());
                    fields->Add(copy, dbName(asked));
                    // Only names linked to this candidate count as met. Others stay open for a
                    // later candidate whose links do include them.
                    if (linked(b->Name()))
                        leaves(b->Name());
                }
            }
            result->JoinWith(S, conditions);
            // Restrictions that the sub-result applied within itself need no column here: joining
            // to its rows is enough, so the linked ones are struck off.
            for (const OP_ExpressionsPtr items = fixedOf(subOut); const OP_ExpressionPtr& item : *items)
                if (const OP_VariablePtr f = fixedVariable(item); f && linked(f->Name()))
                    leaves(f->Name());
        }

        // The user's filter must hold on every row: a filter item that no join could apply fails.
        if (const OP_ExpressionsPtr boundary = QX_QueryRules::Boundary())
            for (const QString& r : remaining)
                for (const OP_ExpressionPtr& item : *boundary)
                    if (const OP_VariablePtr v = fixedVariable(item); v && same(v->Name(), r) && subFixed->item(r))
                        rt::raise(15205, QString(), QStringLiteral("Cannot report ") + desc->toString());
    }

    // Keys and grouping.
    auto key = OP_Expressions::create();
    // Finds the result column for a variable. One with no database name but an expression of its
    // own stands for itself; the others are looked up by database name and give null when the
    // result has no such column.
    auto resultField = [&](const OP_VariablePtr& v) -> OP_VariablePtr {
        if (blank(v->DBName()) && !v->ComputeExpr().isEmpty())
            return v;
        return as<OP_Variable>(fields->item(dbName(v)));
    };
    // Gathered rows are told apart by what they are grouped by, so the same list gives the group
    // clause and the key: grouping by A and B yields one row for each pair of them. Listed rows
    // take their key from the entity instead.
    if (totals) {
        QVector<OP_VariablePtr> listed = byVars;
        listed += grouped;
        for (const OP_VariablePtr& v : dataVars)
            if (isEntityVariable(v))
                listed << v;
        result->setGroupClause(groupKey(listed, resultField, key));
    } else {
        entityKey(dataVars, entity_, resultField, key);
    }
    // The whole list goes in as one key, not as one key for each column, because only its columns
    // together identify a row.
    result->Uids()->Add(rt::Variant(key));

    // A descending sort is written as such: the order the user asked for.
    result->setOrderClause(orderClause(sortOf(desc), resultField));

    // An enquiry that maps straight onto the object's columns is answered by the object itself.
    DB_ObjectPtr answer = result;
    // A joined source, a condition, a grouping or a sort rules the short form out, since a bare
    // table could not express it.
    bool plain = result->fromItems()->Count() == 1 && result->groupClause().isEmpty() && result->havingClause().isEmpty() &&
                 result->orderClause().isEmpty() && result->whereClause().isEmpty() && !totals;
    // A column that is renamed or computed also needs a real query. Qty read as T.Qty and named
    // Qty passes; a count given as 1 does not.
    for (const OP_VariablePtr& f : plainVariables(fields))
        plain = plain && same(f->Name(), dbName(f)) && same(f->ComputeExpr(), column(dbName(f)));
    if (plain) {
        // A new table object is made under the same name with just the asked columns. dbObj_
        // serves later enquiries too and must keep its full list of fields and its own keys.
        auto table = DB_Table::create();
        table->setName(T);
        for (const OP_VariablePtr& f : plainVariables(fields))
            table->Fields()->Add(f, dbName(f));
        table->setUids(result->Uids());
        answer = table;
    }

    // From here the rule no longer holds its name, also while the answer is being made into a
    // table below.
    guard.release();
    // A plain answer is a table already and is returned as it is. Anything else is turned into one
    // by the database, without which the option cannot be met.
    if (returnTable_ && !std::dynamic_pointer_cast<DB_Table>(answer)) {
        const std::shared_ptr<DB_IDatabase> db = QX_LibGlobals::DB_Database();
        if (!db)
            rt::raise(rt::errObjectNotSet, kTranslateSource);
        answer = db->toDBObject(answer, QStringLiteral("DB_Table"), QString());
    }
    return answer;
}

// Gives access to the rule's properties by name. The table is built at the first call and shared
// by all rules of this class, so its functions take the rule as an argument and keep nothing of
// their own.
const rt::MemberTable* QX_QR_Table2::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using R = QX_QR_Table2;
        addTableRuleMembers<R>(t);
        // An unset entity reads as Nothing, and assigning a value that is no object clears it. The
        // object property below follows the same convention.
        t.property<R>("Entity", [](R& s) { return s.Entity() ? rt::Variant(s.Entity()) : rt::Variant::nothing(); },
                      [](R& s, const rt::Variant& v) { s.setEntity(v.isObject() ? v.as<QX_Field>() : nullptr); });
        t.property<R>("dbObj", [](R& s) { return s.dbObj() ? rt::Variant(s.dbObj()) : rt::Variant::nothing(); },
                      [](R& s, const rt::Variant& v) { s.setDbObj(v.isObject() ? v.as<DB_Object>() : nullptr); });
        t.property<R>("Uids", [](R& s) { return rt::Variant(s.Uids()); },
                      [](R& s, const rt::Variant& v) { s.setUids(v.isObject() ? v.as<rt::Collection>() : nullptr); });
        return t;
    }();
    return &table;
}
