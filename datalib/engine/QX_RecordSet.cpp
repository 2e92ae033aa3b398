/*
 * Moves go straight to the layer's record set, and a member bound to a layer field follows them
 * without copying. Only the dictionary memos need work, so every move ends in loadMemos, which
 * refills them from the row now current. Initialise decides which kind each column is; memos_ runs
 * parallel to the columns, with a null slot for a column bound directly. RowValue reads by row
 * number without moving. Rows and columns count from 1 here and from 0 in the layer.
 */
#include "datalib/engine/QX_RecordSet.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_RecordsetMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace {
// Characters of a memo read per move when the dictionary gives no width.
constexpr long kDefaultMemoChunk = 1000;
}  // namespace

QX_RecordSet::QX_RecordSet() : members_(QX_DataMembers::create()), uses_(DB_Objects::create()) {}

QX_RecordSet::~QX_RecordSet()
{
    try {
        // Position 1 is removed each time because the remaining members move up by one.
        while (members_ && members_->Count() > 0)
            members_->Remove(rt::Variant(1));
        memos_.clear();
        // An error in Close is swallowed here, so that the reference below is still dropped.
        if (rs_)
            rt::tryRun([&] { rs_->Close(); });
        rs_.reset();
    } catch (...) {
        // A release never fails.
    }
}

void QX_RecordSet::setUses(const DB_ObjectsPtr& v) { uses_ = v ? v : DB_Objects::create(); }

void QX_RecordSet::checkOpen(const char* member) const
{
    if (!rs_)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_RecordSet::") + QLatin1String(member));
}

void QX_RecordSet::Initialise(const std::shared_ptr<dao::Recordset>& rs)
{
    if (!rs)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QX_RecordSet::Initialise"));
    // A new collection instead of an emptied one: a caller still holding the earlier Fields keeps
    // its members.
    members_ = QX_DataMembers::create();
    rs_ = rs;
    const auto& columns = rs->Fields();
    const int count = columns->Count();
    // Sized to all columns even when none is a memo, because RowValue takes this size as the
    // column count.
    memos_ = QVector<std::shared_ptr<QX_DataMember>>(count);
    const QX_FieldsPtr dictionary = useDictionary_ ? QX_LibGlobals::QX_Fields() : nullptr;
    for (int i = 0; i < count; ++i) {
        const dao::FieldPtr& column = columns->Item(i);
        auto m = QX_DataMember::create();
        m->setName(column->Name());
        if (dictionary)
            m->setField(dictionary->item(column->Name()));
        // A memo without a dictionary field has no width to go by and is bound whole, like any
        // other column.
        if (column->Type() == dao::dbMemo && m->Field())
            memos_[i] = m;
        else
            m->setValueRef(column);
        members_->Add(m, m->Name());
    }
    loadMemos();
    ObjectFields();
}

void QX_RecordSet::loadMemos()
{
    // Without a current row the memo members are left alone: after a move past the end they still
    // hold the text of the last row loaded.
    if (!rs_ || rs_->Bof() || rs_->Eof())
        return;
    const auto& columns = rs_->Fields();
    for (int i = 0; i < memos_.size(); ++i) {
        const auto& m = memos_[i];
        if (!m)
            continue;
        const long width = m->Field() ? long(m->Field()->width()) : 0;
        m->setValue(columns->Item(i)->GetChunk(0, width > 0 ? width : kDefaultMemoChunk));
    }
}

// The memo width is chosen as in loadMemos, and the two must stay in step, or a row read here
// would differ from the same row shown by moving. Row 3, column 2 is the layer's row 2, column 1.
// The row number is not checked here: an error the layer raises for it becomes Empty.
rt::Variant QX_RecordSet::RowValue(long row, int column) const
{
    if (!rs_ || column < 1 || column > memos_.size())
        return rt::Variant();
    try {
        if (const auto& m = memos_[column - 1]) {
            const long width = m->Field() ? long(m->Field()->width()) : 0;
            return rs_->chunkAt(row - 1, column - 1, 0, width > 0 ? width : kDefaultMemoChunk);
        }
        return rs_->valueAt(row - 1, column - 1);
    } catch (const rt::RuntimeError&) {
        return rt::Variant();  // as a member bound to a column without a current row
    }
}

