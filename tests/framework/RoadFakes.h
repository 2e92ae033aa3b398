// Fakes for the command road: windows with form handlers and control objects, command definitions and
// command objects of the data engine, and the parts the command table reaches (session, menus,
// enquiry road, runner, refresh queue, tips, enquiry files, parameter prompting, job list). Every fake
// writes what it was asked into one journal, so that a test reads the order of events.
#pragma once

#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "framework/FrameworkFakes.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IEnquiryFiles.h"
#include "framework/core/KGUI_IEnquiryRoad.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/core/KGUI_IFormWindow.h"
#include "framework/core/KGUI_IGetTips.h"
#include "framework/core/KGUI_IJobList.h"
#include "framework/core/KGUI_IMenus.h"
#include "framework/core/KGUI_IParamPrompting.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/core/KGUI_ISession.h"
#include "framework/core/KGUI_ITipsWindow.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include <functional>

// The list is one for the whole program, shared by the files that include this header, and is
// created on first use. It keeps its lines from test to test until someone clears it.
inline QStringList& Journal()
{
    static QStringList lines;
    return lines;
}
inline void note(const QString& line) { Journal() << line; }

// The command is written down before the answer is given, so a test also sees commands that the
// handler turns down, which is the default.
class FakeFormHandler : public KGUI_IFormHandler {
public:
    bool answer = false;
    bool frozen = false;
    bool ExecCommand(const QString& cmd, const QString& params) override
    {
        note("formHandler " + cmd + " " + params);
        return answer;
    }
    bool Frozen() const override { return frozen; }
};

// A control object (or any object) that answers commands.
class FakeCommandHandler : public rt::Object, public QX_ICommandHandler {
public:
    explicit FakeCommandHandler(QString name = QStringLiteral("ctlObject")) : name(std::move(name)) {}
    QString name;
    bool answer = false;
    // Runs after the command is noted and before the answer is returned, so a test can change
    // state or raise an error in the middle of a command. It may stay empty.
    std::function<void()> onExecute;
    QMap<QString, int> states;  // Assess answers by command; cmdUnavaliable otherwise
    // The lookup uses the exact command text, so the case of the key matters.
    int Assess(const QString& cmdControl, const QString&) override { return states.value(cmdControl, cmdUnavaliable); }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        note(name + " " + cmdControl + " " + cmdTag);
        if (onExecute)
            onExecute();
        return answer;
    }
};

// A framework window: form handler and control object as public members.
class FakeFormWindow : public FakeWindow, public KGUI_IFormWindow {
public:
    explicit FakeFormWindow(QString type = QStringLiteral("frmResults")) : FakeWindow(std::move(type)) { visible = true; }
    // Both the form handler and the control object start as null, so a window offers neither until
    // a test sets it.
    std::shared_ptr<FakeFormHandler> fh;
    rt::ObjectPtr ctl;
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return fh; }
    rt::ObjectPtr ctlObject() const override { return ctl; }
};

// A framework window that answers commands and tips itself.
class FakeHandlerWindow : public FakeFormWindow, public QX_ICommandHandler, public KGUI_IGetTips {
public:
    // This answer belongs to the window itself and is separate from the answer of its form
    // handler. The journal tells them apart by the words window and formHandler at the start of
    // the line.
    bool answer = false;
    QMap<QString, int> states;
    int Assess(const QString& cmdControl, const QString&) override { return states.value(cmdControl, cmdUnavaliable); }
    bool Execute(const QString& cmdControl, const QString& cmdTag) override
    {
        note("window " + cmdControl + " " + cmdTag);
        return answer;
    }
    QString GetTips() override { return QStringLiteral("{\\rtf1 tips}"); }
};

// A command definition as the data engine holds it, read by member name.
class FakeCommandDef : public rt::Object {
public:
    // The arguments have the same names as the members; inside the brackets of the initialiser
    // list the name means the argument, so each value is moved into its member.
    FakeCommandDef(QString name, QStringList types, QString object = QString(), bool remote = false)
        : name(std::move(name)), types(std::move(types)), object(std::move(object)), remote(remote)
    {
    }
    QString name;
    QStringList types;
    QString object;
    bool remote;
    QString className() const override { return QStringLiteral("QX_Command"); }
    const rt::MemberTable* memberTable() const override
    {
        // The table is built once and shared by all definitions. That works because each getter
        // receives the object as an argument and reads its present values, so a test may change a
        // member later.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            using D = FakeCommandDef;
            t.property<D>("Name", [](D& d) { return rt::Variant(d.name); });
            // The caption repeats the name, so a test cannot tell from the text which of the two
            // was read.
            t.property<D>("Caption", [](D& d) { return rt::Variant(d.name); });
            t.property<D>("Enabled", [](D&) { return rt::Variant(true); });
            t.property<D>("isRemote", [](D& d) { return rt::Variant(d.remote); });
            t.property<D>("objectName", [](D& d) { return rt::Variant(d.object); });
            t.property<D>("ParmTypes", [](D& d) {
                // Each read builds a new collection from types, so a caller that changes its
                // collection does not alter the definition.
                auto c = rt::Collection::create();
                for (const QString& type : d.types)
                    c->Add(rt::Variant(type));
                return rt::Variant(c);
            });
            return t;
        }();
        return &table;
    }
};

