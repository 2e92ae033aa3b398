/*
 * Takes an enquiry from its description to a window on the screen. LoadQuery strips parameters,
 * applies row security, has the window factory make a form, attaches a handler, runs the enquiry
 * through the form's results interface and then trims and arranges the open windows. EditQuery
 * opens the enquiry editor instead, and PromptQueryParams sends an enquiry there when it has open
 * parameters. CheckQuery asks the query rule about one field at a time and lets the user cancel
 * when constraints would be dropped. Typed interfaces are tried first, and late-bound calls by
 * member name serve windows without them.
 */
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_Application.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include "framework/core/KGUI_IWaitWindow.h"
#include "framework/core/KGUI_View.h"
#include "framework/core/clsTracer.h"
#include "framework/core/modSecurity.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_FormHandler.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/enquiry/KGUI_IResultsWindow.h"
#include "framework/enquiry/KGUI_IUnsavedEdits.h"
#include "framework/enquiry/KGUI_IWindowFactory.h"
#include "framework/enquiry/KGUI_OpenWindow.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QSet>
#include <cstdint>

namespace {

// Type and function names are compared without regard to case.
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

void reportStatus(const QString& text, bool canCancel = false)
{
    // Without an application object there is nowhere to report to, and the text is dropped.
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

void clearStatus()
{
    // Called from catch blocks, so an error raised while clearing must not take the place of the
    // one being handled.
    rt::tryRun([] { reportStatus(QString()); });
}

// The focus to the wait window when it is visible, else to the main window; guarded against re-entry.
void focusMainWindow()
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    rt::tryRun([] {
        const auto wait = FrameworkState::instance().WaitWindow;
        if (wait && wait->Visible())
            wait->SetFocus();
        else if (const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow())
            main->SetFocus();
    });
    // Reached even when setting the focus fails, because tryRun keeps the error in; otherwise the
    // flag would stay set and block later calls.
    busy = false;
}

bool isParameterWindow(const KGUI_WindowPtr& window)
{
    // LoadQuery passes the window that was active before it, which may be null.
    if (!window)
        return false;
    const QString type = window->TypeName();
    return same(type, KGUI_IEditQuery::typeName()) || same(type, KGUI_ISpecifyParams::typeName());
}

rt::ObjectPtr memberObject(const KGUI_WindowPtr& window, const char* member)
{
    // A member that holds something other than an object counts as absent and gives null.
    const rt::Variant v = rt::CallByName(window, QLatin1String(member), rt::CallType::Get);
    return v.isObject() ? v.toObject() : nullptr;
}

rt::ObjectPtr ctlObjectOf(const KGUI_WindowPtr& window)
{
    if (const auto members = std::dynamic_pointer_cast<KGUI_IFormWindow>(window))
        return members->ctlObject();
    return memberObject(window, "ctlObject");
}

// The window itself when it shows results, else its control object when that does.
std::shared_ptr<KGUI_IShowResults> resultsOf(const KGUI_WindowPtr& window)
{
    if (auto results = std::dynamic_pointer_cast<KGUI_IShowResults>(window))
        return results;
    std::shared_ptr<KGUI_IShowResults> results;
    // The control is fetched under tryRun because a window need not have a ctlObject; the result
    // then stays null and the caller decides whether that is an error.
    rt::tryRun([&] { results = std::dynamic_pointer_cast<KGUI_IShowResults>(ctlObjectOf(window)); });
    return results;
}

// The window itself when it is a record editor, else its member AppObj.
rt::ObjectPtr appObjectOf(const KGUI_WindowPtr& window)
{
    if (std::dynamic_pointer_cast<QX_IAppObject>(window))
        return window;
    // For a window with the results contract its answer is final, even a null one; the late-bound
    // lookup is only for windows without the contract.
    if (const auto members = std::dynamic_pointer_cast<KGUI_IResultsWindow>(window))
        return members->AppObj();
    rt::ObjectPtr app;
    rt::tryRun([&] { app = memberObject(window, "AppObj"); });
    return app;
}

void setTitleStr(const KGUI_WindowPtr& window, const QString& title)
{
    if (const auto members = std::dynamic_pointer_cast<KGUI_IResultsWindow>(window)) {
        members->setTitleStr(title);
        return;
    }
    rt::CallByName(window, QStringLiteral("TitleStr"), rt::CallType::Let, {rt::Variant(title)});
}

QString titleOf(const KGUI_WindowPtr& window)
{
    if (const auto members = std::dynamic_pointer_cast<KGUI_IResultsWindow>(window))
        return members->Title();
    return rt::CallByName(window, QStringLiteral("Title"), rt::CallType::Get).toString();
}

void refreshCommands(const rt::ObjectPtr& handler)
{
    // The handler comes from the window factory and may be null, in which case there are no
    // commands to refresh.
    if (!handler)
        return;
    if (const auto formHandler = std::dynamic_pointer_cast<KGUI_FormHandler>(handler))
        formHandler->RefreshCommands();
    else
        rt::CallByName(handler, QStringLiteral("RefreshCommands"));
}

// Loads a window: windows with the events contract load on request and tell their handler; others
// are loaded when made, and their handler is told here.
void loadWindow(const KGUI_WindowPtr& window, const rt::ObjectPtr& handler)
{
    if (const auto events = std::dynamic_pointer_cast<KGUI_IFormEvents>(window))
        events->Load();
    else if (const auto formHandler = std::dynamic_pointer_cast<KGUI_FormHandler>(handler))
        formHandler->Form_Load();
}

void minimise(const KGUI_WindowPtr& window)
{
    if (const auto events = std::dynamic_pointer_cast<KGUI_IFormEvents>(window))
        events->setWindowState(KGUI_IFormEvents::vbMinimized);
    else
        rt::CallByName(window, QStringLiteral("WindowState"), rt::CallType::Let, {rt::Variant(int(KGUI_IFormEvents::vbMinimized))});
}

rt::ObjectPtr applicationJob()
{
    // The default job maker. It gives null when no application is set, and LoadQuery then runs the
    // enquiry without a job record.
    const auto app = QX_LibGlobals::QX_Application();
    return app ? app->CreateObject(QStringLiteral("QX_Job"), nullptr) : nullptr;
}

void setJobStatus(const rt::ObjectPtr& job, const char* status)
{
    rt::CallByName(job, QStringLiteral("SetStatus"), rt::CallType::Method, {rt::Variant(QLatin1String(status))});
}

OP_OperationPtr detailsCall(const OP_ExpressionPtr& ex)
{
    // Gives the operation only when the expression is a call of the function Details; a null, a
    // variable or any other operation gives null.
    auto op = std::dynamic_pointer_cast<OP_Operation>(ex);
    return op && op->Operator() == OP_Function && same(op->FunctionName(), QStringLiteral("Details")) ? op : nullptr;
}

}  // namespace

