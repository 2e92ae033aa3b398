/*
 * Sets up a field map from an outside source (text files, a workbook or a contacts folder) and
 * later loads the records of that source. Each set-up opens the source, puts its headings into a
 * temporary table shown by the rule "ExtFieldList", and remembers the class, parameters and
 * options for the whole process. LoadFromLastSource takes what was remembered, so a set-up has to
 * come first, and LoadData opens a new source from it. The load itself is staged and copied by
 * ImpExpLoad, and its outcome is shown with "cmdAlert".
 */
#include "contacts/records/ImpExp.h"

#include "common/Proc.h"
#include "contacts/records/ImpExpLoad.h"
#include "contacts/records/RS_OutlookContact.h"
#include "contacts/records/RecordValues.h"
#include "contacts/records/clsObjGeneral.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_QR_Table2.h"
#include "datalib/engine/QX_QueryRules.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/OP_List.h"
#include "platform/dao/Database.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kImpExpClass = QStringLiteral("Clientbook.ImpExp");

// The source remembered by the last set-up, for every ImpExp of the process.
struct ImpExpRemembered {
    // Blank means that no set-up has been done, which LoadFromLastSource refuses.
    QString sourceClass;
    OP_ExpressionsPtr params;
    OP_ExpressionsPtr options;
    std::shared_ptr<DB_Object> headings;  // the headings table, kept while the rule shows it
};

// A function-local static, so that every ImpExp object sees the same source and a load may be run
// by another object than the set-up.
ImpExpRemembered& impExpRemembered()
{
    static ImpExpRemembered remembered;
    return remembered;
}

// Tracing is an extra: without an application, or when creating the tracer fails, this gives
// nothing and the caller goes on.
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

// Accepts a missing tracer and passes over its errors, so that a load never stops because of
// tracing.
void impExpAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    if (tracer)
        rt::tryRun([&] { tracer->setAction(text); });
}

// Raises when no database is open, so the result is never nothing. LoadData calls it for this
// check alone.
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

// False can mean that there is no handler as well as that the command itself answered false.
bool impExpSend(const QString& command, const QString& parameter)
{
    const auto handler = QX_LibGlobals::QX_CommandHandler();
    return handler ? handler->Execute(command, parameter) : false;
}

// A statement of the program's own made into a temporary table (or a record set) by the database class.
std::shared_ptr<DB_Object> impExpMake(const QString& sql, const QStringList& fields, const QString& kind)
{
    auto query = DB_Query::create();
    query->setSql(sql);
    // Each column is declared to the query under its own name, as a variable of that name.
    for (const QString& f : fields)
        query->Fields()->Add(OP_Lib::OP_FormVariable(f), f);
    return impExpDatabase(QStringLiteral("LoadData"))->toDBObject(query, kind, QString());
}

QStringList impExpTexts(const rt::CollectionPtr& items)
{
    QStringList texts;
    // The collection counts from 1, and a missing collection gives an empty list.
    for (int i = 1; items && i <= items->Count(); ++i)
        texts << RecordValues::text(items->Item(rt::Variant(i)));
    return texts;
}

// The options of a command parameter: its arguments as normalised fixed items (never nothing).
OP_ExpressionsPtr impExpOptions(const OP_ExpressionsPtr& E, int k)
{
    // The position k counts from 1. A parameter that is absent or has no arguments ends as an
    // empty list, so callers need not test for nothing.
    const OP_ExpressionPtr p = E && E->Count() >= k ? E->item(k) : nullptr;
    const OP_ExpressionsPtr args = p ? p->Arguments() : nullptr;
    const OP_ExpressionsPtr options = args ? OP_Lib::OP_NormaliseFixed(args) : nullptr;
    return options ? options : OP_Expressions::create();
}

// Asks the application for the object when there is one and the runtime otherwise. An object that
// is not a record source raises a type mismatch here, before anything is opened.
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

}  // namespace

// ---- The remembered source ---------------------------------------------------------------------------

QString ImpExp::RememberedSourceClass() { return impExpRemembered().sourceClass; }
OP_ExpressionsPtr ImpExp::RememberedOptions() { return impExpRemembered().options; }
OP_ExpressionsPtr ImpExp::RememberedParams() { return impExpRemembered().params; }
std::shared_ptr<DB_Object> ImpExp::HeadingsTable() { return impExpRemembered().headings; }

// Replaces the whole record, which also lets go of the reference to the headings table.
void ImpExp::ForgetSource() { impExpRemembered() = ImpExpRemembered(); }

// ---- Commands ----------------------------------------------------------------------------------------

