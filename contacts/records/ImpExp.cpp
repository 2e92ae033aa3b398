#include "contacts/records/ImpExp.h"

#include "common/Proc.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/QX_Import2.h"
#include "contacts/records/RS_OutlookContact.h"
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
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kImpExpClass = QStringLiteral("Clientbook.ImpExp");
constexpr int kImpExpMaxFailures = 100;

// The source remembered by the last set-up, for every ImpExp of the process.
struct ImpExpRemembered {
    QString sourceClass;
    OP_ExpressionsPtr params;
    OP_ExpressionsPtr options;
    std::shared_ptr<DB_Object> headings;  // the headings table, kept while the rule shows it
};

ImpExpRemembered& impExpRemembered()
{
    static ImpExpRemembered remembered;
    return remembered;
}

std::shared_ptr<QX_ITracer> impExpTracer(const QString& procedure)
{
    std::shared_ptr<QX_ITracer> tracer;
    rt::tryRun([&] {
        const auto app = QX_LibGlobals::QX_Application();
        if (!app)
            return;
        auto args = rt::Collection::create();
        args->Add(rt::Variant(kImpExpClass));
        args->Add(rt::Variant(procedure));
        args->Add(rt::Variant(QString()));
        tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
    });
    return tracer;
}

void impExpAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

std::shared_ptr<dao::Database> impExpDb(const QString& member)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ImpExp::") + member, QStringLiteral("No database open"));
    return db;
}

std::shared_ptr<DB_IDatabase> impExpDatabase(const QString& member)
{
    const auto database = QX_LibGlobals::DB_Database();
    if (!database)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ImpExp::") + member, QStringLiteral("No database open"));
    return database;
}

bool impExpSend(const QString& command, const QString& parameter)
{
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    return handler ? handler->Execute(command, parameter) : false;
}

void impExpStatus(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, true);
}

void impExpCheckEvents()
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
}

// A statement of the program's own made into a temporary table (or a record set) by the database class.
std::shared_ptr<DB_Object> impExpMake(const QString& sql, const QStringList& fields, const QString& kind)
{
    auto query = DB_Query::create();
    query->setSql(sql);
    for (const QString& f : fields)
        query->Fields()->Add(OP_Lib::OP_FormVariable(f), f);
    return impExpDatabase(QStringLiteral("LoadData"))->toDBObject(query, kind, QString());
}

// The names of the variables of a database object's field list.
QStringList impExpFieldNames(const DB_ObjectPtr& object)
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
QString impExpFieldOf(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (RecordValues::same(n, name))
            return n;
    return {};
}

QStringList impExpTexts(const rt::CollectionPtr& items)
{
    QStringList texts;
    for (int i = 1; items && i <= items->Count(); ++i)
        texts << RecordValues::text(items->Item(rt::Variant(i)));
    return texts;
}

QList<rt::Variant> impExpValues(const rt::CollectionPtr& items)
{
    QList<rt::Variant> values;
    for (int i = 1; items && i <= items->Count(); ++i)
        values << items->Item(rt::Variant(i));
    return values;
}

// The options of a command parameter: its arguments as normalised fixed items (never nothing).
OP_ExpressionsPtr impExpOptions(const OP_ExpressionsPtr& E, int k)
{
    const OP_ExpressionPtr p = E && E->Count() >= k ? E->item(k) : nullptr;
    const OP_ExpressionsPtr args = p ? p->Arguments() : nullptr;
    const OP_ExpressionsPtr options = args ? OP_Lib::OP_NormaliseFixed(args) : nullptr;
    return options ? options : OP_Expressions::create();
}

std::shared_ptr<::QX_IRecordSource> impExpCreateSource(const QString& sourceClass)
{
    rt::ObjectPtr object;
    if (const auto app = QX_LibGlobals::QX_Application())
        object = app->CreateObject(sourceClass, nullptr);
    else
        object = rt::CreateObject(sourceClass);
    auto source = std::dynamic_pointer_cast<::QX_IRecordSource>(object);
    if (!source)
        rt::raise(rt::errTypeMismatch, QStringLiteral("ImpExp::LoadData"), sourceClass + QStringLiteral(" is not a record source"));
    return source;
}

