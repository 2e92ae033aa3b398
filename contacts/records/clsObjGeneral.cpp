#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/NewRecordDefaults.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/dao/Cursor.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <QRandomGenerator>
#include <chrono>
#include <cmath>
#include <thread>

namespace Clientbook {

namespace {

const QString kObjUpdate = QStringLiteral("clsObjGeneral::Update");

// How long one attempt waits for the write lock: long enough that another station's short
// transaction ends within it even on a busy machine (two stations adding at full speed otherwise
// starve each other into the give-up), short enough that ten attempts with their pauses end within
// about six seconds.
constexpr int kLockAttemptMs = 400;

bool objBlank(const rt::Variant& v) { return Proc::IsBlank(v); }

QString objTextLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

bool objHasField(const QString& object, const QString& column)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    const DB_ObjectPtr o = objects ? objects->item(object) : nullptr;
    if (!o || !o->Fields())
        return false;
    for (const OP_ExpressionPtr& f : *o->Fields())
        if (RecordValues::same(OP_Expression::textOf(f), column))
            return true;
    return false;
}

// Whether the table itself has the column (the dictionary may list a column the file lacks).
bool objTableHasColumn(const std::shared_ptr<dao::Database>& db, const QString& table, const QString& column)
{
    bool found = false;
    rt::tryRun([&] {
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"), dao::dbOpenSnapshot);
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            found = found || RecordValues::same(rs->Fields()->Item(i)->Name(), column);
        rs->Close();
    });
    return found;
}

void objAdd(const rt::CollectionPtr& c, const QString& name)
{
    if (c && !c->Exists(name))
        rt::tryRun([&] { c->Add(rt::Variant(name), name); });
}

std::shared_ptr<QX_ITracer> objTracer()
{
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] {
        auto app = QX_LibGlobals::QX_Application();
        if (!app)
            return;
        auto args = rt::Collection::create();
        args->Add(rt::Variant(QStringLiteral("Clientbook.clsObjGeneral")));
        args->Add(rt::Variant(QStringLiteral("QX_IAppObject_Update")));
        args->Add(rt::Variant(QString()));
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

void objAction(QX_ITracer* tracer, const QString& text)
{
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

std::shared_ptr<dao::Database> objDatabase()
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kObjUpdate, QStringLiteral("No database is open"));
    return db;
}

// A database file (SQLite, "ACCESS" dialect): its statements take bound values and are kept prepared.
bool objOnFile(const std::shared_ptr<dao::Database>& db)
{
    const QString type = QX_LibGlobals::DB_DatabaseType();
    return db && db->Connect().isEmpty() && (type.isEmpty() || RecordValues::same(type, QStringLiteral("ACCESS")));
}

// The schema that holds a table of a database file as a statement names it without one (the file's
// own tables are "main"; a linked table is in the attached file's schema), as a record set over the
// table finds it for its updates. Empty when there is none (a view, a query).
QString objSchemaOf(const std::shared_ptr<dao::Database>& db, const QString& table)
{
    QString schema;
    rt::tryRun([&] {
        const auto cursor = db->backend()->openCursor(
            QStringLiteral("SELECT * FROM ") + DB_Object::sqlName(table) + QStringLiteral(" WHERE 1=0"), {}, true);
        if (cursor->hasRowKey() && RecordValues::same(cursor->updateTable(), table))
            schema = cursor->updateSchema();
        cursor->close();
    });
    return schema;
}

// The value bound in place of the literal the SQL renderer writes for a value of a field of dataType:
// the same conversion (a Boolean as -1 or 0, whole numbers as they are, a date as its date, texts as
// text). False for what the renderer would write otherwise (a whole-number field given a text or a
// fraction, other types): the caller then writes its statement as before.
bool objParam(int dataType, const rt::Variant& value, rt::Variant& out)
{
    if (value.isObject() || value.isError())
        return false;
    try {
        switch (dataType) {
        case 1:
            out = rt::Variant(value.toBool());
            return true;
        case 3:
        case 4: {
            const rt::VarType t = value.type();
            if (t == rt::VarType::Double || t == rt::VarType::Single) {
                // A designed default read as a number ("1" for a price level): a whole one in range.
                const double d = value.toDouble();
                if (d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
                    return false;
                out = rt::Variant(std::int32_t(d));
                return true;
            }
            if (t != rt::VarType::Integer && t != rt::VarType::Long && t != rt::VarType::Byte)
                return false;
            out = rt::Variant(std::int32_t(value.toLong()));
            return true;
        }
        case 7:
            if (!value.isNumber())
                return false;
            out = rt::Variant(value.toDouble());
            return true;
        case 8:
        case 25:
            out = rt::Variant::date(value.toDate().serial);
            return true;
        case 10:
        case 12:
            out = rt::Variant(value.toString());
            return true;
        default:
            return false;
        }
    } catch (const rt::RuntimeError&) {
        return false;
    }
}

// Proc::IsBlank as the generic editor tests a value it writes, answered at once for numbers, dates,
// Booleans (never blank) and texts that begin with neither a blank nor the "*" of the blank marker.
bool objBlankValue(const rt::Variant& value)
{
    if (value.isNumber() || value.isBool() || value.isDate())
        return false;
    if (const QString* text = std::get_if<QString>(&value.raw()))
        if (!text->isEmpty() && text->front() != u' ' && text->front() != u'*')
            return false;
    return Proc::IsBlank(value, Proc::Flavour::DataLibrary);
}

// The stamp the generic editor gives a field on every write: the time (a TimeStamp of type 25) or
// the user (a UserStamp of type 10). False for other fields.
bool objStampOf(const QX_FieldPtr& field, rt::Variant& stamp) { return ObjGeneral::StampOf(field, stamp); }


}  // namespace

clsObjGeneral::clsObjGeneral()
{
    rt::tryRun([&] { inner_ = ObjGeneral::create(); });
    if (inner_) {
        inner_->Protected = rt::Collection::create(rt::Collection::Policy::Lenient);
        objAdd(inner_->Protected, QStringLiteral("User_Modified"));
        objAdd(inner_->Protected, QStringLiteral("When_Modified"));
    }
    rt::tryRun([] { IsReplica(); });
}

clsObjGeneral::~clsObjGeneral() = default;

bool clsObjGeneral::OnFile() { return objOnFile(QX_LibGlobals::QX_DB()); }

bool clsObjGeneral::ParamOf(int dataType, const rt::Variant& value, rt::Variant& out) { return objParam(dataType, value, out); }

double clsObjGeneral::NextKey(double maxId, int stationCount, int stationId)
{
    const double count = stationCount > 0 ? stationCount : 1;
    return (std::floor(maxId / count) + 1) * count + stationId;
}

QString clsObjGeneral::MaxIdQuery(const QString& databaseType, const QString& entity)
{
    const QString where = QStringLiteral(" WHERE Entity=") + objTextLiteral(entity);
    if (RecordValues::same(databaseType, QStringLiteral("SQLSRV")))
        return QStringLiteral("SELECT * FROM EntityMaxId WITH (UPDLOCK, ROWLOCK)") + where;
    if (RecordValues::same(databaseType, QStringLiteral("ORACLE")))
        return QStringLiteral("SELECT * FROM EntityMaxId") + where + QStringLiteral(" FOR UPDATE");
    return QStringLiteral("SELECT * FROM EntityMaxId") + where;
}

bool clsObjGeneral::IsReplica()
{
    auto& state = LibraryState::instance();
    if (state.ReplicaMode == LibraryState::Replica::Unknown) {
        const rt::Variant v = modGlobals::GetParameter(QStringLiteral("IsReplica"));
        const bool yes = !v.isNull() && !v.isEmpty() && RecordValues::same(v.toString(), QStringLiteral("Yes"));
        state.ReplicaMode = yes ? LibraryState::Replica::Yes : LibraryState::Replica::No;
    }
    return state.ReplicaMode == LibraryState::Replica::Yes;
}

// ---- Properties --------------------------------------------------------------------------------------

QString clsObjGeneral::entName() const { return inner_->entName; }

void clsObjGeneral::setEntName(const QString& name)
{
    inner_->entName = name;
    inner_->tableName = name;
    if (!inner_->Protected)
        inner_->Protected = rt::Collection::create(rt::Collection::Policy::Lenient);
    const QString main = LibraryState::instance().MainEntity;
    if (!main.isEmpty())
        objAdd(inner_->Protected, main);
    keyField_ = inner_->entName;
}

bool clsObjGeneral::InsOrReplace() const { return inner_->InsOrReplace; }
void clsObjGeneral::setInsOrReplace(bool flag) { inner_->InsOrReplace = flag; }

rt::CollectionPtr clsObjGeneral::Protected() const { return inner_->Protected; }

void clsObjGeneral::setProtected(const rt::CollectionPtr& names)
{
    inner_->Protected = names ? names : rt::Collection::create(rt::Collection::Policy::Lenient);
    objAdd(inner_->Protected, QStringLiteral("User_Modified"));
    objAdd(inner_->Protected, QStringLiteral("When_Modified"));
}

rt::CollectionPtr clsObjGeneral::uid() const { return inner_->Uid; }
void clsObjGeneral::setUid(const rt::CollectionPtr& names) { inner_->Uid = names; }

void clsObjGeneral::setMatch(const QString& condition)
{
    matchSet_ = true;
    match_ = condition.trimmed();
}

void clsObjGeneral::ClearMatch()
{
    matchSet_ = false;
    match_.clear();
}

bool clsObjGeneral::InsertMode() { return inner_->InsertMode(); }

std::shared_ptr<QX_DataMember> clsObjGeneral::KeyMember() const
{
    return mFields && !keyField_.isEmpty() ? mFields->item(keyField_) : nullptr;
}

// ---- Binding and the designed field flags ------------------------------------------------------------

void clsObjGeneral::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                         const std::shared_ptr<QX_IRecordset>& rs)
{
    inner_->Bind(desc, fieldsList, rs);
    mFields = inner_->mFields;
    mandatory_.clear();
    unshownMandatory_.clear();
    userValues_.clear();
    defaults_.clear();
    defaultsRead_ = false;
    added_ = false;
    plan_.reset();
    // The prepared insert writes what the generic editor would: not with columns fixed by the enquiry,
    // a column the database numbers, or a unique key other than the allocated key, which the editor
    // checks by look-ups of its own.
    plainInsert_ = !inner_->autoField && !(desc && desc->Fixed() && desc->Fixed()->Count() > 0);
    if (plainInsert_) {
        const auto objects = QX_LibGlobals::DB_Objects();
        const DB_ObjectPtr object = objects ? objects->item(inner_->tableName) : nullptr;
        plainInsert_ = object != nullptr;
        if (object)
            for (const rt::Variant& k : *object->Uids()) {
                const auto key = k.as<OP_Expressions>();
                if (!key || key->Count() != 1 || !RecordValues::same(OP_Expression::textOf(key->item(1)), keyField_))
                    plainInsert_ = false;
            }
    }
    if (!objHasField(QStringLiteral("SetFields"), QStringLiteral("IsMandatory")))
        return;
    LoadFieldMaps();
    const auto& map = LibraryState::instance().MandatoryFieldMap;
    auto mandatory = [&](const QX_DataMemberPtr& m) {
        bool flagged = false;
        rt::tryRun([&] {
            const QString field = m->Field() ? m->Field()->Name() : m->Name();
            const QString key = inner_->entName + QLatin1Char('-') + field;
            flagged = map && map->Exists(key) && map->Item(rt::Variant(key)).toString().startsWith(QLatin1Char('1'));
        });
        return flagged;
    };
    const int count = mFields ? mFields->Count() : 0;
    mandatory_.fill(false, count);
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            mandatory_[i - 1] = mandatory(m);
    const auto& unshown = inner_->UnshownMembers();
    for (int i = 1; unshown && i <= unshown->Count(); ++i)
        if (mandatory(unshown->item(i)))
            unshownMandatory_ << i;
}

