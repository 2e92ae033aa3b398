// The left-join query rule: answers enquiries with several data items that no single rule answers. It
// splits the data list among the best rules of the planner (each answering some items, most-connected
// items first), translates each part and joins the parts on their common break-down: as a left join
// onto a grid of break-by values, or, when no grid can be built, as a full join. A part that gives one
// row without break-down (a grand total) is read during translation and written in as a literal.
//
// It provides no variables, so the planner asks it about every enquiry after the indexed rules.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QVector>
#include <optional>

class DB_JoinInner;

class QX_QR_LJoin : public rt::Object, public QX_IQueryRule {
public:
    QX_QR_LJoin();
    static std::shared_ptr<QX_QR_LJoin> create() { return std::make_shared<QX_QR_LJoin>(); }

    // Kept for callers of the rule's interface; the rule itself does not read them.
    const QX_FieldPtr& Entity() const { return entity_; }
    void setEntity(const QX_FieldPtr& v) { entity_ = v; }
    const rt::CollectionPtr& Uids() const { return uids_; }
    void setUids(const rt::CollectionPtr& v) { uids_ = v ? v : rt::Collection::create(); }
    const DB_ObjectPtr& dbObj() const { return dbObj_; }
    void setDbObj(const DB_ObjectPtr& v) { dbObj_ = v; }

    // Makes sure the dictionary's objects hold "ZuRez_Dummy", which a result of constants selects from.
    void Initialise(const rt::CollectionPtr& attr) override;
    // Never answers an enquiry of one data item, nor one that a single other rule answers whole.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality,
                     std::int32_t& cost) override;
    // A DB_JoinInner (a left join onto the grid when there is one) or a DB_FullJoin; nothing when the
    // rule is already planning this enquiry further up. Raises 13200 for an output column no part
    // delivers and 18898 for a part that lacks one of its own break-down columns; a user's stop
    // (18000) and a broken connection (19000) always reach the caller.
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr& desc) override;
    QString Name() const override { return name_; }
    void setName(const QString& v) override { name_ = v; }
    OP_ExpressionsPtr Vars() const override { return nullptr; }

    QString className() const override { return QStringLiteral("QX_QR_LJoin"); }
    const rt::MemberTable* memberTable() const override;

    // One part of a split enquiry: the rule chosen for it and what that rule answers.
    struct Entry {
        QX_IQueryRulePtr rule;
        OP_DescriptionPtr out;
        std::int32_t quality = 0;
        std::int32_t cost = 0;
    };
    struct Plan {
        QVector<Entry> entries;
        std::int32_t cost = 0;
    };
    // The split of desc among the planner's rules, greedily; nothing while the same enquiry is being
    // planned by this rule further up.
    std::optional<Plan> PreparePlan(const OP_DescriptionPtr& desc);

private:
    // A translated part broken down by something: its object, made a table.
    struct Part {
        Entry entry;
        DB_ObjectPtr object;
    };
    struct Assembly;

    std::shared_ptr<DB_JoinInner> leftJoin(const OP_DescriptionPtr& desc, const Assembly& a, const DB_ObjectPtr& grid,
                                           const QVector<Part>& parts);
    DB_ObjectPtr fullJoin(const OP_DescriptionPtr& desc, const Assembly& a, const QVector<Part>& parts);

    QString name_;
    QX_FieldPtr entity_;
    rt::CollectionPtr uids_;
    DB_ObjectPtr dbObj_;
};