bool ImpExp::ExecCommand(const QString& Command, const QString& parameters)
{
    // The command name is matched in any case. False comes back for an unknown command but also
    // for "FieldMapFromText", so it does not mean that the command failed; failures are raised as
    // errors.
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
        // The answer is true whatever the closing alert returned.
        LoadFromLastSource();
        return true;
    }
    return false;
}

void ImpExp::SetupFieldMapFromText(const OP_ExpressionPtr& inFiles, const OP_ExpressionsPtr& options)
{
    const auto tracer = impExpTracer(QStringLiteral("SetupFieldMapFromText"));
    // The files are the arguments of the one expression, so an expression without arguments is
    // refused like a missing one.
    const OP_ExpressionsPtr files = inFiles ? inFiles->Arguments() : nullptr;
    if (!files || files->Count() == 0)
        rt::raise(18501, QStringLiteral("ImpExp::SetupFieldMapFromText"), QStringLiteral("Input files not specified"));
    // The source gets two items in this order: the file list, then the options wrapped as a list.
    // This differs from the workbook and contacts sources, which get the options themselves.
    auto params = OP_Expressions::create();
    params->Add(inFiles);
    params->Add(OP_Lib::OP_FormList(options));
    const QString sourceClass = QStringLiteral("Zant_Import.RS_Files");
    const auto source = impExpCreateSource(sourceClass);
    OP_ExpressionsPtr opened = params;
    source->OpenSource(opened);
    // What is remembered as parameters is the list as it stands after OpenSource, since the load
    // hands it to a new source.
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
    // The same list serves as options and as parameters, so both the field map screen and the
    // later load know the chosen workbook.
    LaunchFieldMap(source->GetHeadings(), opened, sourceClass, opened);
}

void ImpExp::SetupFieldMapFromOutlook(const OP_ExpressionsPtr& options)
{
    const auto tracer = impExpTracer(QStringLiteral("SetupFieldMapFromOutlook"));
    const QString sourceClass = QStringLiteral("Clientbook.RS_OutlookContact");
    // Created directly here, while the load creates it again from the class name remembered below;
    // the two must go on naming the same class.
    auto source = RS_OutlookContact::create();
    OP_ExpressionsPtr opened = options;
    source->OpenSource(opened);
    LaunchFieldMap(source->GetHeadings(), options, sourceClass, options);
}

void ImpExp::LaunchFieldMap(const rt::CollectionPtr& Headings, const OP_ExpressionsPtr& Optns, const QString& SourceClass,
                            const OP_ExpressionsPtr& params)
{
    const auto db = impExpDb(QStringLiteral("LaunchFieldMap"));
    // The condition 1=2 is never true, so this makes an empty table that has just the ExtField
    // column.
    const auto table = impExpMake(QStringLiteral("SELECT ExtField FROM SetMapping WHERE 1=2"), {QStringLiteral("ExtField")},
                                  QStringLiteral("DB_Table"));
    if (!table)
        rt::raise(rt::errObjectNotSet, QStringLiteral("ImpExp::LaunchFieldMap"), QStringLiteral("The headings table was not made"));
    // Headings are values: bound, never written into the statement.
    const QString insert = QStringLiteral("INSERT INTO ") + DB_Object::sqlName(table->Name()) + QStringLiteral(" ( ExtField ) VALUES ( ? ) ");
    // Headings go in one row each in the order of the source; missing headings leave the table
    // empty.
    for (const QString& heading : impExpTexts(Headings))
        db->Execute(insert, dao::Params{rt::Variant(heading)});

    const auto rules = QX_LibGlobals::QX_QueryRules();
    // The cast gives nothing both for a missing rule and for one of another kind, and either
    // raises 9555 before the remembered source is changed.
    const auto rule = rules ? std::dynamic_pointer_cast<QX_QR_Table2>(rules->item(QStringLiteral("ExtFieldList"))) : nullptr;
    if (!rule)
        rt::raise(9555, QStringLiteral("ImpExp::LaunchFieldMap"), QStringLiteral("Query Rule \"ExtFieldList\" not found or is not a QX_QR_Table2"));
    rule->setDbObj(table);

    // Remembered only after the steps above have succeeded, so a set-up that fails on the way
    // leaves the former source in place for LoadFromLastSource.
    ImpExpRemembered& remembered = impExpRemembered();
    remembered.sourceClass = SourceClass;
    remembered.params = params;
    remembered.options = Optns;
    remembered.headings = table;

    // The options travel as text inside the menu command's brackets; without options the text is
    // "MnuDisplayFieldMap, ()".
    impExpSend(QStringLiteral("ExecNoParam"),
               QStringLiteral("MnuDisplayFieldMap, (") + (Optns ? Optns->toString() : QString()) + QStringLiteral(")"));
}

