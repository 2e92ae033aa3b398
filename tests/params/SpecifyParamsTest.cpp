// The parameter window frmSpecifyParams without a database: fake clause controls registered under
// the "Orvo2.Edit_" names, a recording command runner and a scripted message box. Counting of tabs
// and their rows, the Run/Next captions, the checks of each parameter type, the run with its
// confirmation and "LastFixed", a from-selection filter that needs no tab, and the wrapping strip.
#include "clauses/ClausesSupport.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Operation.h"
#include "framework/ParamsFakes.h"
#include "framework/core/KGUI_ICommandRunner.h"
#include "framework/views/KGUI_SpecifyParamsWindow.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/WrapTabStrip.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_Notification.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

// A clause control as the window sees it: properties by name, a notification, what it was given.
class ParamsFakeControl : public rt::Object {
public:
    // The list is shared by every test and holds a strong reference to each control the factory
    // made, so a test can count controls as well as reach them. SetUp empties it, which is what
    // lets a test take an empty list as proof that no control was created.
    static inline QList<std::shared_ptr<ParamsFakeControl>> made;
    QString kind;
    // Copied from the kind when the control is made. When it is false, writing MenuName raises 438
    // and menuName stays empty.
    bool hasMenuName = true;
    QString menuName;
    // The declared value, the displayed value and the selected value are kept in three separate
    // slots, so a test can tell what the window wrote into the control from what the user left
    // there.
    OP_ExpressionPtr spec;
    OP_ExpressionPtr displayed;
    OP_ExpressionPtr selectedValue;
    int tabIndex = -1;
    std::shared_ptr<KGUI_Notification> notification = KGUI_Notification::create();

    // What the user leaves in the control: read back as its value.
    void give(const OP_ExpressionPtr& v)
    {
        // The value is stored before the notification goes out, because a listener that reads
        // DataSelected while handling it would otherwise get the previous value.
        selectedValue = v;
        notification->NotifyDataChanged();
    }

    const rt::MemberTable* memberTable() const override
    {
        // One table serves all instances and is built on the first call. The accessors therefore
        // get their control as an argument and capture nothing but the two stateless helpers
        // below.
        static const rt::MemberTable table = [] {
            using C = ParamsFakeControl;
            // Anything that is not an expression, be it a plain value, Nothing or an object of
            // another class, is stored as a null pointer and raises no error.
            auto obj = [](const rt::Variant& v) {
                return v.isObject() ? std::dynamic_pointer_cast<OP_Expression>(v.toObject()) : nullptr;
            };
            // A null pointer goes out as Nothing, so a slot that was not filled reads as a missing
            // object and not as an empty value.
            auto out = [](const OP_ExpressionPtr& e) {
                return e ? rt::Variant(std::static_pointer_cast<rt::Object>(e)) : rt::Variant::nothing();
            };
            rt::MemberTable t;
            t.property<C>(QStringLiteral("ParamSpec"), [out](C& c) { return out(c.spec); },
                          [obj](C& c, const rt::Variant& v) { c.spec = obj(v); });
            t.property<C>(QStringLiteral("DataDisplayed"), [out](C& c) { return out(c.displayed); },
                          [obj](C& c, const rt::Variant& v) { c.displayed = obj(v); });
            t.property<C>(QStringLiteral("DataSelected"), [out](C& c) { return out(c.selectedValue); },
                          [obj](C& c, const rt::Variant& v) { c.selectedValue = obj(v); });
            t.property<C>(QStringLiteral("TabIndex"), [](C& c) { return rt::Variant(c.tabIndex); },
                          [](C& c, const rt::Variant& v) { c.tabIndex = v.toInt(); });
            // This property has a getter and no setter: the notification object is made with the
            // control and stays the same for its whole life.
            t.property<C>(QStringLiteral("Notification"),
                          [](C& c) { return rt::Variant(std::static_pointer_cast<rt::Object>(c.notification)); });
            t.property<C>(QStringLiteral("MenuName"), [](C& c) { return rt::Variant(c.menuName); },
                          [](C& c, const rt::Variant& v) {
                              // The error is raised before the assignment, so a refused write
                              // leaves menuName empty, as the three-parameter test checks for the
                              // output file.
                              if (!c.hasMenuName)
                                  rt::raise(438, QStringLiteral("MenuName"), QStringLiteral("Object doesn't support this property or method"));
                              c.menuName = v.toString();
                          });
            return t;
        }();
        return &table;
    }
};

