// Fakes of the details tests: a form of named controls without widgets (over the control-object
// tests' fake controls), its window with close events, an application object that makes the real
// control objects and details views by control type, a list sub-view that records what it is asked,
// a refresh queue that records its requests, and a command handler that records entity refreshes.
#pragma once

#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/CtlObjFakes.h"
#include "framework/core/KGUI_IRefreshQueue.h"
#include "framework/enquiry/KGUI_IFormEvents.h"
#include "framework/views/KGUI_CtlObjGeneral.h"
#include "framework/views/KGUI_CtlObjSherCombo.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/KGUI_IFormHost.h"
#include "framework/views/KGUI_IRefreshRequests.h"
#include "framework/views/KGUI_ListEdit.h"
#include <QHash>
#include <QStringList>

// A control of the fake form: the control-object fake plus visibility, caption, Cancel, its container
// and its click handler.
class DetailsFakeControl : public CtlFakeControl {
public:
    // The container is the name of another control on the same form, such as "ContactBox" for a
    // field of a nested details view; it stays empty for a control placed on the form itself.
    DetailsFakeControl(const QString& name, const QString& type, const QString& container)
        : CtlFakeControl(name, type), container(container)
    {
        // The exact type name decides: a "TextBox" or "SSDBGrid" gets hasLocked true, a
        // "CheckBox", "Label" or "CommandButton" false.
        hasLocked = type != QLatin1String("CheckBox") && type != QLatin1String("Label") &&
                    type != QLatin1String("CommandButton");
        hasLabel = false;
    }
    QString container;
    bool visible = true;
    QString caption;
    bool cancel = false;
    // Empty until the host's setClickHandler stores a function here; DetailsFakeHost::click
    // returns false as long as it is empty.
    std::function<void()> click;

    bool Visible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
};

// The form's window: unloading from code or by the user raises QueryUnload (which may cancel) and
// then Unloaded.
class DetailsFakeWindow : public KGUI_Window, public KGUI_IFormEvents {
public:
    bool visible = true;
    bool unloaded = false;
    int unloads = 0;  // unloads that went through
    QString caption;

    // The user's close box; false when the window stayed open.
    bool userClose() { return close(vbFormControlMenu); }

    QString Name() const override { return QStringLiteral("frmCustomer"); }
    QString TypeName() const override { return QStringLiteral("frmDetails2"); }
    // An unloaded window reports itself hidden even if Show is called on it later.
    bool Visible() const override { return visible && !unloaded; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    QString Caption() const override { return caption; }
    void setCaption(const QString& c) override { caption = c; }
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return pointer; }
    void setMousePointer(int p) override { pointer = p; }
    void SetFocus() override {}
    // The outcome of close is dropped here, so a test reads unloaded to learn whether a
    // QueryUnload handler cancelled.
    void Unload() override { close(vbFormCode); }

    void Load() override {}
    void setFormHandler(const std::shared_ptr<KGUI_IFormHandler>&) override {}
    void setKeyPreview(bool) override {}
    bool FocusControl(const QString&) override { return true; }
    QString ActiveControlName() const override { return QString(); }
    void RemoveRuntimeControls() override {}
    int WindowState() const override { return vbNormal; }
    void setWindowState(int) override {}
    // The window itself knows no controls; names are looked up through
    // DetailsFakeHost::HasControl.
    bool HasControl(const QString&) const override { return false; }
    void ControlKeyDown(const QString&, int, int) override {}

    int pointer = 0;

private:
    // Both ways of closing end here; mode tells the QueryUnload handlers whether the user
    // (vbFormControlMenu) or code (vbFormCode) asked. Returns true when the window is closed
    // afterwards, false when a handler set cancel.
    bool close(int mode)
    {
        // A second close of a closed window succeeds without raising the events or counting again.
        if (unloaded)
            return true;
        bool cancel = false;
        QueryUnload.raise(cancel, mode);
        if (cancel)
            return false;
        // Set before Unloaded is raised, so a handler that calls Unload again returns at the test
        // above instead of raising the events a second time.
        unloaded = true;
        ++unloads;
        Unloaded.raise();
        return true;
    }
};

