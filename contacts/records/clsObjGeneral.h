// The contacts library's record editor for one row of one business entity (the table named like the
// entity, keyed by the column of that name). It holds the data engine's generic editor and adds: keys
// from the table EntityMaxId, handed out per station under the database's write lock; the stamps of a
// replaced row; insert-or-replace by a natural key; the mandatory flags and default values designed in
// SetFields; and the replica rule (a replica may change rows, never add or delete them).
#pragma once

#include "datalib/engine/QX_IAppObject.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Object.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

class ObjGeneral;
class QX_DataMember;
class QX_ITracer;

namespace Clientbook {

class clsObjGeneral : public rt::Object, public QX_IAppObject {
public:
    clsObjGeneral();
    ~clsObjGeneral() override;
    static std::shared_ptr<clsObjGeneral> create() { return std::make_shared<clsObjGeneral>(); }

    // The new key of a station: the next multiple of stationCount above maxId, plus stationId.
    static double NextKey(double maxId, int stationCount, int stationId);

    // The read of an entity's EntityMaxId row inside the allocation's transaction, in the dialect of
    // the database type ("ACCESS", "SQLSRV", "ORACLE"): a server locks the row for the transaction;
    // a database file already holds its write lock from the transaction's start.
    static QString MaxIdQuery(const QString& databaseType, const QString& entity);
    // The value to bind in place of the literal the SQL renderer writes for a value of a field of
    // dataType (a Boolean as -1 or 0, whole numbers as they are, a date as its date, texts as text).
    // False when the renderer would write it otherwise: the caller then writes the literal.
    static bool ParamOf(int dataType, const rt::Variant& value, rt::Variant& out);
    // The open database is a database file (not a server), whose statements bind values that way.
    static bool OnFile();

    std::shared_ptr<QX_DataMembers> mFields;  // the current record, taken from the inner editor by Bind

    // The entity: the inner editor's entity and table; the main entity's member becomes protected.
    QString entName() const;
    void setEntName(const QString& name);
    bool InsOrReplace() const;
    void setInsOrReplace(bool flag);
    // Member names shown read-only; "User_Modified" and "When_Modified" always among them.
    rt::CollectionPtr Protected() const;
    void setProtected(const rt::CollectionPtr& names);
    // The member names that identify a row (the natural key of insert-or-replace).
    rt::CollectionPtr uid() const;
    void setUid(const rt::CollectionPtr& names);
    // Insert-or-replace by a condition of the caller's instead of the natural key: the next Update of a
    // new row replaces the stored row of the lowest key that meets the SQL condition, and adds a row
    // when none does or the condition is empty. ClearMatch goes back to the natural key.
    void setMatch(const QString& condition);
    void ClearMatch();
    bool HasMatch() const { return matchSet_; }
    // Whether AddNew also gives the new record the start of a new record of the main entity (today as
    // its creation date, the user as its creator and salesperson, NewRecordDefaults). They come before
    // AddNew notes what the record starts with, so that a replace writes none of them over the values
    // of the stored row it matches.
    bool newRecordDefaults() const { return newRecordDefaults_; }
    void setNewRecordDefaults(bool flag) { newRecordDefaults_ = flag; }
    // Shows the row of rs instead of the one being entered; a following Update writes nothing.
    void Substitute(const std::shared_ptr<QX_IRecordset>& rs);

    // Whether the member of this record was given a value since AddNew (by a load, a user or a rule),
    // a value equal to its default included; false for what the new record started with (its
    // defaults). Without AddNew every member counts as given. A replaced row takes exactly the given
    // members, and a load matches stored rows by them alone.
    bool IsGiven(const std::shared_ptr<QX_DataMember>& member) const;
    // Gives the new record a value it starts with, as a default: a stored row the record replaces
    // keeps its own (a creation date taken from a source that holds none of its own).
    void setStartValue(const QString& member, const rt::Variant& value);