// Each factory captures its kind as a pointer to a string literal, which outlives the registry
// entry. "Description" and "text" are left out on purpose of the tests: parameters of those types
// must be handled with no control registered for them.
void registerFakeControls()
{
    for (const char* kind : {"FixedClause", "BreakByClause", "InFiles", "OutFile", "ListOfValues"})
        rt::ComponentRegistry::instance().registerClass(QStringLiteral("Orvo2.Edit_") + QLatin1String(kind), [kind] {
            auto c = std::make_shared<ParamsFakeControl>();
            c->kind = QLatin1String(kind);
            // The output-file control has no menu name: writing it fails with 438, which is ignored.
            c->hasMenuName = QLatin1String(kind) != QLatin1String("OutFile");
            // Recording happens here, at creation, so the list also holds controls that the form
            // has dropped since.
            ParamsFakeControl::made << c;
            return rt::ObjectPtr(c);
        });
}

OP_OperationPtr item(const QString& name, const OP_ExpressionPtr& value)
{
    return OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(name), value);
}

OP_ExpressionPtr text(const QString& s) { return OP_Lib::OP_FormConstant(rt::Variant(s), 10); }

// An empty argument list gives a list expression with no items, not a null pointer. The checks
// depend on that difference: filter({}) stands for items the user removed, nullptr for a control
// left alone.
OP_ExpressionPtr filter(std::initializer_list<OP_ExpressionPtr> items)
{
    auto list = OP_Expressions::create();
    for (const OP_ExpressionPtr& i : items)
        list->Add(i);
    return OP_Lib::OP_FormList(list);
}

// A null name becomes an empty constant inside the list. So files({}) holds no entry at all, while
// files({QString()}) holds one entry without a name, which is how a cleared output file name is
// expressed.
OP_ExpressionPtr files(const QStringList& names)
{
    auto list = OP_Expressions::create();
    for (const QString& n : names)
        list->Add(n.isNull() ? OP_ExpressionPtr(OP_Constant::create()) : text(n));
    auto spec = OP_FileSpec::create();
    spec->Initialise(list);
    return spec;
}

// The fixture owns the form through a pointer so that it can be created after the globals are in
// place and destroyed before they are taken away. The order of the steps in SetUp and TearDown
// matters for that reason.
class SpecifyParamsTest : public ::testing::Test {
protected:
    rt::FakeHost host;
    std::shared_ptr<ParamsFakeRunner> runner = std::make_shared<ParamsFakeRunner>();
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
    std::unique_ptr<frmSpecifyParams> form;