// The form: controls by name (without regard to case), in the order added.
class DetailsFakeHost : public rt::Object, public KGUI_IFormHost {
public:
    std::shared_ptr<DetailsFakeWindow> window = std::make_shared<DetailsFakeWindow>();
    QList<std::shared_ptr<DetailsFakeControl>> controls;
    // Member and setMember lower-case the name they are given; a test that inserts here directly
    // has to use a lower-cased key, such as "appobjects".
    QHash<QString, rt::Variant> members;  // lower-cased names
    // Where the focus is: FocusControl sets it, and a test may assign it to put the user in a
    // control. The name is not checked against the controls.
    QString active;

    // For a sub-view the tag carries its enquiry, such as "get (Contact_Name) @(Customer=?)".
    // Names are not checked for duplicates, and ctl finds the first of them. The returned control
    // is the one the host keeps, so changes made through it show on the form.
    std::shared_ptr<DetailsFakeControl> add(const QString& name, const QString& type, const QString& tag = QString(),
                                            const QString& container = QString())
    {
        auto c = std::make_shared<DetailsFakeControl>(name, type, container);
        c->tag = tag;
        controls << c;
        return c;
    }
    // Returns null for an unknown name; the methods below test for that, so a form may lack
    // controls the view asks about.
    std::shared_ptr<DetailsFakeControl> ctl(const QString& name) const
    {
        for (const auto& c : controls)
            if (c->name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return nullptr;
    }
    // The user clicks a button; false when it has no handler.
    bool click(const QString& name)
    {
        // Neither enabled nor visible is looked at, so a click on a disabled button still runs its
        // handler; tests check those fields themselves.
        const auto c = ctl(name);
        if (!c || !c->click)
            return false;
        c->click();
        return true;
    }

    KGUI_WindowPtr Window() const override { return window; }
    QStringList ControlNames(const QString& container) const override
    {
        // An empty container name asks for the whole form, controls inside containers included;
        // otherwise only controls placed directly in that container are listed.
        QStringList out;
        for (const auto& c : controls)
            if (container.isEmpty() || c->container.compare(container, Qt::CaseInsensitive) == 0)
                out << c->name;
        return out;
    }
    bool HasControl(const QString& name) const override { return ctl(name) != nullptr; }
    QString ControlType(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->type : QString();
    }
    // Hands out the control itself, so what a control object does to it is what the test reads
    // through ctl.
    rt::ObjectPtr Control(const QString& name) const override { return ctl(name); }
    QString Tag(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->tag : QString();
    }
    void setTag(const QString& name, const QString& t) override
    {
        // An unknown name is ignored, as in the other setters below, so forms without some of the
        // buttons need no special handling.
        if (const auto c = ctl(name))
            c->tag = t;
    }
    bool ControlVisible(const QString& name) const override
    {
        // A missing control counts as not visible, and likewise as not enabled and not locked in
        // the queries below.
        const auto c = ctl(name);
        return c && c->visible;
    }
    void setControlVisible(const QString& name, bool v) override
    {
        if (const auto c = ctl(name))
            c->visible = v;
    }
    bool ControlEnabled(const QString& name) const override
    {
        const auto c = ctl(name);
        return c && c->enabled;
    }
    void setControlEnabled(const QString& name, bool e) override
    {
        if (const auto c = ctl(name))
            c->enabled = e;
    }
    bool Locked(const QString& name) const override
    {
        const auto c = ctl(name);
        return c && c->locked;
    }
    void setLocked(const QString& name, bool l) override
    {
        // Goes through the control's own setter, whereas visibility and the enabled state are
        // assigned to the fields directly.
        if (const auto c = ctl(name))
            c->setLocked(l);
    }
    QString Caption(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->caption : QString();
    }
    void setCaption(const QString& name, const QString& text) override
    {
        if (const auto c = ctl(name))
            c->caption = text;
    }
    void setCancel(const QString& name, bool cancel) override
    {
        if (const auto c = ctl(name))
            c->cancel = cancel;
    }
    QString ToolTipText(const QString& name) const override
    {
        const auto c = ctl(name);
        return c ? c->toolTip : QString();
    }
    // Decides which controls take part in copy and paste of text. A "Label" is not among them, so
    // SelText and setSelText return false for it.
    static bool holdsText(const DetailsFakeControl& c)
    {
        return c.type == QLatin1String("TextBox") || c.type == QLatin1String("TextBox1") || c.type == QLatin1String("SSDBCombo");
    }
    bool SelText(const QString& name, QString& text) const override
    {
        const auto c = ctl(name);
        if (!c || !holdsText(*c))
            return false;
        // selStart counts from 0: in "Leeds" with selStart 0 and selLength 3 the selection is
        // "Lee". When the method returns false, text is left as the caller passed it.
        text = c->text.mid(c->selStart, c->selLength);
        return true;
    }
    bool setSelText(const QString& name, const QString& text) override
    {
        const auto c = ctl(name);
        if (!c || !holdsText(*c))
            return false;
        // Joins what is before the selection, the new text and what is after it: "Hul" over the
        // first three letters of "Leeds" gives "" + "Hul" + "ds" = "Hulds". With selLength 0 the
        // text is inserted. It is entered with typeText, the same call the fixture uses for the
        // user's typing.
        c->typeText(c->text.left(c->selStart) + text + c->text.mid(c->selStart + c->selLength));
        return true;
    }
    QString ActiveControl() const override { return active; }
    void FocusControl(const QString& name) override
    {
        // The name is taken over even when no such control exists; only a control that is found
        // has its focusCount raised.
        active = name;
        if (const auto c = ctl(name))
            ++c->focusCount;
    }
    void setClickHandler(const QString& name, std::function<void()> handler) override
    {
        // Replaces an earlier handler; passing an empty function leaves the button without one.
        if (const auto c = ctl(name))
            c->click = std::move(handler);
    }
    rt::Variant Member(const QString& name) const override { return members.value(name.toLower()); }
    void setMember(const QString& name, const rt::Variant& v) override { members.insert(name.toLower(), v); }
};

// A list sub-view: records what it is shown and asked.
class DetailsFakeList : public rt::Object, public KGUI_IShowResults, public QX_ICommandHandler {
public:
    QStringList shown;      // enquiry texts
    QStringList commands;   // "command|parameter"
    rt::ObjectPtr editor;
    rt::ObjectPtr boundTo;
    int disconnects = 0;