KGUI_EnquiryRoad::KGUI_EnquiryRoad() : jobMaker_(applicationJob) {}

std::shared_ptr<KGUI_EnquiryRoad> KGUI_EnquiryRoad::Installed()
{
    // Null both when no road is installed and when the installed one is of another class, so
    // callers must test the result.
    return std::dynamic_pointer_cast<KGUI_EnquiryRoad>(KGUI_IEnquiryRoad::Current());
}

// ---- Open-window limit ------------------------------------------------------------------------------

int KGUI_EnquiryRoad::WindowLimit(int arrangeMode)
{
    // Any mode other than 1, 2 and 3 falls to the widest limit.
    switch (arrangeMode) {
    case 1:
        return 4;
    case 2:
    case 3:
        return 2;
    default:
        return 6;
    }
}

bool KGUI_EnquiryRoad::IsFrozen(const KGUI_WindowPtr& window)
{
    // The handler's answer comes first, then the window's own frozen member, then a late-bound
    // Frozen property. An error on the way counts as not frozen, so such a window can still be
    // closed by the limit unless IsProtected keeps it.
    if (!window)
        return false;
    try {
        if (const auto members = std::dynamic_pointer_cast<KGUI_IFormWindow>(window)) {
            if (const auto handler = members->formHandler())
                return handler->Frozen();
        } else if (const rt::ObjectPtr handler = memberObject(window, "formHandler")) {
            return rt::CallByName(handler, QStringLiteral("Frozen"), rt::CallType::Get).toBool();
        }
        // An empty optional means that the window has no frozen member to report, and the
        // late-bound property is asked instead.
        if (const auto results = std::dynamic_pointer_cast<KGUI_IResultsWindow>(window))
            if (const std::optional<bool> frozen = results->FrozenMember())
                return *frozen;
        return rt::CallByName(window, QStringLiteral("Frozen"), rt::CallType::Get).toBool();
    } catch (...) {
        return false;
    }
}

