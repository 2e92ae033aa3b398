// Fakes for the parameter prompting: the parameter window and the value picker behind their contracts,
// a form handler, the command runner, an application command object answering SuggestValues by name,
// and the enquirable field lists.
#pragma once

#include "datalib/engine/QX_Command.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/core/KGUI_IQryLists.h"
#include "framework/core/KGUI_ISelectValues.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include <QStringList>

// What every fake window answers.
template <class Base>
class ParamsFakeWindowOf : public Base {
public:
    // Answers both Name and TypeName; the derived fakes set it in their constructors.
    QString type;
    bool visible = false;
    int unloads = 0;
    int shows = 0;
    QString Name() const override { return type; }
    QString TypeName() const override { return type; }
    bool Visible() const override { return visible; }
    void Show() override
    {
        // Returns at once instead of waiting for a user, so a test must set the fake's answers
        // before the code under test shows the window.
        ++shows;
        visible = true;
    }
    void Hide() override { visible = false; }
    QString Caption() const override { return QString(); }
    void setCaption(const QString&) override {}
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override {}
    void Unload() override
    {
        // Only counted and hidden: the object and its recorded values remain, so a test can still
        // inspect them after the window has been unloaded.
        ++unloads;
        visible = false;
    }
};

// Stands in for the parameter window by storing what each setter was given. A test runs the
// prompting code and then reads the fields; nothing here reacts to the values.
class ParamsFakeWindow : public ParamsFakeWindowOf<KGUI_ISpecifyParams> {
public:
    ParamsFakeWindow() { type = QStringLiteral("frmSpecifyParams"); }
    int initialised = 0;
    QString menuName;
    // Starts at -1, as tabIndx and tab do, so that a setter that was not called can be told from
    // one called with 0.
    int nParams = -1;
    rt::CollectionPtr attributes;
    QString functionName;
    int tabIndx = -1;
    QString titleStr;
    QString runCaption;
    QStringList types;
    QStringList descriptions;
    QList<bool> alwaysPrompt;
    QList<OP_DescriptionPtr> contexts;
    QList<OP_ExpressionPtr> values;
    int tab = -1;
    int tabClicks = 0;
    // Created with the fake and handed out unchanged by Notification(), so a test and the code
    // under test share one object.
    KGUI_NotificationPtr notification = KGUI_Notification::create();
    // Stays empty until the setter is called, which separates "not set" from an explicit false.
    std::optional<bool> closeAfterRun;
    int zOrders = 0;
    int runs = 0;

    void Initialise() override
    {
        ++initialised;
        types.clear();
        descriptions.clear();
        values.clear();
    }
    void setMenuName(const QString& m) override { menuName = m; }
    void setnParams(int n) override { nParams = n; }
    void setAttributes(const rt::CollectionPtr& a) override { attributes = a; }
    void setFunctionName(const QString& f) override { functionName = f; }
    void setTabIndx(int i) override { tabIndx = i; }
    void setTitleStr(const QString& t) override { titleStr = t; }
    void setRunCaption(const QString& c) override { runCaption = c; }
    void SetParams(int, const OP_ExpressionPtr& value, const QString& t, const QString& d, bool always,
                   const OP_DescriptionPtr& context, const OP_ExpressionsPtr&) override
    {
        // Entries are appended in call order. The leading number and the last argument are not
        // stored, so a position in these lists tells when a parameter was set, not the number it
        // was set under.
        values << value;
        types << t;
        descriptions << d;
        alwaysPrompt << always;
        contexts << context;
    }
    void setTab(int t) override { tab = t; }
    void SSTab1_Click(int) override { ++tabClicks; }
    KGUI_NotificationPtr Notification() const override { return notification; }
    void setCloseAfterRun(bool c) override { closeAfterRun = c; }
    void ZOrder() override { ++zOrders; }
    // Counts the request only: no command is dispatched and the window stays as it is, whatever
    // closeAfterRun says.
    void Run() override { ++runs; }
};

class ParamsFakePicker : public ParamsFakeWindowOf<KGUI_ISelectValues> {
public:
    ParamsFakePicker() { type = QStringLiteral("frmSelectValues"); }
    rt::Variant values;
    QString typeName;
    OP_ExpressionPtr selectFrom;
    QString selectType;
    bool ok = true;
    // The value the test wants picked. SetParam leaves it alone, so the answer does not depend on
    // the values or the list the picker was given.
    rt::Variant param;
    void SetParam(const rt::Variant& v, const QString& t, const OP_ExpressionPtr& from, const QString& s) override
    {
        values = v;
        typeName = t;
        selectFrom = from;
        selectType = s;
    }
    // Showing the picker is part of the contract: with ok at its default true this is still false
    // while shows is 0, so code that forgets Show gets no value. Setting ok to false plays a
    // cancelled picker.
    bool OK_Pressed() const override { return ok && shows > 0; }
    rt::Variant Param() const override { return param; }
};