void clsObjGeneral::LoadFieldMaps()
{
    auto& state = LibraryState::instance();
    const auto db = objDatabase();
    // A column the file lacks switches its rule off: the map stays empty.
    if (!state.MandatoryFieldMap && !objTableHasColumn(db, QStringLiteral("SetFields"), QStringLiteral("IsMandatory")))
        state.MandatoryFieldMap = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!state.DefaultValueMap && !objTableHasColumn(db, QStringLiteral("SetFields"), QStringLiteral("DefValue")))
        state.DefaultValueMap = rt::Collection::create(rt::Collection::Policy::Lenient);
    if (!state.MandatoryFieldMap) {
        auto map = rt::Collection::create(rt::Collection::Policy::Lenient);
        const auto rs = db->OpenRecordset(
            QStringLiteral("SELECT IsMandatory, Field, Entity FROM SetFields WHERE (IsMandatory<>0 )"), dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString key = rs->value(2).toString() + QLatin1Char('-') + rs->value(1).toString();
            if (!map->Exists(key))
                map->Add(rt::Variant(QStringLiteral("10")), key);
        }
        rs->Close();
        state.MandatoryFieldMap = map;
    }
    if (!state.DefaultValueMap && objHasField(QStringLiteral("SetFields"), QStringLiteral("DefValue"))) {
        if (!state.EntityNames)
            rt::tryRun([] { modGlobals::LoadEntityNames(); });
        auto map = rt::Collection::create(rt::Collection::Policy::Lenient);
        const rt::CollectionPtr entities = state.EntityNames ? state.EntityNames : rt::Collection::create();
        for (const rt::Variant& e : *entities) {
            const QString entity = e.toString();
            auto defaults = rt::Collection::create(rt::Collection::Policy::Lenient);
            const auto rs = db->OpenRecordset(
                QStringLiteral("SELECT Field, DefValue FROM SetFields WHERE Entity=") + objTextLiteral(entity), dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext()) {
                const rt::Variant def = rs->value(1);
                const QString field = rs->value(0).toString();
                if (!defaults->Exists(field))
                    defaults->Add(rt::Variant(def.isNull() || def.isEmpty() ? QString() : def.toString()), field);
            }
            rs->Close();
            if (!map->Exists(entity))
                map->Add(rt::Variant(rt::ObjectPtr(defaults)), entity);
        }
        state.DefaultValueMap = map;
    }
}