// One mapped entity of a load: its name, its database object's fields and its staging columns.
struct ImpExpEntity {
    QString name;
    QStringList objectFields;
};

// The parts of a copy's select: a member that takes part, its staging column and its position.
struct ImpExpCopyColumn {
    QString member;
    QString stagingColumn;
};

QString impExpLogLine(long line, int number, const QString& text)
{
    return QStringLiteral("ImpExp::LoadData ERROR ") + QString::number(number) + QStringLiteral(" in line ") +
           QString::number(line) + QStringLiteral(": ") + text;
}

}  // namespace

// ---- The remembered source ---------------------------------------------------------------------------

QString ImpExp::RememberedSourceClass() { return impExpRemembered().sourceClass; }
OP_ExpressionsPtr ImpExp::RememberedOptions() { return impExpRemembered().options; }
OP_ExpressionsPtr ImpExp::RememberedParams() { return impExpRemembered().params; }
std::shared_ptr<DB_Object> ImpExp::HeadingsTable() { return impExpRemembered().headings; }

void ImpExp::ForgetSource() { impExpRemembered() = ImpExpRemembered(); }

// ---- Commands ----------------------------------------------------------------------------------------

bool ImpExp::ExecCommand(const QString& Command, const QString& parameters)
{
    const OP_ExpressionsPtr E = OP_Lib::OP_GetParameters(Command, parameters);
    auto is = [&](const char* name) { return Command.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("FieldMapFromText")) {
        SetupFieldMapFromText(E && E->Count() >= 1 ? E->item(1) : nullptr, impExpOptions(E, 2));
        return false;  // the framework leaves the input files in place for the load
    }
    if (is("FieldMapFromExcel")) {
        SetupFieldMapFromExcel(impExpOptions(E, 1));
        return true;
    }
    if (is("FieldMapOutlContact")) {
        SetupFieldMapFromOutlook(impExpOptions(E, 1));
        return true;
    }
    if (is("LoadFromLastSource")) {
        LoadFromLastSource();
        return true;
    }
    return false;
}

void ImpExp::SetupFieldMapFromText(const OP_ExpressionPtr& inFiles, const OP_ExpressionsPtr& options)
{
    const auto tracer = impExpTracer(QStringLiteral("SetupFieldMapFromText"));
    const OP_ExpressionsPtr files = inFiles ? inFiles->Arguments() : nullptr;
    if (!files || files->Count() == 0)
        rt::raise(18501, QStringLiteral("ImpExp::SetupFieldMapFromText"), QStringLiteral("Input files not specified"));
    auto params = OP_Expressions::create();
    params->Add(inFiles);
    params->Add(OP_Lib::OP_FormList(options));
    const QString sourceClass = QStringLiteral("Zant_Import.RS_Files");
    const auto source = impExpCreateSource(sourceClass);
    OP_ExpressionsPtr opened = params;
    source->OpenSource(opened);
    LaunchFieldMap(source->GetHeadings(), options, sourceClass, opened);
}

void ImpExp::SetupFieldMapFromExcel(const OP_ExpressionsPtr& options)
{
    const auto tracer = impExpTracer(QStringLiteral("SetupFieldMapFromExcel"));
    const QString sourceClass = QStringLiteral("Zant_Import.RS_Excel");
    const auto source = impExpCreateSource(sourceClass);
    // The source asks for the workbook when the options name none and adds it to them, so that the
    // remembered options reload the same file.
    OP_ExpressionsPtr opened = options ? options : OP_Expressions::create();
    source->OpenSource(opened);
    LaunchFieldMap(source->GetHeadings(), opened, sourceClass, opened);
}

void ImpExp::SetupFieldMapFromOutlook(const OP_ExpressionsPtr& options)
{
    const auto tracer = impExpTracer(QStringLiteral("SetupFieldMapFromOutlook"));
    const QString sourceClass = QStringLiteral("Clientbook.RS_OutlookContact");
    auto source = RS_OutlookContact::create();
    OP_ExpressionsPtr opened = options;
    source->OpenSource(opened);
    LaunchFieldMap(source->GetHeadings(), options, sourceClass, options);
}