    void SetUp() override
    {
        registerFakeControls();
        ParamsFakeControl::made.clear();
        KGUI_ICommandRunner::Install(runner);
        QX_LibGlobals::setQX_Application(app);
        QX_LibGlobals::setQX_Fields(makeDictionary({"Customer", "City", "Region", "Staff"}));
        // This global outlives a single test. Without the reset, a test expecting that nothing was
        // published could find the value left by an earlier run.
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("LastFixed"), nullptr);
        form = std::make_unique<frmSpecifyParams>();
        form->resize(800, 600);
    }
    void TearDown() override
    {
        // The form goes first, so that its destructor still finds the runner, the application and
        // the fields installed.
        form.reset();
        KGUI_ICommandRunner::Install(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals2::QX_SetGlobal(QStringLiteral("LastFixed"), nullptr);
    }

    // The opener's steps: Initialise, public state, SetParams for each parameter, first tab, tab change.
    void open(const QStringList& types, const QList<OP_ExpressionPtr>& values, bool alwaysPrompt = false,
              const OP_DescriptionPtr& desc0 = nullptr, const OP_ExpressionsPtr& sel0 = nullptr,
              const rt::CollectionPtr& attributes = nullptr)
    {
        // Several tests open the same form more than once. Initialise removes the tabs and
        // controls of the earlier use, so the steps below start from an empty window.
        form->Initialise();
        form->MenuName = QStringLiteral("Sales_Param");
        // The count is given before the first SetParams call, and both lists must have this
        // length, since the loop below indexes them together.
        form->setnParams(int(types.size()));
        form->Attributes = attributes ? attributes : rt::Collection::create();
        form->FunctionName = QStringLiteral("cmdSales");
        form->TabIndx = 0;
        form->TitleStr = QStringLiteral("Sales");
        // This overwrites whatever caption a test has set before, so a test that wants another one
        // has to set it after open().
        form->RunCaption = QStringLiteral("&Run");
        // The window numbers parameters from 1 and the lists start at 0: parameter 2 takes
        // values[1] and types[1] and gets the caption "Tab 2".
        for (int i = 1; i <= types.size(); ++i)
            form->SetParams(i, values[i - 1], types[i - 1], QStringLiteral("Tab %1").arg(i), alwaysPrompt, desc0, sel0);
        // The tab is set from code and the click handler is then called by hand, as the window's
        // opener does. The handler's argument is the previous tab, not the new one, and tabs count
        // from 0.
        form->setTab(0);
        form->SSTab1_Click(0);
    }

    std::shared_ptr<ParamsFakeControl> control(int i) const
    {
        // The index is the parameter's number, not its tab's. The result is null when the
        // parameter has no control, so tests assert it before using it.
        return std::dynamic_pointer_cast<ParamsFakeControl>(form->Control(i));
    }

    // Runs through the command road's button, answering the error it raised (or "" when none).
    QString runThroughOK()
    {
        // Number and description are joined by a space, as in "19278 Please enter output file
        // name", so one comparison covers both. Exceptions of other types are not caught and fail
        // the test.
        try {
            form->Execute(QStringLiteral("cmdOK"), QString());
        } catch (const rt::RuntimeError& e) {
            return QString::number(e.number()) + QLatin1Char(' ') + e.description();
        }
        return QString();
    }
};

TEST_F(SpecifyParamsTest, AFromSelectionFilterRunFromASelectionNeedsNoTabAndAlwaysPromptGivesItOne)
{
    // One parameter whose first property names the Customer field; a list of customers, two selected.
    auto sole = parameter({{"Entity", "Customer"}});
    const OP_ExpressionPtr value = filter({sole});
    auto details = OP_Expressions::create();
    details->Add(OP_Lib::OP_FormVariable(QStringLiteral("Details")));
    details->Add(OP_Lib::OP_FormVariable(QStringLiteral("Customer")));
    auto data = OP_Expressions::create();
    data->Add(OP_Operation::create(7, details));
    // Of the description's four lists the first alone is filled, with the operation that names
    // Customer. That gives the window a field to match against the parameter's entity.
    const OP_DescriptionPtr desc0 = OP_Lib::OP_FormDescription(data, OP_Expressions::create(), OP_Expressions::create(),
                                                               OP_Expressions::create());
    // The selection fixes Customer to C7. Since the filter itself holds just an open parameter,
    // finding C7 in the dispatched parameters later proves that the value came from here.
    auto sel0 = OP_Expressions::create();
    sel0->Add(item(QStringLiteral("Customer"), text(QStringLiteral("C7"))));

    open({"FixedClause"}, {value}, false, desc0, sel0);
    EXPECT_FALSE(form->Shown(1));
    EXPECT_TRUE(form->FromSelection(1));
    EXPECT_EQ(form->SelectionField(1), "Customer");
    EXPECT_FALSE(form->Notification()) << "no tab: the opener runs at once";
    // No control was even created, which is stronger than the parameter merely not being shown.
    EXPECT_TRUE(ParamsFakeControl::made.isEmpty());
    form->Run();
    // An assertion that stops the test, because the next line reads the first entry.
    ASSERT_EQ(runner->dispatched.size(), 1);
    EXPECT_TRUE(runner->dispatched[0].parameters->item(1)->toString().contains("C7"))
        << runner->dispatched[0].parameters->toString().toStdString();

    // With "AlwaysParamPrompt" the same parameter gets a tab and a control.
    open({"FixedClause"}, {value}, true, desc0, sel0);
    EXPECT_TRUE(form->Shown(1));
    EXPECT_FALSE(form->FromSelection(1));
    EXPECT_TRUE(form->Notification());
    ASSERT_TRUE(control(1));
    EXPECT_EQ(form->SSTab1->Tabs(), 1);
    EXPECT_EQ(form->SSTab1->TabCaption(0), "Tab 1");
}