bool KGUI_EnquiryRoad::IsProtected(const KGUI_WindowPtr& window)
{
    if (!window)
        return false;
    try {
        // Parameter windows are kept whatever they contain, so the limit does not close an enquiry
        // that is still being filled in.
        if (isParameterWindow(window))
            return true;
        if (const auto edits = std::dynamic_pointer_cast<KGUI_IUnsavedEdits>(window); edits && edits->HasUnsavedEdits())
            return true;
        rt::ObjectPtr control;
        // Failing to fetch the control is kept apart from the outer catch: a window without a
        // ctlObject still goes on to the record editor test rather than being protected for that
        // reason alone.
        rt::tryRun([&] { control = ctlObjectOf(window); });
        if (const auto edits = std::dynamic_pointer_cast<KGUI_IUnsavedEdits>(control); edits && edits->HasUnsavedEdits())
            return true;
        // A record editor in insert mode holds a record that is still being entered, so its window
        // is kept.
        if (const auto editor = std::dynamic_pointer_cast<QX_IAppObject>(appObjectOf(window)); editor && editor->InsertMode())
            return true;
        return false;
    } catch (...) {
        // A window whose edits cannot be read may hold some: keep it.
        return true;
    }
}

// Closes at most one window per call, which is enough when it runs after each window that
// LoadQuery opens. With ArrangeMode 0 the limit is 6: at six windows nothing happens, and at seven
// the entries from index 0 to 5 are tried in order and the first that is neither frozen nor
// protected is closed. When all of them are kept, the count stays over the limit.
void KGUI_EnquiryRoad::ApplyWindowLimit()
{
    rt::tryRun([] {
        const auto windows = KGUI_OpenWindow::Windows();
        if (windows.size() <= WindowLimit(FrameworkState::instance().ArrangeMode))
            return;
        // The bound leaves out the last entry of the list, so that window is never chosen, even
        // when every other one is frozen or protected.
        for (int i = 0; i + 1 < windows.size(); ++i) {
            const auto& [key, window] = windows[i];
            if (IsFrozen(window) || IsProtected(window))
                continue;
            // The capture makes its own copy of the shared pointer, so the window object stays
            // alive while Unload runs, even if it drops out of the register meanwhile.
            rt::tryRun([window = window] { window->Unload(); });
            // A window that did not unregister itself is not open any more either.
            KGUI_OpenWindow::Remove(key);
            // Leaves after the first window closed; without this the loop would go on and close
            // every unprotected window but the last.
            return;
        }
    });
}

// ---- LoadQuery --------------------------------------------------------------------------------------