void ImpExp::LaunchFieldMap(const rt::CollectionPtr& Headings, const OP_ExpressionsPtr& Optns, const QString& SourceClass,
                            const OP_ExpressionsPtr& params)
{
    const auto db = impExpDb(QStringLiteral("LaunchFieldMap"));
    const auto table = impExpMake(QStringLiteral("SELECT ExtField FROM SetMapping WHERE 1=2"), {QStringLiteral("ExtField")},
                                  QStringLiteral("DB_Table"));
    if (!table)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ImpExp::LaunchFieldMap"), QStringLiteral("The headings table was not made"));
    // Headings are values: bound, never written into the statement.
    const QString insert = QStringLiteral("INSERT INTO ") + DB_Object::sqlName(table->Name()) + QStringLiteral(" ( ExtField ) VALUES ( ? ) ");
    for (const QString& heading : impExpTexts(Headings))
        db->Execute(insert, dao::Params{rt::Variant(heading)});

    const auto rules = QX_LibGlobals::QX_QueryRules();
    const auto rule = rules ? std::dynamic_pointer_cast<QX_QR_Table2>(rules->item(QStringLiteral("ExtFieldList"))) : nullptr;
    if (!rule)
        rt::raise(9555, QStringLiteral("ImpExp::LaunchFieldMap"), QStringLiteral("Query Rule \"ExtFieldList\" not found or is not a QX_QR_Table2"));
    rule->setDbObj(table);

    ImpExpRemembered& remembered = impExpRemembered();
    remembered.sourceClass = SourceClass;
    remembered.params = params;
    remembered.options = Optns;
    remembered.headings = table;

    impExpSend(QStringLiteral("ExecNoParam"),
               QStringLiteral("MnuDisplayFieldMap, (") + (Optns ? Optns->toString() : QString()) + QStringLiteral(")"));
}

bool ImpExp::LoadFromLastSource()
{
    const ImpExpRemembered remembered = impExpRemembered();
    if (remembered.sourceClass.trimmed().isEmpty())
        rt::raise(18500, QStringLiteral("ImpExp::LoadFromLastSource"),
                  QStringLiteral("Please set up the field map from a text file, a workbook or a contacts folder before loading data."));
    return LoadData(remembered.sourceClass, remembered.params, remembered.options);
}

// ---- The load ----------------------------------------------------------------------------------------