TEST_F(SpecifyParamsTest, WithoutAWindowToFillFromTheSoleParameterIsPrompted)
{
    // The same sole parameter as in the test before, but with neither description nor selection
    // passed. With nothing to fill it from, it has to be asked for even though alwaysPrompt is
    // false.
    open({"FixedClause"}, {filter({parameter({{"Entity", "Customer"}})})});
    EXPECT_TRUE(form->Shown(1));
    EXPECT_FALSE(form->FromSelection(1));
    EXPECT_TRUE(form->Notification());
}

TEST_F(SpecifyParamsTest, TwoTabsReadNextThenTheRunCaptionAndOKOnTheFirstOnlyMovesOn)
{
    form->RunCaption = QStringLiteral("&Print");
    open({"FixedClause", "Description", "OutFile"},
         {filter({item("City", OP_Parameter::create())}), filter({}), OP_Parameter::create()});
    // open() has just put "&Run" in place, so the caption is set again, and the handler is called
    // once more to let the window work out its button text from the new value.
    form->RunCaption = QStringLiteral("&Print");
    form->SSTab1_Click(0);
    EXPECT_EQ(form->SSTab1->Tabs(), 2);
    EXPECT_EQ(form->ParamOfTab(1), 1);
    EXPECT_EQ(form->ParamOfTab(2), 3);
    // Tabs are counted from 1 here. The description has no tab, so tab 2 leads to parameter 3, and
    // asking for a tab past the last answers the parameter count plus one: 3 + 1 = 4.
    EXPECT_EQ(form->ParamOfTab(3), 4);
    EXPECT_EQ(form->Tab(), 0);
    EXPECT_EQ(form->cmdOK->text(), "&Next");

    // An empty answer means no error was raised. Together with the empty dispatch list it shows
    // that OK on a tab other than the last just moves forward.
    EXPECT_EQ(runThroughOK(), "");
    EXPECT_TRUE(runner->dispatched.isEmpty());
    EXPECT_EQ(form->Tab(), 1);
    EXPECT_EQ(form->cmdOK->text(), "&Print");

    // Each control got its menu name, its declared value and the next tab index; the output-file
    // control refused its menu name (438) and was made all the same.
    ASSERT_TRUE(control(1));
    ASSERT_TRUE(control(3));
    EXPECT_EQ(control(1)->menuName, "Sales_Param_1");
    EXPECT_EQ(control(3)->menuName, "");
    // Tab indexes run over the controls made and not over the parameters, so parameter 3 gets
    // index 1, with no gap for the description.
    EXPECT_EQ(control(1)->tabIndex, 0);
    EXPECT_EQ(control(3)->tabIndex, 1);
    ASSERT_TRUE(control(1)->spec);
    EXPECT_TRUE(control(1)->spec->toString().contains("City"));
    EXPECT_FALSE(form->Control(2)) << "a description is never shown";
}