// A form handler: records its window and RefreshCommands.
class ParamsFakeFormHandler : public rt::Object {
public:
    rt::ObjectPtr window;
    int refreshes = 0;
    const rt::MemberTable* memberTable() const override
    {
        // Built once on first use and shared by all instances, so the lambdas capture nothing and
        // work on the handler passed to them.
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.method<ParamsFakeFormHandler>(QStringLiteral("Initialise"), [](ParamsFakeFormHandler& h, rt::Args& a) {
                // A call without arguments leaves the window null instead of reading a missing
                // first argument.
                h.window = a.isEmpty() ? nullptr : a[0].toObject();
                return rt::Variant();
            });
            t.method<ParamsFakeFormHandler>(QStringLiteral("RefreshCommands"), [](ParamsFakeFormHandler& h, rt::Args&) {
                ++h.refreshes;
                return rt::Variant();
            });
            return t;
        }();
        return &table;
    }
};

// Only DispatchCommand is recorded. The other calls answer false or do nothing, so a test that
// depends on them needs a different runner.
class ParamsFakeRunner : public KGUI_ICommandRunner {
public:
    struct Call {
        rt::CollectionPtr attributes;
        QString command;
        OP_ExpressionsPtr parameters;
    };
    QList<Call> dispatched;
    bool answer = true;
    bool View_Command(const QString&, const QString&, const rt::CollectionPtr&) override { return false; }
    bool ExecMenuCommand(const QString&, const rt::CollectionPtr&) override { return false; }
    bool ExecParamCommand(const QString&, bool, bool) override { return false; }
    bool ParseViewCommand(const QString&, const QString&, OP_DescriptionPtr&, QString&, bool&) override { return false; }
    bool DispatchCommand(const rt::CollectionPtr& a, const QString& c, const OP_ExpressionsPtr& p) override
    {
        // Stores the pointers, not copies of what they point to: if the caller changes the
        // attributes or parameters afterwards, the recorded call shows the change.
        dispatched << Call{a, c, p};
        // A test sets this to false to play a command that did not succeed; the call is recorded
        // either way.
        return answer;
    }
    void KillJob(const QString&) override {}
};

// An application command object that answers SuggestValues by name and hands back new clauses.
class ParamsFakeCommandObject : public rt::Object {
public:
    OP_ExpressionsPtr replacedParams = OP_Expressions::create();
    QString askedName;
    int askedIndex = 0;
    bool answerNothing = false;
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.method<ParamsFakeCommandObject>(QStringLiteral("SuggestValues"), [](ParamsFakeCommandObject& o, rt::Args& a) {
                // The arguments are read by position, name at 0 and index at 3, so the caller must
                // pass at least four.
                o.askedName = a[0].toString();
                o.askedIndex = a[3].toInt();
                // Hands the new clauses back through the argument list. This comes before the
                // answerNothing check, so the caller's clauses are replaced even when no
                // suggestions are returned.
                a[1] = rt::Variant(o.replacedParams);
                if (o.answerNothing)
                    return rt::Variant::nothing();
                auto items = OP_Expressions::create();
                // A single recognisable name, so a test can tell that the suggestions came from
                // the command object and not from the field lists.
                items->Add(OP_Variable::create(QStringLiteral("FromApp")));
                return rt::Variant(OP_List::create(items));
            });
            return t;
        }();
        return &table;
    }
};

// Field lists: a list naming the kind and the data items of the description it was given.
class ParamsFakeQryLists : public KGUI_IQryLists {
public:
    // Grows with each request of any kind and is not emptied by ResetCache, so its size is the
    // number of lists asked for.
    QList<OP_DescriptionPtr> asked;
    OP_ExpressionsPtr list(const QString& kind, const OP_DescriptionPtr& d)
    {
        // The description must not be null, as its data items are read below. For kind Filter and
        // data items Name and Town the result is Filter, Filter_Name, Filter_Town; with no data
        // items it is Filter alone.
        asked << d;
        auto items = OP_Expressions::create();
        items->Add(OP_Variable::create(kind));
        // Held in a local so that the collection outlives the whole loop; a pointer returned
        // inside the loop header could be released before the first item is read.
        const OP_ExpressionsPtr data = d->Data();
        for (const OP_ExpressionPtr& x : *data)
            items->Add(OP_Variable::create(kind + QLatin1Char('_') + x->toString()));
        return items;
    }
    OP_ExpressionsPtr DataFieldList(const OP_DescriptionPtr& d) override { return list(QStringLiteral("Data"), d); }
    OP_ExpressionsPtr FilterFieldList(const OP_DescriptionPtr& d) override { return list(QStringLiteral("Filter"), d); }
    OP_ExpressionsPtr BreakByFieldList(const OP_DescriptionPtr& d) override { return list(QStringLiteral("BreakBy"), d); }
    void ResetCache() override {}
};

// Builds a command definition without registering it anywhere. The types are added in the order
// given, so the first entry describes the first parameter.
inline QX_CommandPtr ParamsMakeCommand(const QString& name, const QStringList& types, const QString& objectName = QString())
{
    auto c = QX_Command::create();
    c->Name = name;
    for (const QString& t : types)
        c->ParmTypes->Add(rt::Variant(t));
    c->objectName = objectName;
    return c;
}

// A collection of menu-row attributes from name-value pairs.
inline rt::CollectionPtr ParamsAttributes(std::initializer_list<std::pair<const char*, rt::Variant>> pairs)
{
    auto c = rt::Collection::create();
    // Collection's Add takes the value first and the key second, the reverse of the pairs, which
    // are written name first.
    for (const auto& [k, v] : pairs)
        c->Add(v, QLatin1String(k));
    return c;
}
