/*
 * Settles the parameters of a command before it runs, offers values for a single parameter,
 * recomputes the formulas of a record, and opens SQL text with bound values. ExecWithParams is the
 * main path: it parses the row's parameters, puts in the caller's text or the current results
 * window's selection, and then either hands over to the parameter window or asks for confirmation
 * and dispatches the command. The parameter window and the value picker live in one static Windows
 * object, so they outlast the call that opened them and a later call can reuse or replace them.
 * ExecWithParams counts command types from 0 and parameters from 1, which is why indexes differ by
 * one throughout.
 */
#include "framework/core/KGUI_ParamPrompting.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/CommandDefinition.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_ISelectValues.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include "framework/core/clsTracer.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QDir>
#include <QHash>
#include <QSet>

namespace {

// Put before the method name in most raised errors, and given to the tracer as the module.
const QString kModule = QStringLiteral("KGUI_Application");

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// Answers Empty both for a missing collection and for a missing key, so callers can ask for
// optional attributes without testing first.
rt::Variant attribute(const rt::CollectionPtr& attributes, const QString& key)
{
    if (!attributes || !attributes->Exists(key))
        return rt::Variant();
    return attributes->Item(rt::Variant(key));
}

// An object stored as an attribute is read through its default value. The text stays empty when
// the conversion fails, so a bad attribute reads like an absent one.
QString attributeText(const rt::CollectionPtr& attributes, const QString& key)
{
    const rt::Variant v = attribute(attributes, key);
    QString text;
    rt::tryRun([&] { text = v.isObject() ? v.toObject()->defaultValue().toString() : v.toString(); });
    return text;
}

// A flag of the attributes: a Boolean or a number, or a text such as "True" or "Yes".
bool attributeFlag(const rt::CollectionPtr& attributes, const QString& key)
{
    const rt::Variant v = attribute(attributes, key);
    if (v.isEmpty() || v.isNull())
        return false;
    // "Yes" and " true " count as set, and so does a number other than 0, such as "-1". "0", "No"
    // and other words give false, because the text must convert as a whole to count as a number.
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        if (same(t, "True") || same(t, "Yes"))
            return true;
        bool number = false;
        const double d = t.toDouble(&number);
        return number && d != 0;
    }
    bool flag = false;
    rt::tryRun([&] { flag = v.toBool(); });
    return flag;
}

// Gives nothing when no application is set; callers have to test the result.
rt::ObjectPtr createObject(const QString& className, const rt::ObjectPtr& parameters = nullptr)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        return app->CreateObject(className, parameters);
    return nullptr;
}

// The application is asked first, so its own OP_Parse is used when it supplies one; otherwise the
// parser is created directly.
OP_ParsePtr newParser()
{
    if (auto parser = std::dynamic_pointer_cast<OP_Parse>(createObject(QStringLiteral("OP_Parse"))))
        return parser;
    return OP_Parse::create();
}

// Parses the whole text with one rule of the parser; nothing when the rule does not recognise it,
// fails, or leaves text over.
OP_ExpressionPtr parseWhole(const QString& text, bool (OP_Parse::*rule)(OP_ExpressionPtr&))
{
    OP_ExpressionPtr result;
    try {
        const OP_ParsePtr parser = newParser();
        parser->Initialise(text);
        if (!((*parser).*rule)(result) || !parser->NextItem(QString()))
            return nullptr;
    } catch (const rt::RuntimeError&) {
        // A syntax error is the same answer as "not recognised", which lets ExecWithParams try a
        // second rule on the same text. Exceptions of other kinds still pass through.
        return nullptr;
    }
    return result;
}

// Never passes on a null list, so callers can loop over or append from the result directly. The
// list made for a missing one is new and belongs to no expression: what is added to it does not
// reach ex.
OP_ExpressionsPtr argumentsOf(const OP_ExpressionPtr& ex)
{
    OP_ExpressionsPtr args = ex ? ex->Arguments() : nullptr;
    return args ? args : OP_Expressions::create();
}

// Keeps "no list" apart from an empty list: null stays null.
OP_ExpressionPtr listOf(const OP_ExpressionsPtr& items)
{
    return items ? OP_ExpressionPtr(modOPLib::OP_FormList(items)) : nullptr;
}