void clsObjGeneral::ApplyFieldFlags()
{
    const int count = mFields ? mFields->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (!m)
            continue;
        if (RecordValues::same(m->Name(), inner_->entName) && m->Field() && m->Field()->dataType() == 4)
            m->setIsUpdateable(false);
        if (i - 1 < mandatory_.size() && mandatory_[i - 1])
            m->setIsMandatory(true);
    }
    // A mandatory column the window does not show must be given all the same (a default may give it).
    const auto& unshown = inner_->UnshownMembers();
    for (int position : unshownMandatory_)
        if (const QX_DataMemberPtr m = unshown ? unshown->item(position) : nullptr)
            m->setIsMandatory(true);
}

QX_DataMemberPtr clsObjGeneral::StartMember(const QString& name) const
{
    if (const QX_DataMemberPtr m = mFields ? mFields->item(name) : nullptr)
        return m;
    const QX_DataMemberPtr m = inner_->RecordMember(name);
    return m && objBlank(m->Value()) ? m : nullptr;
}

void clsObjGeneral::ApplyDefaultValues()
{
    const QX_DataMemberPtr key = KeyMember();
    if (!key || !(key->Value().isNull() || key->Value().isEmpty()))
        return;
    const auto& map = LibraryState::instance().DefaultValueMap;
    if (!map || !map->Exists(keyField_))
        return;
    const auto convert = QX_LibGlobals::QX_Convert();
    if (!convert)
        return;
    // The map is loaded once and never changes: the members that have a default are found once, those
    // the record set shows and the record's others.
    if (!defaultsRead_) {
        defaultsRead_ = true;
        const auto defaults = map->Item(rt::Variant(keyField_)).as<rt::Collection>();
        auto note = [&](const QX_DataMemberPtr& m, bool shown) {
            rt::tryRun([&] {
                const QString text = defaults->Exists(m->Name()) ? defaults->Item(rt::Variant(m->Name())).toString() : QString();
                if (!text.trimmed().isEmpty())
                    defaults_.push_back({m, text, shown});
            });
        };
        const int count = mFields && defaults ? mFields->Count() : 0;
        for (int i = 1; i <= count; ++i)
            note(mFields->item(i), true);
        const auto& unshown = inner_->UnshownMembers();
        for (int i = 1; defaults && unshown && i <= unshown->Count(); ++i)
            note(unshown->item(i), false);
    }
    for (const DefaultValue& entry : defaults_) {
        // A column not shown keeps the value the enquiry gave it.
        if (!entry.shown && !objBlank(entry.member->Value()))
            continue;
        rt::tryRun([&] { entry.member->setValue(convert->fromString(entry.member->Field(), entry.text)); });
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

void clsObjGeneral::Edit()
{
    inner_->Edit();
    ApplyDefaultValues();
    ApplyFieldFlags();
    added_ = false;
}

void clsObjGeneral::AddNew(const rt::CollectionPtr& Defaults)
{
    (void)Defaults;  // context values come through the enquiry's fixed clause
    if (IsReplica())
        rt::raise(18503, QStringLiteral("clsObjGeneral::AddNew"), QStringLiteral("Adding records not allowed"));
    inner_->AddNew(nullptr);
    // A window showing one record has that record's key in its enquiry: the new row takes the
    // enquiry's other values, never the key, and so it gets its default values too.
    const QX_DataMemberPtr key = KeyMember();
    if (key)
        rt::tryRun([&] { key->setValue(rt::Variant::null()); });
    ApplyDefaultValues();
    if (newRecordDefaults_)
        NewRecordDefaults::Apply([this](const QString& name) { return StartMember(name); },
                                 [this](const QString& column) {
                                     auto at = userValues_.find(column);
                                     if (at == userValues_.end())
                                         at = userValues_.insert(column, NewRecordDefaults::UserValue(column));
                                     return at.value();
                                 });
    ApplyFieldFlags();
    if (key)
        rt::tryRun([&] { key->setValue(rt::Variant::null()); });
    // The reference to the main entity is protected so that a stored row's customer is not typed
    // over; a new row that its context gave none has it chosen.
    rt::tryRun([&] {
        const QString main = LibraryState::instance().MainEntity;
        const QX_DataMemberPtr owner = main.isEmpty() || RecordValues::same(main, keyField_) || !mFields ? nullptr : mFields->item(main);
        if (owner && !RecordValues::hasValue(owner->Value()))
            owner->setIsUpdateable(true);
    });
    // What the new row starts with, its defaults included, is noted by each member's set count: a
    // member given a value after this counts as given even when the value equals its default, and a
    // replace assigns only the given members, so that a stored row it matches keeps every other column.
    const int count = mFields ? mFields->Count() : 0;
    addedSets_.resize(count);
    for (int i = 1; i <= count; ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            addedSets_[i - 1] = m->SetCount();
    added_ = true;
}

bool clsObjGeneral::givenAt(int position) const
{
    if (!added_ || position < 1 || position > addedSets_.size() || !mFields)
        return true;
    const QX_DataMemberPtr m = mFields->item(position);
    return !m || m->SetCount() != addedSets_[position - 1];
}

bool clsObjGeneral::IsGiven(const QX_DataMemberPtr& member) const
{
    for (int i = 1; member && mFields && i <= mFields->Count(); ++i)
        if (mFields->memberAt(i) == member)
            return givenAt(i);
    return true;
}

void clsObjGeneral::setStartValue(const QString& member, const rt::Variant& value)
{
    const int count = mFields ? mFields->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (!m || !RecordValues::same(m->Name(), member))
            continue;
        // A value given already wins over a start value, as over a default.
        if (givenAt(i) && added_)
            return;
        m->setValue(value);
        if (i <= addedSets_.size())
            addedSets_[i - 1] = m->SetCount();
        return;
    }
}

void clsObjGeneral::Delete()
{
    if (IsReplica())
        rt::raise(18503, QStringLiteral("clsObjGeneral::Delete"), QStringLiteral("Record deletion is not allowed"));
    inner_->Delete();
}

rt::CollectionPtr clsObjGeneral::CommandsList()
{
    const rt::CollectionPtr list = inner_->CommandsList();
    if (list && IsReplica())
        for (const char* command : {"AddNew", "Delete"})
            if (list->Exists(QLatin1String(command)))
                list->Remove(rt::Variant(QLatin1String(command)));
    return list;
}

void clsObjGeneral::Substitute(const std::shared_ptr<QX_IRecordset>& rs)
{
    inner_->Old_Values = rt::Collection::create(rt::Collection::Policy::Lenient);
    const auto fields = rs ? rs->Fields() : nullptr;
    for (int i = 1; fields && i <= fields->Count(); ++i) {
        const QX_DataMemberPtr f = fields->item(i);
        if (!f)
            continue;
        if (const QX_DataMemberPtr m = mFields ? mFields->item(f->Name()) : nullptr)
            m->setValue(f->Value());
        if (!inner_->Old_Values->Exists(f->Name()))
            inner_->Old_Values->Add(f->Value(), f->Name());
    }
    inner_->Mode = 0;
}

// ---- Writing -----------------------------------------------------------------------------------------

void clsObjGeneral::Update()
{
    const auto tracer = objTracer();
    objAction(tracer.get(), QStringLiteral("Checking datatype"));
    const QX_DataMemberPtr key = KeyMember();
    const auto fields = QX_LibGlobals::QX_Fields();
    const auto field = fields && !keyField_.isEmpty() ? fields->item(keyField_) : nullptr;
    const bool allocate = inner_->Mode == 2 && key && field && field->dataType() != 10 &&
                          field->subType().trimmed().isEmpty() && objBlank(key->Value());
    if (!allocate) {
        // The generic editor checks the required values before it writes.
        objAction(tracer.get(), QStringLiteral("Performing Update"));
        inner_->Update();
        objAction(tracer.get(), QStringLiteral("Done"));
        return;
    }
    // A matched row is updated in the columns given only: nothing else of it is required.
    if (inner_->InsOrReplace && ReplaceExisting(tracer.get())) {
        objAction(tracer.get(), QStringLiteral("Done"));
        return;
    }
    // A required value left blank is refused before a key is taken for the new row.
    inner_->CheckRequired();
    AllocateAndWrite(tracer.get());
    objAction(tracer.get(), QStringLiteral("Done"));
}

bool clsObjGeneral::ReplaceExisting(QX_ITracer* tracer)
{
    (void)tracer;
    const QX_DataMemberPtr key = KeyMember();
    rt::Variant found;
    if (matchSet_) {
        // The caller's condition; without one the row is a new one.
        if (!match_.isEmpty())
            found = QX_Lib::QXLookup(QStringLiteral("MIN(") + DB_Object::sqlName(keyField_) + QLatin1Char(')'),
                                     DB_Object::sqlName(keyField_), match_);
    } else {
        // The natural key's members with their values now: on a database file one prepared look-up.
        QStringList columns;
        QVector<rt::Variant> values;
        for (const rt::Variant& u : *inner_->Uid)
            if (const QX_DataMemberPtr m = mFields->item(u.toString())) {
                columns << u.toString();
                values << m->Value();
            }
        if (!plainInsert_ || columns.isEmpty() || !FindKey(keyField_, keyField_, columns, values, found)) {
            QString where = inner_->GetWhereClause();
            if (where.startsWith(QLatin1String(" WHERE ")))
                where = where.mid(7);
            // Without a natural key to match there is no row to replace (an empty criterion would match any).
            if (where.trimmed().isEmpty())
                return false;
            found = QX_Lib::QXLookup(keyField_, keyField_, where);
        }
    }
    if (found.isNull() || found.isEmpty()) {
        key->setValue(rt::Variant::null());
        return false;
    }
    key->setValue(found);
    QStringList stamped;
    if (const QX_DataMemberPtr user = mFields->item("User_Modified")) {
        rt::Variant id;
        rt::tryRun([&] {
            if (const rt::ObjectPtr pair = ::modGlobals::GetGlobalObject(QStringLiteral("userId"), QStringLiteral("OP_Pair")))
                id = pair->defaultValue();
        });
        user->setValue(id);
        stamped << user->Name();
    }
    if (const QX_DataMemberPtr when = mFields->item("When_Modified")) {
        when->setValue(rt::Variant(rt::Now()));
        stamped << when->Name();
    }
    // Only the members given a value after AddNew, those equal to a default included (and the stamps):
    // the other columns of the matched row keep what they hold.
    QStringList sets, setNames;
    dao::Params setValues;
    for (int i = 1; i <= mFields->Count(); ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (!m || RecordValues::same(m->Name(), keyField_) || !inner_->fieldsList->Exists(m->Name()))
            continue;
        if (!givenAt(i) && !stamped.contains(m->Name(), Qt::CaseInsensitive))
            continue;
        sets << DB_Object::sqlName(m->Name()) + QLatin1Char('=') + OP_Lib::OP_DataMemberToSQL(m);
        setNames << m->Name();
        setValues << m->Value();
    }
    // The matched row keeps what it holds when a value does not fit its column.
    QX_Lib::QX_CheckFieldSizes(keyField_, setNames, setValues);
    if (!sets.isEmpty())
        objDatabase()->Execute(QStringLiteral("UPDATE ") + DB_Object::sqlName(keyField_) + QStringLiteral(" SET ") +
                                   sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + DB_Object::sqlName(keyField_) +
                                   QLatin1Char('=') + OP_Lib::OP_DataMemberToSQL(key),
                               dao::dbFailOnError);
    inner_->Mode = 0;
    return true;
}

void clsObjGeneral::LockDatabase(QX_ITracer* tracer)
{
    const auto db = objDatabase();
    objAction(tracer, QStringLiteral("Locking EntityMaxId"));
    for (int attempt = 1; attempt <= 10; ++attempt) {
        try {
            db->BeginTrans(kLockAttemptMs);
            return;
        } catch (const rt::RuntimeError& e) {
            if (e.number() != dao::errLocked)
                throw;
        }
        objAction(tracer, QStringLiteral("Checking the database lock status"));
        rt::tryRun([] {
            if (auto app = QX_LibGlobals::QX_Application())
                app->ReportStatus(QStringLiteral("Database is locked"), false);
        });
        if (attempt < 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(
                std::lround(100 + QRandomGenerator::global()->generateDouble() * 100)));
    }
    objAction(tracer, QStringLiteral("Raising error"));
    rt::raise(18400, kObjUpdate, QStringLiteral("The database is locked by another user. Please try again later."));
}

double clsObjGeneral::ReadMaxId(QX_ITracer* tracer)
{
    const auto db = objDatabase();
    // A database file reads the row with its row key, in SQLite's own words (nothing to rewrite), so
    // that StoreMaxId writes it back by a statement kept prepared.
    const bool onFile = objOnFile(db);
    maxIdRow_ = -1;
    for (;;) {
        objAction(tracer, QStringLiteral("Opening pessimistic recordset on EntityMaxId"));
        std::shared_ptr<dao::Recordset> rs;
        if (onFile)
            rt::tryRun([&] {
                rs = db->OpenRecordset(QStringLiteral("SELECT _rowid_ AS EntityMaxId_Row, * FROM EntityMaxId WHERE Entity=?"),
                                       {rt::Variant(keyField_)}, dao::dbOpenSnapshot, dao::dbSQLPassThrough);
            });
        const bool byRow = rs != nullptr;
        if (!rs)
            rs = db->OpenRecordset(MaxIdQuery(QX_LibGlobals::DB_DatabaseType(), keyField_), dao::dbOpenSnapshot);
        bool hasMaxId = false;
        for (int i = 0; i < rs->Fields()->Count(); ++i)
            hasMaxId = hasMaxId || RecordValues::same(rs->Fields()->Item(i)->Name(), QStringLiteral("MaxId"));
        if (!hasMaxId)
            rt::raise(15100, kObjUpdate, QStringLiteral("This database is not compatible with this version of the program  "));
        if (!rs->Eof()) {
            const double maxId = RecordValues::number(rs->value(QStringLiteral("MaxId")));
            if (byRow)
                maxIdRow_ = qint64(RecordValues::number(rs->value(0)));
            rs->Close();
            return maxId;
        }
        rs->Close();
        objAction(tracer, QStringLiteral("Adding MaxId for entity ") + keyField_);
        const QString keyName = DB_Object::sqlName(keyField_);
        const double highest = RecordValues::number(QX_Lib::QXLookup(QStringLiteral("MAX(") + keyName + QLatin1Char(')'), keyName, QString()));
        db->Execute(QStringLiteral("INSERT INTO EntityMaxId (Entity, MaxId) VALUES (") + objTextLiteral(keyField_) + QStringLiteral(", ") +
                        QString::number(qint64(highest)) + QLatin1Char(')'),
                    dao::dbFailOnError);
    }
}

void clsObjGeneral::StoreMaxId(double maxId)
{
    const auto db = objDatabase();
    const QString schema = maxIdRow_ >= 0 && objOnFile(db) ? objSchemaOf(db, QStringLiteral("EntityMaxId")) : QString();
    if (!schema.isEmpty())
        db->backend()->updateRow(schema, QStringLiteral("EntityMaxId"), maxIdRow_, {QStringLiteral("MaxId")},
                                 {rt::Variant(double(qint64(maxId)))});
    else
        db->Execute(QStringLiteral("UPDATE EntityMaxId SET MaxId=") + QString::number(qint64(maxId)) +
                        QStringLiteral(" WHERE Entity=") + objTextLiteral(keyField_),
                    dao::dbFailOnError);
}

bool clsObjGeneral::FindKey(const QString& table, const QString& keyColumn, const QStringList& columns,
                            const QVector<rt::Variant>& values, rt::Variant& found)
{
    const auto db = QX_LibGlobals::QX_DB();
    const auto fields = QX_LibGlobals::QX_Fields();
    if (columns.isEmpty() || columns.size() != values.size() || !fields || !objOnFile(db))
        return false;
    dao::Params params;
    // Which values are blank: with the names, what the statement's text depends on.
    QVector<bool> blank(columns.size());
    try {
        for (int i = 0; i < columns.size(); ++i) {
            const QX_FieldPtr field = fields->item(columns[i]);
            if (!field)
                return false;
            // As the renderer writes a blank value: the column is Null.
            blank[i] = Proc::IsBlank(values[i], Proc::Flavour::DataLibrary);
            if (blank[i])
                continue;
            rt::Variant param;
            if (!objParam(field->dataType(), values[i], param))
                return false;
            params << param;
        }
        // A load looks up row after row by the same names: the last text is kept.
        struct LastLookUp {
            QString table, keyColumn;
            QStringList columns;
            QVector<bool> blank;
            QString sql;
        };
        static thread_local LastLookUp last;
        if (last.sql.isEmpty() || last.table != table || last.keyColumn != keyColumn || last.columns != columns || last.blank != blank) {
            QStringList terms;
            for (int i = 0; i < columns.size(); ++i)
                terms << DB_Object::sqlName(columns[i]) + (blank[i] ? QStringLiteral(" IS NULL") : QStringLiteral("=?"));
            // SQLite's own words (nothing to rewrite in names, "=", "?" and IS NULL).
            last = LastLookUp{table, keyColumn, columns, blank,
                              QStringLiteral("SELECT ") + DB_Object::sqlName(keyColumn) + QStringLiteral(" FROM ") +
                                  DB_Object::sqlName(table) + QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "))};
        }
        const auto rs = db->OpenRecordset(last.sql, params, dao::dbOpenSnapshot, dao::dbSQLPassThrough);
        found = rs->Eof() ? rt::Variant::null() : rs->value(0);
        rs->Close();
    } catch (const rt::RuntimeError&) {
        return false;
    }
    return true;
}

struct clsObjGeneral::InsertPlan {
    struct Column {
        QString name;
        QX_DataMemberPtr member;  // null: a column the record has no member for
        QX_FieldPtr field;
        bool stamped = false;     // the generic editor stamps it on every write
    };
    std::shared_ptr<QX_DataMembers> members;  // the record it was made for, with its count then
    int count = 0;
    bool usable = false;                      // false: the generic editor writes every row
    QString schema;                           // of the table, as a statement names it
    QVector<Column> columns;
    // The record's member names as a keyed collection folds them, in member order: the values a
    // written row leaves are stored under them without folding each name again.
    QVector<QString> foldedNames;
};

namespace {

// Whether the key column is the table's whole primary key, so that the file itself refuses a second
// row of a key, as the generic editor's duplicate check would.
bool objKeyIsPrimary(const std::shared_ptr<dao::Database>& db, const QString& schema, const QString& table, const QString& key)
{
    bool primary = false;
    rt::tryRun([&] {
        const auto rs = db->OpenRecordset(QStringLiteral("SELECT SUM(pk > 0), SUM(pk > 0 AND name = ? COLLATE NOCASE) FROM pragma_table_info(?, ?)"),
                                          {rt::Variant(key), rt::Variant(table), rt::Variant(schema)}, dao::dbOpenSnapshot,
                                          dao::dbSQLPassThrough);
        primary = !rs->Eof() && rs->value(0).toLong() == 1 && rs->value(1).toLong() == 1;
        rs->Close();
    });
    return primary;
}

}  // namespace

bool clsObjGeneral::InsertPrepared()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!plainInsert_ || !mFields || !objOnFile(db) || inner_->autoField || mFields != inner_->mFields)
        return false;
    if (!plan_ || plan_->members != mFields || plan_->count != mFields->Count()) {
        const auto fields = QX_LibGlobals::QX_Fields();
        auto plan = std::make_shared<InsertPlan>();
        plan->members = mFields;
        plan->count = mFields->Count();
        plan_ = plan;
        if (!fields || !DB_Object::isSafeName(inner_->tableName))
            return false;
        plan->schema = objSchemaOf(db, inner_->tableName);
        if (plan->schema.isEmpty() || !objKeyIsPrimary(db, plan->schema, inner_->tableName, keyField_))
            return false;
        for (const rt::Variant& c : *inner_->fieldsList) {
            InsertPlan::Column column;
            column.name = c.toString();
            column.member = inner_->RecordMember(column.name);
            column.field = column.member ? column.member->Field() : fields->item(column.name);
            if (!column.field) {
                if (column.member)
                    return false;  // a member without a field: the generic editor reports it
                continue;
            }
            if (!DB_Object::isSafeName(column.name))
                return false;
            rt::Variant stamp;
            column.stamped = objStampOf(column.field, stamp);
            // A new row leaves a column it has no member for to its default, unless it is stamped.
            if (column.member || column.stamped)
                plan->columns << column;
        }
        plan->foldedNames.reserve(plan->count);
        for (int i = 1; i <= plan->count; ++i) {
            const QX_DataMemberPtr m = mFields->item(i);
            plan->foldedNames << (m ? rt::Collection::foldedKey(m->Name()) : QString());
        }
        plan->usable = true;
    }
    if (!plan_->usable)
        return false;
    // The generic editor writes nothing for a replaced row that holds only its natural key.
    if (inner_->InsOrReplace) {
        bool hasValue = false;
        for (int i = 1; i <= mFields->Count() && !hasValue; ++i) {
            const QX_DataMemberPtr m = mFields->item(i);
            hasValue = m && !objBlankValue(m->Value()) && !inner_->Uid->Exists(m->Name());
        }
        if (!hasValue)
            return false;
    }
    QStringList names;
    dao::Params params;
    for (const InsertPlan::Column& column : std::as_const(plan_->columns)) {
        rt::Variant value;
        if (column.stamped) {
            objStampOf(column.field, value);
            if (column.member) {
                column.member->setValue(value);
                column.member->RefreshScreen();
            }
        }
        if (column.member)
            value = column.member->Value();
        if (objBlankValue(value))
            continue;
        rt::Variant param;
        if (!objParam(column.field->dataType(), value, param))
            return false;
        names << column.name;
        params << param;
    }
    if (names.isEmpty())
        return false;
    // The file's own table, written as a record set writes a new row: the statement is kept prepared
    // per column set and the values are bound.
    try {
        db->backend()->insertRow(plan_->schema, inner_->tableName, names, params);
    } catch (const rt::RuntimeError&) {
        // Nothing was written: the generic editor writes the row again and reports what fails as it does.
        return false;
    }
    // As after the generic editor's write: an existing row whose values are those just written.
    inner_->Mode = 1;
    auto old = rt::Collection::create(rt::Collection::Policy::Lenient);
    old->reserve(mFields->Count());
    for (int i = 1; i <= mFields->Count(); ++i)
        if (const QX_DataMemberPtr m = mFields->item(i)) {
            const QString folded = plan_->foldedNames.value(i - 1);
            old->Add(m->Value(), folded.isEmpty() ? m->Name() : folded);
        }
    inner_->Old_Values = old;
    return true;
}

double clsObjGeneral::AdvanceMaxId(QX_ITracer* tracer)
{
    const auto db = objDatabase();
    const auto& state = LibraryState::instance();
    const bool onFile = objOnFile(db);
    advancedFrom_ = -1;
    if (onFile && storedMaxId_ >= 0) {
        const double next = NextKey(storedMaxId_, state.StationCount, state.StationId);
        db->Execute(QStringLiteral("UPDATE EntityMaxId SET MaxId=? WHERE Entity=? AND MaxId=?"),
                    {rt::Variant(double(qint64(next))), rt::Variant(keyField_), rt::Variant(storedMaxId_)}, dao::dbFailOnError);
        if (db->RecordsAffected() == 1) {
            advancedFrom_ = storedMaxId_;
            storedMaxId_ = next;
            return next;
        }
    }
    storedMaxId_ = -1;
    const double read = ReadMaxId(tracer);
    const double next = NextKey(read, state.StationCount, state.StationId);
    StoreMaxId(next);
    advancedFrom_ = double(qint64(read));
    if (onFile)
        storedMaxId_ = double(qint64(next));
    return next;
}

rt::Variant clsObjGeneral::AllocateKey()
{
    if (keyField_.isEmpty())
        rt::raise(rt::errObjectNotSet, QStringLiteral("clsObjGeneral::AllocateKey"), QStringLiteral("No entity"));
    const auto db = objDatabase();
    const QString keyName = DB_Object::sqlName(keyField_);
    LockDatabase(nullptr);
    try {
        double next = 0;
        for (int rebuilds = 0;; ++rebuilds) {
            next = AdvanceMaxId(nullptr);
            // A key the table already holds (EntityMaxId behind it): the row is rebuilt from the
            // highest key, at most twice, as after a duplicate on the write.
            const bool taken =
                !QX_Lib::QXLookup(QStringLiteral("1"), keyName, keyName + QLatin1Char('=') + QString::number(qint64(next))).isNull();
            if (!taken || rebuilds >= 2)
                break;
            db->Execute(QStringLiteral("DELETE FROM EntityMaxId WHERE Entity=") + objTextLiteral(keyField_), dao::dbFailOnError);
            storedMaxId_ = -1;
        }
        db->CommitTrans();
        return next <= 2147483647.0 ? rt::Variant(int(next)) : rt::Variant(next);
    } catch (...) {
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
}

void clsObjGeneral::AllocateAndWrite(QX_ITracer* tracer)
{
    const auto db = objDatabase();
    const QX_DataMemberPtr key = KeyMember();
    const QString keyName = DB_Object::sqlName(keyField_);
    // Inside the caller's transaction (a load writes its rows in batches) a row written by the kept
    // insert, one statement, needs no savepoint of its own: a failed write gives the key back by hand.
    // A savepoint per row costs a large load a third of its time. The generic editor, which may run
    // several statements, still writes under one.
    const bool light = plainInsert_ && objOnFile(db) && db->backend() && db->backend()->transactionDepth() > 0;
    if (!light)
        LockDatabase(tracer);
    double advancedTo = -1;  // light: the MaxId this row's allocation stored
    auto write = [&] {
        if (InsertPrepared())
            return;
        if (!light) {
            inner_->Update();
            return;
        }
        db->BeginTrans();
        try {
            inner_->Update();
            db->CommitTrans();
        } catch (...) {
            rt::tryRun([&] { db->Rollback(); });
            throw;
        }
    };
    try {
        int rebuilds = 0;
        for (;;) {
            // The entity's row holds the new key from here on; a failed write takes it back with the
            // transaction.
            objAction(tracer, QStringLiteral("Calculating ") + keyField_);
            const double next = AdvanceMaxId(tracer);
            advancedTo = double(qint64(next));
            objAction(tracer, QStringLiteral("Setting insert mode"));
            inner_->Mode = 2;
            key->setValue(next <= 2147483647.0 ? rt::Variant(int(next)) : rt::Variant(next));
            objAction(tracer, QStringLiteral("Performing Update"));
            try {
                write();
            } catch (const rt::RuntimeError& e) {
                // A row of the allocated key exists (EntityMaxId fell behind the table, or another
                // program added it): rebuild the entity's row from the highest key and allocate again,
                // at most twice. The database service reports the INSERT's unique-constraint failure
                // as its general 9500; whatever the number, only a key found taken leads here, so any
                // other error, a duplicate of another unique key included, surfaces unchanged.
                const bool duplicate = e.number() == 17877 || e.number() == dao::errDuplicateKey || e.number() == 9500;
                const bool keyTaken = duplicate && rebuilds < 2 &&
                                      !QX_Lib::QXLookup(QStringLiteral("1"), keyName, keyName + QLatin1Char('=') +
                                                                                          OP_Lib::OP_DataMemberToSQL(key))
                                           .isNull();
                if (!keyTaken)
                    throw;
                ++rebuilds;
                db->Execute(QStringLiteral("DELETE FROM EntityMaxId WHERE Entity=") + objTextLiteral(keyField_), dao::dbFailOnError);
                storedMaxId_ = -1;
                advancedTo = -1;
                key->setValue(rt::Variant::null());
                inner_->Mode = 2;
                continue;
            }
            objAction(tracer, QStringLiteral("Unlocking EntityMaxId"));
            break;
        }
        if (!light)
            db->CommitTrans();
    } catch (...) {
        // Nothing of the allocation or the write stays: the new row goes back to having no key.
        objAction(tracer, QStringLiteral("Unlocking zurez_dummy from error handler"));
        if (!light) {
            rt::tryRun([&] { db->Rollback(); });
        } else if (advancedTo >= 0 && advancedFrom_ >= 0) {
            // The entity's row back to what it held, unless something else has moved it since.
            rt::tryRun([&] {
                db->Execute(QStringLiteral("UPDATE EntityMaxId SET MaxId=? WHERE Entity=? AND MaxId=?"),
                            {rt::Variant(advancedFrom_), rt::Variant(keyField_), rt::Variant(advancedTo)}, dao::dbFailOnError);
                storedMaxId_ = db->RecordsAffected() == 1 ? advancedFrom_ : -1;
            });
        }
        rt::tryRun([&] { key->setValue(rt::Variant::null()); });
        inner_->Mode = 2;
        objAction(tracer, QStringLiteral("Raising error from Err_H2"));
        throw;
    }
}

// ---- Late binding ------------------------------------------------------------------------------------

const rt::MemberTable* clsObjGeneral::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using G = clsObjGeneral;
        auto collection = [](const rt::Variant& v) { return v.isObject() ? v.as<rt::Collection>() : nullptr; };
        t.property<G>("mFields", [](G& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); },
                      [](G& s, const rt::Variant& v) { s.mFields = v.isObject() ? v.as<QX_DataMembers>() : nullptr; });
        t.property<G>("entName", [](G& s) { return rt::Variant(s.entName()); },
                      [](G& s, const rt::Variant& v) { s.setEntName(v.toString()); });
        t.property<G>("InsOrReplace", [](G& s) { return rt::Variant(s.InsOrReplace()); },
                      [](G& s, const rt::Variant& v) { s.setInsOrReplace(v.toBool()); });
        t.property<G>("Protected", [](G& s) { return rt::Variant(rt::ObjectPtr(s.Protected())); },
                      [collection](G& s, const rt::Variant& v) { s.setProtected(collection(v)); });
        t.property<G>("uid", [](G& s) { return rt::Variant(rt::ObjectPtr(s.uid())); },
                      [collection](G& s, const rt::Variant& v) { s.setUid(collection(v)); });
        t.method<G>("Substitute", [](G& s, rt::Args& a) {
            const rt::Variant rs = a.value(0);
            s.Substitute(rs.isObject() ? std::dynamic_pointer_cast<QX_IRecordset>(rs.toObject()) : nullptr);
            return rt::Variant();
        });
        QX_AppObjectMembers::Publish<G>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
