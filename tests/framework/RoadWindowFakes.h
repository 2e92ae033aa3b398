// Fakes and fixture of the enquiry-road and form-handler tests: a framework window that raises its
// events for its form handler, a results view, a window factory that hands out the windows a test
// prepares (and real form handlers), a job, a record editor, and helpers for enquiries.
#pragma once

#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/RoadFixture.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_EnquiryRoad.h"
#include "framework/enquiry/KGUI_FormHandler.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/enquiry/KGUI_IResultsView.h"
#include "framework/enquiry/KGUI_IResultsWindow.h"
#include "framework/enquiry/KGUI_IWindowFactory.h"
#include "framework/enquiry/KGUI_OpenWindow.h"
#include <functional>

// A results view: records what it is shown and handed; Show may fail or call back.
class FakeResultsView : public rt::Object, public KGUI_IResultsView {
public:
    OP_DescriptionPtr shown;
    OP_ExpressionsPtr selection;
    rt::ObjectPtr objectToEdit;
    int setObjectCalls = 0;
    int failWith = 0;
    bool unsaved = false;
    std::function<void(const OP_DescriptionPtr&)> onShow;
    OP_DescriptionPtr descript() override { return shown; }
    OP_ExpressionsPtr selected() override { return selection; }
    void SetObjectToEdit(const rt::ObjectPtr& AppObj) override
    {
        ++setObjectCalls;
        objectToEdit = AppObj;
    }
    void Show(const OP_DescriptionPtr& ReqDesc) override
    {
        note("Show " + OP_Expression::textOf(ReqDesc));
        if (failWith)
            rt::raise(failWith, QStringLiteral("KGUI_ListEdit::Show"), QStringLiteral("No data found"));
        shown = ReqDesc;
        if (onShow)
            onShow(ReqDesc);
    }
    bool HasUnsavedEdits() const override { return unsaved; }
};

// A framework window that raises its events like a real one: Load once, QueryUnload (mode 0 for the
// user's close, 1 for the program's unload) and Unload; its focus, controls and key passing are
// scripted. Commands: "cmdClose" unloads it.
class FakeForm : public FakeWindow,
                 public KGUI_IFormWindow,
                 public KGUI_IFormEvents,
                 public KGUI_IResultsWindow,
                 public QX_ICommandHandler {
public:
    explicit FakeForm(QString type = QStringLiteral("frmResults")) : FakeWindow(std::move(type)) {}
    std::shared_ptr<KGUI_IFormHandler> fh;  // the public member formHandler
    rt::ObjectPtr ctl;
    rt::ObjectPtr appObj;
    QString titleStr;
    QString title;
    std::optional<bool> ownFrozen;
    bool loaded = false;
    bool unloaded = false;
    bool keyPreview = false;
    QStringList controls{QStringLiteral("cmdClose")};
    QString focus = QStringLiteral("grdList");
    bool refuseFocus = false;       // the control with the focus keeps it
    bool focusUnreadable = false;   // ActiveControlName fails
    int state = vbNormal;
    int removedControls = 0;
    QList<int> keysPassed;
    bool echoKeys = false;          // the extender sends a key back to the window

    std::shared_ptr<FakeResultsView> view()
    {
        auto v = std::make_shared<FakeResultsView>();
        ctl = v;
        return v;
    }

    // The user presses the close box: true when the window went.
    bool UserClose()
    {
        bool cancel = false;
        QueryUnload.raise(cancel, vbFormControlMenu);
        if (!cancel)
            finish();
        return !cancel;
    }

    // KGUI_Window
    void Unload() override
    {
        if (unloaded)
            return;
        bool cancel = false;
        QueryUnload.raise(cancel, vbFormCode);
        if (!cancel)
            finish();
    }
    // KGUI_IFormWindow
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return fh; }
    rt::ObjectPtr ctlObject() const override { return ctl; }
    // The results through the control object.
    std::shared_ptr<KGUI_IShowResults> ShowResults() override { return std::dynamic_pointer_cast<KGUI_IShowResults>(ctl); }
    // KGUI_IFormEvents
    void Load() override
    {
        if (loaded)
            return;
        loaded = true;
        note(type + " Load");
        Loaded.raise();
    }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& h) override { fh = h; }
    void setKeyPreview(bool on) override { keyPreview = on; }
    bool FocusControl(const QString& name) override
    {
        if (!controls.contains(name))
            return false;
        if (!refuseFocus)
            focus = name;
        return true;
    }
    QString ActiveControlName() const override
    {
        if (focusUnreadable)
            rt::raise(rt::errObjectNotSet, QStringLiteral("FakeForm::ActiveControl"));
        return focus;
    }
    void RemoveRuntimeControls() override { ++removedControls; }
    int WindowState() const override { return state; }
    void setWindowState(int s) override
    {
        note(type + QStringLiteral(" WindowState %1").arg(s));
        state = s;
    }
    bool HasControl(const QString& name) const override { return controls.contains(name); }
    void ControlKeyDown(const QString& name, int keyCode, int shift) override
    {
        keysPassed << keyCode;
        if (echoKeys) {
            int back = keyCode;
            KeyDown.raise(back, shift);
        }
    }
    // KGUI_IResultsWindow
    void setTitleStr(const QString& t) override { titleStr = t; }
    QString TitleStr() const override { return titleStr; }
    QString Title() const override { return title; }
    rt::ObjectPtr AppObj() const override { return appObj; }
    std::optional<bool> FrozenMember() const override { return ownFrozen; }
    // QX_ICommandHandler
    int Assess(const QString& cmd, const QString&) override
    {
        return cmd.compare(QLatin1String("cmdClose"), Qt::CaseInsensitive) == 0 ? cmdAvailable : cmdUnavaliable;
    }
    bool Execute(const QString& cmd, const QString&) override
    {
        if (cmd.compare(QLatin1String("cmdClose"), Qt::CaseInsensitive) != 0)
            return false;
        Unload();
        return true;
    }