void KGUI_EnquiryRoad::LoadQuery(const OP_DescriptionPtr& description, bool readOnly, const QString& title,
                                 const QString& formType)
{
    if (!description)
        return;
    auto tracer = clsTracer::Enter(QStringLiteral("KGUI_View"), QStringLiteral("LoadQuery"), description->toString());
    const QString source = QStringLiteral("KGUI_View::LoadQuery");

    // Everything below must work with enquiry and not with description: only enquiry has its
    // parameters removed and the row restrictions applied. The record editor, the job text and the
    // rows shown all come from it.
    const OP_DescriptionPtr enquiry = modSecurity::ApplyRowSecurity(modOPLib::OP_RemoveParameters(description));
    // An enquiry with nothing to show ends here quietly, before any window or job exists that
    // would need undoing.
    if (!enquiry || enquiry->Data()->Count() == 0)
        return;
    const QString enquiryText = enquiry->toString();
    FrameworkState& fs = FrameworkState::instance();
    KGUI_Interface& gui = KGUI_Interface::instance();

    // Read before the new form is made, since the new form may become the active window. It is
    // needed at the end, to minimise the parameter window the enquiry was started from.
    KGUI_WindowPtr remembered;
    rt::tryRun([&] { remembered = gui.ActiveWindow(); });
    if (const auto app = QX_LibGlobals::QX_Application())
        app->CheckEvents();
    tracer->setAction(QStringLiteral("Creating form"));

    const auto factory = KGUI_IWindowFactory::Current();
    // A blank form type lets the factory choose by the enquiry, which it receives as the argument;
    // a named type is created without one. The two cases also raise different errors, 9122 and
    // 9121.
    const bool byDescription = Proc::IsBlank(rt::Variant(formType));
    const rt::ObjectPtr created = byDescription ? factory->CreateForm(QStringLiteral("FormByDescription"), enquiry)
                                                : factory->CreateForm(formType, nullptr);
    const auto form = std::dynamic_pointer_cast<KGUI_Window>(created);
    if (!form) {
        if (byDescription)
            rt::raise(9122, source, QStringLiteral("Could not create form by description ") + enquiryText);
        rt::raise(9121, source, QStringLiteral("Could not create form of type ") + formType);
    }

    // Declared outside the try block so that the catch block can still mark the job as failed.
    rt::ObjectPtr job;
    try {
        // The handler needs the form, so it is made second, and loading comes third because the
        // load is what the handler has to be told about.
        const rt::ObjectPtr handler = factory->CreateForm(QStringLiteral("KGUI_FormHandler"), form);
        loadWindow(form, handler);
        rt::HostServices::eventPump().processEvents();

        const QString caption = modOPLib::OP_GetCaption(enquiry);
        reportStatus(QX_Lib2::FormatString(QStringLiteral("Loading %s1"), {rt::Variant(caption)}), true);

        std::shared_ptr<KGUI_IShowResults> results;
        rt::ObjectPtr appObject;
        // These steps may fail without ending the load. A missing results interface is caught by
        // the test that follows, while a missing record editor or title is tolerated.
        rt::runIgnoringErrors({
            [&] { results = resultsOf(form); },
            [&] { appObject = appObjectOf(form); },
            [&] { setTitleStr(form, title); },
        });
        if (!results)
            rt::raise(9122, source,
                      QStringLiteral("Form ") + form->TypeName() +
                          QStringLiteral(" does not implement KGUI_IShowResults and does not contain data member "
                                         "ctlObject with that interface"));
        // A window that already has its own record editor keeps it. Otherwise one is looked up for
        // the enquiry and must be set before Show; a read-only load gets none from here.
        if (!readOnly && !appObject)
            results->SetObjectToEdit(KGUI_EnquiryData::GetAppObject(enquiry));

        // Logging needs both the option and a job maker, and the maker may still return null; in
        // each of these cases the enquiry runs unlogged.
        if (fs.LogEnquiriesOn && jobMaker_) {
            job = jobMaker_();
            if (job) {
                rt::CallByName(job, QStringLiteral("Setup"), rt::CallType::Method,
                               {rt::Variant(QStringLiteral("LoadQuery")), rt::Variant(fs.UserName)});
                rt::CallByName(job, QStringLiteral("Submit"), rt::CallType::Method, {rt::Variant(enquiryText)});
                setJobStatus(job, "STARTED");
            }
        }

        focusMainWindow();
        tracer->setAction(QStringLiteral("Calling KGUI_IShowResults_Show ") + enquiryText);
        results->Show(enquiry);
        tracer->setAction(QStringLiteral("Returned from show"));
        if (job) {
            setJobStatus(job, "COMPLETE");
            // Dropping the job here keeps its COMPLETE status: an error in a later step, such as
            // refreshing commands or showing the form, would otherwise set it to FAILED in the
            // catch block.
            job.reset();
        }

        reportStatus(QString());
        tracer->setAction(QStringLiteral("Refreshing command lists"));
        refreshCommands(handler);
        tracer->setAction(QStringLiteral("Making the form visible"));
        focusMainWindow();
        reportStatus(QString());

        rt::tryRun([&] {
            // A blank caption is replaced by the window's title. This is a nicety, so a window
            // without a Title member still opens.
            if (Proc::IsBlank(rt::Variant(form->Caption()))) {
                Proc::WriteLog(QStringLiteral("WARNING: Blank Window Caption"));
                form->setCaption(titleOf(form));
            }
        });

        form->Show();
        tracer->setAction(QStringLiteral("Adding form to history list"));
        // Runs after the form is shown, so that an enquiry that fails before this point does not
        // cost the user another open window.
        ApplyWindowLimit();

        tracer->setAction(QStringLiteral("Setting Window State"));
        reportStatus(QString());
        // Only the arranged modes 1 to 3 minimise the window that was active before, and only if
        // it is an enquiry editor or a parameter window; a results window stays as it is.
        if (fs.ArrangeMode >= 1 && fs.ArrangeMode <= 3 && isParameterWindow(remembered))
            rt::tryRun([&] { minimise(remembered); });
    } catch (...) {
        // No window is left behind: the new one is unloaded (and unregistered when its handler did not
        // do it), the job fails, and the error goes on with its number and text.
        int number = rt::errInvalidCall;
        QString message;
        bool numbered = false;
        try {
            // Rethrown only to learn its type: a runtime error yields its number and text,
            // anything else leaves numbered false.
            throw;
        } catch (const rt::RuntimeError& e) {
            number = e.number();
            message = e.description();
            numbered = true;
        } catch (...) {
        }
        clearStatus();
        // The key has to be read before Unload, since the handler may no longer be reachable from
        // the form afterwards.
        QString key;
        rt::tryRun([&] {
            if (const auto members = std::dynamic_pointer_cast<KGUI_IFormWindow>(form))
                if (const auto handler = std::dynamic_pointer_cast<KGUI_FormHandler>(members->formHandler()))
                    key = handler->UniqueId();
        });
        rt::tryRun([&] { form->Unload(); });
        rt::tryRun([&] { KGUI_OpenWindow::Remove(key); });
        if (job)
            rt::tryRun([&] { setJobStatus(job, "FAILED"); });
        rt::runIgnoringErrors({[] { reportStatus(QString()); }, [] { KGUI_View::ArrangeWindows(); }});
        // The inner handlers have ended by now, so this passes on the original exception with its
        // type unchanged. Numbered errors are raised anew with LoadQuery as their source.
        if (!numbered)
            throw;
        rt::raise(number, QStringLiteral("LoadQuery"), message);
    }
    rt::runIgnoringErrors({[] { reportStatus(QString()); }, [] { KGUI_View::ArrangeWindows(); }});
}

