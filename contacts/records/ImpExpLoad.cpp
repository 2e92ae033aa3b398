#include "contacts/records/ImpExpLoad.h"
#include "contacts/records/LookupIndex.h"
#include "contacts/records/LoadStop.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/QX_Import2.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsLoadCustomer.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Error.h"
#include "platform/dao/TimedBatch.h"
#include "platform/runtime/RuntimeError.h"
#include <limits>

namespace Clientbook {

namespace {

const QString kLoadSource = QStringLiteral("ImpExp::LoadData");

std::shared_ptr<dao::Database> loadDb()
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kLoadSource, QStringLiteral("No database open"));
    return db;
}

// The staged columns of a parent entity that its hand-down of keys is indexed on, at most.
constexpr int kLoadStagingIndexColumns = 8;

// A statement of the program's own made into a temporary table or a record set by the database class.
std::shared_ptr<DB_Object> loadMake(const QString& sql, const QString& kind)
{
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, kLoadSource, QStringLiteral("No database open"));
    auto query = DB_Query::create();
    query->setSql(sql);
    return database->toDBObject(query, kind, QString());
}

// The names of the variables of a database object's field list.
QStringList loadFieldNames(const DB_ObjectPtr& object)
{
    QStringList names;
    if (!object || !object->Fields())
        return names;
    auto vars = OP_Expressions::create();
    OP_Lib::OP_GetListOfVariablesM(object->Fields(), vars, false, false);
    for (int i = 1; i <= vars->Count(); ++i)
        if (const auto v = std::dynamic_pointer_cast<OP_Variable>(vars->item(i)))
            names << v->Name();
    return names;
}

// The name as the object spells it, or empty when it has no such field.
QString loadFieldOf(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (RecordValues::same(n, name))
            return n;
    return {};
}

QString loadLogLine(long line, int number, const QString& text)
{
    return QStringLiteral("ImpExp::LoadData ERROR ") + QString::number(number) + QStringLiteral(" in line ") + QString::number(line) +
           QStringLiteral(": ") + text;
}

// A column of the source as the user knows it: its position, its heading and the field it fills, or
// the field alone for a map's default value.
QString loadColumnText(int position, const QString& heading, const QString& field)
{
    if (position <= 0)
        return QStringLiteral("the default of ") + field + QStringLiteral(": ");
    return QStringLiteral("column ") + QString::number(position) + QStringLiteral(" \"") + heading + QStringLiteral("\" (") + field +
           QStringLiteral("): ");
}

void loadLog(const QString& text)
{
    rt::tryRun([&] { Proc::WriteLog(text); });
}

// A member of the copy that takes part: its name and its staging column.
struct LoadCopyColumn {
    QString member;
    QString stagingColumn;
};

}  // namespace

int ImpExpLoad::CopyBatchMs = dao::TimedBatch::kBatchMs;

ImpExpLoad::ImpExpLoad(QString mapName) : mapName_(std::move(mapName)), writer_(std::make_unique<QX_Import2>()) {}

ImpExpLoad::~ImpExpLoad() = default;