TEST_F(SpecifyParamsTest, FourTabsMakeTwoRowsOfAtMostThree)
{
    struct Case {
        int tabs;
        int perRow;
        int rows;
    };
    // Tabs per row are the tab count up to a limit of 3, and rows are the count divided by that,
    // rounded up: 4 tabs give 3 per row and 2 rows, 7 tabs give 3 rows.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{3, 3, 1}, Case{4, 3, 2}, Case{7, 3, 3}}) {
        QStringList types;
        QList<OP_ExpressionPtr> values;
        for (int i = 0; i < c.tabs; ++i) {
            types << QStringLiteral("FixedClause");
            values << filter({item("City", OP_Parameter::create())});
        }
        open(types, values);
        EXPECT_EQ(form->SSTab1->Tabs(), c.tabs) << c.tabs;
        EXPECT_EQ(form->SSTab1->TabsPerRow(), c.perRow) << c.tabs;
        EXPECT_EQ(form->SSTab1->Rows(), c.rows) << c.tabs;
    }
    // The fourth tab's button sits in the second row, first column, below the first.
    const QToolButton* first = form->SSTab1->TabButton(0);
    const QToolButton* fourth = form->SSTab1->TabButton(3);
    open({"FixedClause", "FixedClause", "FixedClause", "FixedClause"},
         {filter({item("City", OP_Parameter::create())}), filter({item("City", OP_Parameter::create())}),
          filter({item("City", OP_Parameter::create())}), filter({item("City", OP_Parameter::create())})});
    // The buttons are fetched again after the reopening, because the last pass of the loop had
    // left seven tabs and the positions wanted are those of a four-tab layout.
    first = form->SSTab1->TabButton(0);
    fourth = form->SSTab1->TabButton(3);
    ASSERT_TRUE(first && fourth);
    // Index 3 with three tabs per row falls in row 1, column 0: the same x as the first button and
    // a greater y.
    EXPECT_EQ(fourth->x(), first->x());
    EXPECT_GT(fourth->y(), first->y());
    EXPECT_EQ(form->ParamOfTab(4), 4);
}

TEST_F(SpecifyParamsTest, EachCheckStopsOnItsOwnTabWithItsNumberAndText)
{
    // Lambdas build a fresh parameter for every use, so no two cases share an expression that an
    // earlier run could have changed.
    auto mandatory = [] { return parameter({{"Mandatory", "Mandatory"}}); };
    auto single = [] { return parameter({{"Single", "Single"}}); };
    // One list holding two constants, used as the value of a single item. This is what breaks the
    // "Single" rule; two separate items for City would be a different case.
    auto two = [] {
        auto l = OP_Expressions::create();
        l->Add(text(QStringLiteral("Leeds")));
        l->Add(text(QStringLiteral("York")));
        return OP_ExpressionPtr(OP_Lib::OP_FormList(l));
    };
    struct Case {
        const char* what;
        QString type;           // of the parameter on the second tab
        OP_ExpressionPtr spec;  // its declared value
        OP_ExpressionPtr given; // what the user left in its control; nothing: left as declared
        QString error;          // "" when it runs
    };
    // Some numbers serve more than one check, 19279 for example for a second value and for missing
    // input files, so the text is compared too. A mandatory item gives 19277 when it is gone from
    // the filter and 19278 when it is there but still open. "Single" limits the number of values
    // and does not demand one, so the open single item runs.
    const QList<Case> cases{
        {"a mandatory item removed", "FixedClause", filter({item("City", mandatory())}), filter({}),
         "19277 Please enter mandatory parameter Caption of City"},
        {"a mandatory item left open", "FixedClause", filter({item("City", mandatory())}), nullptr,
         "19278 Please enter mandatory parameter Caption of City"},
        {"a mandatory item given", "FixedClause", filter({item("City", mandatory())}),
         filter({item("City", text("Leeds"))}), ""},
        {"a single item given two values", "FixedClause", filter({item("City", single())}), filter({item("City", two())}),
         "19279 Please specify a single value for Caption of City"},
        {"a single item given one value", "FixedClause", filter({item("City", single())}),
         filter({item("City", text("Leeds"))}), ""},
        {"a single item left open", "FixedClause", filter({item("City", single())}), nullptr, ""},
        {"input files never clicked", "InFiles", OP_Parameter::create(), nullptr, "19279 Please specify input file(s)"},
        {"input files all unticked", "InFiles", OP_Parameter::create(), files({}), "19279 Please specify input file(s)"},
        {"input files ticked", "InFiles", OP_Parameter::create(), files({"/tmp/a.txt"}), ""},
        {"output file never named", "OutFile", OP_Parameter::create(), nullptr, "19278 Please enter output file name"},
        {"output file name cleared", "OutFile", OP_Parameter::create(), files({QString()}),
         "19278 Please enter output file name"},
        {"output file named", "OutFile", OP_Parameter::create(), files({"out.txt"}), ""},
        {"a type without a control left open", "text", OP_Parameter::create(), nullptr, "19278 Please enter Tab 2"},
    };
    for (const Case& c : cases) {
        // The runner lives as long as the test, so runs of earlier cases must be cleared before
        // the dispatch count is checked.
        runner->dispatched.clear();
        // The first parameter is an open, optional Region in each case. It passes its check, which
        // leaves the second parameter as the one that can stop the run.
        open({"FixedClause", c.type}, {filter({item("Region", OP_Parameter::create())}), c.spec});
        if (c.given) {
            // The second tab is brought up before its control is asked for, as it would be when a
            // user fills it. Cases without a given value skip this, and "text" must, having no
            // control to assert.
            form->setTab(1);
            form->SSTab1_Click(0);
            ASSERT_TRUE(control(2)) << c.what;
            control(2)->give(c.given);
        }
        // Run from the first tab: the check moves to the failing parameter's tab.
        form->setTab(0);
        form->SSTab1_Click(1);
        // The run is started on the second tab, since OK on the first of two tabs would move on
        // without checking or dispatching.
        form->setTab(1);
        form->SSTab1_Click(0);
        EXPECT_EQ(runThroughOK(), c.error) << c.what;
        EXPECT_EQ(runner->dispatched.size(), c.error.isEmpty() ? 1 : 0) << c.what;
        // The second tab is expected both for a failed check and for a run that went through.
        EXPECT_EQ(form->Tab(), 1) << c.what;
    }
}