// The record type of an enquiry that lists one kind of record ("Details" data); empty otherwise.
QString recordTypeOf(const OP_DescriptionPtr& desc)
{
    QString type;
    rt::tryRun([&] {
        const OP_ExpressionsPtr data = desc ? desc->Data() : nullptr;
        if (!data || data->Count() < 1)
            return;
        // Only the first data item is looked at. The function name is itself argument 1, so the
        // record type is argument 2: an operation with the arguments Details, Contact, Name gives
        // "Contact". With fewer than two arguments the type stays empty.
        const auto details = std::dynamic_pointer_cast<OP_Operation>(data->item(1));
        if (details && same(modOPLib::OP_FunctionName(details), "Details") && details->Arguments()->Count() >= 2)
            type = OP_Expression::textOf(details->Arguments()->item(2));
    });
    return type;
}

// The filter clause names the selected records or records they belong to: a parameter that stands
// for the selected records themselves, an item on the record type's key, or an item on the key of
// another kind of record (the customer of a selected contact). An item on a plain column (a new
// salesperson, a document) does not.
bool clauseNames(const OP_ExpressionPtr& clause, const QString& recordType)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    for (const OP_ExpressionPtr& item : *argumentsOf(clause)) {
        if (std::dynamic_pointer_cast<OP_Parameter>(item))
            return true;
        // The name is the text of the item's first argument, the left side of a condition. Items
        // without one say nothing about the selection and are passed over.
        const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
        const QString name = args && args->Count() >= 1 ? OP_Expression::textOf(args->item(1)) : QString();
        if (name.isEmpty())
            continue;
        if (name.compare(recordType, Qt::CaseInsensitive) == 0)
            return true;
        // A name found among the dictionary's objects is a kind of record. A lookup that fails
        // leaves the flag false, so the name is treated as a plain column.
        bool record = false;
        rt::tryRun([&] { record = objects && objects->item(name); });
        if (record)
            return true;
    }
    return false;
}

// Where the parameter window lives between commands (one instance), and the last value picker.
struct Windows {
    // The handler is created for this very window, so the two are dropped and replaced together.
    std::shared_ptr<KGUI_ISpecifyParams> params;
    rt::ObjectPtr paramsHandler;
    std::shared_ptr<KGUI_ISelectValues> picker;
    static Windows& instance()
    {
        static Windows w;
        return w;
    }
};

// Gives nothing when there is no results window or when asking for it fails.
std::shared_ptr<KGUI_IShowResults> currentResults()
{
    std::shared_ptr<KGUI_IShowResults> results;
    rt::tryRun([&] { results = KGUI_Interface::instance().CurrentResults(); });
    return results;
}

// A description parameter the row leaves without data ("get () @()") is the enquiry the window it runs
// from holds, with the columns the user gave that window (an export of the list as it stands).
void descriptionsFromWindow(const QStringList& types, const OP_ExpressionsPtr& params, const std::shared_ptr<KGUI_IShowResults>& window)
{
    if (!window || !params)
        return;
    // The type at i - 1 belongs to parameter i. Both sizes bound the loop, as a row may carry
    // fewer parameters than the command declares.
    for (int i = 1; i <= types.size() && i <= params->Count(); ++i) {
        if (!same(types[i - 1], "Description"))
            continue;
        const auto desc = std::dynamic_pointer_cast<OP_Description>(params->item(i));
        // Only a description without data is replaced; one that already names its data is what the
        // row asked for and stays.
        if (!desc || (desc->Data() && desc->Data()->Count() > 0))
            continue;
        OP_DescriptionPtr shown;
        rt::tryRun([&] { shown = window->descript(); });
        // A copy goes into the parameters, so what the command does to its description does not
        // alter the enquiry the window shows.
        if (shown && shown->Data() && shown->Data()->Count() > 0)
            params->Replace(i, shown->Copy());
    }
}

