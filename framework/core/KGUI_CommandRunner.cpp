/*
 * Takes a menu row or command name through to running work. A row's columns travel as an attribute
 * collection from View_Command through parameter prompting to DispatchCommand, which picks one of
 * three ways to run the definition. Title, tag and help id of the running row sit in the shared
 * FrameworkState for the length of that call. Parameter lists count from 1 while the list of
 * parameter types counts from 0, so the loops here pair item i with type i - 1. Steps wrapped in
 * rt::tryRun are extras whose failure must not stop the command.
 */
#include "framework/core/KGUI_CommandRunner.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Job.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/CommandDefinition.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IFileTransfer.h"
#include "framework/core/KGUI_Menus.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/core/OpLibBridge.h"
#include "framework/core/clsApplication.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modCommands.h"
#include "framework/db/modDBParameters.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const QString kApplication = QStringLiteral("KGUI_Application");

// Command names, parameter types and job statuses are compared through this, so their case never
// matters.
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool blank(const QString& text) { return Proc::IsBlank(rt::Variant(text)); }

// Does nothing without an application object. Callers pass an empty text once their work is done,
// to clear the line.
void status(const QString& text, bool canCancel = false)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// A missing collection, a missing key and a null value all give an empty string, so callers need
// no checks of their own.
QString attributeText(const rt::CollectionPtr& attributes, const QString& key)
{
    if (!attributes || !attributes->Exists(key))
        return QString();
    const rt::Variant value = attributes->Item(rt::Variant(key));
    return value.isNull() ? QString() : value.toString();
}

// Puts value under key, replacing what the key held.
void setAttribute(const rt::CollectionPtr& attributes, const QString& key, const rt::Variant& value)
{
    // The old entry goes first so that Add meets a free key; addColumns, by contrast, leaves an
    // existing key alone.
    if (attributes->Exists(key))
        attributes->Remove(rt::Variant(key));
    attributes->Add(value, key);
}

// The text is wrapped as a constant expression first, because the global is set from an expression
// and not from a plain string.
void publishText(const QString& name, const QString& text)
{
    QX_LibGlobals2::QX_SetGlobal(name, modOPLib::OP_FormConstant(rt::Variant(text), -1));
}

// The columns of a menu row keyed by column name (a column already present keeps its value).
void addColumns(const rt::CollectionPtr& attributes, const QX_DataMembersPtr& fields)
{
    // A tag without a row comes in as null and simply adds nothing; ExecParamCommand relies on
    // this.
    if (!fields)
        return;
    for (int i = 1; i <= fields->Count(); ++i) {
        const QX_DataMemberPtr member = fields->item(i);
        // Members without a name are skipped, as they would have no key. Because a key already
        // present wins, a caller that needs the row's own value must remove the key beforehand, as
        // View_Command does.
        if (member && !member->Name().isEmpty() && !attributes->Exists(member->Name()))
            attributes->Add(member->Value(), member->Name());
    }
}

// The tag at the start of a command's text and where the rest begins; separators are "," or ";".
struct TagAndRest {
    QString tag;
    QString rest;
    bool noParamPrompt = false;
};

// For "Orders, NoParamPrompt; Job=5" the tag is "Orders", noParamPrompt is true and rest is
// "Job=5". With allowNoParamPrompt false the same text leaves "NoParamPrompt; Job=5" as rest. Both
// separators are optional, and a comma is tried before a semicolon.
TagAndRest readTag(const QString& text, bool allowNoParamPrompt)
{
    auto parser = OP_Parse::create();
    parser->Initialise(text);
    TagAndRest out;
    parser->NextStrItem(out.tag);
    if (!parser->NextItem(QStringLiteral(",")))
        parser->NextItem(QStringLiteral(";"));
    if (allowNoParamPrompt && parser->NextItem(QStringLiteral("NoParamPrompt"))) {
        out.noParamPrompt = true;
        if (!parser->NextItem(QStringLiteral(",")))
            parser->NextItem(QStringLiteral(";"));
    }
    // The parser's position counts from 1 and mid() from 0, hence the minus one. The rest is cut
    // from the original text, so it keeps its spelling apart from the outer blanks.
    out.rest = text.mid(parser->pos() - 1).trimmed();
    return out;
}

