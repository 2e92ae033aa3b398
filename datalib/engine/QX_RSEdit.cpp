/*
 * An editable, ordered set of rows that copies a row only when it has to. Each entry of slots_ is
 * a number that either points at a row still held by a database record set or at a row stored here
 * in own_. The members are bound once to per-column cells, and the cells read whichever slot is
 * shown, so moving to another row changes one number rather than every member. Edits never go back
 * to the source: a saved row becomes an own row. Anything that discards or renumbers rows must
 * first call keepShownValues, or bound members would read the wrong row.
 */
#include "datalib/engine/QX_RSEdit.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/QX_RecordsetMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

// Shared between the set and its cells. The set owns it and the cells hold it weakly, so a cell
// that outlives the set finds nothing to lock.
struct QX_RSEdit::Shown {
    const QX_RSEdit* set = nullptr;
    std::int64_t slot = 0;
};

// A member's binding to one column of the row the set shows; Empty once the set is gone.
class QX_RSEdit::ShownCell : public rt::Object {
public:
    ShownCell(const std::shared_ptr<Shown>& shown, int column) : shown_(shown), column_(column) {}
    rt::Variant defaultValue() const override
    {
        const auto shown = shown_.lock();
        return shown && shown->set ? shown->set->cell(shown->slot, column_) : rt::Variant();
    }
    QString className() const override { return QStringLiteral("QX_RSEditCell"); }

private:
    std::weak_ptr<Shown> shown_;
    int column_;
};

QX_RSEdit::QX_RSEdit() : members_(QX_DataMembers::create()), shown_(std::make_shared<Shown>())
{
    shown_->set = this;
}

QX_RSEdit::~QX_RSEdit()
{
    // The members are let go one by one so that late events of members held elsewhere go nowhere;
    // members held elsewhere keep the values they showed.
    try {
        keepShownValues();
        while (members_ && members_->Count() > 0)
            members_->Remove(rt::Variant(1));
    } catch (...) {
    }
}

// Reads rs from its current row onwards and leaves it at its end; a null rs raises before anything
// here is changed.
void QX_RSEdit::Initialise(const std::shared_ptr<QX_IRecordset>& rs)
{
    if (!rs)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_RSEdit::Initialise"));
    // Must come before the clearing below: members held elsewhere still read through cells into
    // the rows about to go.
    keepShownValues();
    members_ = QX_DataMembers::create();
    slots_.clear();
    own_.clear();
    source_.reset();
    const auto source = rs->Fields();
    const int count = source ? source->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = source->item(i);
        if (m)
            members_->Add(m->Copy(), m->Name());
    }
    // The rows of a database record set stay there: each is kept as its number.
    const auto database = std::dynamic_pointer_cast<QX_RecordSet>(rs);
    const auto app = QX_LibGlobals::QX_Application();
    while (!rs->Eof()) {
        if (app)
            app->CheckEvents();
        if (database) {
            AddSourceRow(database, database->AbsolutePosition());
        } else {
            Row row;
            row.reserve(count);
            for (int i = 1; i <= count; ++i) {
                const QX_DataMemberPtr m = source->item(i);
                row.push_back(m ? m->Value() : rt::Variant());
            }
            slots_.push_back(ownRow(std::move(row)));
        }
        rs->MoveNext();
    }
    position_ = 1;
    ObjectFields();
}

// Gives the slot for the stored row: the first is -1 for own_[0], the third -3 for own_[2].
// Negative numbers leave zero and up for source rows, and -1 - slot turns a slot back into its
// index.
std::int64_t QX_RSEdit::ownRow(Row row)
{
    own_.push_back(std::move(row));
    return -std::int64_t(own_.size());
}

rt::Variant QX_RSEdit::cell(std::int64_t slot, int column) const
{
    if (slot >= 0)
        return source_ ? source_->RowValue(long(slot) + 1, column) : rt::Variant();
    const Row& r = own_[qsizetype(-1 - slot)];
    // An own row may be shorter than the member list, for example after AddValues; the columns
    // past its end read as Empty.
    return column >= 1 && column <= r.size() ? r[column - 1] : rt::Variant();
}

// Position 0 stands before the first row and rowCount() + 1 after the last. With 3 rows, 9 becomes
// 4 and -2 becomes 0.
void QX_RSEdit::clampPosition()
{
    if (position_ < 0)
        position_ = 0;
    else if (position_ > rowCount() + 1)
        position_ = rowCount() + 1;
}