private:
    void finish()
    {
        unloaded = true;
        FakeWindow::Unload();
        note(type + " Unload");
        Unloaded.raise();
    }
};

// The enquiry editor as the road sees it: a window with the editor's members that raises Load and
// Unload for its form handler.
class FakeQueryEditor : public KGUI_IEditQuery, public KGUI_IFormEvents {
public:
    OP_DescriptionPtr desc;
    QString titleStr;
    QString heading;
    int tab = -1;
    bool allowChangeEntity = false;
    bool visible = false;
    bool unloaded = false;
    int state = vbNormal;
    QString caption;
    std::shared_ptr<KGUI_IFormHandler> handler;
    // KGUI_IEditQuery
    OP_DescriptionPtr descript() const override { return desc; }
    void setDescript(const OP_DescriptionPtr& d) override { desc = d; }
    void setTitleStr(const QString& t) override { titleStr = t; }
    void setTitle(const QString& h) override { heading = h; }
    void setTab(int t) override { tab = t; }
    void setAllowChangeEntity(bool allow) override { allowChangeEntity = allow; }
    std::shared_ptr<KGUI_IFormHandler> formHandler() const override { return handler; }
    // KGUI_Window
    QString Name() const override { return typeName(); }
    QString TypeName() const override { return typeName(); }
    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override {}
    void Unload() override
    {
        if (unloaded)
            return;
        unloaded = true;
        visible = false;
        note("frmEditQuery Unload");
        Unloaded.raise();
    }
    // KGUI_IFormEvents
    void Load() override { Loaded.raise(); }
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>& h) override { handler = h; }
    void setKeyPreview(bool) override {}
    bool FocusControl(const QString&) override { return false; }
    QString ActiveControlName() const override { return QString(); }
    void RemoveRuntimeControls() override {}
    int WindowState() const override { return state; }
    void setWindowState(int s) override
    {
        note(QStringLiteral("frmEditQuery WindowState %1").arg(s));
        state = s;
    }
    bool HasControl(const QString&) const override { return false; }
    void ControlKeyDown(const QString&, int, int) override {}
};

// Hands out the windows the test prepares, by class name, and real form handlers bound to their
// window (as the application's factory does). Records every request.
class FakeWindowFactory : public KGUI_IWindowFactory {
public:
    QStringList asked;
    QMap<QString, std::function<rt::ObjectPtr(const rt::ObjectPtr& parameters)>> makers;
    QList<std::shared_ptr<KGUI_FormHandler>> handlers;
    rt::ObjectPtr CreateForm(const QString& className, const rt::ObjectPtr& parameters) override
    {
        asked << className;
        if (className == QLatin1String("KGUI_FormHandler")) {
            auto h = KGUI_FormHandler::create();
            h->Initialise(std::dynamic_pointer_cast<KGUI_Window>(parameters));
            handlers << h;
            return h;
        }
        const auto maker = makers.value(className);
        return maker ? maker(parameters) : nullptr;
    }
};

// A logged job: every call goes to the journal.
class FakeJob : public rt::Object {
public:
    QString className() const override { return QStringLiteral("QX_Job"); }
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            for (const char* member : {"Setup", "Submit", "SetStatus"}) {
                const QString name = QLatin1String(member);
                t.method<FakeJob>(name, [name](FakeJob&, rt::Args& a) {
                    QStringList values;
                    for (const rt::Variant& v : a)
                        values << v.toString();
                    note("job " + name + " " + values.join(QStringLiteral(", ")));
                    return rt::Variant();
                });
            }
            return t;
        }();
        return &table;
    }
};