// The arguments of parameter i (the items of a list, a clause), or an empty collection.
OP_ExpressionsPtr argumentsOf(const OP_ExpressionsPtr& parameters, int i)
{
    // An index past the end counts as a missing parameter. The result is never null, so callers
    // can append it or build a description from it directly.
    const OP_ExpressionPtr p = parameters && i <= parameters->Count() ? parameters->item(i) : nullptr;
    const OP_ExpressionsPtr args = p ? p->Arguments() : nullptr;
    return args ? args : OP_Expressions::create();
}

bool isBak(const QString& path) { return same(Proc::GetExtension(path), "bak"); }

// The file names listed by an input-files parameter.
QStringList listedFiles(const OP_ExpressionPtr& files)
{
    QStringList paths;
    // Anything that is not a file specification yields an empty list, so a parameter left out or
    // given in another form means no files.
    if (!std::dynamic_pointer_cast<OP_FileSpec>(files) || !files->Arguments())
        return paths;
    for (const OP_ExpressionPtr& file : *files->Arguments())
        if (const auto constant = std::dynamic_pointer_cast<OP_Constant>(file))
            if (!constant->Value().toString().isEmpty())
                paths << constant->Value().toString();
    return paths;
}

// Input files that a command has taken get the ending ".bak" (errors ignored).
void renameInputFiles(const QStringList& types, const OP_ExpressionsPtr& parameters)
{
    for (int i = 1; i <= types.size() && parameters && i <= parameters->Count(); ++i) {
        if (!same(types[i - 1], "InFiles"))
            continue;
        for (const QString& path : listedFiles(parameters->item(i)))
            if (!isBak(path))
                rt::tryRun([&] { QFile::rename(path, path + QStringLiteral(".bak")); });
    }
}

// A whole job number > 0 from the value a fixed clause gives "Job"; nothing otherwise.
std::optional<long> jobNumber(const rt::Variant& value)
{
    std::optional<long> number;
    rt::tryRun([&] {
        // Truth values are turned away before the conversion, since they would otherwise convert
        // to a number and could pass for a job.
        if (!rt::IsNumeric(value) || value.isBool())
            return;
        const double d = value.toDouble();
        // The upper limit is the largest signed 32-bit whole number, because the result is later
        // cast to std::int32_t. So 12 and 12.0 give 12, while 0, -3, 12.5 and 2147483648 give
        // nothing.
        if (d >= 1 && d <= 2147483647.0 && d == std::floor(d))
            number = long(d);
    });
    return number;
}

// KillJob puts its variable values into SQL text through these two helpers, so quoting and number
// format are left to OP_WrapForSQL. A new condition there should use them too.
QString sqlText(const QString& text) { return modOPLib::OP_WrapForSQL(10, rt::Variant(text)); }
QString sqlWhole(long number) { return modOPLib::OP_WrapForSQL(4, rt::Variant(std::int32_t(number))); }

}  // namespace

// ---- Menu rows -------------------------------------------------------------------------------------

bool KGUI_CommandRunner::View_Command(const QString& tag, const QString& param, const rt::CollectionPtr& attributes)
{
    auto tracer = clsTracer::Enter(QStringLiteral("zGUI_View"), QStringLiteral("View_Command"), tag);
    if (tag.startsWith(QLatin1String("Menu_"), Qt::CaseInsensitive))
        return false;
    const QX_DataMembersPtr row = KGUI_Menus::FindMenuRow(tag);
    if (!row)
        return false;
    // Such a row only points to another one: its params text names the tag to run. The caller's
    // param is not used, the row's columns do not join the attributes, and the inner answer is
    // dropped.
    if (same(KGUI_Menus::ColumnValue(row, QStringLiteral("Command")).toString(), "cmdExec")) {
        ExecMenuCommand(KGUI_Menus::ColumnValue(row, QStringLiteral("params")).toString(), attributes);
        return false;
    }
    // A collection handed in is changed in place, so the caller sees the row's columns in it
    // afterwards.
    const rt::CollectionPtr attrs = attributes ? attributes : rt::Collection::create();
    // Attributes may still carry these keys from the caller or from an earlier row. They are
    // removed because addColumns keeps existing values, and the command run would otherwise be the
    // wrong one. Each key has its own tryRun, so one failure does not keep the others.
    for (const QString& key : {QStringLiteral("Command"), QStringLiteral("params"), KGUI_Menus::GetMenuItemColumn()})
        rt::tryRun([&] {
            if (attrs->Exists(key))
                attrs->Remove(rt::Variant(key));
        });
    addColumns(attrs, row);
    return KGUI_ParamPrompting::ExecWithParams(attrs, false, param);
}