// An application command object: ExecCommand is called by name.
class FakeCommandObject : public rt::Object {
public:
    // Starts as true, unlike the command handlers above, so a command object counts as having done
    // its work unless a test says otherwise.
    bool answer = true;
    // Any value other than 0 is raised as the error number. The call is noted first, so the
    // journal shows the attempt as well.
    int failWith = 0;
    QString className() const override { return QStringLiteral("clsOperations"); }
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            // Arguments are taken by position: the first is the command and the second is its
            // parameters, which the journal puts in brackets.
            t.method<FakeCommandObject>("ExecCommand", [](FakeCommandObject& o, rt::Args& a) {
                note("ExecCommand " + a.value(0).toString() + " [" + a.value(1).toString() + "]");
                if (o.failWith)
                    rt::raise(o.failWith, "clsOperations::ExecCommand", "Command object failed");
                return rt::Variant(o.answer);
            });
            return t;
        }();
        return &table;
    }
};

// A session without a database: actions are noted and return at once, while reads give fixed or
// preset values. DatabaseName is answered without a journal line, so reading it does not disturb
// the expected order.
class FakeSession : public KGUI_ISession {
public:
    QString databaseName = QStringLiteral("/data/clients.mdb");
    // When not 0, OpenSession raises this number after noting the call, which lets a test follow
    // the road after a failed opening.
    int failOpenWith = 0;
    // Returned for every SELECT, whatever its text; the journal line is where a test checks the
    // SQL.
    QVector<rt::CollectionPtr> rows;
    void OpenSession(const QString& name) override
    {
        note("OpenSession " + name);
        if (failOpenWith)
            rt::raise(failOpenWith, "modCommands::OpenSession", "Session failed");
    }
    void CloseSession() override { note("CloseSession"); }
    void SetMainCaption() override { note("SetMainCaption"); }
    QString PromptODBCConnect() override
    {
        note("PromptODBCConnect");
        return QStringLiteral("ODBC;DSN=Sales");
    }
    QString DatabaseName() override { return databaseName; }
    void ReconnectDatabase() override { note("ReconnectDatabase"); }
    // The same value comes back for every parameter name, so only the journal shows which one was
    // asked for.
    rt::Variant GetParameter(const QString& name) override
    {
        note("GetParameter " + name);
        return rt::Variant(QStringLiteral("186"));
    }
    void BuildFieldsList(const QString& table) override { note("BuildFieldsList " + table); }
    void BuildFieldsLists() override { note("BuildFieldsLists"); }
    QVector<rt::CollectionPtr> SelectRows(const QString& sql) override
    {
        note("SelectRows " + sql);
        return rows;
    }
};

class FakeMenus : public KGUI_IMenus {
public:
    void ResetMenus() override { note("ResetMenus"); }
    void LoadMenuRecordSet() override { note("LoadMenuRecordSet"); }
};

class FakeEnquiryRoad : public KGUI_IEnquiryRoad {
public:
    // The flag is written as a word and the title and form type in brackets, so an empty title
    // still shows as [].
    void LoadQuery(const OP_DescriptionPtr& d, bool readOnly, const QString& title, const QString& formType) override
    {
        note(QStringLiteral("LoadQuery %1 %2 [%3] [%4]")
                 .arg(OP_Expression::textOf(d), readOnly ? "readOnly" : "editable", title, formType));
    }
    void EditQuery(const OP_DescriptionPtr& d, const QString& title, bool parameterMode) override
    {
        // The description may be null here, which is written as nothing; any other is written as
        // its text.
        note(QStringLiteral("EditQuery %1 [%2] %3").arg(d ? d->toString() : "nothing", title, parameterMode ? "params" : "plain"));
    }
};

