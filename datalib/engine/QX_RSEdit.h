// A record set whose rows are all held in memory, copied from another record set when it is
// initialised. A list view inserts, changes and deletes rows in it freely before saving them. It is
// a database object too: its fields are the variables of its data members.
//
// Rows of a database record set (QX_RecordSet) are not copied: such a row is kept as its number in
// that set, which holds the row's stored values (a few bytes each, where a row of variants takes
// hundreds), and its values are made when the row is shown or read. A row becomes a row of its own,
// of variants, only when it is changed (SaveData); added rows are rows of their own.
//
// The members show a row by reading it: a move binds each member to its column of the row now shown,
// and a value is made only when a member is read. A member given a value of its own keeps it until
// the next move. Where the row shown goes away (deleted, truncated, the set let go) the members keep
// the values they showed.
//
// The position is 0 before the first row and row count + 1 after the last; operations never raise
// for a position out of range, they clamp it or do nothing.
#pragma once

#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_IRecordset.h"
#include "platform/runtime/Variant.h"
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

class QX_DataMembers;
class QX_RecordSet;

class QX_RSEdit : public DB_Object, public QX_IRecordset {
public:
    using Row = QVector<rt::Variant>;

    QX_RSEdit();
    ~QX_RSEdit() override;
    static std::shared_ptr<QX_RSEdit> create() { return std::make_shared<QX_RSEdit>(); }

    // ---- Own members
    // Shows the current row in the members (after clamping the position into 0 .. count + 1).
    void CopyData();
    // Removes the current row; the next row becomes current (after the last row: past the end, the
    // members keep their values).
    void Delete();
    // Copies the members of rs (their copies, with the current values) and then every row from the
    // current one to the end, yielding to the user interface once per row (a stop request ends the
    // load with 18000). The first row becomes current.
    void Initialise(const std::shared_ptr<QX_IRecordset>& rs);
    long RecordCount() const { return rowCount(); }
    // Removes every row; the position stays.
    void Truncate();
    // Replaces the current row with the values of the given members of the same names (Empty for a
    // name the collection lacks) and shows it.
    void SaveData(const std::shared_ptr<QX_DataMembers>& Fields);
    // A new row after the current one (or appended when there is no current row), which becomes
    // current: all Null without Fields, else the given members' values in their order. The members
    // then show the new row, so that nothing of the previous row carries over into it.
    void AddRecord(const std::shared_ptr<QX_DataMembers>& Fields);
    // Appends a row of values in column order and makes it current; the members are not refreshed
    // (a list fills itself this way, row after row).
    void AddValues(const Row& Values);
    // Appends row sourceRow (1-based) of the database record set source, its columns in order, and
    // makes it current; the members are not refreshed. The set keeps source alive (one source at a time).
    void AddSourceRow(const std::shared_ptr<QX_RecordSet>& source, long sourceRow);

    // The rows with their values, for readers that go through all of them.
    QVector<Row> rows() const;
    // A value of a row (1-based row, 1-based column); Empty out of range.
    rt::Variant valueAt(long row, int column) const;
    // The 1-based number of the column (member) of that name, any case; 0 when there is none.
    int ColumnNumber(const QString& name) const;

    // ---- QX_IRecordset
    long AbsolutePosition() override { return position_; }
    void setAbsolutePosition(long position) override;
    bool Bof() override;
    bool Eof() override;
    std::shared_ptr<QX_DataMembers> Fields() override { return members_; }
    void MoveFirst() override;
    void MoveNext() override;
    void MoveLast() override;
    void MovePrevious() override;
    // Does nothing: the rows live in memory.
    void Requery() override {}

    // ---- DB_Object: Initialise does nothing; the fields are the members as variables.
    void Initialise(const rt::CollectionPtr& attributes) override { (void)attributes; }
    // The members as variables (OP_DataMemberToVar), keyed by member name; also kept as the object's
    // Fields for readers of the database-object contract.
    OP_ExpressionsPtr ObjectFields();

    QString className() const override { return QStringLiteral("QX_RSEdit"); }
    const rt::MemberTable* memberTable() const override;

private:
    struct Shown;
    class ShownCell;

    long rowCount() const { return long(slots_.size()); }
    bool designatesRow() const { return position_ >= 1 && position_ <= rowCount(); }
    void clampPosition();
    rt::Variant cell(std::int64_t slot, int column) const;  // 1-based column
    std::int64_t ownRow(Row row);  // the slot of a new row of its own
    // The members keep the values they show and are bound to no row.
    void keepShownValues();

    std::shared_ptr<QX_DataMembers> members_;
    // One slot per row, in order: a row of the source (its 0-based row, >= 0) or a row of its own
    // (-1 - its index in own_). Rows of their own that were deleted leave an empty row in own_.
    std::vector<std::int64_t> slots_;
    QVector<Row> own_;
    std::shared_ptr<QX_RecordSet> source_;
    long position_ = 0;
    // The row the members are bound to, read by their cells while the set lives; one cell per column.
    std::shared_ptr<Shown> shown_;
    std::vector<rt::ObjectPtr> cells_;
    bool membersBound_ = false;
};

using QX_RSEditPtr = std::shared_ptr<QX_RSEdit>;