bool KGUI_CommandRunner::ExecMenuCommand(const QString& text, const rt::CollectionPtr& attributes)
{
    const TagAndRest read = readTag(text, true);
    rt::CollectionPtr attrs = attributes;
    if (read.noParamPrompt) {
        // A collection is made only when there is a flag to store; otherwise null goes on and
        // View_Command creates its own.
        if (!attrs)
            attrs = rt::Collection::create();
        setAttribute(attrs, QStringLiteral("SkipParamPrompt"), rt::Variant(true));
    }
    return View_Command(read.tag, read.rest, attrs);
}

bool KGUI_CommandRunner::ExecParamCommand(const QString& text, bool closeParamScreen, bool alwaysPrompt)
{
    // NoParamPrompt is not looked for here, because the two arguments already decide about
    // prompting; the word would stay part of the replacement text.
    const TagAndRest read = readTag(text, false);
    auto attributes = rt::Collection::create();
    // For an unknown tag no columns are added, and View_Command below answers false when it looks
    // for the row again.
    addColumns(attributes, KGUI_Menus::FindMenuRow(read.tag));
    // The flags are set after the columns, so they win over a column of the same name.
    // View_Command keeps them, as its own addColumns skips keys already present. Exactly one of
    // the two keys is set to true.
    setAttribute(attributes, closeParamScreen ? QStringLiteral("CloseParamScreen") : QStringLiteral("SkipParamPrompt"),
                 rt::Variant(true));
    setAttribute(attributes, QStringLiteral("AlwaysParamPrompt"), rt::Variant(alwaysPrompt));
    return View_Command(read.tag, read.rest, attributes);
}

// ---- View commands ---------------------------------------------------------------------------------