// Opens the parameter window for the command; true when the window runs the command itself later.
// Parameters in withoutContext are not filled from the current results window.
bool promptParameters(const rt::CollectionPtr& attributes, bool closeAfterRun, const QString& name,
                      const QStringList& types, const QStringList& descriptions, const OP_ExpressionsPtr& params,
                      bool alwaysPrompt, const QSet<int>& withoutContext = {})
{
    // Pending events run before the results window is read, so that the context taken below
    // already reflects their effects.
    rt::HostServices::eventPump().processEvents();
    OP_DescriptionPtr contextDesc;
    OP_ExpressionsPtr contextSel;
    if (const auto results = currentResults()) {
        contextDesc = results->descript();
        contextSel = results->selected();
    }

    Windows& w = Windows::instance();
    bool reused = false;
    // Only a window still on screen is reused. One that is hidden, or that fails when asked, is
    // unloaded and replaced by a new one together with its handler.
    rt::tryRun([&] { reused = w.params && w.params->Visible(); });
    if (!reused) {
        if (w.params)
            rt::tryRun([&] { w.params->Unload(); });
        w.params.reset();
        w.paramsHandler.reset();
        w.params = std::dynamic_pointer_cast<KGUI_ISpecifyParams>(createObject(KGUI_ISpecifyParams::typeName()));
        if (!w.params)
            rt::raise(rt::errCannotCreate, kModule + QStringLiteral("::ExecWithParams"),
                      QStringLiteral("Cannot create the parameter window"));
        // The handler is optional: if it cannot be created the window still opens, and the refresh
        // at the end is skipped.
        rt::tryRun([&] { w.paramsHandler = createObject(QStringLiteral("KGUI_FormHandler"), w.params); });
    }
    // A local reference keeps the window alive through Run and Show even if Reset or another
    // command replaces the shared one meanwhile.
    const std::shared_ptr<KGUI_ISpecifyParams> window = w.params;

    window->Initialise();
    const QString tag = FrameworkState::instance().QXVersion > 20107 ? QStringLiteral("MenuItem") : QStringLiteral("Name");
    // The parameter window gets a menu name of its own, derived from the row's tag: "Menu_Tools"
    // gives "Menu_Tools_Param". A row without the tag column sets no name here.
    if (attributes && attributes->Exists(tag))
        window->setMenuName(attributeText(attributes, tag) + QStringLiteral("_Param"));
    window->setnParams(int(types.size()));
    window->setAttributes(attributes);
    window->setFunctionName(name);
    window->setTabIndx(0);
    window->setTitleStr(attributeText(attributes, QStringLiteral("Title")));
    const QString runCaption = attributeText(attributes, QStringLiteral("RunCaption"));
    // A blank caption becomes "&Run", where the ampersand makes R the access key.
    window->setRunCaption(Proc::IsBlank(rt::Variant(runCaption)) ? QStringLiteral("&Run") : runCaption);
    for (int i = 1; i <= types.size(); ++i) {
        // The set holds parameter numbers counted from 1. If it contains 2, parameter 1 receives
        // the results window's enquiry and selection while parameter 2 receives neither, and so
        // has to be entered.
        const bool context = !withoutContext.contains(i);
        window->SetParams(i, params->item(i), types[i - 1], descriptions[i - 1], alwaysPrompt,
                          context ? contextDesc : nullptr, context ? contextSel : nullptr);
    }
    window->setTab(0);
    window->SSTab1_Click(0);

    // When the window answers that it needs no notification it is run at once and never shown by
    // this call. The caller gets true here too, since the command has been handed over either way.
    if (!window->Notification()) {
        window->Run();
        return true;
    }
    // The row's own CloseParamScreen wins over the caller's wish whenever it is present, even when
    // it reads as false: "No" keeps the window open although closeAfterRun is true.
    const bool close = attributes && attributes->Exists(QStringLiteral("CloseParamScreen"))
                           ? attributeFlag(attributes, QStringLiteral("CloseParamScreen"))
                           : closeAfterRun;
    window->setCloseAfterRun(close);
    if (reused)
        window->ZOrder();
    window->Show();
    // Only a newly made window has its commands refreshed, and only after Show; a failure here
    // does not undo the opening.
    if (!reused && w.paramsHandler)
        rt::tryRun([&] { rt::CallByName(w.paramsHandler, QStringLiteral("RefreshCommands")); });
    return true;
}

}  // namespace

