// The record editor of communications: calls, letters, e-mails, reminders and to-do items kept against
// a customer or contact. Storage, stamps and keys are those of clsObjGeneral; on top of them it gives a
// new item today's date and time, the current user and a calendar slot's time span, styles the whole
// record as a reminder, to-do or plan item, and, when a recurring to-do item is marked done, writes
// the next occurrence as a new to-do item.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OP_Expressions;
class QX_DataMembers;

namespace Clientbook {

class clsObjGeneral;

class clsEditComm : public rt::Object, public QX_IAppObject {
public:
    clsEditComm();
    ~clsEditComm() override;
    static std::shared_ptr<clsEditComm> create() { return std::make_shared<clsEditComm>(); }

    std::shared_ptr<clsObjGeneral> mObj;  // the storage, entity "Communication"
    std::shared_ptr<QX_DataMembers> mFields;

    // The date of the next occurrence of a recurrence code (a serial date): 1 a day later, 2 a week,
    // 3 two weeks, 4 a calendar month, 5 three months, 6 six months, 7 a year; any other code the
    // same date. Month ends are clamped and the time of day kept.
    static double NextOccurrence(double serial, int code);
    // Publishes the row styles "Style:Reminder" and "Style:Com_Plan" in the engine's registry.
    static void PublishStyles();
    // Update Selected over communications (the keys in workTable, a table the statement may name): when
    // the new values (fixed items field = value) set the status, each recurring to-do among them is
    // saved through this editor with those values, so that it recurs as any saved to-do does; then
    // update runs the statement that sets the values of every item. One transaction on a database file.
    static void UpdateSelected(const QString& workTable, const std::shared_ptr<OP_Expressions>& newValues,
                               const std::function<void()>& update);

    // ---- QX_IAppObject
    void Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
              const std::shared_ptr<QX_IRecordset>& rs) override;
    rt::CollectionPtr CommandsList() override;
    void Delete() override;
    void Edit() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return mFields; }
    void AddNew(const rt::CollectionPtr& Defaults) override;
    bool InsertMode() override;
    void Update() override;

    // The style rule after a member the user changed; errors ignored.
    void mFields_DataChanged(const QX_DataMemberPtr& Field);
    // The record's style (reminder, plan item, to-do), the locked attachment flag, and which of
    // Salesperson and Recurrence may be typed.
    void ApplyRowStyle();

    // The recurrence taken out of the record when it stopped being a to-do item (Null when none).
    const rt::Variant& KeptRecurrence() const { return keptRecurrence_; }

    QString className() const override { return QStringLiteral("clsEditComm"); }
    const rt::MemberTable* memberTable() const override;

private:
    QX_DataMemberPtr member(const QString& name) const;
    QString statusText() const;
    // The status of the record, or the single status its enquiry fixes; nothing when neither is known.
    std::optional<QString> knownStatus() const;
    void ApplyContextSlot();
    // Writes the next occurrence of the item just completed, recurring by code; the editor shows the
    // completed item again afterwards. The reason it could not be written, or empty.
    QString CreateNextOccurrence(const rt::Variant& code);
    // The columns of the completed item that the record does not hold as members (who made it, the
    // slot's times, ...) written into the next occurrence as stored, the scheduled date moved on by the
    // recurrence code every; the next occurrence's key and change stamps stay its own.
    void CarryOtherColumns(const rt::Variant& completed, const rt::Variant& next, int every);

    std::shared_ptr<OP_Expressions> context_;  // the bound enquiry's fixed clause, normalised
    rt::Variant keptStatus_;                   // Com_Status as opened; Null for a new item
    rt::Variant keptRecurrence_;
    bool refreshing_ = false;
    void FollowDay();
    // The date a new item was given while it is being added (Null otherwise): while the item still
    // has it, a day set afterwards (the calendar's) becomes the item's date too.
    rt::Variant givenDate_;
    rt::Connection changed_;
};

}  // namespace Clientbook