    OP_DescriptionPtr descript() override { return last; }
    // Gives a new empty collection while picked is null, so the caller gets a list either way; a
    // test sets picked to play the user's selection.
    OP_ExpressionsPtr selected() override { return picked ? picked : OP_Expressions::create(); }
    void SetObjectToEdit(const rt::ObjectPtr& obj) override { editor = obj; }
    void Show(const OP_DescriptionPtr& d) override
    {
        last = d;
        // A null description is recorded as an empty text, so being shown nothing still leaves an
        // entry.
        shown << (d ? d->toString() : QString());
    }
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& cmd, const QString& param) override
    {
        // Recorded before the command is examined, so refused commands appear as well: "cmdSort"
        // with "x" leaves "cmdSort|x" and returns false.
        commands << cmd + QLatin1Char('|') + param;
        if (cmd == QLatin1String("cmdShow")) {
            // A result that is not an OP_Description becomes null in the cast, which Show accepts.
            Show(std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(param)));
            return true;
        }
        return false;
    }
    QString className() const override { return QStringLiteral("DetailsFakeList"); }
    // Methods that are called by name rather than through the C++ interfaces. The table is built
    // on the first call and shared by all instances; each function therefore gets its object as
    // the argument s and captures nothing.
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            using L = DetailsFakeList;
            t.method<L>(QStringLiteral("Initialise"), [](L& s, rt::Args& a) {
                // A call without arguments clears the binding.
                s.boundTo = a.isEmpty() ? nullptr : a[0].toObject();
                return rt::Variant();
            });
            t.method<L>(QStringLiteral("Disconnect"), [](L& s, rt::Args&) {
                ++s.disconnects;
                return rt::Variant();
            });
            t.method<L>(QStringLiteral("ToClipboard"), [](L& s, rt::Args& a) {
                // Clipboard calls go into the same list as Execute's commands and in the same
                // form, so a test can check the order of both together.
                s.commands << QStringLiteral("ToClipboard|") + (a.value(0).toBool() ? "True" : "False");
                return rt::Variant();
            });
            t.method<L>(QStringLiteral("FromClipboard"), [](L& s, rt::Args&) {
                s.commands << QStringLiteral("FromClipboard|");
                return rt::Variant();
            });
            return t;
        }();
        return &table;
    }

    OP_DescriptionPtr last;
    OP_ExpressionsPtr picked;
};

