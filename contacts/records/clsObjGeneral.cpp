#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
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
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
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

// How long one attempt waits for the write lock: long enough to catch the gap between another
// station's short transactions, short enough that ten attempts with their pauses end within about
// two seconds.
constexpr int kLockAttemptMs = 25;

bool objBlank(const rt::Variant& v) { return Proc::IsBlank(v); }

QString objTextLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

QString objValueText(const rt::Variant& v)
{
    QString text;
    rt::tryRun([&] { text = v.toInvariantString(); });
    return text;
}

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
    if (!objHasField(QStringLiteral("SetFields"), QStringLiteral("IsMandatory")))
        return;
    LoadFieldMaps();
    const auto& map = LibraryState::instance().MandatoryFieldMap;
    const int count = mFields ? mFields->Count() : 0;
    mandatory_.fill(false, count);
    for (int i = 1; i <= count; ++i) {
        rt::tryRun([&] {
            const QX_DataMemberPtr m = mFields->item(i);
            const QString field = m->Field() ? m->Field()->Name() : m->Name();
            const QString key = inner_->entName + QLatin1Char('-') + field;
            if (map && map->Exists(key) && map->Item(rt::Variant(key)).toString().startsWith(QLatin1Char('1')))
                mandatory_[i - 1] = true;
        });
    }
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
}

void clsObjGeneral::ApplyDefaultValues()
{
    const QX_DataMemberPtr key = KeyMember();
    if (!key || !(key->Value().isNull() || key->Value().isEmpty()))
        return;
    const auto& map = LibraryState::instance().DefaultValueMap;
    if (!map || !map->Exists(keyField_))
        return;
    const auto defaults = map->Item(rt::Variant(keyField_)).as<rt::Collection>();
    const auto convert = QX_LibGlobals::QX_Convert();
    if (!defaults || !convert)
        return;
    const int count = mFields ? mFields->Count() : 0;
    for (int i = 1; i <= count; ++i) {
        rt::tryRun([&] {
            const QX_DataMemberPtr m = mFields->item(i);
            const QString text = defaults->Exists(m->Name()) ? defaults->Item(rt::Variant(m->Name())).toString() : QString();
            if (text.trimmed().isEmpty())
                return;
            m->setValue(convert->fromString(m->Field(), text));
        });
    }
}

// ---- Commands ----------------------------------------------------------------------------------------

void clsObjGeneral::Edit()
{
    inner_->Edit();
    ApplyDefaultValues();
    ApplyFieldFlags();
    addedValues_ = nullptr;
}

void clsObjGeneral::AddNew(const rt::CollectionPtr& Defaults)
{
    (void)Defaults;  // context values come through the enquiry's fixed clause
    if (IsReplica())
        rt::raise(18503, QStringLiteral("clsObjGeneral::AddNew"), QStringLiteral("Adding records not allowed"));
    inner_->AddNew(nullptr);
    ApplyDefaultValues();
    ApplyFieldFlags();
    if (const QX_DataMemberPtr key = KeyMember())
        rt::tryRun([&] { key->setValue(rt::Variant::null()); });
    // What the new row holds now: a replace assigns only the members set after this.
    addedValues_ = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (int i = 1; mFields && i <= mFields->Count(); ++i)
        if (const QX_DataMemberPtr m = mFields->item(i))
            if (!addedValues_->Exists(m->Name()))
                addedValues_->Add(rt::Variant(objValueText(m->Value())), m->Name());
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
        objAction(tracer.get(), QStringLiteral("Performing Update"));
        inner_->Update();
        objAction(tracer.get(), QStringLiteral("Done"));
        return;
    }
    if (inner_->InsOrReplace && ReplaceExisting(tracer.get())) {
        objAction(tracer.get(), QStringLiteral("Done"));
        return;
    }
    AllocateAndWrite(tracer.get());
    objAction(tracer.get(), QStringLiteral("Done"));
}