void ImpExpLoad::ReadMap()
{
    const auto db = loadDb();
    QStringList columnList;
    order_.clear();
    orderFields_.clear();
    const auto map = db->OpenRecordset(QStringLiteral("SELECT Entity, Field FROM SetMapping WHERE Map=? AND Field IS NOT NULL AND Entity IS NOT NULL"),
                                       dao::Params{rt::Variant(mapName_)}, dao::dbOpenSnapshot);
    for (; !map->Eof(); map->MoveNext()) {
        const QString entityText = RecordValues::text(map->value(QStringLiteral("Entity"))).trimmed();
        const QString fieldText = RecordValues::text(map->value(QStringLiteral("Field"))).trimmed();
        const DB_ObjectPtr object = entityText.isEmpty() ? nullptr : RecordValues::dbObject(entityText);
        const QStringList fields = loadFieldNames(object);
        const QString field = loadFieldOf(fields, fieldText);
        if (!object || field.isEmpty()) {
            loadLog(QStringLiteral("ImpExp::LoadData map ") + mapName_ + QStringLiteral(": ") + entityText + QLatin1Char('.') + fieldText +
                    QStringLiteral(" is not a field of a database object, passed over"));
            continue;
        }
        const QString entity = object->Name();
        columnList << DB_Object::sqlName(entity) + QLatin1Char('.') + DB_Object::sqlName(field) + QStringLiteral(" AS ") +
                          DB_Object::sqlName(entity + QLatin1Char('_') + field);
        if (order_.contains(entity, Qt::CaseInsensitive))
            continue;
        // Before the first entity that refers to the new one, so that parents come first.
        qsizetype at = order_.size();
        for (qsizetype i = 0; i < order_.size(); ++i)
            if (!loadFieldOf(orderFields_[i], entity).isEmpty()) {
                at = i;
                break;
            }
        order_.insert(at, entity);
        orderFields_.insert(at, fields);
    }
    map->Close();
    if (columnList.isEmpty())
        rt::raise(18500, kLoadSource, QStringLiteral("Please map at least one field before performing data load."));
    QStringList fromList;
    for (const QString& e : order_) {
        columnList << DB_Object::sqlName(e) + QLatin1Char('.') + DB_Object::sqlName(e) + QStringLiteral("+0 AS ") + DB_Object::sqlName(e);
        fromList << DB_Object::sqlName(e);
    }
    staging_ = loadMake(QStringLiteral("SELECT ") + columnList.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                            fromList.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 1=2"),
                        QStringLiteral("DB_Table"));
    if (!staging_)
        rt::raise(rt::errObjectNotSet, kLoadSource, QStringLiteral("The staging table was not made"));
}

QStringList ImpExpLoad::IdentifyingFields(const QString& entity, bool& flagged) const
{
    const auto db = loadDb();
    QStringList fields;
    auto add = [&](const std::shared_ptr<dao::Recordset>& r) {
        for (; !r->Eof(); r->MoveNext()) {
            const QString f = RecordValues::text(r->value(0)).trimmed();
            if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
                fields << f;
        }
        r->Close();
    };
    const bool mapHasUid = !loadFieldOf(loadFieldNames(RecordValues::dbObject(QStringLiteral("SetMapping"))), QStringLiteral("IncInUID")).isEmpty();
    if (mapHasUid)
        add(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetMapping WHERE Entity=? AND  Map=? AND IncInUID<>0"),
                              dao::Params{rt::Variant(entity), rt::Variant(mapName_)}, dao::dbOpenSnapshot));
    else
        add(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity=? AND IncInUID<>0"), dao::Params{rt::Variant(entity)},
                              dao::dbOpenSnapshot));
    flagged = !fields.isEmpty();
    if (!flagged)
        add(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields LEFT JOIN SetEntities \r\n"
                                             " ON SetFields.Field=SetEntities.Entity \r\n"
                                             " WHERE SetEntities.Entity IS NULL \r\n"
                                             "  AND  SetFields.Entity=?"),
                              dao::Params{rt::Variant(entity)}, dao::dbOpenSnapshot));
    return fields;
}

void ImpExpLoad::Prepare(const QStringList& headings)
{
    writer_->Initialise(staging_ ? staging_->Name() : QString(), mapName_);
    // A record is matched to a stored one by these columns: one whose value in them could not be
    // stored is not loaded rather than matched without it.
    writer_->Identifying.clear();
    for (const QString& e : std::as_const(order_)) {
        bool flagged = false;
        for (const QString& f : IdentifyingFields(e, flagged))
            writer_->Identifying << e + QLatin1Char('_') + f;
    }
    writer_->Prepare(headings);
    if (writer_->MappedFields.isEmpty())
        rt::raise(18500, kLoadSource, QStringLiteral("The mapping you entered does not correspond the data in file being imported."));
}