// Pairs members and columns by position, member i + 1 with column i, and stops at the shorter of
// the two lists.
void QX_RecordSet::bindMembers()
{
    const auto& columns = rs_->Fields();
    const int count = std::min(members_->Count(), int(columns->Count()));
    for (int i = 0; i < count; ++i)
        if (const QX_DataMemberPtr m = members_->item(i + 1))
            m->setValueRef(columns->Item(i));
}

long QX_RecordSet::AbsolutePosition()
{
    checkOpen("AbsolutePosition");
    return rs_->AbsolutePosition() + 1;
}

void QX_RecordSet::setAbsolutePosition(long position)
{
    checkOpen("AbsolutePosition");
    rs_->setAbsolutePosition(position - 1);
    loadMemos();
}

bool QX_RecordSet::Bof()
{
    checkOpen("BOF");
    return rs_->Bof();
}

bool QX_RecordSet::Eof()
{
    checkOpen("EOF");
    return rs_->Eof();
}

void QX_RecordSet::MoveFirst()
{
    checkOpen("MoveFirst");
    rs_->MoveFirst();
    loadMemos();
}

void QX_RecordSet::MoveNext()
{
    checkOpen("MoveNext");
    rs_->MoveNext();
    loadMemos();
}

void QX_RecordSet::MoveLast()
{
    checkOpen("MoveLast");
    rs_->MoveLast();
    loadMemos();
}

void QX_RecordSet::MovePrevious()
{
    checkOpen("MovePrevious");
    rs_->MovePrevious();
    loadMemos();
}

void QX_RecordSet::Requery()
{
    checkOpen("Requery");
    // Kept as the layer's own 0-based position; a negative one means there was no current row, and
    // then no return is tried.
    const long remembered = rs_->AbsolutePosition();
    rs_->Requery();
    // Back to the row of the same position; a set that came back empty keeps no current row, and one
    // that shrank stops at its last row.
    if (remembered >= 0 && !rs_->Eof()) {
        rs_->MoveFirst();
        // With 4 remembered and three rows left, the walk passes 0, 1 and 2, meets the end and
        // steps back to 2.
        while (rs_->AbsolutePosition() < remembered) {
            rs_->MoveNext();
            if (rs_->Eof()) {
                rs_->MovePrevious();
                break;
            }
        }
    }
    // This binds the memo columns too, so it must come before the memos are cleared and loaded.
    // The clearing matters when no row is current, since loadMemos then changes nothing.
    bindMembers();
    // The memo members were bound to their whole columns: they get their leading parts again.
    for (int i = 0; i < memos_.size(); ++i)
        if (memos_[i])
            memos_[i]->setValue(rt::Variant());
    loadMemos();
}

OP_ExpressionsPtr QX_RecordSet::ObjectFields()
{
    auto list = members_->ToVariables();
    setFields(list);
    return list;
}

const rt::MemberTable* QX_RecordSet::memberTable() const
{
    // Built once on the first call and shared by all instances; it starts as a copy of the
    // database-object contract, to which the record-set members are added.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(DB_Object::contractTable());
        using R = QX_RecordSet;
        QX_AddRecordsetMembers<R>(t);
        t.method<R>("Initialise", [](R& s, rt::Args& a) {
            const rt::Variant v = a.value(0);
            // An argument that is no object is passed on as null, for which Initialise raises
            // errObjectNotSet.
            s.Initialise(v.isObject() ? v.as<dao::Recordset>() : nullptr);
            return rt::Variant();
        });
        t.property<R>("uses", [](R& s) { return rt::Variant(rt::ObjectPtr(s.uses())); },
                      [](R& s, const rt::Variant& v) { s.setUses(v.isObject() ? v.as<DB_Objects>() : nullptr); });
        return t;
    }();
    return &table;
}