// Every move ends here. When the position is on no row, the shown slot is left alone, so after
// stepping past the end the members still give the last row shown.
void QX_RSEdit::CopyData()
{
    clampPosition();
    if (!designatesRow())
        return;
    shown_->slot = slots_[size_t(position_ - 1)];
    const int count = members_->Count();
    // A cell knows only its column, so those made earlier serve any row and any later member list;
    // only missing columns get new ones.
    for (int i = int(cells_.size()) + 1; i <= count; ++i)
        cells_.push_back(std::make_shared<ShownCell>(shown_, i));
    for (int i = 1; i <= count; ++i) {
        // A member already reading its column's cell follows the shown row as it is.
        const QX_DataMemberPtr& m = members_->memberAt(i);
        const rt::ObjectPtr& c = cells_[size_t(i - 1)];
        if (m && !m->isBoundTo(c.get()))
            m->setValueRef(c);
    }
    membersBound_ = true;
}

// Replaces each member's cell by the value it gives now, which detaches the members from the shown
// row until CopyData binds them again.
void QX_RSEdit::keepShownValues()
{
    if (!membersBound_ || !members_)
        return;
    membersBound_ = false;
    const int count = members_->Count();
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = members_->item(i))
            m->setValue(m->Value());
}

rt::Variant QX_RSEdit::valueAt(long row, int column) const
{
    if (row < 1 || row > rowCount())
        return rt::Variant();
    return cell(slots_[size_t(row - 1)], column);
}

// The first match wins, ignoring case. 0 means no such column.
int QX_RSEdit::ColumnNumber(const QString& name) const
{
    const int count = members_->Count();
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = members_->item(i); m && m->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

// Copies every row in set order without moving the position. Own rows come as stored, while source
// rows are read column by column.
QVector<QX_RSEdit::Row> QX_RSEdit::rows() const
{
    QVector<Row> all;
    all.reserve(qsizetype(slots_.size()));
    for (const std::int64_t slot : slots_) {
        if (slot < 0) {
            all.push_back(own_[qsizetype(-1 - slot)]);
            continue;
        }
        Row r;
        const int count = members_->Count();
        for (int i = 1; i <= count; ++i)
            r.push_back(cell(slot, i));
        all.push_back(std::move(r));
    }
    return all;
}

void QX_RSEdit::setAbsolutePosition(long position)
{
    position_ = position;
    CopyData();
}

// An empty set is at both its beginning and its end, whatever the position.
bool QX_RSEdit::Bof() { return position_ <= 0 || slots_.empty(); }

bool QX_RSEdit::Eof() { return position_ > rowCount() || slots_.empty(); }

void QX_RSEdit::MoveFirst()
{
    position_ = 1;
    CopyData();
}

void QX_RSEdit::MoveNext()
{
    ++position_;
    CopyData();
}

void QX_RSEdit::MoveLast()
{
    position_ = rowCount();
    CopyData();
}

void QX_RSEdit::MovePrevious()
{
    --position_;
    CopyData();
}

// Overwrites the current row, matching Fields to the members by name; a member with no counterpart
// in Fields is stored as Empty. Does nothing when no row is current.
void QX_RSEdit::SaveData(const std::shared_ptr<QX_DataMembers>& Fields)
{
    clampPosition();
    if (!designatesRow())
        return;
    Row row;
    const int count = members_->Count();
    row.reserve(count);
    // The whole row is gathered before the slot is touched, because Fields may be this set's own
    // members, which read from that very slot.
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr own = members_->item(i);
        const QX_DataMemberPtr given = own && Fields ? Fields->item(own->Name()) : nullptr;
        row.push_back(given ? given->Value() : rt::Variant());
    }
    // A changed row becomes a row of its own.
    std::int64_t& slot = slots_[size_t(position_ - 1)];
    if (slot < 0)
        own_[qsizetype(-1 - slot)] = std::move(row);
    else
        slot = ownRow(std::move(row));
    CopyData();
}

// Takes the values in the order of Fields, not by name as SaveData does. Without Fields the new
// row holds a Null for each member.
void QX_RSEdit::AddRecord(const std::shared_ptr<QX_DataMembers>& Fields)
{
    Row row;
    if (!Fields) {
        row.fill(rt::Variant::null(), members_->Count());
    } else {
        const int count = Fields->Count();
        row.reserve(count);
        for (int i = 1; i <= count; ++i) {
            const QX_DataMemberPtr m = Fields->item(i);
            row.push_back(m ? m->Value() : rt::Variant());
        }
    }
    const std::int64_t slot = ownRow(std::move(row));
    if (!designatesRow()) {
        slots_.push_back(slot);
        position_ = rowCount();
    } else {
        // The new row goes right after the current one and becomes current: at position 2 of 3 it
        // is inserted at index 2 and is row 3 of 4.
        slots_.insert(slots_.begin() + std::ptrdiff_t(position_), slot);
        ++position_;
    }
    CopyData();
}