// The steps depend on their order: replacement text first, then the selection, then the check for
// what is still open, and last the confirmation and the dispatch. Returns what the command runner
// answers, or true when the parameter window has taken over.
bool KGUI_ParamPrompting::ExecWithParams(const rt::CollectionPtr& attributes, bool closeAfterRun, const QString& text)
{
    const auto tracer = clsTracer::Enter(kModule, QStringLiteral("ExecWithParams"));
    const OP_ParsePtr parser = newParser();
    const QString name = attributeText(attributes, QStringLiteral("Command"));
    const std::optional<CommandDefinition> def = CommandDefinition::Find(name);
    if (!def)
        rt::raise(9767, kModule + QStringLiteral("::ExecWithParams"), QStringLiteral("Command ") + name + QStringLiteral(" not found"));

    QString confirmation;
    parser->Initialise(attributeText(attributes, QStringLiteral("Confirmation")));
    // The confirmation has to parse as a string item. If it does not, it is cleared and the
    // command runs without a question.
    if (!parser->NextStrItem(confirmation))
        confirmation.clear();
    OP_ExpressionsPtr params = modOPLib::OP_GetParameters(name, attributeText(attributes, QStringLiteral("params")));
    const QStringList& types = def->ParmTypes;

    bool prompt = true;
    // Clauses held back from the selection, keyed by parameter number from 1. They are used twice:
    // to restore the clauses after the selection has been applied, and to tell the parameter
    // window which ones get no context.
    QHash<int, OP_ExpressionPtr> notAboutSelection;
    if (!Proc::IsBlank(rt::Variant(text))) {
        QString replacedType = QStringLiteral("Description");
        // The text is tried as a whole enquiry first and as a filter clause second; which rule
        // accepts it decides the type of parameter it may replace.
        OP_ExpressionPtr replacement = parseWhole(text, &OP_Parse::Description);
        if (!replacement) {
            replacedType = QStringLiteral("FixedClause");
            replacement = parseWhole(text, &OP_Parse::FixedClause);
        }
        if (!replacement) {
            QString quoted = text;
            // Quotes are doubled so that the text stays readable inside the quoted message: a"b is
            // shown as a""b.
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            rt::raise(9819, QStringLiteral("ExecWithParams"),
                      QStringLiteral("Syntax error in replacement parameter \"") + quoted + QStringLiteral("\" in ExecWithParams"));
        }
        for (int i = 1; i <= types.size(); ++i)
            if (types[i - 1].compare(replacedType, Qt::CaseInsensitive) == 0) {
                // Only the first parameter of the matching type is replaced. A replaced
                // description also turns prompting off, which skips the selection step and
                // AlwaysParamPrompt below; after a replaced clause both still apply.
                params->Replace(i, replacement);
                if (replacedType == QLatin1String("Description"))
                    prompt = false;
                break;
            }
    }

    if (prompt && attributeFlag(attributes, QStringLiteral("SkipParamPrompt"))) {
        // The selection fills the clauses about the selected records. What it cannot give is still
        // asked for below, since the command cannot run without it: a clause about other things (the
        // new values of a bulk update, a mailing's document, a plan) is never taken from the
        // selection's columns, and an export's file is not in the selection at all.
        const std::shared_ptr<KGUI_IShowResults> window = currentResults();
        const QString selected = window ? recordTypeOf(window->descript()) : QString();
        // Must run before the selection is applied, because it saves the clauses as the row gave
        // them. Without a known record type nothing is held back, as there is nothing to compare
        // the clauses with.
        for (int i = 1; i <= types.size() && i <= params->Count() && !selected.isEmpty(); ++i)
            if (same(types[i - 1], "FixedClause") && modOPLib::OP_HasParameter2(params->item(i)) &&
                !clauseNames(params->item(i), selected))
                notAboutSelection.insert(i, params->item(i));
        FixedParamsFromSelection(name, params, window);
        // FixedParamsFromSelection works on each clause without knowing which ones concern the
        // selection, so those saved above are put back with their parameters still open.
        for (auto it = notAboutSelection.cbegin(); it != notAboutSelection.cend(); ++it)
            params->Replace(it.key(), it.value());
        descriptionsFromWindow(types, params, window);
        prompt = false;
        // Prompting comes back on as soon as one parameter is still open. Descriptions and data
        // clauses do not count here, so an open description alone does not bring up the window.
        for (int i = 1; i <= types.size() && !prompt; ++i)
            if (!same(types[i - 1], "Description") && !same(types[i - 1], "DataClause") &&
                modOPLib::OP_HasParameter2(params->item(i)))
                prompt = true;
    }

    if (prompt) {
        const bool alwaysPrompt = attributeFlag(attributes, QStringLiteral("AlwaysParamPrompt"));
        bool needed = alwaysPrompt;
        QStringList descriptions;
        // Unlike the check above, an open parameter of whatever type counts here, and
        // AlwaysParamPrompt asks even when nothing is open. The captions are collected in the same
        // pass: parameter 1 takes its text from "Desc_Param1".
        for (int i = 1; i <= types.size(); ++i) {
            descriptions << attributeText(attributes, QStringLiteral("Desc_Param") + QString::number(i));
            if (modOPLib::OP_HasParameter2(params->item(i)))
                needed = true;
        }
        if (needed) {
            try {
                const QList<int> keys = notAboutSelection.keys();
                // Once the window takes over this method is finished; the confirmation and the
                // dispatch below are reached only when no prompt was needed.
                return promptParameters(attributes, closeAfterRun, name, types, descriptions, params, alwaysPrompt,
                                        QSet<int>(keys.begin(), keys.end()));
            } catch (const rt::RuntimeError& e) {
                // Raised again with this method as the source; number and description are kept, so
                // callers can still recognise a cancellation.
                rt::raise(e.number(), kModule + QStringLiteral("::ExecWithParams"), e.description());
            }
        }
    }

    if (!Proc::IsBlank(rt::Variant(confirmation))) {
        if (const auto app = QX_LibGlobals::QX_Application())
            app->ReportStatus(QString(), false);
        const int answer =
            rt::HostServices::messageBox().show(confirmation, rt::vbOKCancel, FrameworkState::instance().AppTitle);
        // An answer other than OK ends in an error rather than in false, so the command is not
        // dispatched and the caller can tell a refusal from a result of the command.
        if (answer != rt::vbOK)
            rt::raise(rt::errCancelled, kModule + QStringLiteral("::ExecWithParams"), QStringLiteral("Request cancelled"));
    }

    if (tracer)
        tracer->setAction(QStringLiteral("Executing ") + name + QLatin1Char(' ') + params->toString());
    return KGUI_ICommandRunner::Current().DispatchCommand(attributes, name, params);
}

