// A record set: the rows of a table, query or statement with a current row.
// Snapshots (dbOpenSnapshot) are static copies; dynasets (dbOpenDynaset, dbOpenTable) are the same
// over a single table whose rows can be added, edited and deleted; forward-only sets keep just the
// current row. "EOF" is a macro of the C library, so the end test is Eof() (and, to match, Bof()).
//
// Rows are read as they are needed: opening (and Requery) reads the first rows (kFirstRows), a move
// reads on as far as it goes, and MoveLast, RecordCount, the finds and a bookmark or position beyond
// the rows read so far read what they need (RecordCount and MoveLast all of them, so the count is
// always exact). The rows read are kept, so a set is still a copy: rows its statement had not yet
// delivered are read before its connection writes (see SqliteCursor). Cursors that cannot wait
// (server databases) are read whole when the set is opened.
#pragma once

#include "platform/dao/Backend.h"
#include "platform/dao/DaoCollection.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Field.h"
#include "platform/dao/RowCache.h"
#include "platform/dao/ValueCodec.h"
#include "platform/runtime/Object.h"
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

namespace dao {

class CriterionMatcher;
using FieldCollection = DaoCollection<Field>;

class Recordset : public rt::Object {
public:
    Recordset(std::shared_ptr<Backend> backend, std::shared_ptr<Cursor> cursor, int type, int options, QString source);
    ~Recordset() override;

    // Columns in order, found by 0-based position or by name without case.
    const std::shared_ptr<FieldCollection>& Fields() const { return fields_; }
    const FieldPtr& Fields(int index) const { return fields_->Item(index); }
    const FieldPtr& Fields(const QString& name) const { return fields_->Item(name); }
    rt::Variant value(int index) const { return fieldValue(index); }
    rt::Variant value(const QString& name) const { return fieldValue(columnIndex(name)); }
    void setValue(const QString& name, const rt::Variant& value) { setFieldValue(columnIndex(name), value); }
    void setValue(int index, const rt::Variant& value) { setFieldValue(index, value); }

    const QString& Name() const { return source_; }
    int Type() const { return type_; }
    bool Updatable() const;

    bool Bof() const;
    bool Eof() const;
    // Rows read when a set is opened or queried again: most sets end within them, and so end their
    // statement at once.
    static constexpr int kFirstRows = 100;

    // All rows (the rest of the set is read first; forward-only: the rows read so far).
    long RecordCount() const;
    // 0-based position of the current row, -1 without one. Setting it moves there (3001 when
    // there is no such row).
    long AbsolutePosition() const;
    void setAbsolutePosition(long position);

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);
    // Runs the statement again: the rows are read anew and the first becomes current.
    void Requery();
    // Moves to the next result of the statement (a procedure may answer several): the set takes that
    // result's fields and rows, the first current, and gives true; false when there is none, leaving
    // the set without fields or rows.
    bool NextRecordset();
    void Close();
    bool isClosed() const { return closed_; }

    // Editing (dynasets over one table): AddNew or Edit, set values, Update; Delete at once.
    // Update after Edit writes the row only when it still holds the values it held at Edit (another
    // station may have written it meanwhile): otherwise nothing is written, the edit ends, the row is
    // read again and 3197 is raised; Edit again to apply changes over the other station's values.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const { return editMode_; }

    // Moves to the first (last, next, previous) row meeting a criterion of the "ACCESS" dialect;
    // NoMatch tells when there is none (the current row then stays).
    void FindFirst(const QString& criteria);
    void FindLast(const QString& criteria);
    void FindNext(const QString& criteria);
    void FindPrevious(const QString& criteria);
    bool NoMatch() const { return noMatch_; }

    // A row's bookmark (a number that stays with the row) and the row added or changed last.
    rt::Variant Bookmark() const;
    void setBookmark(const rt::Variant& bookmark);
    rt::Variant LastModified() const;

    QString className() const override { return QStringLiteral("Recordset"); }
    rt::Variant item(const rt::Variant& index) const override;

    // For fields. The current row's value straight from the cache; the rest (edits, no current
    // row, a wrong column) out of line.
    rt::Variant fieldValue(int column) const
    {
        if (current_ && unsigned(column) < unsigned(visible_))
            return ValueCodec::toVariant(current_[column], types_[size_t(column)]);
        return fieldValueSlow(column);
    }
    void setFieldValue(int column, const rt::Variant& value);
    int columnIndex(const QString& name) const;

private:
    rt::Variant fieldValueSlow(int column) const;

public:
    // Part of a memo or binary value of the current row, decoding only that part.
    rt::Variant fieldChunk(int column, long offset, long length) const;
    // A value of any row (0-based row and column) without moving: read on as far as the row when
    // needed (3021 beyond the last row). Rows keep their numbers until a row is deleted.
    rt::Variant valueAt(long row, int column) const;
    // Part of a memo or binary value of any row, as fieldChunk.
    rt::Variant chunkAt(long row, int column, long offset, long length) const;

private:
    void describeColumns();  // fields of the cursor's current result
    void readFirstRows();    // first rows of the cursor's current result; the first becomes current
    static rt::Variant chunkOf(const Cell& c, long offset, long length);
    const Cell& cellAt(long row, int column, const char* member) const;
    void sync();  // the current row's cells, or none
    // Reads on until row (0-based) is read or the rows end; all of them.
    void fetchTo(long row) const
    {
        if (row >= cache_.rows())
            fetchMore(row);
    }
    void fetchMore(long row) const;
    void fetchAll() const;
    bool fetchOne();  // forward-only: replaces the current row
    void checkOpen(const char* member) const;
    void checkCurrent(const char* member) const;
    void checkScrollable(const char* member) const;
    void checkUpdatable(const char* member) const;
    void rowsChanged();
    void moveTo(int row);
    void find(const QString& criteria, int from, bool forward);
    int rowOfBookmark(long id) const;
    long bookmarkOf(int row) const;
    std::int64_t keyOf(int row) const;

    std::shared_ptr<Backend> backend_;
    std::shared_ptr<Cursor> cursor_;
    int type_;
    int options_;
    QString source_;
    QVector<ColumnInfo> columns_;
    int visible_ = 0;
    mutable RowCache cache_;  // the rows read so far; reading on is not a change of the set
    std::vector<int> types_;         // type code of each column
    const Cell* current_ = nullptr;  // cells of the current row; null without one
    QVector<long> rowIds_;  // bookmarks of the rows once one was deleted (ascending); before that row + 1
    std::shared_ptr<FieldCollection> fields_;
    bool forwardOnly_ = false;
    long forwardCount_ = 0;
    int pos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool deleted_ = false;  // the current row was deleted (pos_ is the row after it)
    bool closed_ = false;
    int editMode_ = dbEditNone;
    QVector<rt::Variant> buffer_;
    QVector<bool> dirty_;
    RowCache editSeen_;  // at Edit: the row's values as read, compared with the table's row at Update
    long lastModified_ = 0;
    bool noMatch_ = false;
    std::unique_ptr<CriterionMatcher> matcher_;
    int matcherRows_ = 0;  // the rows the matcher was made over
};

using RecordsetPtr = std::shared_ptr<Recordset>;

}  // namespace dao
