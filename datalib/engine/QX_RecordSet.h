// A record set over a record set of the database layer: rows are read from the database as the caller
// moves. Each column is a data member bound live to the layer's field, so that reading the member reads
// the current row. A memo column described by the dictionary is never read whole: on every move its
// member receives the leading part of the text, as long as the dictionary width (1000 when the width
// is 0). It is a database object too, and keeps the objects it was opened over alive (uses).
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IRecordset.h"
#include <QVector>
#include <memory>

class QX_DataMember;
class QX_DataMembers;
namespace dao {
class Recordset;
}

class QX_RecordSet : public DB_Object, public QX_IRecordset {
public:
    QX_RecordSet();
    // Release: the members are removed one by one, the memo slots emptied and the layer's record set
    // closed (errors ignored).
    ~QX_RecordSet() override;
    static std::shared_ptr<QX_RecordSet> create() { return std::make_shared<QX_RecordSet>(); }

    // ---- Own members
    // One member per column of rs, in order, each with the dictionary field of its name (unless the
    // dictionary is not to be used, below), then the memo values of the current row.
    void Initialise(const std::shared_ptr<dao::Recordset>& rs);
    // The objects the record set keeps alive (never nothing).
    const DB_ObjectsPtr& uses() const { return uses_; }
    void setUses(const DB_ObjectsPtr& v);
    // Before Initialise: false gives members without dictionary fields (every column, memos included,
    // is then bound directly). The database service opens "QX_RecordSet2" this way.
    void setUseDictionary(bool v) { useDictionary_ = v; }
    // The layer's record set.
    const std::shared_ptr<dao::Recordset>& engineRecordset() const { return rs_; }
    // The value a member of a column (1-based) holds on a row (1-based, as AbsolutePosition), read
    // without moving: what the member would show after moving there (a dictionary memo's leading
    // part). Empty for no such row or column.
    rt::Variant RowValue(long row, int column) const;

    // ---- QX_IRecordset
    long AbsolutePosition() override;
    void setAbsolutePosition(long position) override;
    bool Bof() override;
    bool Eof() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return members_; }
    void MoveFirst() override;
    void MoveNext() override;
    void MoveLast() override;
    void MovePrevious() override;
    // Reads the rows again and returns to the row of the same position (or the last row when the set
    // shrank); a set that comes back empty has no current row.
    void Requery() override;

    // ---- DB_Object: Initialise does nothing; the fields are the members as variables.
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }
    // The members as variables (OP_DataMemberToVar), keyed by member name; also kept as the object's
    // Fields for readers of the database-object contract.
    OP_ExpressionsPtr ObjectFields();

    QString className() const override { return QStringLiteral("QX_RecordSet"); }
    const rt::MemberTable* memberTable() const override;

private:
    void loadMemos();
    void bindMembers();
    void checkOpen(const char* member) const;

    std::shared_ptr<dao::Recordset> rs_;
    std::shared_ptr<QX_DataMembers> members_;
    QVector<std::shared_ptr<QX_DataMember>> memos_;  // one slot per column; set for dictionary memos
    DB_ObjectsPtr uses_;
    bool useDictionary_ = true;
};

using QX_RecordSetPtr = std::shared_ptr<QX_RecordSet>;