// The full runner as the road sees it: records menu-row calls; view commands are "cmdListView".
class FakeRunner : public KGUI_ICommandRunner {
public:
    // Shared by the four methods that run a command. ParseViewCommand does not use it, since its
    // result depends on the command given.
    bool answer = true;
    bool View_Command(const QString& tag, const QString& param, const rt::CollectionPtr&) override
    {
        note("View_Command " + tag + " " + param);
        return answer;
    }
    bool ExecMenuCommand(const QString& text, const rt::CollectionPtr&) override
    {
        note("ExecMenuCommand " + text);
        return answer;
    }
    bool ExecParamCommand(const QString& text, bool close, bool always) override
    {
        // The two flags print as 1 or 0: a call with close true and always false ends in 1 0.
        note(QStringLiteral("ExecParamCommand %1 %2 %3").arg(text).arg(close).arg(always));
        return answer;
    }
    // Only cmdListEdit, in any case, is recognised. For it the outputs become an empty
    // description, frmResults and an editable view. For other commands it returns false, leaves
    // the outputs untouched and writes no line.
    bool ParseViewCommand(const QString& command, const QString& paramText, OP_DescriptionPtr& description,
                          QString& formType, bool& readOnly) override
    {
        if (command.compare("cmdListEdit", Qt::CaseInsensitive) != 0)
            return false;
        description = OP_Description::create();
        formType = "frmResults";
        readOnly = false;
        note("ParseViewCommand " + paramText);
        return true;
    }
    bool DispatchCommand(const rt::CollectionPtr&, const QString& command, const OP_ExpressionsPtr& parameters) override
    {
        // The parameters are read without a check, so callers must pass a list, if need be an
        // empty one.
        note("DispatchCommand " + command + " [" + parameters->toString() + "]");
        return answer;
    }
    void KillJob(const QString& param) override { note("KillJob " + param); }
};

// Requests are only noted, not queued, so a test checks that ProcessRequests comes after the
// RefreshEntity lines it should serve.
class FakeRefreshQueue : public KGUI_IRefreshQueue {
public:
    void RefreshEntity(const QString& entity) override { note("RefreshEntity " + entity); }
    void ProcessRequests() override { note("ProcessRequests"); }
};

class FakeTipsWindow : public KGUI_ITipsWindow {
public:
    void Load() override { note("tips Load"); }
    void Refresh() override { note("tips Refresh"); }
    void Reposition() override { note("tips Reposition"); }
};

class FakeEnquiryFiles : public KGUI_IEnquiryFiles {
public:
    void SelectAndLoadQuery2(const QString& fileName) override { note("SelectAndLoadQuery2 " + fileName); }
    void SaveQuery(const OP_DescriptionPtr& d) override { note("SaveQuery " + OP_Expression::textOf(d)); }
};

class FakeParamPrompting : public KGUI_IParamPrompting {
public:
    // Stands for a user who picks Leeds each time. The choice goes back through values, replacing
    // what the caller had there.
    void SelectValues(const QString& typeName, const OP_ExpressionPtr& selectFrom, rt::Variant& values,
                      const QString& selectType) override
    {
        note("SelectValues " + typeName + " " + OP_Expression::textOf(selectFrom) + " " + selectType);
        values = rt::Variant(QStringLiteral("Leeds"));
    }
};

class FakeJobList : public KGUI_IJobList {
public:
    // Starts minimised, so a test can see whether the window is restored when the job list is
    // called up.
    int state = vbMinimized;
    bool visible = false;
    QString Name() const override { return typeName(); }
    QString TypeName() const override { return typeName(); }
    bool Visible() const override { return visible; }
    // Show and Hide change the flag without a journal line; only ShowModeless is noted as a way of
    // showing the window.
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return QString(); }
    void setCaption(const QString&) override {}
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override { note("jobs SetFocus"); }
    void Unload() override { note("jobs Unload"); }
    void Init() override { note("jobs Init"); }
    int WindowState() const override { return state; }
    // The new state is noted even if it equals the old one, and is kept so that a later
    // WindowState returns it.
    void setWindowState(int s) override
    {
        note(QStringLiteral("jobs WindowState %1").arg(s));
        state = s;
    }
    void ShowModeless(const KGUI_WindowPtr& owner) override
    {
        // The owner may be null and is then written as nothing; otherwise its name shows which
        // window the list was opened over.
        note("jobs ShowModeless " + (owner ? owner->Name() : QStringLiteral("nothing")));
        visible = true;
    }
};