void ImpExpLoad::Stage(QX_IRecordSource& source)
{
    records_ = 0;
    failures_ = 0;
    problems_.clear();
    // The staging table is the load's own (a temporary table of the connection): its records are
    // staged in timed batches that do not take the file's write lock, so that other stations write
    // while the source is read.
    dao::TimedBatch batch(loadDb(), CopyBatchMs, dao::TimedBatch::Scope::OwnTables);
    for (;;) {
        rt::CollectionPtr record;
        int failedNumber = 0;
        QString failedText;
        batch.Row();
        try {
            record = source.GetRecord();
            if (!record)
                break;
            ++records_;
            writer_->AddRecord(record->items());
            if (!writer_->BadCols.isEmpty()) {
                // Values that could not be stored: the row is kept without them, or not at all when one
                // identifies it; the record fails, each column named as the file and the map name it.
                QStringList parts;
                for (qsizetype i = 0; i < writer_->BadMsg.size(); ++i)
                    parts << loadColumnText(writer_->BadCols.value(i), writer_->HeadingOf(writer_->BadFields.value(i)),
                                            writer_->CaptionOf(writer_->BadFields.value(i))) +
                                 writer_->BadMsg[i];
                failedNumber = 18600;
                failedText = parts.join(QStringLiteral("; "));
                if (writer_->Refused)
                    failedText += QStringLiteral("; the record was not loaded, since the value identifies its record");
            }
        } catch (const rt::RuntimeError& e) {
            // A stop, or a disk with no room left, ends the load rather than failing each record.
            if (e.number() == 18000)
                throw;
            if (e.number() == dao::errDiskFull)
                LoadStop::RaiseNothingStored(
                    e, QX_Lib2::FormatString(QStringLiteral("The load stopped at record %s1 of the file, before anything was stored."),
                                             {rt::Variant(QString::number(records_))}));
            if (!record)
                ++records_;  // a record that could not be read counts as well
            failedNumber = e.number();
            failedText = e.description();
        }
        if (failedNumber == 0)
            continue;
        loadLog(loadLogLine(records_, failedNumber, failedText));
        problems_ << QStringLiteral("Record ") + QString::number(records_) + QStringLiteral(": ") + failedText;
        if (++failures_ > MaxFailures)
            // Nothing reached the business tables yet: the staged records are dropped with the load.
            rt::raise(failedNumber, kLoadSource,
                      failedText + QStringLiteral(" - more than 100 errors encountered; the load stopped at record ") +
                          QString::number(records_) + QStringLiteral(" and nothing was loaded"));
    }
    batch.Commit();
}

long ImpExpLoad::Copy()
{
    long written = 0;
    stored_ = QList<long>(order_.size(), 0);
    for (int j = 0; j < order_.size(); ++j) {
        try {
            written = copyEntity(j);
        } catch (const rt::RuntimeError& e) {
            // A stop keeps what was stored; any other fault says how much that is.
            if (e.number() == rt::errCancelled)
                throw;
            LoadStop::Raise(e, StoredText(j), QX_Lib2::FormatString(QStringLiteral("the file")),
                            QX_Lib2::FormatString(QStringLiteral("the records stored are found by their identifying fields, not added twice.")));
        }
    }
    return written;
}

QString ImpExpLoad::StoredText(int stoppedAt) const
{
    QStringList parts;
    for (int j = 0; j <= stoppedAt && j < order_.size(); ++j)
        parts << QX_Lib2::FormatString(QStringLiteral("%s1 of %s2"), {rt::Variant(QString::number(stored_.value(j))), rt::Variant(order_[j])});
    return QX_Lib2::FormatString(QStringLiteral("The load stopped while copying into %s1: the records stored were %s2; the rest were not."),
                                 {rt::Variant(order_.value(stoppedAt)), rt::Variant(parts.join(QStringLiteral(", ")))});
}