void QX_RSEdit::AddValues(const Row& Values)
{
    // Set before the row is appended, so it designates the new row. The members are not bound to
    // it until the next CopyData.
    position_ = rowCount() + 1;
    slots_.push_back(ownRow(Values));
}

// Keeps only the row's number, so the source must stay able to give that row. sourceRow counts
// from 1 and the slot from 0: row 5 is slot 4, and cell adds the 1 back.
void QX_RSEdit::AddSourceRow(const std::shared_ptr<QX_RecordSet>& source, long sourceRow)
{
    if (source != source_) {
        // Rows of an earlier source become rows of their own first.
        keepShownValues();
        // Slots say nothing of which source they belong to, so only one source can be in use. The
        // old rows have to be read out before source_ changes.
        if (source_)
            for (std::int64_t& slot : slots_)
                if (slot >= 0) {
                    Row r;
                    for (int i = 1; i <= members_->Count(); ++i)
                        r.push_back(cell(slot, i));
                    slot = ownRow(std::move(r));
                }
        source_ = source;
    }
    position_ = rowCount() + 1;
    slots_.push_back(std::int64_t(sourceRow) - 1);
}

void QX_RSEdit::Delete()
{
    clampPosition();
    if (!designatesRow())
        return;
    keepShownValues();
    const std::int64_t slot = slots_[size_t(position_ - 1)];
    // The stored row is emptied but keeps its place in own_, since erasing it would shift the
    // index behind every later own slot.
    if (slot < 0)
        own_[qsizetype(-1 - slot)] = Row();
    slots_.erase(slots_.begin() + std::ptrdiff_t(position_ - 1));
    // The position now designates the row that followed. If the last row was deleted there is
    // none, and the members keep the deleted row's values.
    CopyData();
}

void QX_RSEdit::Truncate()
{
    keepShownValues();
    slots_.clear();
    own_.clear();
    source_.reset();
}

// Built afresh from the members at each call, so Initialise calls it once the new members are in
// place.
OP_ExpressionsPtr QX_RSEdit::ObjectFields()
{
    auto list = members_->ToVariables();
    setFields(list);
    return list;
}

const rt::MemberTable* QX_RSEdit::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        using R = QX_RSEdit;
        // Wraps a call that gives no result so that it answers Empty.
        auto none = [](auto fn) {
            return [fn](R& s, rt::Args&) {
                fn(s);
                return rt::Variant();
            };
        };
        // An argument that is no object becomes null, which SaveData stores as a row of Empties
        // and AddRecord as a row of Nulls.
        auto members = [](const rt::Variant& v) { return v.isObject() ? v.as<QX_DataMembers>() : nullptr; };
        QX_AddRecordsetMembers<R>(t);
        t.method<R>("CopyData", none([](R& s) { s.CopyData(); }));
        t.method<R>("Delete", none([](R& s) { s.Delete(); }));
        t.method<R>("Initialise", [](R& s, rt::Args& a) {
            const rt::Variant v = a.value(0);
            // Anything but a record set arrives as null and so raises in Initialise.
            s.Initialise(v.isObject() ? std::dynamic_pointer_cast<QX_IRecordset>(v.toObject()) : nullptr);
            return rt::Variant();
        });
        t.property<R>("RecordCount", [](R& s) { return rt::Variant(int(s.RecordCount())); });
        t.method<R>("Truncate", none([](R& s) { s.Truncate(); }));
        t.method<R>("SaveData", [members](R& s, rt::Args& a) {
            s.SaveData(members(a.value(0)));
            return rt::Variant();
        });
        t.method<R>("AddRecord", [members](R& s, rt::Args& a) {
            s.AddRecord(members(a.value(0)));
            return rt::Variant();
        });
        t.method<R>("AddValues", [](R& s, rt::Args& a) {
            const rt::Variant v = a.value(0);
            // An argument that is not an array adds a row without values, which reads as Empty in
            // every column.
            s.AddValues(v.isArray() ? v.toArray().items : Row{});
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