TEST_F(SpecifyParamsTest, ACheckOnAnEarlierTabBringsThatTabIntoView)
{
    open({"FixedClause", "OutFile"},
         {filter({item("City", parameter({{"Mandatory", "Mandatory"}}))}), OP_Parameter::create()});
    form->setTab(1);
    form->SSTab1_Click(0);
    // The output file is valid, so the one remaining fault is the open City on the first tab. The
    // window has to go back from tab 1 to tab 0 to show it.
    control(2)->give(files({"out.txt"}));
    EXPECT_EQ(runThroughOK(), "19278 Please enter mandatory parameter Caption of City");
    EXPECT_EQ(form->Tab(), 0);
    EXPECT_TRUE(runner->dispatched.isEmpty());
}

TEST_F(SpecifyParamsTest, ARunConfirmsDispatchesPublishesLastFixedAndTheCancelButtonReadsClose)
{
    auto attributes = ParamsAttributes({{"Confirmation", "\"Print the sales?\""}});
    const OP_ExpressionPtr declared = filter({item("City", OP_Parameter::create()), item("Region", OP_Parameter::create()),
                                              item("Staff", OP_Parameter::create())});
    // The description gets no tab, which leaves a single tab. OK therefore runs at once and does
    // not read as a step to the next tab.
    open({"FixedClause", "Description"}, {declared, filter({})}, false, nullptr, nullptr, attributes);
    // The user fills two items and leaves one open.
    control(1)->give(filter({item("City", text("Leeds")), item("Region", OP_Parameter::create()),
                             item("Staff", text("Ann"))}));
    // The title names the items answered; the one left open is still a question.
    EXPECT_EQ(form->Title->text(),
              "Sales: Tab 1 " + OP_Lib::OP_GetCaption(filter({item("City", text("Leeds")), item("Staff", text("Ann"))})).trimmed());

    // Declined: nothing runs.
    host.messageBox->answers.enqueue(rt::vbCancel);
    // Declining is not an error: the call returns normally, nothing is dispatched, and LastFixed
    // stays unset because it is published with a run and not with the question.
    EXPECT_EQ(runThroughOK(), "");
    EXPECT_TRUE(runner->dispatched.isEmpty());
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Print the sales?"});
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("LastFixed")));

    // The scripted message box takes one queued answer for each prompt, so the second attempt
    // needs its own.
    host.messageBox->answers.enqueue(rt::vbOK);
    EXPECT_EQ(runThroughOK(), "");
    ASSERT_EQ(runner->dispatched.size(), 1);
    EXPECT_EQ(runner->dispatched[0].command, "cmdSales");
    EXPECT_EQ(runner->dispatched[0].attributes, attributes);
    ASSERT_EQ(runner->dispatched[0].parameters->Count(), 2) << "every parameter, shown or not";
    EXPECT_TRUE(runner->dispatched[0].parameters->item(1)->toString().contains("Leeds"));
    EXPECT_EQ(form->cmdClose->text(), "Close");

    // LastFixed holds the answered items and can be looked up by field name. Of the three
    // declared, City and Staff remain; Region, still open, is dropped.
    const auto last = std::dynamic_pointer_cast<OP_Expressions>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("LastFixed")));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Count(), 2) << last->toString().toStdString();
    ASSERT_TRUE(last->item(QStringLiteral("City")));
    EXPECT_TRUE(last->item(QStringLiteral("City"))->toString().contains("Leeds"));
    ASSERT_TRUE(last->item(QStringLiteral("Staff")));
    EXPECT_FALSE(last->item(QStringLiteral("Region")));
}