    // The inner generic editor (its Mode, Old_Values, where texts).
    const std::shared_ptr<ObjGeneral>& Inner() const { return inner_; }
    // The member of the record a new record's start value (a default) goes to: the member shown, else
    // the record's member of a column not shown that the enquiry gave no value (ObjGeneral's
    // RecordMember); null when there is none. So a list that shows some columns adds the record the
    // details window adds.
    std::shared_ptr<QX_DataMember> StartMember(const QString& name) const;

    // Allocates the next key of the entity (its EntityMaxId row advanced, in the station's series) in
    // a transaction of its own, nested in the caller's when one is open, and answers it. For rows that
    // are written by other means than this editor, so that they stay inside the series.
    rt::Variant AllocateKey();

    // The first value of keyColumn in table where each column equals its value (a blank value: the
    // column is Null), read on a database file through a statement kept prepared; values are taken as
    // the columns' dictionary types. False when that way does not apply (a server, a column without a
    // dictionary field, a value that does not convert): the caller looks up by SQL text instead.
    static bool FindKey(const QString& table, const QString& keyColumn, const QStringList& columns,
                        const QVector<rt::Variant>& values, rt::Variant& found);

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

    QString className() const override { return QStringLiteral("clsObjGeneral"); }
    const rt::MemberTable* memberTable() const override;

    // True when the database is a replica (the parameter IsReplica is "Yes"), read once per library state.
    static bool IsReplica();

private:
    void LoadFieldMaps();
    void ApplyFieldFlags();
    void ApplyDefaultValues();
    std::shared_ptr<QX_DataMember> KeyMember() const;
    // Whether the member at a position from 1 was given a value since AddNew.
    bool givenAt(int position) const;
    // Insert-or-replace: true when a row of the natural key exists and was updated in place.
    bool ReplaceExisting(QX_ITracer* tracer);
    // Allocation and write in one transaction that holds the database's write lock.
    void AllocateAndWrite(QX_ITracer* tracer);
    void LockDatabase(QX_ITracer* tracer);
    // Inside the lock: the entity's MaxId (its EntityMaxId row added when missing).
    double ReadMaxId(QX_ITracer* tracer);
    void StoreMaxId(double maxId);
    // Inside the lock: the entity's next key, stored as its MaxId. On a database file the row this
    // editor advanced last is advanced again by one statement kept prepared when it still holds the
    // value stored then (another station's key, a rolled-back transaction: read again).
    double AdvanceMaxId(QX_ITracer* tracer);
    // The new row by one INSERT with bound values, kept prepared per column set, where the generic
    // editor would write the same row (a database file, no fixed columns, no other unique key, no
    // numbering column). False when it does not apply or the INSERT failed: the generic editor writes.
    bool InsertPrepared();

    std::shared_ptr<ObjGeneral> inner_;
    QString keyField_;
    QVector<bool> mandatory_;         // by member position
    QVector<quint64> addedSets_;        // the members' set counts when AddNew returned, by position
    bool added_ = false;                // AddNew filled addedSets_
    bool plainInsert_ = false;          // Bind found the row writable by InsertPrepared
    qint64 maxIdRow_ = -1;              // on a database file: the row ReadMaxId read, by its row key
    double storedMaxId_ = -1;           // on a database file: the MaxId this editor stored last
    double advancedFrom_ = -1;          // the MaxId the last AdvanceMaxId found, -1: unknown
    struct InsertPlan;                  // the columns InsertPrepared writes, found once after Bind
    std::shared_ptr<InsertPlan> plan_;
    // The non-blank default texts of the entity's members (shown, and of the columns not shown), read
    // once after Bind.
    struct DefaultValue {
        std::shared_ptr<QX_DataMember> member;
        QString text;
        bool shown = true;
    };
    QVector<DefaultValue> defaults_;
    QVector<int> unshownMandatory_;     // positions among the inner editor's unshown members
    QHash<QString, rt::Variant> userValues_;  // the user columns' start values, read once a binding
    bool defaultsRead_ = false;
    bool newRecordDefaults_ = false;    // AddNew applies NewRecordDefaults
    bool matchSet_ = false;             // setMatch was called: its condition finds the row to replace
    QString match_;
};

}  // namespace Clientbook