// A record editor handed out for "GetAppObject".
class FakeEditorObject : public rt::Object, public QX_IAppObject {
public:
    bool inserting = false;
    void Bind(const OP_DescriptionPtr&, const OP_ExpressionsPtr&, const std::shared_ptr<QX_IRecordset>&) override {}
    rt::CollectionPtr CommandsList() override { return rt::Collection::create(); }
    void Delete() override {}
    void Edit() override {}
    std::shared_ptr<QX_DataMembers> Fields() override { return nullptr; }
    void AddNew(const rt::CollectionPtr&) override { inserting = true; }
    bool InsertMode() override { return inserting; }
    void Update() override { inserting = false; }
};

// The road with its window factory, a dictionary for enquiries and the steps of the data layer reset
// after each test.
class EnquiryRoadFixture : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        KGUI_IWindowFactory::Install(factory);
        road->setJobMaker([this]() -> rt::ObjectPtr {
            note("new job");
            return makeJobs ? std::make_shared<FakeJob>() : nullptr;
        });
        fs().UserName = QStringLiteral("alice");
        const auto fields = QX_LibGlobals::QX_Fields();
        for (const auto& [name, type, entity] :
             {std::tuple{"Customer", 4, true}, {"Customer_Name", 10, false}, {"Amount", 7, false}, {"Id", 4, true},
              {"Sale_Date", 8, false}, {"Hidden", 10, false}}) {
            auto field = QX_Field::create();
            field->setName(QLatin1String(name));
            field->setCaption(QLatin1String(name));
            field->setDataType(std::int16_t(type));
            field->setIsEntity(entity);
            field->setVisible(QLatin1String(name) != QLatin1String("Hidden"));
            fields->Add(field, QLatin1String(name));
        }
        for (const QX_FieldPtr& f : {fields->item(QStringLiteral("Name")), fields->item(QStringLiteral("Town"))})
            if (f) {
                f->setVisible(true);
                f->setCaption(f->Name());
            }
    }
    void TearDown() override
    {
        KGUI_IWindowFactory::Install(nullptr);
        KGUI_EnquiryData::setExtractData(nullptr);
        KGUI_EnquiryData::setOpenRecordSet(nullptr);
        QX_LibGlobals::setDB_Database(nullptr);
        QX_LibGlobals::setQX_GetSQLObj(nullptr);
        QX_LibGlobals::setQX_Rule(nullptr);
        RoadFixture::TearDown();
    }

    static FrameworkState& fs() { return FrameworkState::instance(); }

    static OP_DescriptionPtr enquiry(const QString& text)
    {
        return std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(text));
    }
    // A function item: the variable named after the function, then the arguments.
    static OP_OperationPtr call(const QString& function, std::initializer_list<OP_ExpressionPtr> arguments)
    {
        auto args = OP_Expressions::create();
        args->Add(OP_Variable::create(function));
        for (const OP_ExpressionPtr& a : arguments)
            args->Add(a);
        return OP_Operation::create(OP_Function, args);
    }
    static OP_VariablePtr var(const QString& name, const QString& dbName = QString())
    {
        auto v = OP_Variable::create(name);
        if (!dbName.isEmpty())
            v->setDBName(rt::Variant(dbName));
        return v;
    }

    // A new window of the type, handed out for that class name from now on, with a results view.
    std::shared_ptr<FakeForm> offer(const QString& className, const QString& type = QStringLiteral("frmResults"))
    {
        auto form = std::make_shared<FakeForm>(type);
        form->view();
        factory->makers[className] = [this, form](const rt::ObjectPtr&) {
            made << form;
            return form;
        };
        return form;
    }
    // Every request for the class name gives a new window with a results view.
    void offerMany(const QString& className)
    {
        factory->makers[className] = [this](const rt::ObjectPtr&) {
            auto form = std::make_shared<FakeForm>();
            form->view();
            made << form;
            return form;
        };
    }
    static QStringList openKeys()
    {
        QStringList keys;
        for (const auto& [key, window] : KGUI_OpenWindow::Windows())
            keys << key;
        return keys;
    }

    std::shared_ptr<FakeWindowFactory> factory = std::make_shared<FakeWindowFactory>();
    std::shared_ptr<KGUI_EnquiryRoad> road = KGUI_EnquiryRoad::create();
    QList<std::shared_ptr<FakeForm>> made;
    bool makeJobs = true;
};