// Fills the open parameters of each FixedClause from the window's enquiry and selection, changing
// the caller's list in place. A clause that is not valid afterwards raises a cancellation; clauses
// before it have already been replaced by then. An unknown command or a missing list changes
// nothing.
void KGUI_ParamPrompting::FixedParamsFromSelection(const QString& name, OP_ExpressionsPtr& parameters,
                                                   const std::shared_ptr<KGUI_IShowResults>& window)
{
    const std::optional<CommandDefinition> def = CommandDefinition::Find(name);
    if (!def || !parameters)
        return;
    OP_DescriptionPtr contextDesc;
    OP_ExpressionsPtr contextSel;
    // Without a window both contexts stay null, and the clauses are still processed and checked.
    if (window) {
        contextDesc = window->descript();
        contextSel = window->selected();
    }
    for (int i = 1; i <= def->ParmTypes.size() && i <= parameters->Count(); ++i) {
        if (!same(def->ParmTypes[i - 1], "FixedClause"))
            continue;
        // The clause is wrapped as the filter part of a temporary description, because
        // OP_HasParameters works on a whole description. Its three flags are not used; what
        // matters is the description's filter, which is turned back into a list below.
        OP_DescriptionPtr desc =
            modOPLib::OP_FormDescription(nullptr, argumentsOf(parameters->item(i)), nullptr, nullptr);
        bool inData = false, inFixed = false, inBreakBy = false;
        modOPLib::OP_HasParameters(desc, contextDesc, contextSel, inData, inFixed, inBreakBy);
        if (!modOPLib::OP_IsFixedValid(desc->Fixed()))
            rt::raise(rt::errCancelled, kModule + QStringLiteral("::FixedParamsFromSelection"),
                      QStringLiteral("Request cancelled"));
        parameters->Replace(i, modOPLib::OP_FormList(desc->Fixed()));
    }
}

