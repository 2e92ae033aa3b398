// The record editor of the people and organisations the application keeps (Customer, Prospect, Contact,
// Organisation). Storage, stamps and keys are those of clsObjGeneral; on top of them it keeps the
// display name built from the name parts, completes blank address fields from the addresses already
// stored, fills "Whom" companion members, checks a new record against the designed identifying fields
// (leaving it, showing the match in the record picker, or adding it anyway), and, with the parameter
// UseLocking "Yes", holds an advisory lock on the record while it is being edited.
#pragma once

#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_DataMember.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

class QX_DataMembers;
namespace dao {
class Database;
}

namespace Clientbook {

class BoundStatement;
class clsObjGeneral;
class clsRecordLock;

class clsEditCustomer : public rt::Object, public QX_IAppObject {
public:
    clsEditCustomer();
    ~clsEditCustomer() override;
    static std::shared_ptr<clsEditCustomer> create() { return std::make_shared<clsEditCustomer>(); }

    std::shared_ptr<clsObjGeneral> mObj;  // the storage, created with the editor
    QString entName;                      // the entity edited
    // 1: no duplicate check; 2: a new record matching a stored one is left unsaved; 3: the user chooses.
    std::int16_t TreatDuplicates = 3;
    bool BulkOperation = false;           // a load of many records: the picker offers "Treat remaining ..."
    // Runs before the picker asks about a stored match: a load commits its batch there, so that no
    // other station waits for the file while the user thinks.
    std::function<void()> BeforeAsking;
    std::shared_ptr<QX_DataMembers> mFields;

    // The display name of the parts: the non-blank parts joined by single blanks.
    static QString JoinName(const QString& salutation, const QString& first, const QString& last,
                            const QString& patronymic);

    // Whether the last Edit found the record locked by another program (the record is read-only).
    bool LockedByOther() const { return lockedByOther_; }
    // The names of the identifying fields, as loaded at Bind (empty without the designer's column).
    const QStringList& IdentifyingFields() const { return uidFields_; }
    bool ChecksDuplicates() const { return hasUidColumn_; }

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

    // The change rules of a member the user changed; errors ignored.
    void mFields_DataChanged(const QX_DataMemberPtr& Field);

    QString className() const override { return QStringLiteral("clsEditCustomer"); }
    const rt::MemberTable* memberTable() const override;

private:
    QX_DataMemberPtr member(const QString& name) const;
    QString memberText(const QString& name) const;
    void keepNameParts();
    void DisplayNameRule();
    // The drop-down enquiries of the address fields, narrowed by the other address values; with a
    // changed field, the blank address fields with one possible value take it.
    void RebuildAddressSelections(const QX_DataMemberPtr& changed);
    // The fixed items of the non-blank address fields, and of the changed field.
    OP_ExpressionsPtr AddressItems(const QX_DataMemberPtr& changed) const;
    // The drop-down enquiry of the address field m: its values, narrowed by the items but its own
    // (unless m is the changed field); nothing when its enquiry cannot be read.
    OP_DescriptionPtr AddressSelection(const QX_DataMemberPtr& m, const QX_DataMemberPtr& changed,
                                       const OP_ExpressionsPtr& items) const;
    void CompleteAddress(const QX_DataMemberPtr& changed);
    OP_DescriptionPtr CompletionEnquiry(const OP_DescriptionPtr& selection, const QX_DataMemberPtr& m) const;
    // A bulk load's completion of the blank field m from the address fields given (values of the
    // state before the completion): the kept answer, else the kept statement of the field and the
    // given fields' names with their values bound, else the enquiry itself.
    void CompleteInLoad(const QX_DataMemberPtr& m, const QX_DataMemberPtr& changed, const QVector<QX_DataMemberPtr>& given);
    // Whether a stored record has the identifying values of the fixed items' members (given too).
    bool StoredMatch(const OP_ExpressionsPtr& fixed, const QVector<QX_DataMemberPtr>& members);
    // Drops the kept statements when the database or the plans they were made under changed.
    void keepStatementsCurrent();
    void WhomRule(const QX_DataMemberPtr& changed);
    void restoreUpdateFlags();
    void RereadRow();
    // True when the new record may be written; false when it is left (a match kept or substituted).
    bool CheckDuplicates();
    QString keyText() const;
    // After a bulk load's record is written: the kept completion answers take in the new record's
    // address values (filledValues, by field in lower case; null when no new record was written, and
    // then every answer is dropped).
    void keepCompletionsCurrent(const QHash<QString, rt::Variant>* filledValues);
    void dropCompletion(const QString& field, const QString& enquiry);

    QVector<bool> updateFlags_;  // by member position, as after Bind
    bool useLocking_ = false;
    bool hasUidColumn_ = false;
    QStringList uidFields_;
    OP_DescriptionPtr desc_;
    QString keptSalutation_, keptFirst_, keptLast_, keptPatronymic_;
    std::shared_ptr<clsRecordLock> lock_;
    bool lockedByOther_ = false;
    bool inRule_ = false;
    rt::Connection changed_;
    // A bulk load's address completions, by field (lower case) and enquiry text: whether the enquiry
    // found any value, whether exactly one, and which; and the other address values it asked about
    // (by field in lower case). Rows of a load repeat the same postcodes and cities, so an answer is
    // kept, and a written row's values are added to the answers whose conditions the row meets.
    struct CompletionAnswer {
        bool found = false;
        bool single = false;
        rt::Variant value;
        QVector<QPair<QString, rt::Variant>> conditions;
    };
    QHash<QString, QHash<QString, CompletionAnswer>> completions_;
    // The same answers by field and by the folded text of their conditions (see completionKey), so
    // that a written row finds the answers it may change without reading every one. An answer whose
    // conditions are not plain values of other address fields is under kUnsureConditions.
    QHash<QString, QMultiHash<QString, QString>> completionsByConditions_;
    qsizetype keptCompletions_ = 0;
    // A bulk load's statements: of the completions by field and the given fields' names (see
    // CompleteInLoad), and of the look-up of stored records by which identifying values are blank.
    // A null statement: that ask cannot be kept.
    QHash<QString, std::shared_ptr<BoundStatement>> completionStatements_;
    QHash<QString, std::shared_ptr<BoundStatement>> matchStatements_;
    std::uint64_t statementsGeneration_ = 0;
    std::weak_ptr<dao::Database> statementsDatabase_;  // the database they were made on
};

}  // namespace Clientbook
