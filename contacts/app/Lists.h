// The contact lists command object "Clientbook.Lists": puts the selected contacts on the selected
// lists, takes them off again, and applies a communication plan to them. The framework calls its
// ExecCommand by name with the command and its parameter text; the first item list selects the
// contacts, the second the lists or the plan.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

namespace Clientbook {

class Lists : public rt::Object {
public:
    static std::shared_ptr<Lists> create() { return std::make_shared<Lists>(); }

    // Every missing (list, contact) pair of the selections goes onto ListToContact, stamped with the
    // user and the time; pairs already there stay as they are. 18500 for an empty selection, 18000 on
    // Cancel. Two or more contacts end with the count of rows added.
    void ListAdd(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2);
    // One communication per selected contact and step of the plan (item Com_Plan), dated the step's
    // days after the anchor (item AnchorDateField: "[Today]" or a date field of the main entity) and on
    // the calendar of that day, done by the user who applies the plan unless the step names its staff;
    // all written in one transaction. 18500 for no contacts, a plan that is no whole number or an anchor
    // that is neither; 18000 on Cancel.
    void LinkToPlan(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2);
    // Takes the selected contacts off the selected lists.
    void ListRemove(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2);
    // True for "ListAdd", "ListRemove" and "LinkToPlan" (without regard to case), False otherwise.
    bool ExecCommand(const QString& Command, const QString& parameters);

    QString className() const override { return QStringLiteral("Lists"); }
    const rt::MemberTable* memberTable() const override;
};

}  // namespace Clientbook