// ---- Enquiry editor ---------------------------------------------------------------------------------

void KGUI_EnquiryRoad::unloadEditors()
{
    // The editor is held weakly: one that has already gone gives null here and needs no unloading.
    if (const KGUI_WindowPtr editor = editor_.lock())
        rt::tryRun([&] { editor->Unload(); });
    editor_.reset();
    // A second sweep through the register catches editors that editor_ does not point to, such as
    // one opened by other means.
    for (const auto& [key, window] : KGUI_OpenWindow::Windows())
        if (same(window->TypeName(), KGUI_IEditQuery::typeName())) {
            rt::tryRun([window = window] { window->Unload(); });
            KGUI_OpenWindow::Remove(key);
        }
}

void KGUI_EnquiryRoad::EditQuery(const OP_DescriptionPtr& description, const QString& title, bool parameterMode)
{
    reportStatus(QString());
    KGUI_Interface& gui = KGUI_Interface::instance();
    rt::tryRun([&] {
        const KGUI_WindowPtr active = gui.ActiveWindow();
        // An active enquiry editor is not remembered, because it is about to be unloaded; focus
        // returns only to a window of another type. That window is then the active one when the
        // current results are read further down.
        const KGUI_WindowPtr remembered =
            active && !same(active->TypeName(), KGUI_IEditQuery::typeName()) ? active : nullptr;
        unloadEditors();
        if (remembered)
            remembered->SetFocus();
    });

    const auto factory = KGUI_IWindowFactory::Current();
    const auto editor = std::dynamic_pointer_cast<KGUI_IEditQuery>(factory->CreateForm(KGUI_IEditQuery::typeName(), nullptr));
    if (!editor)
        rt::raise(9121, QStringLiteral("KGUI_View::EditQuery"),
                  QStringLiteral("Could not create form of type ") + KGUI_IEditQuery::typeName());
    editor_ = editor;
    const rt::ObjectPtr handler = factory->CreateForm(QStringLiteral("KGUI_FormHandler"), editor);
    loadWindow(editor, handler);

    // The editor starts with an empty description, so it has one to work on even when the caller
    // passes null or a description without arguments. Otherwise it gets a copy, which keeps the
    // user's changes out of the caller's description.
    editor->setDescript(modOPLib::OP_FormDescription(nullptr, nullptr, nullptr, nullptr));
    if (description && description->Arguments() && description->Arguments()->Count() >= 1)
        editor->setDescript(std::dynamic_pointer_cast<OP_Description>(description->Copy()));
    editor->setAllowChangeEntity(!parameterMode);

    if (const auto current = gui.CurrentResults()) {
        // The description is taken out, matched against the current results and their selection,
        // and put back. The three flags are required by the call but not used here.
        OP_DescriptionPtr filled = editor->descript();
        bool inData = false, inFixed = false, inBreakBy = false;
        modOPLib::OP_HasParameters(filled, current->descript(), current->selected(), inData, inFixed, inBreakBy);
        editor->setDescript(filled);
    }

    const OP_DescriptionPtr enquiry = editor->descript();
    editor->setTitleStr(title);
    editor->setTitle(KGUI_ViewHelpers::GetQueryCaption(title, enquiry));

    const OP_ExpressionsPtr data = enquiry->Data();
    int tab = 0;
    if (data->Count() > 0) {
        const OP_OperationPtr details = detailsCall(data->item(1));
        // The item list counts from 1. Tab 0 is kept for an empty enquiry and for a first item
        // that is a Details call with at most two arguments: two arguments give 2 - 1 = 1 and stay
        // on tab 0, three give 2 and open tab 1, as does any first item that is not a Details
        // call.
        if (!details || details->Arguments()->Count() - 1 > 1)
            tab = 1;
    }
    editor->setTab(tab);

    if (buttonBar_) {
        QString menuName;
        // If the menu name cannot be read, it stays empty and the bar is still built.
        rt::tryRun([&] {
            const rt::ObjectPtr name = QX_LibGlobals2::QX_GetGlobal(QStringLiteral("curMenuName"));
            menuName = modOPLib::OP_GetValue(std::dynamic_pointer_cast<OP_Expression>(name)).toString();
        });
        // The list is flat and alternates button name and caption, so entries must be added in
        // pairs. Parameter mode offers only the close button.
        const QStringList pairs = parameterMode
                                      ? QStringList{QStringLiteral("cmdClose"), QStringLiteral("  &Close ")}
                                      : QStringList{QStringLiteral("cmdClear"), QStringLiteral("Clear"),
                                                    QStringLiteral("cmdSave"), QStringLiteral("&Save"),
                                                    QStringLiteral("cmdOK"), QStringLiteral(" &Run "),
                                                    QStringLiteral("cmdClose"), QStringLiteral("  &Close ")};
        buttonBar_(editor, menuName, pairs);
    }

    editor->Show();
    refreshCommands(handler);
}

