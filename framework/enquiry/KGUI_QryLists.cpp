/*
 * Works out which fields can be offered for the data, filter and grouping clauses of an enquiry,
 * and returns them as form variables. Each builder narrows the interface object's enquirable
 * fields. BuildUsableFields asks the query rule about each data item not yet in its cache,
 * BuildDataFields tests dependencies and, for a Details enquiry, asks the rule too, and
 * Qry_BreakByList111 works from dependencies without the rule.
 */
#include "framework/enquiry/KGUI_QryLists.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/enquiry/modExpand.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QSet>

namespace qryListsDetail {

// Null entries are dropped here, so the builders can use each field without a test. Without a
// field collection the list is empty.
QVector<QX_FieldPtr> enquirableFields()
{
    QVector<QX_FieldPtr> out;
    if (const QX_FieldsPtr fields = KGUI_Interface::instance().EnquirableFields())
        for (const QX_FieldPtr& f : *fields)
            if (f)
                out << f;
    return out;
}

QString folded(const QString& s) { return s.toCaseFolded(); }

bool isDetails(const OP_ExpressionPtr& item)
{
    return modOPLib::OP_FunctionName(item).compare(QStringLiteral("Details"), Qt::CaseInsensitive) == 0;
}

// The entity of a "Details" call (the first item in its brackets), or nothing.
OP_ExpressionPtr detailsEntity(const OP_ExpressionPtr& call)
{
    const OP_ExpressionsPtr args = call ? call->Arguments() : nullptr;
    return args && args->Count() >= 2 ? args->item(2) : nullptr;
}

// A null description or one without a data clause gives a new empty list. The builders lean on
// this: copyOf needs a description that is not null, and they call it only once data items are
// known to exist.
OP_ExpressionsPtr dataItems(const OP_DescriptionPtr& desc)
{
    return desc && desc->position(OP_Description::DataPos) ? desc->Data() : OP_Expressions::create();
}

OP_DescriptionPtr copyOf(const OP_DescriptionPtr& desc) { return std::static_pointer_cast<OP_Description>(desc->Copy()); }

// The variable names of a collection, case-folded.
QSet<QString> variableNames(const OP_ExpressionsPtr& items)
{
    QSet<QString> names;
    if (!items)
        return names;
    auto vars = OP_Expressions::create();
    modOPLib::OP_GetListOfVariablesM(items, vars, false, false);
    for (const OP_ExpressionPtr& item : *vars)
        if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
            names.insert(folded(v->Name()));
    return names;
}

bool holdsAny(const QX_FieldsPtr& entry, const QSet<QString>& names)
{
    if (!entry)
        return false;
    for (const QX_FieldPtr& f : *entry)
        if (f && names.contains(folded(f->Name())))
            return true;
    return false;
}

OP_ExpressionsPtr variablesFor(const QVector<QX_FieldPtr>& fields, bool keyed)
{
    auto out = OP_Expressions::create();
    for (const QX_FieldPtr& f : fields)
        out->Add(modOPLib::OP_FormVariable(f->Name()), keyed ? f->Name() : QString());
    return out;
}

}  // namespace qryListsDetail


OP_ExpressionsPtr KGUI_QryLists::DataFieldList(const OP_DescriptionPtr& description)
{
    return BuildDataFields(description);
}

OP_ExpressionsPtr KGUI_QryLists::FilterFieldList(const OP_DescriptionPtr& description)
{
    if (FrameworkState::instance().QXVersion > 20105)
        return BuildUsableFields(description, false);
    return Qry_BreakByList111(description);
}

OP_ExpressionsPtr KGUI_QryLists::BreakByFieldList(const OP_DescriptionPtr& description)
{
    if (FrameworkState::instance().QXVersion > 20105)
        return BuildUsableFields(description, true);
    return Qry_BreakByList111(description);
}

// BuildUsableFields reuses a cached answer without asking the planner again, so entries made under
// an earlier set of fields or rules last until this runs.
void KGUI_QryLists::ResetCache() { cache_.clear(); }