long ImpExpLoad::copyEntity(int j)
{
    const auto db = loadDb();
    const QString E = order_[j];
    const bool last = j == order_.size() - 1;
    const QString stagingName = DB_Object::sqlName(staging_->Name());
    const QString mainEntity = LibraryState::instance().MainEntityName();

    // An empty record set that only binds the editor.
    QStringList selectFields;
    for (const QString& f : orderFields_[j])
        selectFields << DB_Object::sqlName(f);
    const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(loadMake(
        QStringLiteral("SELECT ") + selectFields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + DB_Object::sqlName(E) + QStringLiteral(" WHERE 1=2"),
        QStringLiteral("QX_RecordSet")));
    if (!rs)
        rt::raise(rt::errObjectNotSet, kLoadSource, QStringLiteral("No record set over ") + E);

    // The de-duplication fields; each row is looked up by the flagged ones: they are indexed together
    // unless an index already leads with one that is no parent's key (a contact found by its name and
    // its customer must not read every contact of that customer).
    bool flagged = false;
    const QStringList identifying = IdentifyingFields(E, flagged);
    auto uid = rt::Collection::create(rt::Collection::Policy::Lenient);
    QStringList parents;
    for (const QString& f : identifying) {
        uid->Add(rt::Variant(f), f);
        if (RecordValues::dbObject(f))
            parents << f;
    }
    if (flagged)
        LookupIndex::Ensure(E, identifying, parents);

    // The editor: the main entity's loader, or the generic editor of the contacts library.
    // Binding gives the editor the object's own key as its natural key: the list replaces it after.
    std::shared_ptr<clsObjGeneral> storage;
    std::shared_ptr<QX_IAppObject> editor;
    const bool mainLoader = RecordValues::same(E, mainEntity);
    if (mainLoader) {
        auto loader = clsLoadCustomer::create();
        storage = loader->mObj;
        editor = loader;
    } else {
        storage = clsObjGeneral::create();
        storage->setEntName(E);
        editor = storage;
    }
    storage->setInsOrReplace(true);
    // Every entity's new records start as the main entity's loader starts them.
    storage->setNewRecordDefaults(true);
    editor->Bind(OP_Description::create(), OP_Expressions::create(), rs);
    storage->setUid(uid);
    const QX_DataMembersPtr members = editor->Fields();

    // The members that take part: those fed by the map, and the keys of parents copied before.
    QList<LoadCopyColumn> columns;
    QStringList selectList, condition;
    for (int i = 1; members && i <= members->Count(); ++i) {
        const QX_DataMemberPtr m = members->item(i);
        if (!m)
            continue;
        const bool namedLikeEntity = order_.contains(m->Name(), Qt::CaseInsensitive);
        const bool parentKey = namedLikeEntity && !RecordValues::same(m->Name(), E);
        const QString staged = namedLikeEntity ? m->Name() : E + QLatin1Char('_') + m->Name();
        if (!writer_->MappedFields.contains(staged, Qt::CaseInsensitive) && !parentKey)
            continue;
        selectList << DB_Object::sqlName(staged) +
                          (RecordValues::same(staged, m->Name()) ? QString() : QStringLiteral(" AS ") + DB_Object::sqlName(m->Name()));
        condition << DB_Object::sqlName(staged) + QStringLiteral(" IS NOT NULL ");
        columns << LoadCopyColumn{m->Name(), staged};
    }
    if (columns.isEmpty()) {
        QString caption = E;
        if (const auto fields = QX_LibGlobals::QX_Fields())
            if (const auto f = fields->item(E))
                caption = f->Caption();
        rt::raise(18510, kLoadSource,
                  QX_Lib2::FormatString(QStringLiteral("Please map at least one %s1 field before performing data load."), {rt::Variant(caption)}));
    }

    // The key of each distinct combination is handed down to the staged rows that hold it: the
    // staging table is indexed on those columns, so that each hand-down reads the rows it changes
    // rather than the whole table (a load of many distinct records grew with the square of its rows).
    if (!last)
        rt::tryRun([&] {
            QStringList indexed;
            for (const LoadCopyColumn& c : std::as_const(columns))
                if (indexed.size() < kLoadStagingIndexColumns)
                    indexed << DB_Object::sqlName(c.stagingColumn);
            db->Execute(QStringLiteral("CREATE INDEX ") + DB_Object::sqlName(staging_->Name() + QLatin1Char('_') + E) + QStringLiteral(" ON ") +
                        stagingName + QStringLiteral(" (") + indexed.join(QStringLiteral(", ")) + QLatin1Char(')'));
        });

    // Every entity but the last once per distinct combination of its values. On a database file the
    // last one's rows are read a slice at a time in the order of their row keys: the first write
    // reads an open record set to its end, and a large file's rows are not all held at once.
    const bool inSlices = last && db->Connect().isEmpty();
    const QString select = QStringLiteral("SELECT ") + (last ? QString() : QStringLiteral("DISTINCT ")) + selectList.join(QStringLiteral(", "));
    const QString where = QStringLiteral(" WHERE ") + condition.join(QStringLiteral(" OR "));
    qint64 lastRowKey = std::numeric_limits<qint64>::min();
    auto openRows = [&] {
        if (!inSlices)
            return db->OpenRecordset(select + QStringLiteral(" FROM ") + stagingName + where, dao::dbOpenSnapshot);
        return db->OpenRecordset(select + QStringLiteral(", _rowid_ FROM ") + stagingName + QStringLiteral(" WHERE (") +
                                     condition.join(QStringLiteral(" OR ")) +
                                     QStringLiteral(") AND _rowid_>? ORDER BY _rowid_ LIMIT ") + QString::number(CopySliceRows),
                                 dao::Params{rt::Variant(double(lastRowKey))}, dao::dbOpenSnapshot, dao::dbSQLPassThrough);
    };
    auto rows = openRows();
    const QX_DataMemberPtr key = members ? members->item(E) : nullptr;
    const auto app = QX_LibGlobals::QX_Application();
    // The rows are written in timed batches, each in one transaction (the editors' own become part of
    // it), so that the file is not flushed for every row and other stations write between them; a
    // failure or a stop keeps the batches written before.
    long count = 0;
    long sliceRows = 0;
    dao::TimedBatch batch(db, CopyBatchMs);
    try {
        for (;; rows->MoveNext(), ++count) {
            if (rows->Eof()) {
                // The next slice after the last row read; none when this one was not full.
                if (!inSlices || sliceRows < CopySliceRows)
                    break;
                rows->Close();
                rows = openRows();
                sliceRows = 0;
                if (rows->Eof())
                    break;
            }
            if (inSlices) {
                lastRowKey = qint64(RecordValues::number(rows->value(int(columns.size()))));
                ++sliceRows;
            }
            batch.Row();
            if (count % 91 == 1 && app)
                app->ReportStatus(QStringLiteral("Copying data into table ") + E + QStringLiteral(", record ") + QString::number(count), true);
            editor->AddNew(nullptr);
            QStringList match;
            dao::Params matchValues;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const rt::Variant value = rows->value(int(c));
                // A blank value gives nothing: a new record keeps its default, a matched one its column.
                if (const QX_DataMemberPtr m = RecordValues::givesNothing(value) ? nullptr : members->item(columns[c].member))
                    m->setValue(value);
                if (last) {
                    // Nothing follows that needs the staged rows matched.
                } else if (value.isNull() || value.isEmpty()) {
                    match << DB_Object::sqlName(columns[c].stagingColumn) + QStringLiteral(" IS NULL");
                } else {
                    match << DB_Object::sqlName(columns[c].stagingColumn) + QStringLiteral("=?");
                    matchValues << value;
                }
            }
            editor->Update();
            // Every staged row of the same values carries the key for the entities that follow.
            if (!last && key) {
                dao::Params values{key->Value()};
                values += matchValues;
                db->Execute(QStringLiteral("UPDATE ") + stagingName + QStringLiteral(" SET ") + DB_Object::sqlName(E) +
                                QStringLiteral("=? WHERE ") + match.join(QStringLiteral(" AND ")),
                            values);
            }
            batch.Written();
            if (app)
                app->CheckEvents();
        }
        batch.Commit();
    } catch (...) {
        // The rows written before the failure or the stop stay written.
        rt::tryRun([&] { batch.Commit(); });
        stored_[j] = batch.Stored();
        throw;
    }
    stored_[j] = batch.Stored();
    rows->Close();
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(QStringLiteral("cmdRefreshEntity"), E);
    return count;
}

}  // namespace Clientbook