// Tries four sources in order and returns the first offer; nothing means there is no suggestion.
// Errors from the application's own object reach the caller, while errors in the later sources
// count as no suggestion.
OP_ExpressionPtr KGUI_ParamPrompting::SuggestValues(const QString& name, OP_ExpressionsPtr& params,
                                                    OP_ExpressionsPtr& fixed, int index)
{
    // 1. The application's own answer.
    if (const std::optional<CommandDefinition> parm = CommandDefinition::Find(name + QStringLiteral("_Parm"))) {
        const rt::CollectionPtr objects = QX_LibGlobals::QX_CommandObjects();
        if (objects && objects->Exists(parm->objectName)) {
            const rt::ObjectPtr object = objects->Item(rt::Variant(parm->objectName)).toObject();
            // The arguments go by reference, so the object may replace params and fixed as well as
            // answer. Missing lists are passed as Nothing, not as Empty.
            rt::Args args{rt::Variant(name), params ? rt::Variant(params) : rt::Variant::nothing(),
                          fixed ? rt::Variant(fixed) : rt::Variant::nothing(), rt::Variant(index)};
            const rt::Variant answer = rt::CallByNameRef(object, QStringLiteral("SuggestValues"), rt::CallType::Method, args);
            // Taken over before the answer is judged: even if the object offers no list, the
            // sources below work with the params and fixed it left behind.
            if (args[1].isObject())
                params = args[1].as<OP_Expressions>();
            if (args[2].isObject())
                fixed = args[2].as<OP_Expressions>();
            if (answer.isObject() && !answer.isNothing())
                if (auto list = answer.as<OP_Expression>())
                    return list;
        }
    }

    try {
        // 2. A field of the dictionary: its value list.
        const QX_FieldsPtr fields = QX_LibGlobals::QX_Fields();
        if (const QX_FieldPtr field = fields ? fields->item(name) : nullptr) {
            OP_ExpressionsPtr clause = modOPLib::OP_NormaliseFixed(fixed ? fixed : OP_Expressions::create());
            QString typed;
            // Counts down because Remove shifts the items behind it. Conditions on the field
            // itself are taken out, or the list would hold only the value already entered. With
            // several such conditions the one nearest the front supplies typed, since it is read
            // last.
            for (int i = clause->Count(); i >= 1; --i) {
                const auto item = std::dynamic_pointer_cast<OP_Operation>(clause->item(i));
                const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
                const auto var = args && args->Count() >= 1 ? modOPLib::OP_GetVariable(args->item(1)) : nullptr;
                if (!var || var->Name().compare(field->Name(), Qt::CaseInsensitive) != 0)
                    continue;
                const rt::Variant value = modOPLib::OP_GetSoleValueFromFixed(item);
                if (!value.isEmpty() && !value.isNull())
                    typed = value.toString();
                clause->Remove(i);
            }
            // Only a pattern may narrow the offer again: "Sm*" can come back as a condition below,
            // while a plain "Smith" is dropped and the full list is offered.
            const bool pattern = typed.contains(QLatin1Char('*'));
            // A coded field is listed with its readable name when the dictionary has one: a field
            // Region with a code table looks for Region_Name. Without a code table, or without
            // that field, the field stands alone.
            const QX_FieldPtr companion =
                Proc::IsBlank(field->codeTable()) ? nullptr : fields->item(field->Name() + QStringLiteral("_Name"));
            auto data = OP_Expressions::create();
            const OP_VariablePtr var = modOPLib::OP_FormVariable(field->Name());
            if (companion) {
                const OP_VariablePtr nameVar = modOPLib::OP_FormVariable(companion->Name());
                data->Add(OP_Operation::create(OP_Function, {OP_Variable::create(QStringLiteral("Details")),
                                                             var->Copy(), nameVar}));
                // The pattern moves to the name column only when the name can be searched by
                // pattern and the code cannot.
                if (pattern && companion->WithLike() && !field->WithLike())
                    clause->Add(modOPLib::OP_FormFixedItem(nameVar, modOPLib::OP_FormConstantNew(companion, typed)));
            } else {
                data->Add(var);
                if (pattern && field->WithLike())
                    clause->Add(modOPLib::OP_FormFixedItem(var, modOPLib::OP_FormConstantNew(field, typed)));
            }
            return modOPLib::OP_RemoveParameters(modOPLib::OP_FormDescription(data, clause, nullptr, nullptr));
        }

        const auto lists = KGUI_IQryLists::Current();
        // 3. A command: the offer for its parameter of that number, by the parameter's type.
        if (const std::optional<CommandDefinition> def = CommandDefinition::Find(name)) {
            // A number outside the command's parameters gives an empty type, which matches none of
            // the cases, so control goes on to the enquiry editor's names below.
            const QString type = index >= 1 && index <= def->ParmTypes.size() ? def->ParmTypes[index - 1] : QString();
            const OP_ExpressionPtr param = params && index >= 1 ? params->item(index) : nullptr;
            if (same(type, "FixedClause")) {
                auto offer = OP_Expressions::create();
                const OP_ExpressionsPtr args = argumentsOf(param);
                // Each open parameter whose first property names a dictionary field adds that
                // field's filter list to the offer. Others are passed over, so the result may be
                // formed from an empty offer.
                for (const OP_ExpressionPtr& arg : *args) {
                    const auto p = std::dynamic_pointer_cast<OP_Parameter>(arg);
                    if (!p || p->Properties()->Count() < 1)
                        continue;
                    const QString fieldName = p->Properties()->Item(rt::Variant(1)).toString();
                    if (!fields || !fields->item(fieldName) || !lists)
                        continue;
                    auto data = OP_Expressions::create();
                    data->Add(modOPLib::OP_FormVariable(fieldName));
                    offer->Append(lists->FilterFieldList(modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr)),
                                  false);
                }
                return modOPLib::OP_FormList(offer);
            }
            if (same(type, "BreakByClause"))
                return lists ? listOf(lists->BreakByFieldList(OP_Description::create())) : nullptr;
            // Only a parameter that is still open gets a file offer; the type test here is also
            // what makes the static cast below valid.
            if (same(type, "InFiles") && std::dynamic_pointer_cast<OP_Parameter>(param)) {
                // The files a command takes: the folder of data files beside the program folder, with
                // the parameter's pattern and file type.
                const auto p = std::static_pointer_cast<OP_Parameter>(param);
                auto property = [&](const char* key) {
                    return p->Properties()->Exists(QLatin1String(key))
                               ? p->Properties()->Item(rt::Variant(QLatin1String(key))).toString()
                               : QString();
                };
                auto spec = OP_FileSpec::create();
                spec->setPattern(property("Pattern"));
                spec->setFileType(property("FileType"));
                // cleanPath resolves the step up: a program folder "C:/App/Bin" gives
                // "C:/App/Data".
                spec->setPath(QDir::cleanPath(FrameworkState::instance().AppPath + QStringLiteral("/../Data")));
                return spec;
            }
        }

        // 4. The enquiry editor: field lists of the enquiry's clauses.
        if (same(name, "Edit_Enquiry") || same(name, "FixedClause")) {
            auto desc = OP_Description::create();
            // Here fixed carries the enquiry's clauses by position: item 1 the data, item 2 the
            // filter, item 3 the break-by. Missing ones leave that part of the description as
            // created.
            if (fixed) {
                if (fixed->Count() >= 1)
                    desc->Data()->Append(argumentsOf(fixed->item(1)), false);
                if (fixed->Count() >= 2)
                    desc->Fixed()->Append(argumentsOf(fixed->item(2)), false);
                if (fixed->Count() >= 3)
                    desc->BreakBy()->Append(argumentsOf(fixed->item(3)), false);
            }
            if (!lists)
                return nullptr;
            // The name FixedClause gets the data field list whatever the index; only Edit_Enquiry
            // chooses the clause by index, from 1 to 3.
            if (same(name, "FixedClause"))
                return listOf(lists->DataFieldList(desc));
            switch (index) {
            case 1:
                return listOf(lists->DataFieldList(desc));
            case 2:
                return listOf(lists->FilterFieldList(desc));
            case 3:
                return listOf(lists->BreakByFieldList(desc));
            default:
                return nullptr;
            }
        }
    } catch (...) {
        return nullptr;
    }
    return nullptr;
}

