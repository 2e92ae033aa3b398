#include "contacts/records/clsLoadCustChildren.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/Database.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

bool loadChildrenBlank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::Contacts); }

// Whether the table's rows are keyed by an entity key handed out from EntityMaxId: the table is an
// entity's (named like it, with the key column of that name) and the key's dictionary field is
// neither a text nor of a sub-type (such as a number the database gives).
bool loadChildrenAllocatedKey(const QString& table, const QStringList& columns)
{
    if (!columns.contains(table, Qt::CaseInsensitive))
        return false;
    auto& state = LibraryState::instance();
    if (!state.EntityNames)
        rt::tryRun([] { modGlobals::LoadEntityNames(); });
    bool entity = false;
    if (state.EntityNames)
        for (const rt::Variant& e : *state.EntityNames)
            entity = entity || RecordValues::same(e.toString(), table);
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr key = fields ? fields->item(table) : nullptr;
    return entity && key && key->dataType() != 10 && key->subType().trimmed().isEmpty();
}

// The value bound for a member where it already holds a value of its field's kind, as its literal
// writes it (a blank one as Null); false when the literal is the way (a text in a number's column).
bool loadChildrenParam(const QX_DataMemberPtr& m, rt::Variant& param)
{
    const QX_FieldPtr field = m->Field();
    if (!field)
        return false;
    const rt::Variant& value = m->Value();
    if (Proc::IsBlank(value, Proc::Flavour::Framework)) {
        param = rt::Variant::null();
        return true;
    }
    switch (field->dataType()) {
    case 1:
        if (!value.isBool() && !value.isNumber())
            return false;
        break;
    case 3:
    case 4:
    case 7:
        if (!value.isNumber())
            return false;
        break;
    case 8:
    case 25:
        if (!value.isDate())
            return false;
        break;
    case 10:
    case 12:
        if (!value.isString())
            return false;
        break;
    default:
        return false;
    }
    return clsObjGeneral::ParamOf(field->dataType(), value, param);
}

}  // namespace

clsLoadCustChildren::clsLoadCustChildren() = default;
clsLoadCustChildren::~clsLoadCustChildren() = default;

void clsLoadCustChildren::Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr&, const std::shared_ptr<QX_IRecordset>& rs)
{
    mFields = QX_DataMembers::create();
    const auto source = rs ? rs->Fields() : nullptr;
    for (int i = 1; source && i <= source->Count(); ++i) {
        const QX_DataMemberPtr m = source->item(i);
        if (!m || mFields->item(m->Name()))
            continue;
        const QX_DataMemberPtr copy = m->Copy();
        copy->setIsUpdateable(true);
        mFields->Add(copy, copy->Name());
    }
    const QString display = LibraryState::instance().MainEntityName() + QStringLiteral("_Name");
    QX_DataMemberPtr m = mFields->item(display);
    if (!m)
        m = mFields->AddNew(display);
    m->setIsUpdateable(true);
}

rt::CollectionPtr clsLoadCustChildren::CommandsList()
{
    auto list = rt::Collection::create();
    list->Add(rt::Variant(QStringLiteral("AddNew")));
    return list;
}

void clsLoadCustChildren::AddNew(const rt::CollectionPtr&)
{
    for (int i = 1; mFields && i <= mFields->Count(); ++i)
        mFields->item(i)->setValue(rt::Variant::null());
}