bool KGUI_CommandRunner::ParseViewCommand(const QString& command, const QString& paramText, OP_DescriptionPtr& description,
                                          QString& formType, bool& readOnly)
{
    // The enquiry and window type are emptied even when the command turns out to be no view.
    // readOnly is written only on a match, so callers may read it only after the answer true.
    formType.clear();
    description.reset();
    // Whole names are compared, so "cmdDetailsEdit" and "cmdDetailsEdit1" are separate entries
    // with different windows. An empty second value leaves formType empty, which means that the
    // command itself prescribes no window.
    static const std::pair<const char*, const char*> views[] = {
        {"cmdListView", "frmResults"},      {"cmdListEdit", "frmResults"},      {"cmdDetailsEdit1", "frmDetails1"},
        {"cmdDetailsEdit", "frmDetails2"},  {"cmdDetailsEdit2", "frmDetails2"}, {"cmdDetailsView2", "frmDetails2"},
        {"cmdGenEdit", "frmResultsGen"},    {"cmdGenView", "frmResultsGen"},    {"cmdView", ""},
        {"cmdEdit", ""},
    };
    // Read-only follows from the command's name alone: "cmdListEdit" contains "Edit" and gives
    // false, "cmdListView" gives true. A new table entry therefore needs "Edit" in its name to be
    // editable.
    const bool noEdit = !command.contains(QLatin1String("Edit"), Qt::CaseInsensitive);
    for (const auto& [name, window] : views) {
        if (!same(command, name))
            continue;
        formType = QLatin1String(window);
        const OP_ExpressionsPtr parameters = OpLibBridge::GetParameters(command, paramText);
        const std::optional<CommandDefinition> def = CommandDefinition::Find(command);
        // The definition decides how the parameters are read. With "DataClause" first, parameters
        // 1 and 2 are separate clauses that are put together into an enquiry. Otherwise parameter
        // 1 must already be a whole enquiry, and the conditions of parameter 2 are added to its
        // own.
        if (def && !def->ParmTypes.isEmpty() && same(def->ParmTypes.first(), "DataClause")) {
            description = modOPLib::OP_FormDescription(argumentsOf(parameters, 1), argumentsOf(parameters, 2),
                                                       OP_Expressions::create(), OP_Expressions::create());
        } else {
            // No parameters at all gives null here as well, and so ends in the same error as a
            // first parameter of the wrong kind.
            description = std::dynamic_pointer_cast<OP_Description>(parameters->Count() >= 1 ? parameters->item(1) : nullptr);
            if (!description)
                rt::raise(9877, kApplication + QStringLiteral("::ParseViewCommand"),
                          QStringLiteral("Cannot parse parameter string: ") + paramText);
            // Reading the fixed clause gives it an empty one when it has none.
            description->Fixed()->Append(argumentsOf(parameters, 2), false);
        }
        readOnly = noEdit;
        return true;
    }
    if (same(command, "cmdFormEdit") || same(command, "cmdFormView")) {
        const OP_ExpressionsPtr parameters = OpLibBridge::GetParameters(command, paramText);
        const OP_ExpressionPtr form = parameters->Count() >= 1 ? parameters->item(1) : nullptr;
        const OP_ExpressionPtr formVariable = modOPLib::OP_FormVariable(QStringLiteral("Form"));
        // The data clause becomes a call of the variable "Form" with the form parameter as its
        // argument, so a form command is carried by an ordinary enquiry. Parameter 2 supplies the
        // fixed clause.
        auto call = OP_Operation::create(OP_Function, {formVariable, form});
        description = modOPLib::OP_FormDescription(modOPLib::OP_FormExpressions(call), argumentsOf(parameters, 2),
                                                   OP_Expressions::create(), OP_Expressions::create());
        readOnly = same(command, "cmdFormView");
        const auto constant = std::dynamic_pointer_cast<OP_Constant>(form);
        // A constant gives its bare value as window type; any other expression gives its text.
        formType = constant ? constant->Value().toString() : OP_Expression::textOf(form);
        return true;
    }
    if (same(command, "cmdGeneralView") || same(command, "cmdGeneralEdit")) {
        auto parser = OP_Parse::create();
        parser->Initialise(paramText);
        OP_ExpressionPtr parsed;
        bool ok = false;
        // Only a cancellation passes through. Other parser errors are swallowed, leaving ok false,
        // and the check below then raises 9877 with the whole text, so the user sees what could
        // not be read.
        try {
            ok = parser->Description(parsed);
        } catch (const rt::RuntimeError& e) {
            if (e.number() == rt::errCancelled)
                throw;
        }
        description = std::dynamic_pointer_cast<OP_Description>(parsed);
        if (!ok || !description)
            rt::raise(9877, kApplication + QStringLiteral("::ParseViewCommand"),
                      QStringLiteral("Cannot parse parameter string: ") + paramText);
        readOnly = noEdit;
        formType = QStringLiteral("Auto");
        return true;
    }
    return false;
}

// ---- Running a command definition ------------------------------------------------------------------