// Shows the picker modally and writes the choice to values only after OK; otherwise it raises a
// cancellation, which callers have to expect.
void KGUI_ParamPrompting::SelectValuesModal(const QString& typeName, const OP_ExpressionPtr& selectFrom,
                                            rt::Variant& values, const QString& selectType)
{
    Windows& w = Windows::instance();
    // The picker of the previous call is kept until now and unloaded here; a failure to unload
    // does not stop the new one.
    if (w.picker)
        rt::tryRun([&] { w.picker->Unload(); });
    w.picker = std::dynamic_pointer_cast<KGUI_ISelectValues>(createObject(QStringLiteral("frmSelectValues")));
    // The local reference keeps this picker alive while the dialog runs, even if a nested call
    // replaces the shared one, so OK_Pressed and Param are read from the right window.
    const auto picker = w.picker;
    if (!picker)
        rt::raise(rt::errCannotCreate, kModule + QStringLiteral("::SelectValues"),
                  QStringLiteral("Cannot create the value picker"));
    picker->SetParam(values, typeName, selectFrom, selectType);
    KGUI_Dialogs::ShowDialog(picker, true);
    if (!picker->OK_Pressed())
        rt::raise(rt::errCancelled, kModule + QStringLiteral("::SelectValues"), QStringLiteral("Request cancelled"));
    values = picker->Param();
}

void KGUI_ParamPrompting::SelectValues(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                                       const QString& selectType)
{
    SelectValuesModal(typeName, selectFrom, values, selectType);
}

// Pairs expression i with member i of the record, so both have to be in the same order. Each
// formula runs on its own: one that fails leaves its member as it was and the rest go on.
void KGUI_ParamPrompting::RecalcFormulas(const std::shared_ptr<QX_DataMembers>& record,
                                         const OP_ExpressionsPtr& expressions)
{
    if (!record || !expressions)
        return;
    for (int i = 1; i <= expressions->Count(); ++i)
        rt::tryRun([&] {
            const QX_DataMemberPtr member = record->item(i);
            if (!member)
                return;
            const QX_FieldPtr field = member->Field();
            OP_ExpressionPtr formula;
            // A member without a dictionary field is computed from the expression itself. One
            // whose field has a formula uses the expression carried by the variable, and a plain
            // stored field is left alone.
            if (!field) {
                formula = expressions->item(i);
            } else if (field->formula()) {
                const OP_VariablePtr var = modOPLib::OP_GetVariable(expressions->item(i));
                formula = var ? var->expr() : nullptr;
            } else {
                return;
            }
            if (!formula)
                return;
            // The record is turned into a collection anew for each formula, so a formula can use
            // results computed before it: item 3 sees the new value of item 2, but not the
            // reverse.
            member->setValue(QX_Lib::QX_Compute(formula, record->toCollection(true)));
            member->RefreshScreen();
        });
}