TEST_F(SpecifyParamsTest, ACommandNotHandledLeavesCancelAndCloseAfterRunUnloads)
{
    // The runner now reports the command as not handled. The command is still sent and no error
    // follows, but the close button keeps "Cancel", whereas a handled one turns it into "Close".
    runner->answer = false;
    open({"ListOfValues"}, {OP_Parameter::create()});
    control(1)->give(text(QStringLiteral("Leeds")));
    EXPECT_EQ(runThroughOK(), "");
    EXPECT_EQ(runner->dispatched.size(), 1);
    EXPECT_EQ(form->cmdClose->text(), "Cancel");
    EXPECT_FALSE(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("LastFixed"))) << "no filter tab";

    // Closing after the run: the window hides while the command runs and goes afterwards.
    bool visibleWhileRunning = true;
    // The form must be visible beforehand, or finding it hidden during the run would prove
    // nothing. The flag starts as true for the same reason: it changes only if the command is
    // really reached.
    form->show();
    form->CloseAfterRun = true;
    runner->answer = true;
    // This runner looks at the window from inside the command. Its raw pointers refer to the form
    // and to a local variable, and both outlive the run that uses them.
    struct Watch : ParamsFakeRunner {
        frmSpecifyParams* f = nullptr;
        bool* seen = nullptr;
        bool DispatchCommand(const rt::CollectionPtr& a, const QString& c, const OP_ExpressionsPtr& p) override
        {
            *seen = f->isVisible();
            return ParamsFakeRunner::DispatchCommand(a, c, p);
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->f = form.get();
    watch->seen = &visibleWhileRunning;
    KGUI_ICommandRunner::Install(watch);
    EXPECT_EQ(runThroughOK(), "");
    EXPECT_EQ(watch->dispatched.size(), 1);
    EXPECT_FALSE(visibleWhileRunning);
    EXPECT_FALSE(form->isVisible());

    // A command that fails gives the window back, with what was entered, before its error is shown.
    open({"ListOfValues"}, {OP_Parameter::create()});
    control(1)->give(text(QStringLiteral("Leeds")));
    // The same form object is opened and shown again, so closing after a run must leave it usable.
    form->show();
    form->CloseAfterRun = true;
    // The raise leaves the function by exception, so no result is returned and the base class
    // records no dispatch.
    struct Failing : ParamsFakeRunner {
        bool DispatchCommand(const rt::CollectionPtr&, const QString&, const OP_ExpressionsPtr&) override
        {
            rt::raise(18500, QStringLiteral("Failing"), QStringLiteral("Report not found"));
        }
    };
    KGUI_ICommandRunner::Install(std::make_shared<Failing>());
    EXPECT_EQ(runThroughOK(), "18500 Report not found");
    EXPECT_TRUE(form->isVisible());
    // The entered value survives the failed run. It is compared as text, because the window may
    // hold another expression object than the one built here.
    EXPECT_EQ(OP_Expression::textOf(form->params(1)), OP_Expression::textOf(text(QStringLiteral("Leeds"))));
}

TEST_F(SpecifyParamsTest, TheHandleAnswersTheResultsContractAndRefusesShow)
{
    const auto handle = KGUI_SpecifyParamsWindow::create();
    auto* f = handle->form();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Specify Parameters");
    EXPECT_EQ(handle->Assess(QStringLiteral("cmdOK"), QString()), 0);
    ASSERT_TRUE(handle->descript());
    EXPECT_EQ(handle->descript()->Fixed()->Count(), 0);
    // A plain try block is used so that number and description can both be checked. Should Show
    // return normally, ADD_FAILURE reports it.
    try {
        handle->Show(nullptr);
        ADD_FAILURE() << "Show must be refused";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9878);
        EXPECT_EQ(e.description(), "Show operation not supported");
    }
    // The opening steps again, this time through the handle, in the same order as in open():
    // Initialise, count, parameters, tab, tab change.
    handle->Initialise();
    handle->setnParams(1);
    handle->SetParams(1, filter({item("City", OP_Parameter::create())}), QStringLiteral("FixedClause"), QStringLiteral("Where"),
                      false, nullptr, nullptr);
    handle->setTab(0);
    handle->SSTab1_Click(0);
    ASSERT_TRUE(handle->Notification());
    ASSERT_TRUE(handle->selected());
    // Nothing was given to the control, so the answer still has to contain the declared City item.
    EXPECT_TRUE(handle->selected()->toString().contains("City"));
    // Initialise removes the tabs and controls of the earlier use.
    handle->Initialise();
    EXPECT_FALSE(handle->Notification());
    // The strip keeps one tab even when no parameter has one, so the missing control and
    // notification, not the tab count, show that the window is empty.
    EXPECT_EQ(f->SSTab1->Tabs(), 1);
    EXPECT_FALSE(f->Control(1));
    handle->Execute(QStringLiteral("CMDCLOSE"), QString());
    EXPECT_FALSE(handle->Visible());
}