bool KGUI_CommandRunner::DispatchCommand(const rt::CollectionPtr& attributes, const QString& command,
                                         const OP_ExpressionsPtr& parameters)
{
    // Looked up before any shared state is touched, so an unknown command leaves title, tag and
    // help id alone.
    const std::optional<CommandDefinition> def = CommandDefinition::Find(command);
    if (!def)
        return false;
    FrameworkState& fs = FrameworkState::instance();
    // The row's title and tag hold only while its command runs, also when it fails.
    struct CurrentRow {
        FrameworkState& fs;
        // Running as a destructor, this clears the fields on each way out, by return or by
        // exception. It does not touch the globals set by publishText.
        ~CurrentRow()
        {
            fs.CurrentTitle.clear();
            fs.CurrentMenuItem.clear();
            fs.CurrentHelpId.clear();
        }
    } currentRow{fs};
    // Title, tag, style and help id are published in separate tryRun blocks, so a failure in one
    // neither blocks the rest nor stops the command.
    rt::tryRun([&] {
        fs.CurrentTitle = attributeText(attributes, QStringLiteral("Title"));
        publishText(QStringLiteral("TitleStr"), fs.CurrentTitle);
    });
    rt::tryRun([&] {
        fs.CurrentMenuItem = attributeText(attributes, KGUI_Menus::GetMenuItemColumn());
        publishText(QStringLiteral("curMenuName"), fs.CurrentMenuItem);
    });
    rt::tryRun([&] { publishText(QStringLiteral("Style"), attributeText(attributes, QStringLiteral("KGStyle"))); });
    rt::tryRun([&] { fs.CurrentHelpId = attributeText(attributes, QStringLiteral("HelpId")); });

    const OP_ExpressionsPtr params = parameters ? parameters : OP_Expressions::create();
    // A fixed clause goes on as one list, without its open parameters.
    for (int i = 1; i <= def->ParmTypes.size() && i <= params->Count(); ++i) {
        if (!same(def->ParmTypes[i - 1], "FixedClause"))
            continue;
        // OP_RemoveParameters works on a description, so the clause is wrapped in one with an
        // empty data part and only its fixed part is taken out again. If nothing comes back, the
        // clause as given is used. Replace changes the list in place, including one passed in by
        // the caller.
        const OP_DescriptionPtr clause = modOPLib::OP_FormDescription(OP_Expressions::create(), argumentsOf(params, i),
                                                                      OP_Expressions::create(), OP_Expressions::create());
        const OP_DescriptionPtr cleaned = modOPLib::OP_RemoveParameters(clause);
        params->Replace(i, modOPLib::OP_FormList((cleaned ? cleaned : clause)->Fixed()));
    }

    // The order matters: a remote definition is queued even when it also names a command object,
    // and the application's handler is tried only when neither applies.
    if (def->isRemote)
        return dispatchRemote(def->ParmTypes, command, params);
    if (!blank(def->objectName))
        return runCommandObject(attributes, def->ParmTypes, command, def->objectName, params);
    const auto handler = fs.TheApplication;
    // Without a handler the answer is false. The handler gets the parameters as text, after the
    // fixed clauses were cleaned.
    return handler && handler->Execute(command, params->toString());
}