void clsLoadCustChildren::Update()
{
    const QString main = LibraryState::instance().MainEntityName();
    const QString source = QStringLiteral("clsLoadCustChildren::Update");
    if (!mFields || !dbo)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("Bind was not called"));
    const QX_DataMemberPtr key = mFields->item(main);
    if (key && loadChildrenBlank(key->Value())) {
        const QX_DataMemberPtr display = mFields->item(main + QStringLiteral("_Name"));
        if (!display || loadChildrenBlank(display->Value())) {
            const auto fields = QX_LibGlobals::QX_Fields();
            const QX_FieldPtr f = fields ? fields->item(main + QStringLiteral("_Name")) : nullptr;
            rt::raise(19876, source, (f ? f->Caption() : main + QStringLiteral("_Name")) + QStringLiteral(" is blank"));
        }
        const QString name = RecordValues::text(display->Value());
        if (!lastName_.isEmpty() && RecordValues::same(name, lastName_)) {
            key->setValue(rt::Variant(int(lastKey_)));
        } else {
            const rt::Variant found = customers_.Find(display);
            lastName_ = name;
            lastKey_ = long(RecordValues::number(found));
            key->setValue(found);
        }
        if (loadChildrenBlank(key->Value()) || RecordValues::number(key->Value()) == 0)
            rt::raise(19876, source, main + QStringLiteral(" is not in database"));
    }
    if (CheckRow)
        CheckRow(*mFields);

    QStringList columns;
    if (dbo->Fields())
        for (const OP_ExpressionPtr& f : *dbo->Fields())
            columns << OP_Expression::textOf(f);
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No database open"));

    // A row of an entity whose key the sheet does not give takes the next key of the entity's series,
    // so that later keys handed out for the entity do not fall on it. The key and the row go in one
    // transaction: a failed insert gives the key back.
    const QString table = dbo->Name();
    const QX_DataMemberPtr rowKey = mFields->item(table);
    const bool allocate = (!rowKey || loadChildrenBlank(rowKey->Value())) && loadChildrenAllocatedKey(table, columns);
    const auto db = allocate ? QX_LibGlobals::QX_DB() : nullptr;
    if (db)
        db->BeginTrans();
    try {
        QStringList names, checked;
        dao::Params checkedValues;
        QList<QX_DataMemberPtr> written;  // by column; none for an allocated key without a member
        rt::Variant allocatedKey;
        if (db) {
            if (!mObj)
                mObj = clsObjGeneral::create();
            if (!RecordValues::same(mObj->entName(), table))
                mObj->setEntName(table);
            const rt::Variant allocated = mObj->AllocateKey();
            if (rowKey)
                rowKey->setValue(allocated);
            else {
                names << table;
                written << nullptr;
                allocatedKey = allocated;
            }
        }
        for (int i = 1; i <= mFields->Count(); ++i) {
            const QX_DataMemberPtr m = mFields->item(i);
            // A Null member is left out, so that the column's default (a flag's No) applies.
            if (!columns.contains(m->Name(), Qt::CaseInsensitive) || m->Value().isNull())
                continue;
            names << m->Name();
            written << m;
            checked << m->Name();
            checkedValues << m->Value();
        }
        // A text longer than its column holds fails the row (3163), as a record set's write does.
        QX_Lib::QX_CheckFieldSizes(table, checked, checkedValues);
        // On a database file each value is bound as its literal would write it, so that the statement,
        // the same for the rows that give the same columns, is prepared once; otherwise (a value the
        // renderer writes another way, a server) the values are written into the statement.
        bool bound = false;
        if (clsObjGeneral::OnFile()) {
            dao::Params params;
            bool all = true;
            for (int c = 0; c < written.size() && all; ++c) {
                const QX_DataMemberPtr& m = written[c];
                rt::Variant param;
                if (!m)
                    all = clsObjGeneral::ParamOf(4, allocatedKey, param);
                else
                    all = loadChildrenParam(m, param);
                params << param;
            }
            if (all) {
                QStringList markers;
                for (int c = 0; c < names.size(); ++c)
                    markers << QStringLiteral("?");
                bound = database->ExecuteBound(QStringLiteral("INSERT INTO ") + table + QStringLiteral("(") +
                                                   names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                                   markers.join(QStringLiteral(", ")) + QStringLiteral(")"),
                                               params);
            }
        }
        if (!bound) {
            QStringList values;
            for (const QX_DataMemberPtr& m : written)
                values << (m ? OP_Lib::OP_DataMemberToSQL(m) : OP_Lib::OP_WrapForSQL(4, allocatedKey));
            database->Execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral("(") + names.join(QStringLiteral(", ")) +
                              QStringLiteral(") VALUES (\n") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
        if (db)
            db->CommitTrans();
    } catch (...) {
        if (db) {
            rt::tryRun([&] { db->Rollback(); });
            if (rowKey)
                rt::tryRun([&] { rowKey->setValue(rt::Variant::null()); });
        }
        throw;
    }
}

const rt::MemberTable* clsLoadCustChildren::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using L = clsLoadCustChildren;
        t.property<L>("mFields", [](L& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<L>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
