/*
 * Builds up an inner join step by step and publishes its clauses and collections by name.
 * JoinWith() either takes over the parts of another DB_JoinInner or adds the object as one from
 * item, and then passes the caller's conditions to appendConditions(). Where texts are combined as
 * plain SQL text, while conditions stay expression objects in joinItems_.
 */
#include "datalib/engine/DB_JoinInner.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"

DB_JoinInner::DB_JoinInner() : fromItems_(DB_Objects::create()), joinItems_(OP_Expressions::create()) {}

void DB_JoinInner::appendConditions(const rt::ObjectPtr& joinOn)
{
    // Anything that is neither a list nor a single expression, null included, adds no condition.
    if (auto list = std::dynamic_pointer_cast<OP_Expressions>(joinOn))
        joinItems_->Append(list, false);
    else if (auto condition = std::dynamic_pointer_cast<OP_Expression>(joinOn))
        joinItems_->Add(condition);
}

void DB_JoinInner::JoinWith(const DB_ObjectPtr& dbo, const rt::ObjectPtr& joinOn)
{
    if (!dbo)
        return;
    auto join = std::dynamic_pointer_cast<DB_JoinInner>(dbo);
    // A join with a group clause cannot be taken apart without changing what its rows mean, so it
    // goes to the other branch and stays one from item under its own name.
    if (join && join->groupClause().trimmed().isEmpty()) {
        for (int i = 1; i <= join->fromItems()->Count(); ++i) {
            const DB_ObjectPtr item = join->fromItems()->item(i);
            if (item)
                fromItems_->Add(item, item->Name());
        }
        // The brackets keep an OR inside either text from binding wrongly: "a=1" merged with "b=2
        // OR c=3" gives "(a=1) AND (b=2 OR c=3)".
        const QString where = join->whereClause();
        if (!where.trimmed().isEmpty()) {
            if (whereClause_.trimmed().isEmpty())
                whereClause_ = QLatin1Char('(') + where + QLatin1Char(')');
            else
                whereClause_ = QLatin1Char('(') + whereClause_ + QStringLiteral(") AND (") + where + QLatin1Char(')');
        }
        // The merged join's own conditions go in before the caller's joinOn, which is appended at
        // the end for both branches.
        joinItems_->Append(join->joinItems(), false);
    } else {
        if (fromItems_->item(dbo->Name()))
            return;
        fromItems_->Add(dbo, dbo->Name());
    }
    appendConditions(joinOn);
}

const rt::MemberTable* DB_JoinInner::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        using J = DB_JoinInner;
        auto text = [&t](const char* name, QString (*get)(J&), void (*set)(J&, const QString&)) {
            t.property<J>(name, [get](J& s) { return rt::Variant(get(s)); },
                          [set](J& s, const rt::Variant& v) { set(s, v.toString()); });
        };
        text("whereClause", [](J& s) { return s.whereClause(); }, [](J& s, const QString& v) { s.setWhereClause(v); });
        text("groupClause", [](J& s) { return s.groupClause(); }, [](J& s, const QString& v) { s.setGroupClause(v); });
        text("orderClause", [](J& s) { return s.orderClause(); }, [](J& s, const QString& v) { s.setOrderClause(v); });
        text("havingClause", [](J& s) { return s.havingClause(); }, [](J& s, const QString& v) { s.setHavingClause(v); });
        t.property<J>("fromItems", [](J& s) { return rt::Variant(s.fromItems()); },
                      [](J& s, const rt::Variant& v) { s.setFromItems(v.as<DB_Objects>()); });
        t.property<J>("joinItems", [](J& s) { return rt::Variant(s.joinItems()); },
                      [](J& s, const rt::Variant& v) { s.setJoinItems(v.as<OP_Expressions>()); });
        t.property<J>("isLeftJoin", [](J& s) { return rt::Variant(s.isLeftJoin()); },
                      [](J& s, const rt::Variant& v) { s.setIsLeftJoin(v.toBool()); });
        t.method<J>("JoinWith", [](J& s, rt::Args& a) {
            // A second argument that is missing or not an object becomes null, so the object is
            // joined without conditions.
            s.JoinWith(a.value(0).as<DB_Object>(), a.size() > 1 && a[1].isObject() ? a[1].toObject() : nullptr);
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