bool ImpExp::LoadFromLastSource()
{
    // A copy, not a reference: a new set-up or ForgetSource while the load runs cannot change
    // which class and lists it was started with.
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
    // A replica may change records but never add them: stop before any record is read.
    if (clsObjGeneral::IsReplica())
        rt::raise(18503, QStringLiteral("ImpExp::LoadData"), QStringLiteral("Adding records not allowed"));
    // Called only for its error, so that a missing database is reported before the source is
    // opened.
    impExpDb(QStringLiteral("LoadData"));

    impExpAction(tracer, QStringLiteral("Opening source"));
    // The source object of the set-up was not kept; a new one is made and opened with the same
    // parameters.
    const auto source = impExpCreateSource(SourceClass);
    OP_ExpressionsPtr opened = params;
    source->OpenSource(opened);

    // The map's name comes from the option "Map"; having no options at all is allowed for.
    const QString mapName = RecordValues::text(OP_Lib::OP_GetSoleValueFromFixed(Optns ? Optns->item(QStringLiteral("Map")) : nullptr));
    ImpExpLoad load(mapName);
    impExpAction(tracer, QStringLiteral("Reading map"));
    // The steps build on each other: the map is read, the headings of the opened source are handed
    // over, the records are staged, and only then does Copy write.
    load.ReadMap();
    load.Prepare(impExpTexts(source->GetHeadings()));
    impExpAction(tracer, QStringLiteral("Staging records"));
    load.Stage(*source);
    // Tested between staging and copying, so an empty source ends with an error and Copy is not
    // called.
    if (load.Records() == 0)
        rt::raise(18500, QStringLiteral("ImpExp::LoadData"), QStringLiteral("No data found"));
    impExpAction(tracer, QStringLiteral("Copying records"));
    const long written = load.Copy();

    // The return value is the answer of the alert command, not a measure of the load: a load with
    // failed records also returns what "cmdAlert" gave.
    if (load.Failures() == 0)
        return impExpSend(QStringLiteral("cmdAlert"),
                          QX_Lib2::FormatString(QStringLiteral("Processed %s1 records, encountered no errors"), {rt::Variant(qint32(written))}));
    // The records that failed follow, each with the columns that did not store (the first ten; the
    // log holds them all), so that the user knows what to put right in the file.
    constexpr qsizetype kShownProblems = 10;
    const QStringList& problems = load.Problems();
    QString text = QX_Lib2::FormatString(QStringLiteral("Processed %s1 records, encountered %s2 errors"),
                                         {rt::Variant(qint32(written)), rt::Variant(qint32(load.Failures()))});
    // With 13 problems the message lists ten and ends with "and 3 more in the log file"; with ten
    // or fewer that last line is left out.
    for (qsizetype i = 0; i < problems.size() && i < kShownProblems; ++i)
        text += QStringLiteral("\r\n") + problems[i];
    if (problems.size() > kShownProblems)
        text += QStringLiteral("\r\n") + QX_Lib2::FormatString(QStringLiteral("and %s1 more in the log file"),
                                                                 {rt::Variant(qint32(problems.size() - kShownProblems))});
    return impExpSend(QStringLiteral("cmdAlert"), text);
}

// Lets callers reach three of the methods by name with a list of arguments.
const rt::MemberTable* ImpExp::memberTable() const
{
    // Built once at first use and shared by all objects; the entries hold no object of their own
    // but receive it as "s" with each call.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using I = ImpExp;
        t.method<I>("ExecCommand", [](I& s, rt::Args& a) { return rt::Variant(s.ExecCommand(a.value(0).toString(), a.value(1).toString())); });
        t.method<I>("LaunchFieldMap", [](I& s, rt::Args& a) {
            // An argument that is not an object becomes a null pointer, which LaunchFieldMap takes
            // as no headings or no options.
            auto headings = a.value(0).isObject() ? a.value(0).as<rt::Collection>() : nullptr;
            auto optns = a.value(1).isObject() ? a.value(1).as<OP_Expressions>() : nullptr;
            auto params = a.value(3).isObject() ? a.value(3).as<OP_Expressions>() : nullptr;
            s.LaunchFieldMap(headings, optns, a.value(2).toString(), params);
            return rt::Variant();
        });
        // The order differs from LaunchFieldMap: here the parameters come before the options,
        // there the options come second and the parameters last. Both are expression lists, so a
        // swap would not be noticed by type.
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