bool clsObjGeneral::ReplaceExisting(QX_ITracer* tracer)
{
    (void)tracer;
    const QX_DataMemberPtr key = KeyMember();
    QString where = inner_->GetWhereClause();
    if (where.startsWith(QLatin1String(" WHERE ")))
        where = where.mid(7);
    // Without a natural key to match there is no row to replace (an empty criterion would match any).
    if (where.trimmed().isEmpty())
        return false;
    const rt::Variant found = QX_Lib::QXLookup(keyField_, keyField_, where);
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
    // Only the members given a value after AddNew (and the stamps): the other columns of the matched
    // row keep what they hold.
    QStringList sets;
    for (int i = 1; i <= mFields->Count(); ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (!m || RecordValues::same(m->Name(), keyField_) || !inner_->fieldsList->Exists(m->Name()))
            continue;
        const bool given = !addedValues_ || !addedValues_->Exists(m->Name()) ||
                           addedValues_->Item(rt::Variant(m->Name())).toString() != objValueText(m->Value());
        if (!given && !stamped.contains(m->Name(), Qt::CaseInsensitive))
            continue;
        sets << DB_Object::sqlName(m->Name()) + QLatin1Char('=') + OP_Lib::OP_DataMemberToSQL(m);
    }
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

void clsObjGeneral::AllocateAndWrite(QX_ITracer* tracer)
{
    const auto db = objDatabase();
    const QX_DataMemberPtr key = KeyMember();
    const QString entity = objTextLiteral(keyField_);
    const QString keyName = DB_Object::sqlName(keyField_);
    LockDatabase(tracer);
    try {
        int rebuilds = 0;
        for (;;) {
            objAction(tracer, QStringLiteral("Opening pessimistic recordset on EntityMaxId"));
            const auto rs = db->OpenRecordset(MaxIdQuery(QX_LibGlobals::DB_DatabaseType(), keyField_), dao::dbOpenSnapshot);
            bool hasMaxId = false;
            for (int i = 0; i < rs->Fields()->Count(); ++i)
                hasMaxId = hasMaxId || RecordValues::same(rs->Fields()->Item(i)->Name(), QStringLiteral("MaxId"));
            if (!hasMaxId)
                rt::raise(15100, kObjUpdate, QStringLiteral("This database is not compatible with this version of the program  "));
            if (rs->Eof()) {
                rs->Close();
                objAction(tracer, QStringLiteral("Adding MaxId for entity ") + keyField_);
                const double highest = RecordValues::number(QX_Lib::QXLookup(QStringLiteral("MAX(") + keyName + QLatin1Char(')'), keyName, QString()));
                db->Execute(QStringLiteral("INSERT INTO EntityMaxId (Entity, MaxId) VALUES (") + entity + QStringLiteral(", ") +
                                QString::number(qint64(highest)) + QLatin1Char(')'),
                            dao::dbFailOnError);
                continue;
            }
            const double maxId = RecordValues::number(rs->value(QStringLiteral("MaxId")));
            rs->Close();
            objAction(tracer, QStringLiteral("Setting insert mode"));
            inner_->Mode = 2;
            objAction(tracer, QStringLiteral("Calculating ") + keyField_);
            const auto& state = LibraryState::instance();
            const double next = NextKey(maxId, state.StationCount, state.StationId);
            key->setValue(next <= 2147483647.0 ? rt::Variant(int(next)) : rt::Variant(next));
            objAction(tracer, QStringLiteral("Performing Update"));
            try {
                inner_->Update();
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
                db->Execute(QStringLiteral("DELETE FROM EntityMaxId WHERE Entity=") + entity, dao::dbFailOnError);
                key->setValue(rt::Variant::null());
                inner_->Mode = 2;
                continue;
            }
            objAction(tracer, QStringLiteral("Unlocking EntityMaxId"));
            db->Execute(QStringLiteral("UPDATE EntityMaxId SET MaxId=") + QString::number(qint64(next)) +
                            QStringLiteral(" WHERE Entity=") + entity,
                        dao::dbFailOnError);
            break;
        }
        db->CommitTrans();
    } catch (...) {
        // Nothing of the allocation or the write stays: the new row goes back to having no key.
        objAction(tracer, QStringLiteral("Unlocking zurez_dummy from error handler"));
        rt::tryRun([&] { db->Rollback(); });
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