// Replaces each ? outside quoted parts by the next value, written as SQL. With the single value 5,
// "SELECT * FROM T WHERE A = ? AND B = '?'" has only its first mark replaced. Text that is not one
// query, or a count of values that does not fit, raises an error.
QString KGUI_ParamPrompting::BindStatement(const QString& sql, const QVector<rt::Variant>& values)
{
    const QString source = kModule + QStringLiteral("::OpenSQL");
    QString text = sql.trimmed();
    // Closing semicolons are removed, also several with blanks between them: "SELECT 1 ; ;"
    // becomes "SELECT 1". This has to come before the scan, which rejects every semicolon outside
    // quotes.
    while (text.endsWith(QLatin1Char(';')))
        text = text.left(text.size() - 1).trimmed();
    if (!text.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("TRANSFORM"), Qt::CaseInsensitive))
        rt::raise(rt::errInvalidCall, source, QStringLiteral("Only a query can be opened"));
    QString out;
    int next = 0;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside a quoted part characters are copied unchanged until the closing one. A doubled
        // quote needs no case of its own: in 'it''s' the second mark closes the part and the third
        // opens it again at once.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        const QChar after = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('#')) {
            // A bracketed name ends with a different character than it starts with; strings and #
            // date literals end with the same one.
            quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            out += c;
        } else if (c == QLatin1Char(';') || (c == QLatin1Char('-') && after == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && after == QLatin1Char('*'))) {
            // Reached only outside quotes, so 'a;b' and [x--y] pass, while "SELECT 1; SELECT 2" or
            // the start of a comment is refused.
            rt::raise(rt::errInvalidCall, source, QStringLiteral("Only one statement can be opened"));
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size())
                rt::raise(rt::errInvalidCall, source, QStringLiteral("A value is missing for a placeholder"));
            const rt::Variant& v = values[next++];
            // The number tells OP_WrapForSQL which type to write the value as. Text and the types
            // not listed keep the starting number.
            int type = 10;
            switch (v.type()) {
            case rt::VarType::Boolean: type = 1; break;
            case rt::VarType::Byte:
            case rt::VarType::Integer: type = 3; break;
            case rt::VarType::Long: type = 4; break;
            case rt::VarType::Currency: type = 5; break;
            case rt::VarType::Single: type = 6; break;
            case rt::VarType::Double: type = 7; break;
            case rt::VarType::Date: type = 25; break;
            default: break;
            }
            // Null and Empty both become the bare word NULL and skip the wrapping.
            out += v.isNull() || v.isEmpty() ? QStringLiteral("NULL") : modOPLib::OP_WrapForSQL(type, v);
        } else {
            out += c;
        }
    }
    // A part still open at the end would have hidden later placeholders from the scan, so this is
    // checked before the values are counted.
    if (!quote.isNull())
        rt::raise(rt::errInvalidCall, source, QStringLiteral("Unterminated literal"));
    // Together with the check at each placeholder this demands an exact match: for two
    // placeholders, one value fails in the loop and three fail here.
    if (next != values.size())
        rt::raise(rt::errInvalidCall, source, QStringLiteral("More values than placeholders"));
    return out;
}

// Failures of every kind, including an error from BindStatement or no database, come back as a
// null record set, so callers must test the result and cannot learn the reason from it.
QX_IRecordsetPtr KGUI_ParamPrompting::OpenSQL(const QString& sql, const QVector<rt::Variant>& values)
{
    try {
        const auto db = QX_LibGlobals::DB_Database();
        if (!db)
            return nullptr;
        auto query = DB_Query::create();
        query->setSql(BindStatement(sql, values));
        return std::dynamic_pointer_cast<QX_IRecordset>(db->OpenRecordSet(query, QStringLiteral("QX_RecordSet")));
    } catch (...) {
        return nullptr;
    }
}

// Installs a new instance as the service. The windows are held by the static Windows object and
// not by the instance, so installing again does not drop them.
void KGUI_ParamPrompting::Install()
{
    KGUI_IParamPrompting::Install(std::make_shared<KGUI_ParamPrompting>());
}

// Lets go of the references without unloading the windows; one that is still held elsewhere lives
// on. The next command then creates its parameter window anew.
void KGUI_ParamPrompting::Reset()
{
    Windows& w = Windows::instance();
    w.params.reset();
    w.paramsHandler.reset();
    w.picker.reset();
}