bool KGUI_CommandRunner::dispatchRemote(const QStringList& types, const QString& command, const OP_ExpressionsPtr& parameters)
{
    const FrameworkState& fs = FrameworkState::instance();
    const QString source = kApplication + QStringLiteral("::DispatchCommand");
    auto job = QX_Job::create();
    job->setIsRemote(true);
    // The job is set up before its files are copied, because their folder is named after the job
    // number.
    job->Setup(command, fs.UserName);

    // File lists are replaced in a copy: the submitted text names the stored files, while the loop
    // and the caller keep the original paths.
    const OP_ExpressionsPtr output = parameters->Copy();
    for (int i = 1; i <= types.size() && i <= parameters->Count(); ++i) {
        if (!same(types[i - 1], "InFiles"))
            continue;
        // Read only when a parameter of type "InFiles" comes up, so commands without input files
        // run without this setting.
        const QString area = modDBParameters::GetParameter(QStringLiteral("InFilesArea"));
        if (blank(area))
            rt::raise(9898, source, QStringLiteral("InFilesArea not specified in ZuRez_Parameters"));
        const bool ftp = area.startsWith(QLatin1String("ftp"), Qt::CaseInsensitive);
        const QString jobFolder = QStringLiteral("Job") + QString::number(job->Job());
        QString target;
        if (ftp) {
            // With job 42, an area "x" or "x/" both give "x/Job42". The upload takes the file name
            // separately, so no slash follows here; the folder branch below ends its target with
            // one because the name is appended directly.
            target = area + (area.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + jobFolder;
        } else {
            target = QDir::cleanPath(area + QLatin1Char('/') + jobFolder) + QLatin1Char('/');
            if (!QDir().mkpath(target))
                rt::raise(75, source, QStringLiteral("Path/File access error ") + target);
        }
        auto stored = OP_Expressions::create();
        for (const QString& path : listedFiles(parameters->item(i))) {
            const QString extension = Proc::GetExtension(path);
            QString name = Proc::GetBaseName(path);
            // A file without extension keeps its bare name.
            if (!isBak(path) && !extension.isEmpty())
                name += QLatin1Char('.') + extension;
            status(QStringLiteral("Copying ") + name, true);
            // A folder fails this test too, since isFile() is true only for an existing file.
            if (!QFileInfo(path).isFile())
                rt::raise(18503, source, QStringLiteral("File ") + path + QStringLiteral(" not found"));
            if (ftp) {
                const auto transfer = KGUI_IFileTransfer::Current();
                if (!transfer)
                    rt::raise(rt::errCannotCreate, source, QStringLiteral("File transfer is not available"));
                try {
                    transfer->FtpUpload(path, target, name);
                } catch (...) {
                    // The job is not queued without its file: its row is marked aborted.
                    rt::tryRun([&] { job->Abort(); });
                    throw;
                }
            } else {
                const QString copy = target + name;
                // QFile::copy refuses to overwrite, so a copy of the same name must be removed
                // first or the copy fails.
                if (QFileInfo::exists(copy))
                    QFile::remove(copy);
                if (!QFile::copy(path, copy))
                    rt::raise(75, source, QStringLiteral("Path/File access error ") + copy);
            }
            // Comes after the copy, so a file that could not be handed over keeps its name.
            if (!isBak(path))
                rt::tryRun([&] { QFile::rename(path, path + QStringLiteral(".bak")); });
            // Just the name is stored, without a path; the folder follows from the area and the
            // job number.
            stored->Add(modOPLib::OP_FormConstant(rt::Variant(name), 10));
        }
        // The files went: an address that still holds its password is stored again without it (the
        // password kept in the user's own store). The submission does not depend on it.
        if (ftp && stored->Count() > 0)
            if (const auto transfer = KGUI_IFileTransfer::Current())
                rt::tryRun([&] { transfer->KeepPasswordApart(area); });
        auto files = OP_FileSpec::create();
        files->Initialise(stored);
        output->Replace(i, files);
    }
    // Submitted only after the loop, so an error with any input file leaves the function before
    // the job is submitted.
    job->Submit(output->toString());
    status(QString());
    modCommands::Xref_Command(QStringLiteral("View_Jobs"), QString());
    status(QString());
    KGUI_Application::ShowMessage(QStringLiteral("Submitted job #%s1"), 0, {rt::Variant(std::int32_t(job->Job()))});
    return true;
}

bool KGUI_CommandRunner::runCommandObject(const rt::CollectionPtr& attributes, const QStringList& types,
                                          const QString& command, const QString& objectName,
                                          const OP_ExpressionsPtr& parameters)
{
    const FrameworkState& fs = FrameworkState::instance();
    bool logged = false;
    // Without attributes, without the key, or with a value that does not convert, the run simply
    // goes unlogged.
    rt::tryRun([&] {
        logged = attributes && attributes->Exists(QStringLiteral("IsLogged")) &&
                 attributes->Item(rt::Variant(QStringLiteral("IsLogged"))).toBool();
    });
    status(QStringLiteral("Executing ") + command);
    const QString parameterText = parameters->toString();

    // A logged run is a job that goes from SETUP straight to STARTED.
    QX_JobPtr job;
    if (logged) {
        job = QX_Job::create();
        job->Setup(command, fs.UserName);
        job->Start(parameterText);
    }
    bool answer = false;
    try {
        // The object is looked up inside the try block, so that for a logged run a missing object
        // also sets the job to "FAILED" before error 9788 travels on.
        const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
        if (!objects || !objects->Exists(objectName))
            rt::raise(9788, kApplication + QStringLiteral("::DispatchCommand"),
                      QX_Lib2::FormatString(QStringLiteral("Command object %s1 not found"), {rt::Variant(objectName)}));
        const rt::ObjectPtr object = objects->Item(rt::Variant(objectName)).toObject();
        if (job)
            rt::tryRun([&] {
                rt::CallByName(object, QStringLiteral("JobNo"), rt::CallType::Let, {rt::Variant(std::int32_t(job->Job()))});
            });
        answer = rt::CallByName(object, QStringLiteral("ExecCommand"), rt::CallType::Method,
                                {rt::Variant(command), rt::Variant(parameterText)})
                     .toBool();
        if (job)
            job->SetStatus(answer ? QStringLiteral("COMPLETE") : QStringLiteral("FAILED"));
        // The files are renamed only on success, so after a failed run they are still there under
        // their own names for another try.
        if (answer)
            renameInputFiles(types, parameters);
    } catch (...) {
        // The status is not written twice when the job already stands at "FAILED". The tryRun
        // keeps an error from SetStatus from replacing the one being passed on.
        if (job && job->Status() != QLatin1String("FAILED"))
            rt::tryRun([&] { job->SetStatus(QStringLiteral("FAILED")); });
        throw;
    }
    status(QString());
    return answer;
}

// ---- Jobs ------------------------------------------------------------------------------------------

void KGUI_CommandRunner::KillJob(const QString& param)
{
    const QString source = QStringLiteral("modCommands::KillJob");
    const FrameworkState& fs = FrameworkState::instance();
    OP_ExpressionsPtr fixed;
    // With a definition the text is split by its parameter types and the first one is the clause;
    // without one the whole text is read as a fixed clause. Either way an unreadable clause ends
    // up empty and leads to error 19999 below.
    if (CommandDefinition::Find(QStringLiteral("cmdKillJob"))) {
        fixed = argumentsOf(OpLibBridge::GetParameters(QStringLiteral("cmdKillJob"), param), 1);
    } else {
        auto parser = OP_Parse::create();
        parser->Initialise(param);
        OP_ExpressionPtr clause;
        if (parser->FixedClause(clause) && clause)
            fixed = clause->Arguments();
    }
    fixed = modOPLib::OP_NormaliseFixed(fixed ? fixed : OP_Expressions::create());
    const rt::Variant value = OpLibBridge::SoleValueFromFixed(fixed, QStringLiteral("Job"));
    if (Proc::IsBlank(value))
        rt::raise(19999, source, QStringLiteral("Please specify job number"));
    // A value such as "abc" or 12.5 is not blank, yet cannot be a job, so it is reported as not
    // found with the text the user gave.
    const std::optional<long> number = jobNumber(value);
    if (!number)
        rt::raise(18777, source, QStringLiteral("Job ") + value.toString() + QStringLiteral(" not found"));

    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, source);
    // Only the user's own jobs, and the job number only as a number literal.
    const QString job = sqlWhole(*number);
    const QString mine = QStringLiteral(" AND UserId = ") + sqlText(fs.UserName);
    // Deleting comes first, with the status tested in the same statement. Reading the status and
    // deleting afterwards would leave a gap in which the job could start and still lose its row.
    db->Execute(QStringLiteral("DELETE FROM ZuRez_JobQueue ") + QStringLiteral("WHERE Job=") + job +
                QStringLiteral(" AND  (JobStatus = 'SUBMITTED' OR JobStatus = 'SETUP')") + mine);
    status(QString());
    // Must be read before the next Execute on this database, as it tells whether the delete hit a
    // row.
    if (db->RecordsAffected() > 0) {
        KGUI_Application::ShowMessage(QStringLiteral("Job #%s1 has not started yet and was removed from job queue"), 0,
                                      {rt::Variant(std::int32_t(*number))});
        return;
    }
    // No row was deleted, so the job has left the waiting statuses, belongs to someone else or
    // does not exist. The lookup carries the same user condition, so the last two look alike and
    // both raise 18777.
    const rt::Variant found = modOPLib::QXLookup(QStringLiteral("JobStatus"), QStringLiteral("ZuRez_JobQueue"),
                                                 QStringLiteral("Job=") + job + mine);
    const QString jobStatus = Proc::IsBlank(found) ? QString() : found.toString();
    if (jobStatus.isEmpty())
        rt::raise(18777, source, QStringLiteral("Job ") + QString::number(*number) + QStringLiteral(" not found"));
    for (const char* finished : {"COMPLETE", "FAILED", "WARNINGS", "DIED", "ABORTED", "ERRORS"})
        if (same(jobStatus, finished)) {
            KGUI_Application::ShowMessage(QStringLiteral("This job has already finished executing"));
            return;
        }
    if (same(jobStatus, "ABORT") || same(jobStatus, "ABORTING")) {
        KGUI_Application::ShowMessage(QStringLiteral("This job is already being aborted"));
        return;
    }
    // Only while the job is still in the status just read: a job that finished meanwhile keeps its end.
    db->Execute(QStringLiteral("UPDATE ZuRez_JobQueue SET JobStatus='ABORT' ") + QStringLiteral("WHERE Job=") + job + mine +
                QStringLiteral(" AND JobStatus = ") + sqlText(jobStatus));
    KGUI_Application::ShowMessage(QStringLiteral("Issued request to abort job #%s1"), 0, {rt::Variant(std::int32_t(*number))});
}