TEST(WrapTabStrip, ClicksCallTheHandlerWithThePreviousTabAndCodeDoesNot)
{
    WrapTabStrip strip;
    strip.resize(300, 200);
    strip.setTabs(4);
    strip.setTabsPerRow(3);
    QList<int> previous;
    strip.setClickHandler([&](int p) { previous << p; });
    // Setting the tab from code must not reach the handler; callers such as open() rely on that
    // and call the click routine themselves.
    strip.setTab(2);
    EXPECT_TRUE(previous.isEmpty());
    strip.TabButton(3)->click();
    EXPECT_EQ(previous, QList<int>{2});
    EXPECT_EQ(strip.Tab(), 3);
    EXPECT_TRUE(strip.TabButton(3)->isChecked());
    EXPECT_FALSE(strip.TabButton(2)->isChecked());
    strip.TabButton(3)->click();
    EXPECT_EQ(previous, QList<int>{2}) << "the current tab clicked again changes nothing";
    // Index 3 with three per row gives row 3 / 3 = 1 and column 3 % 3 = 0. Four tabs so fill two
    // rows, and the tab area is two buttons high.
    EXPECT_EQ(strip.RowOf(3), 1);
    EXPECT_EQ(strip.ColumnOf(3), 0);
    EXPECT_EQ(strip.TabAreaHeight(), 2 * strip.TabButton(0)->height());
    // Fewer tabs keep the current one inside the count.
    strip.setTabs(2);
    // Tab 3 no longer exists among two, so the current one becomes the last, index 1. A count of 0
    // is raised to 1 further down.
    EXPECT_EQ(strip.Tab(), 1);
    strip.setTabs(0);
    EXPECT_EQ(strip.Tabs(), 1);
}

}  // namespace