// The application services: reported errors and statuses; control objects by the control's type as
// the framework's factory makes them, list sub-views for grids and details views for other controls.
class DetailsTestApp : public rt::Object, public QX_IApplication {
public:
    // Runs parallel to reportedTexts: ReportError appends to both, so the entries at one index
    // belong to the same error.
    QList<int> reported;
    QStringList reportedTexts;
    QStringList statuses;
    int checks = 0;
    // The fakes in the order they were created; real list views made under realLists are not
    // entered here.
    QList<std::shared_ptr<DetailsFakeList>> lists;
    // CreateObject lower-cases the class name before the lookup, so "MyEditor" is found under the
    // key "myeditor".
    QHash<QString, std::function<rt::ObjectPtr()>> factories;  // lower-cased class names
    bool realLists = false;  // grids get the real list view

    // Must be called from inside a catch block: it rethrows the exception being handled to find
    // out its type, and without one the bare throw ends the program.
    void ReportError() override
    {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            reported << e.number();
            reportedTexts << e.description();
        } catch (...) {
            // Exceptions of other types are recorded as -1 with an empty text, which keeps the two
            // lists in step.
            reported << -1;
            reportedTexts << QString();
        }
    }
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    void CheckEvents() override { ++checks; }
    // className says what role the object is to play, and the class name of the parameters, here
    // the control, picks the implementation. Without parameters the type is empty, which yields no
    // control object but still a details view.
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& parameters) override
    {
        const QString type = parameters ? parameters->className() : QString();
        if (className == QLatin1String("KGUI_IControlObject")) {
            if (type == "TextBox" || type == "CheckBox" || type == "TextBox1" || type == "TextButton")
                return KGUI_CtlObjGeneral::create();
            if (type == "SSDBCombo")
                return KGUI_CtlObjSherCombo::create();
            // Other types, such as "Label", "CommandButton" and "SSDBGrid", get no control object.
            return nullptr;
        }
        if (className == QLatin1String("KGUI_IShowResults")) {
            // Tested before the fake, so realLists has to be set before the form is opened to have
            // an effect on its grids.
            if (type == "SSDBGrid" && realLists)
                return KGUI_ListEdit::create();
            if (type == "SSDBGrid") {
                lists << std::make_shared<DetailsFakeList>();
                return lists.last();
            }
            // Any type but a grid ends here; a "PictureBox" used as a container gets its nested
            // details view this way.
            return KGUI_DetailsView::create();
        }
        // An unregistered name yields an empty function, hence the test before the call and the
        // null result.
        const auto f = factories.value(className.toLower());
        return f ? f() : nullptr;
    }
};

// The refresh queue: requests and entity refreshes recorded.
class DetailsFakeQueue : public KGUI_IRefreshQueue, public KGUI_IRefreshRequests {
public:
    QStringList entities;
    QStringList requests;  // control name, TAB, command text
    void RefreshEntity(const QString& entity) override { entities << entity; }
    // Requests are never carried out, so sub-views are not shown their records while this queue is
    // installed; a test that needs them shown installs a null queue.
    void ProcessRequests() override {}
    void QueueRequest(const KGUI_WindowPtr&, const QString& controlName, const QString& commandText) override
    {
        // The command text may contain a TAB of its own, as in "Contacts", TAB, "cmdShow", TAB,
        // "get (Contact_Name) @(Customer=1)". The window is not recorded.
        requests << controlName + QLatin1Char('\t') + commandText;
    }
};

// The framework's command handler as far as the view uses it: "cmdRefreshEntity" goes to the queue.
class DetailsFakeCommands : public QX_ICommandHandler {
public:
    QStringList executed;  // "command|parameter"
    std::shared_ptr<DetailsFakeQueue> queue;
    // Called while Execute is still running, which lets a test act in the middle of a save, for
    // example by sending the view a "cmdRequery".
    std::function<void(const QString&)> onRefreshEntity;
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& cmd, const QString& param) override
    {
        executed << cmd + QLatin1Char('|') + param;
        if (cmd == QLatin1String("cmdRefreshEntity")) {
            // The queue is told before the callback runs, so the callback already finds the entity
            // in the queue's list. Both are optional.
            if (queue)
                queue->RefreshEntity(param);
            if (onRefreshEntity)
                onRefreshEntity(param);
            return true;
        }
        // Other commands are recorded above but reported as not handled.
        return false;
    }
};