// Joins the groupings the query rule accepts for the single data items: if one item accepts X and
// another X and Y, both are offered. Filter fields are probed as groupings too; entitiesOnly
// decides whether fields other than entities are tried.
OP_ExpressionsPtr KGUI_QryLists::BuildUsableFields(const OP_DescriptionPtr& description, bool entitiesOnly)
{
    const QVector<QX_FieldPtr> fields = qryListsDetail::enquirableFields();
    const OP_ExpressionsPtr data = qryListsDetail::dataItems(description);
    QVector<QX_FieldPtr> chosen;
    // Without data there is nothing to plan against, so the visible entity fields are offered,
    // whatever entitiesOnly says.
    if (data->Count() == 0) {
        for (const QX_FieldPtr& f : fields)
            if (f->Visible() && f->IsEntity())
                chosen << f;
        return qryListsDetail::variablesFor(chosen, true);
    }

    // The copy offers every candidate as a grouping; the planner keeps those it can provide.
    const OP_DescriptionPtr copy = qryListsDetail::copyOf(description);
    if (!copy->position(OP_Description::BreakByPos))
        copy->setBreakBy(OP_Expressions::create());
    const OP_ExpressionsPtr breakBy = copy->BreakBy();
    for (const QX_FieldPtr& f : fields)
        if (f->Visible() && (!entitiesOnly || f->IsEntity()))
            breakBy->Add(modOPLib::OP_FormVariable(f->Name()), f->Name());

    QSet<QString> candidates;
    const auto addNames = [&](const OP_ExpressionsPtr& list) {
        for (const OP_ExpressionPtr& item : *list)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
                candidates.insert(qryListsDetail::folded(v->Name()));
    };
    for (const OP_ExpressionPtr& x : data->items()) {
        // One item can have two answers, so the key tells them apart: an item Sales is kept as
        // "Sales" for grouping and as "Sales Entities" for the wider filter list.
        const QString key = x->toString() + (entitiesOnly ? QString() : QStringLiteral(" Entities"));
        if (const auto cached = cache_.constFind(key); cached != cache_.constEnd()) {
            addNames(*cached);
            continue;
        }
        // An item the expansion or the planner fails on counts as one no rule can answer.
        OP_DescriptionPtr assessed;
        std::int32_t quality = QX_CANNOT_DO;
        try {
            auto one = OP_Expressions::create();
            one->AddFast(x->Copy());
            // Each item is planned alone in its own copy, so its data clause does not touch the
            // description the next item starts from.
            OP_DescriptionPtr probe = qryListsDetail::copyOf(copy);
            probe->setData(one);
            OP_DescriptionPtr expanded;
            QX_Lib::QX_ExpandDesc(probe, OP_Expressions::create(), expanded);
            const auto rule = QX_LibGlobals::QX_Rule();
            if (!rule || !expanded)
                continue;
            std::int32_t cost = 0;
            rule->AssessQuery(expanded, assessed, quality, cost);
        } catch (const rt::RuntimeError&) {
            continue;
        }
        // Quality -99999 still passes, -100000 does not. Skipped and failed items are not cached
        // and are asked about again on the next call; a plan without groupings is cached as an
        // empty list.
        if (!assessed || quality < -99999)
            continue;
        const OP_ExpressionsPtr accepted =
            assessed->position(OP_Description::BreakByPos) ? assessed->BreakBy()->Copy() : OP_Expressions::create();
        cache_.insert(key, accepted);
        addNames(accepted);
    }

    // Going through the fields rather than the names keeps their order, does not repeat a field
    // that several items accept, and drops accepted names that are not enquirable.
    for (const QX_FieldPtr& f : fields)
        if (candidates.contains(qryListsDetail::folded(f->Name())))
            chosen << f;
    return qryListsDetail::variablesFor(chosen, true);
}

// Offers a field when its dependency entry names at least one constraint: a variable of the fixed
// or grouping clause, or the entity of a Details enquiry. Without constraints this test is
// skipped; with them, a field without an entry is left out.
OP_ExpressionsPtr KGUI_QryLists::BuildDataFields(const OP_DescriptionPtr& description)
{
    const OP_ExpressionsPtr data = qryListsDetail::dataItems(description);
    const OP_ExpressionPtr first = data->Count() > 0 ? data->item(1) : nullptr;
    const bool details = first && qryListsDetail::isDetails(first);

    QSet<QString> constraints;
    OP_DescriptionPtr copy;
    QString entity;
    if (!details) {
        if (description) {
            if (description->position(OP_Description::FixedPos))
                constraints += qryListsDetail::variableNames(description->Fixed());
            if (description->position(OP_Description::BreakByPos))
                constraints += qryListsDetail::variableNames(description->BreakBy());
        }
    } else {
        const OP_ExpressionPtr e = qryListsDetail::detailsEntity(first);
        entity = e ? e->toString() : QString();
        constraints.insert(qryListsDetail::folded(entity));
        copy = qryListsDetail::copyOf(description);
        if (!copy->position(OP_Description::BreakByPos))
            copy->setBreakBy(OP_Expressions::create());
        if (e)
            copy->BreakBy()->Add(e->Copy(), entity);
    }
    // A Details enquiry takes visible fields of both kinds, entities too. Otherwise the field must
    // be one that can be aggregated, which leaves out entities and the method NONE in any letter
    // case.
    const auto passes = [&](const QX_FieldPtr& f) {
        if (details)
            return f->Visible();
        return f->Visible() && !f->IsEntity() &&
               f->AggrMethod().compare(QStringLiteral("NONE"), Qt::CaseInsensitive) != 0;
    };

    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    const QX_RelatedPtr children = QX_LibGlobals::QX_Children();
    const auto rule = QX_LibGlobals::QX_Rule();
    const QX_FieldsPtr entityChildren = children && details ? children->item(entity) : nullptr;

    auto out = OP_Expressions::create();
    for (const QX_FieldPtr& f : qryListsDetail::enquirableFields()) {
        if (!passes(f))
            continue;
        if (!constraints.isEmpty() && !qryListsDetail::holdsAny(depends ? depends->item(f->Name()) : nullptr, constraints))
            continue;
        if (details) {
            OP_DescriptionPtr assessed;
            std::int32_t quality = QX_CANNOT_DO;
            try {
                auto one = OP_Expressions::create();
                one->AddFast(modOPLib::OP_FormVariable(f->Name()));
                OP_DescriptionPtr probe = qryListsDetail::copyOf(copy);
                probe->setData(one);
                std::int32_t cost = 0;
                // Without a rule, assessed stays null and the field is dropped below, so a Details
                // enquiry then offers nothing.
                if (rule)
                    rule->AssessQuery(probe, assessed, quality, cost);
            } catch (const rt::RuntimeError&) {
                continue;
            }
            if (!assessed || quality == QX_CANNOT_DO)
                continue;
            // An entity field must pass two more tests: it is not in the QX_Children entry of the
            // enquiry's entity, and the assessed plan still has that entity among its constraints.
            if (f->IsEntity()) {
                if (entityChildren && entityChildren->item(f->Name()))
                    continue;
                if (!qryListsDetail::variableNames(assessed->Constraints()).contains(qryListsDetail::folded(entity)))
                    continue;
            }
        }
        out->AddFast(modOPLib::OP_FormVariable(f->Name()));
    }
    return out;
}

