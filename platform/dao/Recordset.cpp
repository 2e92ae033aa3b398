/*
 * Presents the rows of a cursor as a set with a current position, and writes edits and deletes
 * back through the back end. Rows are copied from cursor_ into cache_, ahead or on demand; a
 * forward-only set keeps just one row there. pos_, bof_, eof_, deleted_ and editMode_ together
 * decide current_, the cell pointer that the fields share, so code that changes them calls sync()
 * afterwards. Edits collect in buffer_ and dirty_ until Update() writes the marked columns,
 * finding the row by a key stored behind the visible cells. Finds use a matcher that is kept until
 * rows change.
 */
#include "platform/dao/Recordset.h"
#include "platform/dao/CriterionMatcher.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Error.h"
#include "platform/dao/ValueCodec.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>
#include <cstring>

namespace dao {

namespace {

[[noreturn]] void fail(int number, const char* member)
{
    DBEngine::raise(number, QStringLiteral("Recordset::") + QString::fromLatin1(member), Error::standardText(number));
}

// Whether two readings of a table row hold the same stored values, column by column (the columns the
// table gives; others read as Null both times). Texts compare byte for byte, so a change of case counts.
bool sameStoredRow(const Cell* a, const Cell* b, const QVector<ColumnInfo>& columns, const QString& table)
{
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        if (c.sourceField.isEmpty() || c.sourceTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const Cell& x = a[i];
        const Cell& y = b[i];
        const bool xNumber = x.kind == CellKind::Integer || x.kind == CellKind::Real;
        const bool yNumber = y.kind == CellKind::Integer || y.kind == CellKind::Real;
        // An integer and a real are compared by value, so 5 read once as Integer and once as Real
        // 5.0 is no change.
        if (xNumber && yNumber) {
            const bool equal = x.kind == y.kind ? (x.kind == CellKind::Integer ? x.i == y.i : x.d == y.d)
                                                : (x.kind == CellKind::Integer ? double(x.i) == y.d : x.d == double(y.i));
            if (!equal)
                return false;
            continue;
        }
        if (x.kind != y.kind)
            return false;
        // Lengths are compared first, and memcmp is skipped for empty values, whose pointer may be
        // null.
        if ((x.kind == CellKind::Text || x.kind == CellKind::Blob)
            && (x.len != y.len || (x.len && std::memcmp(x.p, y.p, x.len) != 0)))
            return false;
    }
    return true;
}

}  // namespace

Recordset::Recordset(std::shared_ptr<Backend> backend, std::shared_ptr<Cursor> cursor, int type, int options, QString source)
    : backend_(std::move(backend)),
      cursor_(std::move(cursor)),
      type_(type),
      options_(options),
      source_(std::move(source)),
      fields_(std::make_shared<FieldCollection>(QStringLiteral("Fields")))
{
    // Has to be set before readFirstRows(), which chooses its way of reading by it.
    forwardOnly_ = type_ == dbOpenForwardOnly || (options_ & dbForwardOnly);
    describeColumns();
    readFirstRows();
}

void Recordset::describeColumns()
{
    columns_ = cursor_->columns();
    visible_ = int(columns_.size());
    types_.clear();
    for (const ColumnInfo& c : columns_)
        types_.push_back(c.type);
    // With a row key each cached row has one more cell, at index visible_: three visible columns
    // make cells 0 to 2, and the key sits in cell 3.
    cache_.reset(visible_ + (cursor_->hasRowKey() ? 1 : 0));
    for (int i = 0; i < visible_; ++i) {
        const ColumnInfo& c = columns_[i];
        auto f = std::make_shared<Field>(c.name, c.type, c.size);
        f->setAttributes(c.attributes);
        f->setOrdinalPosition(i);
        f->setSource(c.sourceTable, c.sourceField);
        // The field gets the address of current_, not its value, so one assignment in sync()
        // reaches all the fields at once.
        f->bindToRecordset(this, i, &current_);
        fields_->addLoaded(f);
    }
}

void Recordset::readFirstRows()
{
    // The flags are cleared only when a row has arrived, so an empty result keeps the BOF and EOF
    // state it started with.
    if (forwardOnly_) {
        if (fetchOne()) {
            pos_ = 0;
            bof_ = eof_ = false;
        }
        sync();
        return;
    }
    if (cursor_->readsLazily()) {
        // The argument is a row number, so this asks for kFirstRows rows. The sink is set
        // afterwards, for the rows still to come.
        fetchTo(kFirstRows - 1);
        // The cursor may read the rest on its own (before its connection writes, or when left open).
        cursor_->setSink(&cache_);
    } else {
        fetchAll();
    }
    if (cache_.rows() > 0) {
        pos_ = 0;
        bof_ = eof_ = false;
    }
    sync();
}

Recordset::~Recordset()
{
    for (const FieldPtr& f : *fields_)
        f->bindToRecordset(nullptr, 0, nullptr);  // a field kept after its record set reads 3420
    if (cursor_) {
        // The cursor must let go of cache_ before it is closed, since the cache is destroyed with
        // this object.
        cursor_->setSink(nullptr);
        cursor_->close();
    }
}

// Rows only ever arrive at the end, and the cache's blocks never move: the current row's cells stay
// where they are. Rows arrive only while no row was deleted (a delete is a write, before which the
// cursor has read all its rows), so bookmarks stay the row numbers.
void Recordset::fetchMore(long row) const
{
    // Stops when the row is cached, the cursor is at its end or a fetch brings nothing; row 9
    // needs ten cached rows. Callers must therefore test rows() afterwards.
    while (row >= cache_.rows() && !cursor_->atEnd() && cursor_->fetch(cache_)) {
    }
}

void Recordset::fetchAll() const
{
    while (!cursor_->atEnd() && cursor_->fetch(cache_)) {
    }
}

bool Recordset::fetchOne()
{
    // Clearing the cache invalidates current_, so both go together, and the caller runs sync()
    // once it has set the position. After a failed fetch the previous row is gone too.
    cache_.clear();
    current_ = nullptr;
    if (!cursor_->fetch(cache_))
        return false;
    ++forwardCount_;
    return true;
}

// While rowIds_ is empty the bookmark is the row number plus one, so row 2 has bookmark 3. Once it
// is filled, the list decides.
long Recordset::bookmarkOf(int row) const { return rowIds_.isEmpty() ? long(row) + 1 : rowIds_[row]; }

void Recordset::checkOpen(const char* member) const
{
    if (closed_)
        fail(errObjectInvalid, member);
}

void Recordset::checkCurrent(const char* member) const
{
    // A deleted row is tested before BOF and EOF, so it gets its own error number.
    checkOpen(member);
    if (deleted_)
        fail(errRecordDeleted, member);
    if (bof_ || eof_)
        fail(errNoCurrentRecord, member);
}

void Recordset::checkScrollable(const char* member) const
{
    if (forwardOnly_)
        fail(errNotSupported, member);
}

bool Recordset::Updatable() const
{
    // Without a row key there is nothing to address a row by in a write, so the set is read-only
    // whatever its type.
    return !closed_ && cursor_->hasRowKey() && (type_ == dbOpenDynaset || type_ == dbOpenTable) && !(options_ & dbReadOnly);
}

void Recordset::checkUpdatable(const char* member) const
{
    checkOpen(member);
    if (!Updatable())
        fail(errReadOnly, member);
}

// Valid only for a cursor with a row key, which checkUpdatable() has established before an edit or
// a delete.
std::int64_t Recordset::keyOf(int row) const { return cache_.cell(row, visible_).i; }

int Recordset::columnIndex(const QString& name) const
{
    for (int i = 0; i < visible_; ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    DBEngine::raise(errFieldNotFound, QStringLiteral("Recordset::Fields"), Error::standardText(errFieldNotFound));
}

rt::Variant Recordset::item(const rt::Variant& index) const { return rt::Variant(rt::ObjectPtr(fields_->Item(index))); }

// ---- Values ------------------------------------------------------------------------------------------

rt::Variant Recordset::fieldValueSlow(int column) const
{
    if (column < 0 || column >= visible_)
        fail(errFieldNotFound, "Fields");
    // During an edit the values come from the buffer, before any check for a current record, so a
    // new row can be read back even in an empty set.
    if (editMode_ != dbEditNone)
        return buffer_[column];
    checkCurrent("Fields");
    return ValueCodec::toVariant(cache_.cell(pos_, column), types_[column]);
}

rt::Variant Recordset::chunkOf(const Cell& c, long offset, long length)
{
    if (c.kind == CellKind::Text)
        return ValueCodec::textChunk(c.p, int(c.len), offset, length);
    // Of 10 bytes, offset 8 with length 5 gives the last 2, and offset 10 gives Null. An empty
    // blob gives Null at offset 0 too.
    if (offset >= long(c.len))
        return rt::Variant::null();
    return rt::Variant(QByteArray(c.p + offset, qsizetype(std::min<long>(length, long(c.len) - offset))));
}

const Cell& Recordset::cellAt(long row, int column, const char* member) const
{
    checkOpen(member);
    if (column < 0 || column >= visible_)
        fail(errFieldNotFound, member);
    if (row >= 0 && !forwardOnly_)
        fetchTo(row);
    // The fetch above may have ended early, so the bound is tested after it. A forward-only set
    // answers only for row 0, the one it holds.
    if (row < 0 || row >= cache_.rows() || (forwardOnly_ && row != 0))
        fail(errNoCurrentRecord, member);
    return cache_.cell(int(row), column);
}

rt::Variant Recordset::valueAt(long row, int column) const
{
    return ValueCodec::toVariant(cellAt(row, column, "Fields"), types_[size_t(column)]);
}

rt::Variant Recordset::chunkAt(long row, int column, long offset, long length) const
{
    if (offset < 0 || length < 0)
        fail(errInvalidArgument, "GetChunk");
    const Cell& c = cellAt(row, column, "GetChunk");
    if (c.kind == CellKind::Text || c.kind == CellKind::Blob)
        return chunkOf(c, offset, length);
    const rt::Variant v = ValueCodec::toVariant(c, types_[size_t(column)]);
    if (v.isNull())
        return v;
    const QString s = v.toString();
    return offset >= s.size() ? rt::Variant::null() : rt::Variant(s.mid(offset, length));
}

rt::Variant Recordset::fieldChunk(int column, long offset, long length) const
{
    if (offset < 0 || length < 0)
        fail(errInvalidArgument, "GetChunk");
    // Long values are cut straight from the cached cell, without building the whole value first.
    // The unsigned comparison also turns away a negative column. During an edit current_ is null,
    // so the chunk comes from the buffer through fieldValue().
    if (current_ && unsigned(column) < unsigned(visible_)) {
        const Cell& c = current_[column];
        if (c.kind == CellKind::Text || c.kind == CellKind::Blob)
            return chunkOf(c, offset, length);
    }
    const rt::Variant v = fieldValue(column);
    if (v.isNull())
        return v;
    if (v.isByteArray()) {
        const QByteArray b = v.toByteArray();
        return offset >= b.size() ? rt::Variant::null() : rt::Variant(b.mid(offset, length));
    }
    const QString s = v.toString();
    return offset >= s.size() ? rt::Variant::null() : rt::Variant(s.mid(offset, length));
}

void Recordset::setFieldValue(int column, const rt::Variant& value)
{
    checkOpen("Fields");
    if (column < 0 || column >= visible_)
        fail(errFieldNotFound, "Fields");
    if (editMode_ == dbEditNone)
        fail(errUpdateWithoutEdit, "Fields");
    const ColumnInfo& c = columns_[column];
    // A computed column, or one from another table of a join, cannot be written through this set.
    if (c.sourceField.isEmpty() || c.sourceTable.compare(cursor_->updateTable(), Qt::CaseInsensitive) != 0)
        fail(errFieldNotUpdatable, "Fields");
    // The value is kept as given; its type and size are checked in Update(). Assigning an equal
    // value marks the column as well.
    buffer_[column] = value;
    dirty_[column] = true;
}

// ---- Position ----------------------------------------------------------------------------------------

bool Recordset::Bof() const
{
    checkOpen("BOF");
    return bof_;
}

bool Recordset::Eof() const
{
    checkOpen("EOF");
    return eof_;
}

long Recordset::RecordCount() const
{
    checkOpen("RecordCount");
    if (forwardOnly_)
        return forwardCount_;
    // The count is exact and so reads the whole remaining result. A forward-only set gives the
    // rows passed so far instead.
    fetchAll();
    return long(cache_.rows());
}

long Recordset::AbsolutePosition() const
{
    checkOpen("AbsolutePosition");
    if (bof_ || eof_ || deleted_ || forwardOnly_)
        return -1;
    return pos_;
}

void Recordset::setAbsolutePosition(long position)
{
    checkOpen("AbsolutePosition");
    checkScrollable("AbsolutePosition");
    // The wanted row is fetched first, because the bound below counts cached rows only.
    if (position >= 0)
        fetchTo(position);
    if (position < 0 || position >= cache_.rows())
        fail(errInvalidArgument, "AbsolutePosition");
    moveTo(int(position));
}

void Recordset::moveTo(int row)
{
    // Moving to another row discards a pending edit without an error. The row given must already
    // be in the cache.
    if (editMode_ != dbEditNone)
        CancelUpdate();
    pos_ = row;
    bof_ = eof_ = deleted_ = false;
    sync();
}

void Recordset::sync()
{
    // A null pointer during an edit keeps reads from going past buffer_ to the stored cells.
    current_ = closed_ || bof_ || eof_ || deleted_ || editMode_ != dbEditNone ? nullptr : cache_.row(pos_);
}

void Recordset::MoveFirst()
{
    checkOpen("MoveFirst");
    checkScrollable("MoveFirst");
    fetchTo(0);
    if (cache_.rows() == 0)
        fail(errNoCurrentRecord, "MoveFirst");
    moveTo(0);
}

void Recordset::MoveLast()
{
    checkOpen("MoveLast");
    checkScrollable("MoveLast");
    fetchAll();
    if (cache_.rows() == 0)
        fail(errNoCurrentRecord, "MoveLast");
    moveTo(cache_.rows() - 1);
}

void Recordset::MoveNext()
{
    checkOpen("MoveNext");
    // The step past the last row succeeds and sets eof_; only a further one raises.
    if (eof_)
        fail(errNoCurrentRecord, "MoveNext");
    if (editMode_ != dbEditNone)
        CancelUpdate();
    if (forwardOnly_) {
        if (fetchOne()) {
            pos_ = 0;
            bof_ = false;
        } else {
            eof_ = true;
        }
        sync();
        return;
    }
    // After a delete the following row has moved up into pos_, so the step stays there. With rows
    // A, B, C and B deleted at position 1, next is 1, which is now C. From BOF the step leads to
    // row 0.
    const int next = deleted_ ? pos_ : (bof_ ? 0 : pos_ + 1);
    fetchTo(next);
    deleted_ = false;
    bof_ = false;
    if (next < cache_.rows()) {
        pos_ = next;
    } else {
        pos_ = cache_.rows();
        eof_ = true;
    }
    sync();
}

void Recordset::MovePrevious()
{
    checkOpen("MovePrevious");
    checkScrollable("MovePrevious");
    if (bof_)
        fail(errNoCurrentRecord, "MovePrevious");
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // No special case for a deleted row: the row before it has not moved, so pos_ - 1 is right.
    // From EOF the step goes back to the last cached row.
    const int prev = eof_ ? cache_.rows() - 1 : pos_ - 1;
    deleted_ = false;
    eof_ = false;
    if (prev >= 0) {
        pos_ = prev;
    } else {
        pos_ = -1;
        bof_ = true;
    }
    sync();
}

void Recordset::Move(long rows)
{
    checkOpen("Move");
    // Moving by 0 goes nowhere and leaves a pending edit open; it only raises if there is no
    // current record.
    if (rows == 0) {
        checkCurrent("Move");
        return;
    }
    if (rows < 0)
        checkScrollable("Move");
    // The loop ends at the boundary, so Move(5) on row 2 of 4 steps to row 3, then to EOF, and
    // raises nothing.
    for (long i = 0; i < rows && !eof_; ++i)
        MoveNext();
    for (long i = 0; i > rows && !bof_; --i)
        MovePrevious();
}

void Recordset::Requery()
{
    checkOpen("Requery");
    if (editMode_ != dbEditNone)
        CancelUpdate();
    cursor_->rewind();
    // Bookmarks, LastModified and the matcher describe the old rows, so they are dropped together
    // with the cache.
    cache_.clear();
    current_ = nullptr;
    rowIds_.clear();
    lastModified_ = 0;
    rowsChanged();
    deleted_ = false;
    pos_ = -1;
    // Both flags start as true and are cleared only if a row arrives, which is how an empty result
    // shows.
    bof_ = eof_ = true;
    if (forwardOnly_) {
        forwardCount_ = 0;
        if (fetchOne()) {
            pos_ = 0;
            bof_ = eof_ = false;
        }
        sync();
        return;
    }
    if (cursor_->readsLazily())
        fetchTo(kFirstRows - 1);
    else
        fetchAll();
    if (cache_.rows() > 0) {
        pos_ = 0;
        bof_ = eof_ = false;
    }
    sync();
}

bool Recordset::NextRecordset()
{
    checkOpen("NextRecordset");
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // The sink is detached before the cursor advances, because the cache is still laid out for the
    // columns of the old result. readFirstRows() sets it again for a cursor that reads lazily.
    cursor_->setSink(nullptr);
    const bool more = cursor_->nextResult();
    // The fields of the result left behind read 3420 from now on, like those of a closed set.
    for (const FieldPtr& f : *fields_)
        f->bindToRecordset(nullptr, 0, nullptr);
    fields_->clearLoaded();
    current_ = nullptr;
    rowIds_.clear();
    lastModified_ = 0;
    rowsChanged();
    deleted_ = false;
    forwardCount_ = 0;
    pos_ = -1;
    bof_ = eof_ = true;
    if (!more) {
        // The set stays open but has no columns or rows, so Eof() still answers, with true.
        columns_.clear();
        visible_ = 0;
        types_.clear();
        cache_.reset(0);
        sync();
        return false;
    }
    describeColumns();
    readFirstRows();
    return true;
}

void Recordset::Close()
{
    checkOpen("Close");
    // The sink goes first, so that closing the cursor adds no rows to a cache about to be cleared.
    // A pending edit is dropped, and a second Close() raises errObjectInvalid.
    cursor_->setSink(nullptr);
    cursor_->close();
    cache_.clear();
    current_ = nullptr;
    rowIds_.clear();
    matcher_.reset();
    editMode_ = dbEditNone;
    closed_ = true;
    sync();
}

void Recordset::rowsChanged() { matcher_.reset(); }

// ---- Editing -----------------------------------------------------------------------------------------

void Recordset::AddNew()
{
    checkUpdatable("AddNew");
    // Columns that are never assigned stay unmarked and are not named in the insert. pos_ does not
    // move, so cancelling returns to the row that was current.
    buffer_ = QVector<rt::Variant>(visible_, rt::Variant::null());
    dirty_ = QVector<bool>(visible_, false);
    editMode_ = dbEditAdd;
    sync();
}

void Recordset::Edit()
{
    checkUpdatable("Edit");
    checkCurrent("Edit");
    // Ends an edit already under way, so that fieldValue() reads the stored row and not the old
    // buffer.
    editMode_ = dbEditNone;
    QVector<rt::Variant> values;
    values.reserve(visible_);
    for (int i = 0; i < visible_; ++i)
        values.push_back(fieldValue(i));
    buffer_ = std::move(values);
    dirty_ = QVector<bool>(visible_, false);
    // The stored values as read, byte for byte, for the check at Update.
    const Cell* read = cache_.row(pos_);
    editSeen_.reset(visible_);
    Cell* seen = editSeen_.appendRow();
    // A text or blob cell is a pointer with a length, and a plain assignment would share the bytes
    // with the cache that Update() later overwrites. Such cells go through the setters; the other
    // kinds are assigned whole.
    for (int i = 0; i < visible_; ++i) {
        if (read[i].kind == CellKind::Text)
            editSeen_.setText(seen[i], read[i].p, int(read[i].len));
        else if (read[i].kind == CellKind::Blob)
            editSeen_.setBlob(seen[i], read[i].p, int(read[i].len));
        else
            seen[i] = read[i];
    }
    editMode_ = dbEditInProgress;
    sync();
}

void Recordset::CancelUpdate()
{
    checkOpen("CancelUpdate");
    if (editMode_ == dbEditNone)
        fail(errUpdateWithoutEdit, "CancelUpdate");
    editMode_ = dbEditNone;
    buffer_.clear();
    dirty_.clear();
    sync();
}

void Recordset::Update()
{
    checkOpen("Update");
    if (editMode_ == dbEditNone)
        fail(errUpdateWithoutEdit, "Update");
    QStringList names;
    Params values;
    for (int i = 0; i < visible_; ++i) {
        if (!dirty_[i])
            continue;
        const ColumnInfo& c = columns_[i];
        const rt::Variant& v = buffer_[i];
        // Raises before anything is written and leaves the edit open, so the value can be
        // corrected and Update() called again.
        Field::CheckFits(c.type, c.size, v, QStringLiteral("Recordset::Update"));
        names << c.sourceField;
        values << v;
    }
    const QString schema = cursor_->updateSchema();
    const QString table = cursor_->updateTable();
    if (editMode_ == dbEditAdd) {
        // The insert comes before the cache grows, so a failed insert leaves the set as it was.
        const std::int64_t key = backend_->insertRow(schema, table, names, values);
        const int row = cache_.rows();
        cache_.appendRow();
        // If the row cannot be read back, its key is still stored, because later edits and deletes
        // find the row by it.
        if (!backend_->readRow(schema, table, key, columns_, cache_, row))
            RowCache::setInt(cache_.row(row)[visible_], key);
        // Bookmarks are the row numbers until a row is deleted, then a list kept in step.
        lastModified_ = rowIds_.isEmpty() ? long(row) + 1 : rowIds_.back() + 1;
        // The list stays in ascending order, as the binary search in rowOfBookmark() needs: with
        // 1, 3, 4 the new row gets 5.
        if (!rowIds_.isEmpty())
            rowIds_.push_back(lastModified_);
    } else {
        // An edit that assigned nothing starts no transaction and writes nothing, but still sets
        // LastModified.
        if (!names.isEmpty()) {
            const std::int64_t key = keyOf(pos_);
            // Read, compare and write in one transaction, which holds the file's write lock: no other
            // station can change the row between the check and the write.
            backend_->beginTrans();
            // Carried out of the try block as a flag, so that a conflict is handled below and does
            // not pass through the catch.
            bool changed = false;
            try {
                // Has the same layout as cache_, with the extra cell for the key, because
                // readRow() fills both.
                RowCache now(visible_ + 1);
                now.appendRow();
                if (!backend_->readRow(schema, table, key, columns_, now, 0))
                    fail(errRecordDeleted, "Update");
                // All columns of the table in this set are compared, not just the assigned ones,
                // so a change elsewhere in the row also stops the write.
                changed = !sameStoredRow(editSeen_.row(0), now.row(0), columns_, table);
                if (!changed) {
                    backend_->updateRow(schema, table, key, names, values);
                    // Read again after the write, so the cache shows the values as stored and not
                    // as they were assigned.
                    backend_->readRow(schema, table, key, columns_, cache_, pos_);
                    backend_->commitTrans();
                }
            } catch (...) {
                // The original error is passed on, and the edit stays open with its buffer, so the
                // caller can retry or cancel.
                rt::tryRun([&] { backend_->rollback(); });
                throw;
            }
            if (changed) {
                // Nothing written: the set shows the row as the other station left it.
                rt::tryRun([&] { backend_->readRow(schema, table, key, columns_, cache_, pos_); });
                rt::tryRun([&] { backend_->rollback(); });
                // Unlike the errors above, a conflict ends the edit before it raises. The caller
                // has to call Edit() again to work from the fresh values.
                editMode_ = dbEditNone;
                buffer_.clear();
                dirty_.clear();
                sync();
                rowsChanged();
                fail(errDataChanged, "Update");
            }
        }
        lastModified_ = bookmarkOf(pos_);
    }
    // After AddNew() the current record is still the one from before; LastModified() gives the
    // bookmark that leads to the new row.
    editMode_ = dbEditNone;
    buffer_.clear();
    dirty_.clear();
    sync();
    rowsChanged();
}

void Recordset::Delete()
{
    checkUpdatable("Delete");
    checkCurrent("Delete");
    if (editMode_ != dbEditNone)
        CancelUpdate();
    // The stored row goes first, so an error here leaves the cache and the bookmarks unchanged.
    backend_->deleteRow(cursor_->updateSchema(), cursor_->updateTable(), keyOf(pos_));
    // The first delete turns the implied bookmarks into a list, filled while the row is still
    // counted. Four rows give 1, 2, 3, 4, and removing row 1 leaves 1, 3, 4, so the other rows
    // keep their bookmarks.
    if (rowIds_.isEmpty())
        for (int r = 0; r < cache_.rows(); ++r)
            rowIds_.push_back(long(r) + 1);
    cache_.removeRow(pos_);
    rowIds_.removeAt(pos_);
    // pos_ is kept and now names the following row, or the end, which MoveNext() and FindNext()
    // rely on.
    deleted_ = true;
    sync();
    rowsChanged();
}

// ---- Finding and bookmarks ---------------------------------------------------------------------------

void Recordset::find(const QString& criteria, int from, bool forward)
{
    checkOpen("FindFirst");
    checkScrollable("FindFirst");
    // Repeated finds with the same criterion reuse the matches. The row count is compared as well,
    // because rows fetched since then do not call rowsChanged().
    if (!matcher_ || matcher_->criterion() != criteria || matcherRows_ != cache_.rows()) {
        matcher_.reset();
        QString table = cursor_->updateTable();
        // Without an update table, the table shared by all the columns is used. If they come from
        // different tables the name is left empty.
        if (table.isEmpty() && !columns_.isEmpty()) {
            table = columns_[0].sourceTable;
            for (const ColumnInfo& c : columns_)
                if (c.sourceTable.compare(table, Qt::CaseInsensitive) != 0)
                    table.clear();
        }
        matcher_ = std::make_unique<CriterionMatcher>(columns_, table, criteria, cache_, visible_);
        matcherRows_ = cache_.rows();
    }
    // Both searches need the matches in ascending row order, and from itself counts as a
    // candidate. With matches 2, 5, 9 and from 6, forward finds 9 and backward finds 5.
    const QVector<int>& m = matcher_->matches();
    int found = -1;
    if (forward) {
        auto it = std::lower_bound(m.begin(), m.end(), from);
        if (it != m.end())
            found = *it;
    } else {
        auto it = std::upper_bound(m.begin(), m.end(), from);
        if (it != m.begin())
            found = *(it - 1);
    }
    // Without a match the position and a pending edit stay as they are; a match moves there and
    // discards the edit.
    noMatch_ = found < 0;
    if (!noMatch_)
        moveTo(found);
}

// A find forward may need any row after the current one, a find backward only those before it.
void Recordset::FindFirst(const QString& criteria)
{
    // A closed or forward-only set is not read here, so that find() raises the proper error for
    // it.
    if (!closed_ && !forwardOnly_)
        fetchAll();
    find(criteria, 0, true);
}

void Recordset::FindLast(const QString& criteria)
{
    if (!closed_ && !forwardOnly_)
        fetchAll();
    find(criteria, cache_.rows() - 1, false);
}

void Recordset::FindNext(const QString& criteria)
{
    if (!closed_ && !forwardOnly_)
        fetchAll();
    // On a deleted row the search includes pos_, where the following row now stands. From EOF it
    // starts behind the last row and finds nothing.
    const int from = bof_ ? 0 : (eof_ ? cache_.rows() : (deleted_ ? pos_ : pos_ + 1));
    find(criteria, from, true);
}

void Recordset::FindPrevious(const QString& criteria)
{
    const int from = eof_ ? cache_.rows() - 1 : pos_ - 1;
    // Nothing lies before the first row, so this is simply no match.
    if (from < 0) {
        noMatch_ = true;
        return;
    }
    find(criteria, from, false);
}

int Recordset::rowOfBookmark(long id) const
{
    if (rowIds_.isEmpty())
        return id >= 1 && id <= cache_.rows() ? int(id - 1) : -1;
    // With bookmarks 1, 3, 4, id 3 gives row 1, while id 2, whose row was deleted, gives -1.
    auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), id);
    return it != rowIds_.end() && *it == id ? int(it - rowIds_.begin()) : -1;
}

rt::Variant Recordset::Bookmark() const
{
    checkCurrent("Bookmark");
    return rt::Variant(int(bookmarkOf(pos_)));
}

void Recordset::setBookmark(const rt::Variant& bookmark)
{
    checkOpen("Bookmark");
    // While bookmarks are row numbers, a valid one may name a row not fetched yet, so bookmark 50
    // first fetches up to row 49. The cap keeps the row number within an int.
    if (bookmark.isNumber() && rowIds_.isEmpty() && bookmark.toLong() >= 1 && !forwardOnly_)
        fetchTo(std::min<long>(bookmark.toLong(), INT32_MAX) - 1);
    const int row = bookmark.isNumber() ? rowOfBookmark(bookmark.toLong()) : -1;
    if (row < 0)
        fail(errInvalidArgument, "Bookmark");  // not a bookmark of this set, or its row was deleted
    moveTo(row);
}

rt::Variant Recordset::LastModified() const
{
    checkOpen("LastModified");
    // 0 means that nothing was added or updated since the set was opened, requeried or moved to
    // its next result.
    if (lastModified_ == 0)
        fail(errNoCurrentRecord, "LastModified");
    return rt::Variant(int(lastModified_));
}

}  // namespace dao