OP_DescriptionPtr KGUI_EnquiryRoad::PromptQueryParams(const OP_DescriptionPtr& description, bool alwaysPrompt,
                                                      const QString& title)
{
    // Unlike LoadQuery, which ignores a null description, this raises, because the caller expects
    // a description back.
    if (!description)
        rt::raise(rt::errObjectNotSet, QStringLiteral("KGUI_View::PromptQueryParams"));
    // Parameters are looked for in a copy, which is also what is returned or edited, so the
    // caller's description is not the one worked on.
    OP_DescriptionPtr copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    const auto current = KGUI_Interface::instance().CurrentResults();
    bool inData = false, inFixed = false, inBreakBy = false;
    const bool open = modOPLib::OP_HasParameters(copy, current ? current->descript() : nullptr,
                                                 current ? current->selected() : nullptr, inData, inFixed, inBreakBy);
    if (open || alwaysPrompt) {
        EditQuery(copy, title, false);
        // EditQuery returns once the editor is shown, without a finished enquiry. Raising the
        // cancel error stops the caller from running the enquiry as it stands; callers must treat
        // it as a normal way out.
        rt::raise(rt::errCancelled, QStringLiteral("KGUI_View::PromptQueryParams"), QStringLiteral("Request cancelled"));
    }
    return copy;
}

void KGUI_EnquiryRoad::LoadQueryWithParam(const OP_DescriptionPtr& description, const QString& title)
{
    const FrameworkState& fs = FrameworkState::instance();
    // The command line goes into the trace only through MaskSecrets; keep that call if the traced
    // text changes.
    auto tracer = clsTracer::Enter(QStringLiteral("zGUI_View"), QStringLiteral("LoadQueryWithParam"),
                                   fs.MaskSecrets(fs.ProcessCommandLine));
    try {
        const OP_DescriptionPtr toRun = PromptQueryParams(description, true, title);
        LoadQuery(toRun, true, title, QString());
    } catch (...) {
        clearStatus();
        throw;
    }
}