// Gathers the variables behind the data items, then offers each field that at least one of them
// depends on. If A depends on X and Y, and B on Y and Z, then X, Y and Z are offered.
OP_ExpressionsPtr KGUI_QryLists::Qry_BreakByList111(const OP_DescriptionPtr& description)
{
    const auto tracer = QX_Lib::EnterTracer(QStringLiteral("KGUI_QryLists"), QStringLiteral("Qry_BreakByList111"),
                                            description ? description->toString() : QString());
    const OP_ExpressionsPtr data = qryListsDetail::dataItems(description);
    QVector<OP_VariablePtr> dataVars;
    if (data->Count() == 1 && qryListsDetail::isDetails(data->item(1))) {
        if (const OP_ExpressionPtr e = qryListsDetail::detailsEntity(data->item(1)))
            dataVars << modOPLib::OP_FormVariable(e->toString());
    } else if (data->Count() > 0) {
        QX_LibGlobals::setQX_Resources(rt::Collection::create());
        OP_ExpressionsPtr outputList, unused;
        OP_DescriptionPtr expanded;
        try {
            Orvo2::modExpand::KGUI_ExpandDesc(qryListsDetail::copyOf(description), outputList, unused, expanded);
            expanded = modOPLib::OP_ExpandDesc2(expanded);
        } catch (...) {
            // The global resources set for the expansion are cleared on both ways out: here before
            // the error goes on to the caller, and below once the variables are collected.
            QX_LibGlobals::setQX_Resources(nullptr);
            throw;
        }
        auto vars = OP_Expressions::create();
        if (expanded && expanded->position(OP_Description::DataPos))
            modOPLib::OP_GetListOfVariablesM(expanded->Data(), vars, false, false);
        for (const OP_ExpressionPtr& item : *vars)
            if (auto v = std::dynamic_pointer_cast<OP_Variable>(item))
                dataVars << v;
        QX_LibGlobals::setQX_Resources(nullptr);
    }

    const QVector<QX_FieldPtr> fields = qryListsDetail::enquirableFields();
    QVector<QX_FieldPtr> chosen;
    if (dataVars.isEmpty()) {
        for (const QX_FieldPtr& f : fields)
            if (!f->formula())
                chosen << f;
        return qryListsDetail::variablesFor(chosen, true);
    }
    const QX_RelatedPtr depends = QX_LibGlobals::QX_Depends();
    for (const QX_FieldPtr& f : fields) {
        if (tracer)
            tracer->setAction(QStringLiteral("Assessing ") + f->Name());
        for (const OP_VariablePtr& v : dataVars) {
            // A variable without a dictionary field is passed over; when that is true of all of
            // them, the list is empty.
            const QX_FieldPtr vf = v->Field();
            if (!vf)
                continue;
            const QX_FieldsPtr entry = depends ? depends->item(vf->Name()) : nullptr;
            // A missing entry counts as no limit, the reverse of BuildDataFields: one such
            // variable lets every field through. The break keeps a field from being added twice
            // when several variables match.
            if (!entry || entry->item(f->Name())) {
                chosen << f;
                break;
            }
        }
    }
    return qryListsDetail::variablesFor(chosen, true);
}