bool ImpExp::LoadData(const QString& SourceClass, const OP_ExpressionsPtr& params, const OP_ExpressionsPtr& Optns)
{
    const auto tracer = impExpTracer(QStringLiteral("LoadData"));
    const QString where = QStringLiteral("ImpExp::LoadData");
    // A replica may change records but never add them: stop before any record is read.
    if (clsObjGeneral::IsReplica())
        rt::raise(18503, where, QStringLiteral("Adding records not allowed"));
    const auto db = impExpDb(QStringLiteral("LoadData"));

    impExpAction(tracer, QStringLiteral("Opening source"));
    const auto source = impExpCreateSource(SourceClass);
    OP_ExpressionsPtr opened = params;
    source->OpenSource(opened);

    const rt::Variant mapValue = OP_Lib::OP_GetSoleValueFromFixed(Optns ? Optns->item(QStringLiteral("Map")) : nullptr);
    const QString mapName = RecordValues::text(mapValue);

    // The map: only rows whose entity is a database object that has the field take part; the others
    // are logged and passed over. Parents come before the entities that refer to them.
    impExpAction(tracer, QStringLiteral("Reading map"));
    QStringList columnList;
    QList<ImpExpEntity> order;
    const auto map = db->OpenRecordset(QStringLiteral("SELECT Entity, Field FROM SetMapping WHERE Map=? AND Field IS NOT NULL AND Entity IS NOT NULL"),
                                       dao::Params{rt::Variant(mapName)}, dao::dbOpenSnapshot);
    for (; !map->Eof(); map->MoveNext()) {
        const QString entityText = RecordValues::text(map->value(QStringLiteral("Entity"))).trimmed();
        const QString fieldText = RecordValues::text(map->value(QStringLiteral("Field"))).trimmed();
        const DB_ObjectPtr object = entityText.isEmpty() ? nullptr : RecordValues::dbObject(entityText);
        const QStringList fields = impExpFieldNames(object);
        const QString field = impExpFieldOf(fields, fieldText);
        if (!object || field.isEmpty()) {
            rt::tryRun([&] {
                Proc::WriteLog(QStringLiteral("ImpExp::LoadData map ") + mapName + QStringLiteral(": ") + entityText +
                               QStringLiteral(".") + fieldText + QStringLiteral(" is not a field of a database object, passed over"));
            });
            continue;
        }
        const QString entity = object->Name();
        const QString column = entity + QLatin1Char('_') + field;
        columnList << DB_Object::sqlName(entity) + QLatin1Char('.') + DB_Object::sqlName(field) + QStringLiteral(" AS ") +
                          DB_Object::sqlName(column);
        bool known = false;
        for (const ImpExpEntity& e : order)
            known = known || RecordValues::same(e.name, entity);
        if (known)
            continue;
        int at = int(order.size());
        for (int i = 0; i < order.size(); ++i)
            if (!impExpFieldOf(order[i].objectFields, entity).isEmpty()) {
                at = i;
                break;
            }
        order.insert(at, ImpExpEntity{entity, fields});
    }
    map->Close();
    if (columnList.isEmpty())
        rt::raise(18500, where, QStringLiteral("Please map at least one field before performing data load."));
    QStringList fromList;
    for (const ImpExpEntity& e : order) {
        columnList << DB_Object::sqlName(e.name) + QLatin1Char('.') + DB_Object::sqlName(e.name) + QStringLiteral("+0 AS ") +
                          DB_Object::sqlName(e.name);
        fromList << DB_Object::sqlName(e.name);
    }

    // The staging table, a temporary table of the database class.
    impExpAction(tracer, QStringLiteral("Creating staging table"));
    const auto staging = impExpMake(QStringLiteral("SELECT ") + columnList.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                                        fromList.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 1=2"),
                                    {}, QStringLiteral("DB_Table"));
    if (!staging)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("The staging table was not made"));
    const QString stagingName = DB_Object::sqlName(staging->Name());

    QX_Import2 writer;
    writer.Initialise(staging->Name(), mapName);
    writer.Prepare(impExpTexts(source->GetHeadings()));
    if (writer.MappedFields.isEmpty())
        rt::raise(18500, where, QStringLiteral("The mapping you entered does not correspond the data in file being imported."));

    // Staging, in one transaction. A record counts as failed when it cannot be read or written, or when
    // one of its values could not be stored (its column is left empty).
    impExpAction(tracer, QStringLiteral("Staging records"));
    long records = 0;
    long failures = 0;
    db->BeginTrans();
    try {
        for (;;) {
            rt::CollectionPtr record;
            int failedNumber = 0;
            QString failedText;
            try {
                record = source->GetRecord();
                if (!record)
                    break;
                ++records;
                writer.AddRecord(impExpValues(record));
                if (!writer.BadCols.isEmpty()) {
                    QStringList parts;
                    for (int i = 0; i < writer.BadMsg.size(); ++i)
                        parts << QStringLiteral("column ") + QString::number(writer.BadCols.value(i)) + QStringLiteral(" ") + writer.BadMsg[i];
                    failedNumber = 18600;
                    failedText = parts.join(QStringLiteral("; "));
                }
            } catch (const rt::RuntimeError& e) {
                if (e.number() == 18000)
                    throw;
                if (!record)
                    ++records;  // a record that could not be read counts as well
                failedNumber = e.number();
                failedText = e.description();
            }
            if (failedNumber == 0)
                continue;
            rt::tryRun([&] { Proc::WriteLog(impExpLogLine(records, failedNumber, failedText)); });
            if (++failures > kImpExpMaxFailures)
                rt::raise(failedNumber, where, failedText + QStringLiteral(" - more than 100 errors encountered"));
        }
        db->CommitTrans();
    } catch (...) {
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
    if (records == 0)
        rt::raise(18500, where, QStringLiteral("No data found"));

    // Copy, entity by entity.
    const QString mainEntity = LibraryState::instance().MainEntity.trimmed().isEmpty() ? QStringLiteral("Customer")
                                                                                      : LibraryState::instance().MainEntity;
    const bool mapHasUid = !impExpFieldOf(impExpFieldNames(RecordValues::dbObject(QStringLiteral("SetMapping"))), QStringLiteral("IncInUID")).isEmpty();
    long written = 0;
    for (int j = 0; j < order.size(); ++j) {
        const ImpExpEntity& entity = order[j];
        const QString E = entity.name;
        const bool last = j == order.size() - 1;
        impExpAction(tracer, QStringLiteral("Copying ") + E);

        // 1. An empty record set that only binds the editor.
        QStringList selectFields;
        for (const QString& f : entity.objectFields)
            selectFields << DB_Object::sqlName(f);
        const auto rs = std::dynamic_pointer_cast<QX_IRecordset>(
            impExpMake(QStringLiteral("SELECT ") + selectFields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + DB_Object::sqlName(E) +
                           QStringLiteral(" WHERE 1=2"),
                       {}, QStringLiteral("QX_RecordSet")));
        if (!rs)
            rt::raise(rt::errObjectNotSet, where, QStringLiteral("No record set over ") + E);

        // 2. The de-duplication fields.
        auto uid = rt::Collection::create(rt::Collection::Policy::Lenient);
        auto addUid = [&](const std::shared_ptr<dao::Recordset>& r) {
            for (; !r->Eof(); r->MoveNext()) {
                const QString f = RecordValues::text(r->value(0)).trimmed();
                if (!f.isEmpty() && !uid->Exists(f))
                    uid->Add(rt::Variant(f), f);
            }
            r->Close();
        };
        if (mapHasUid)
            addUid(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetMapping WHERE Entity=? AND  Map=? AND IncInUID<>0"),
                                     dao::Params{rt::Variant(E), rt::Variant(mapName)}, dao::dbOpenSnapshot));
        else
            addUid(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity=? AND IncInUID<>0"), dao::Params{rt::Variant(E)},
                                     dao::dbOpenSnapshot));
        if (uid->Count() == 0)
            addUid(db->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields LEFT JOIN SetEntities \r\n"
                                                    " ON SetFields.Field=SetEntities.Entity \r\n"
                                                    " WHERE SetEntities.Entity IS NULL \r\n"
                                                    "  AND  SetFields.Entity=?"),
                                     dao::Params{rt::Variant(E)}, dao::dbOpenSnapshot));

        // 3. The editor.
        std::shared_ptr<QX_IAppObject> editor;
        if (RecordValues::same(E, mainEntity)) {
            auto loader = clsLoadCustomer::create();
            loader->mObj->setInsOrReplace(true);
            loader->mObj->setUid(uid);
            editor = loader;
        } else {
            auto general = clsObjGeneral::create();
            general->setEntName(E);
            general->setInsOrReplace(true);
            general->setUid(uid);
            editor = general;
        }
        editor->Bind(OP_Description::create(), OP_Expressions::create(), rs);
        const QX_DataMembersPtr members = editor->Fields();

        // 4. The columns that take part.
        QList<ImpExpCopyColumn> columns;
        QStringList selectList, condition;
        for (int i = 1; members && i <= members->Count(); ++i) {
            const QX_DataMemberPtr m = members->item(i);
            if (!m)
                continue;
            bool namedLikeEntity = false, parentKey = false;
            for (const ImpExpEntity& other : order)
                if (RecordValues::same(other.name, m->Name())) {
                    namedLikeEntity = true;
                    parentKey = !RecordValues::same(other.name, E);
                }
            const QString staged = namedLikeEntity ? m->Name() : E + QLatin1Char('_') + m->Name();
            const bool mapped = writer.MappedFields.contains(staged, Qt::CaseInsensitive);
            if (!mapped && !parentKey)
                continue;
            selectList << DB_Object::sqlName(staged) + (RecordValues::same(staged, m->Name()) ? QString() : QStringLiteral(" AS ") + DB_Object::sqlName(m->Name()));
            condition << DB_Object::sqlName(staged) + QStringLiteral(" IS NOT NULL ");
            columns << ImpExpCopyColumn{m->Name(), staged};
        }
        // 5.
        if (columns.isEmpty()) {
            QString caption = E;
            if (const auto fields = QX_LibGlobals::QX_Fields())
                if (const auto f = fields->item(E))
                    caption = f->Caption();
            rt::raise(18510, where, QX_Lib2::FormatString(QStringLiteral("Please map at least one %s1 field before performing data load."), {rt::Variant(caption)}));
        }
        // 6. Every entity but the last once per distinct combination of its values.
        const auto rows = db->OpenRecordset(QStringLiteral("SELECT ") + (last ? QString() : QStringLiteral("DISTINCT ")) +
                                                selectList.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + stagingName +
                                                QStringLiteral(" WHERE ") + condition.join(QStringLiteral(" OR ")),
                                            dao::dbOpenSnapshot);
        const QX_DataMemberPtr key = members ? members->item(E) : nullptr;
        long count = 0;
        for (; !rows->Eof(); rows->MoveNext(), ++count) {
            if (count % 91 == 1)
                impExpStatus(QStringLiteral("Copying data into table ") + E + QStringLiteral(", record ") + QString::number(count));
            editor->AddNew(nullptr);
            QStringList match;
            dao::Params matchValues;
            for (int c = 0; c < columns.size(); ++c) {
                const rt::Variant value = rows->value(c);
                if (const QX_DataMemberPtr m = members->item(columns[c].member))
                    m->setValue(value);
                if (value.isNull() || value.isEmpty()) {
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
                db->Execute(QStringLiteral("UPDATE ") + stagingName + QStringLiteral(" SET ") + DB_Object::sqlName(E) + QStringLiteral("=? WHERE ") +
                                match.join(QStringLiteral(" AND ")),
                            values);
            }
            impExpCheckEvents();
        }
        rows->Close();
        written = count;
        impExpSend(QStringLiteral("cmdRefreshEntity"), E);
    }

    if (failures == 0)
        return impExpSend(QStringLiteral("cmdAlert"),
                          QX_Lib2::FormatString(QStringLiteral("Processed %s1 records, encountered no errors"), {rt::Variant(qint32(written))}));
    return impExpSend(QStringLiteral("cmdAlert"), QX_Lib2::FormatString(QStringLiteral("Processed %s1 records, encountered %s2 errors"),
                                                                        {rt::Variant(qint32(written)), rt::Variant(qint32(failures))}));
}

const rt::MemberTable* ImpExp::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using I = ImpExp;
        t.method<I>("ExecCommand", [](I& s, rt::Args& a) { return rt::Variant(s.ExecCommand(a.value(0).toString(), a.value(1).toString())); });
        t.method<I>("LaunchFieldMap", [](I& s, rt::Args& a) {
            auto headings = a.value(0).isObject() ? a.value(0).as<rt::Collection>() : nullptr;
            auto optns = a.value(1).isObject() ? a.value(1).as<OP_Expressions>() : nullptr;
            auto params = a.value(3).isObject() ? a.value(3).as<OP_Expressions>() : nullptr;
            s.LaunchFieldMap(headings, optns, a.value(2).toString(), params);
            return rt::Variant();
        });
        t.method<I>("LoadData", [](I& s, rt::Args& a) {
            auto params = a.value(1).isObject() ? a.value(1).as<OP_Expressions>() : nullptr;
            auto optns = a.value(2).isObject() ? a.value(2).as<OP_Expressions>() : nullptr;
            return rt::Variant(s.LoadData(a.value(0).toString(), params, optns));
        });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