// ---- Planner check ----------------------------------------------------------------------------------

void KGUI_EnquiryRoad::CheckQuery(const OP_DescriptionPtr& description)
{
    const QString source = QStringLiteral("KGUI_View::CheckQuery");
    // Each check starts with an empty resource collection, even when it then ends early on a null
    // or empty description.
    QX_LibGlobals::setQX_Resources(rt::Collection::create());
    if (!description)
        rt::raise(rt::errObjectNotSet, source);
    auto copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    if (copy->Data()->Count() == 0)
        return;

    OP_DescriptionPtr expanded;
    QX_Lib::QX_ExpandDesc(copy, OP_Expressions::create(), expanded);
    if (!expanded)
        return;
    // The loop below replaces the data of work on each turn, so it needs a copy: the items being
    // walked belong to expanded and must stay unchanged.
    const auto work = std::dynamic_pointer_cast<OP_Description>(expanded->Copy());
    const auto rule = QX_LibGlobals::QX_Rule();

    QSet<QString> visited;
    QSet<QString> listed;
    QString report;
    const OP_ExpressionsPtr requested = work->Constraints();
    for (const OP_ExpressionPtr& item : expanded->Data()->items()) {
        if (const auto var = std::dynamic_pointer_cast<OP_Variable>(item)) {
            const QX_FieldPtr field = var->Field();
            // Hidden fields and repeats of a variable name, compared in lower case, are skipped. A
            // variable without a field is still assessed, and so is each item that is not a
            // variable.
            if ((field && !field->Visible()) || visited.contains(var->Name().toLower()))
                continue;
            visited.insert(var->Name().toLower());
        }
        // Asking about one item at a time ties the answer to that field, under the same
        // constraints as the whole enquiry.
        work->setData(modOPLib::OP_FormExpressions(item));
        OP_DescriptionPtr answer;
        std::int32_t quality = 0;
        std::int32_t cost = 0;
        if (rule)
            rule->AssessQuery(work, answer, quality, cost);
        // Also reached when no rule is set, since the answer then stays null.
        if (!answer)
            rt::raise(19898, source, QStringLiteral("Cannot calculate ") + modOPLib::OP_GetCaption(work));
        // Only a negative quality is looked into further; zero or more counts as answered at the
        // requested level.
        if (quality >= 0)
            continue;
        const OP_ExpressionsPtr given = answer->Constraints();
        QStringList missing;
        for (const OP_ExpressionPtr& constraint : requested->items()) {
            bool found = false;
            // Constraints are matched by their text, ignoring case. If A and B are requested and
            // the answer carries only A, B is listed as missing.
            for (const OP_ExpressionPtr& g : given->items())
                found = found || (g && constraint && same(g->toString(), constraint->toString()));
            if (!found)
                missing << modOPLib::OP_GetCaption(constraint);
        }
        const QString list = missing.join(QStringLiteral(", "));
        const QString itemCaption = modOPLib::OP_GetCaption(item);
        const QString pair = itemCaption + QLatin1Char('\n') + list;
        // A negative quality with no missing constraint gives no line, and an item with the same
        // caption and the same missing list is reported once.
        if (Proc::IsBlank(rt::Variant(list)) || listed.contains(pair))
            continue;
        listed.insert(pair);
        report += QX_Lib2::FormatString(QStringLiteral("%s1 - by  %s2"), {rt::Variant(itemCaption), rt::Variant(list)}) +
                  QStringLiteral("\r\n");
    }
    // With nothing to report the user is not asked, and the caller goes on.
    if (report.isEmpty())
        return;
    const QString prompt =
        QX_Lib2::TranslateString(QStringLiteral("Some of the requested fields may not be grouped or filtered to the desired level: ")) +
        QStringLiteral("\r\n\r\n") + report + QStringLiteral("\r\n") +
        QX_Lib2::TranslateString(QStringLiteral("Do you still wish to calculate your enquiry?"));
    // The prompt is complete: it goes through the box as the argument of a bare placeholder.
    if (KGUI_Application::ShowMessage(QStringLiteral("%s1"), rt::vbOKCancel, {rt::Variant(prompt)}) != rt::vbOK)
        rt::raise(rt::errCancelled, source, QStringLiteral("Request cancelled"));
}
