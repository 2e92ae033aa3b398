// The enquiry editor's side of the road: EditQuery (one editor at a time, parameters filled from the
// current results window, heading, first tab, button bar), PromptQueryParams and LoadQueryWithParam,
// and the planner's check before an enquiry runs from the editor (CheckQuery).
#include "framework/RoadWindowFakes.h"
#include "datalib/engine/QX_IQueryRule.h"
#include "datalib/expr/OP_Constant.h"
#include "framework/views/KGUI_ViewHelpers.h"

namespace {

// Returns 0 when the call raises nothing, and then leaves text as it was. Only rt::RuntimeError is
// caught; another exception passes through and fails the test.
int raisedNumber(const std::function<void()>& call, QString* text = nullptr)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        if (text)
            *text = e.description();
        return e.number();
    }
    return 0;
}

// The road gets fake editors and a recording button bar, so a test calls the road and then reads
// what the editor was given. RoadCheckQueryTest builds on this fixture and adds a scripted
// planner.
class RoadEditorTest : public EnquiryRoadFixture {
protected:
    void SetUp() override
    {
        EnquiryRoadFixture::SetUp();
        // Each editor the road asks for is also kept in the list, so a test can still inspect one
        // after the road has unloaded it.
        factory->makers[KGUI_IEditQuery::typeName()] = [this](const rt::ObjectPtr&) {
            editors << std::make_shared<FakeQueryEditor>();
            return editors.last();
        };
        // Each bar becomes one line of window type, menu in brackets and the button pairs joined
        // by bars, so a single comparison covers the lot.
        road->setButtonBarBuilder([this](const KGUI_WindowPtr& window, const QString& menu, const QStringList& pairs) {
            bars << window->TypeName() + " [" + menu + "] " + pairs.join(QLatin1Char('|'));
        });
        // Cleared last, so that nothing noted during the set-up above counts as an event of the
        // test.
        Journal().clear();
    }
    // A results window showing desc, made the active window.
    std::shared_ptr<FakeForm> currentWindow(const QString& text)
    {
        // The fixed clause of this enquiry is the source of parameter values: with Town = Leeds
        // shown, an open Town parameter elsewhere can be filled.
        auto form = std::make_shared<FakeForm>();
        form->view()->shown = enquiry(text);
        form->visible = true;
        main->active = form;
        return form;
    }
    QList<std::shared_ptr<FakeQueryEditor>> editors;
    QStringList bars;
};

TEST_F(RoadEditorTest, OneEditorAtATimeOnACopyWithHeadingTabAndButtons)
{
    // This global supplies the menu name that appears as [Sales] in the recorded button bars.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("curMenuName"), modOPLib::OP_FormConstant(rt::Variant(QStringLiteral("Sales")), -1));
    const auto given = enquiry(QStringLiteral("get (Name, Town) @(Town = Leeds)"));
    road->EditQuery(given, QStringLiteral("Customers"), false);
    ASSERT_EQ(editors.size(), 1);
    const auto first = editors.first();
    ASSERT_TRUE(first->desc);
    // A different object with the same text shows that the editor works on a copy, so edits do not
    // reach the caller's enquiry.
    EXPECT_NE(first->desc, given);
    EXPECT_EQ(first->desc->toString(), given->toString());
    EXPECT_EQ(first->titleStr, QStringLiteral("Customers"));
    EXPECT_EQ(first->heading, KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Customers"), given));
    EXPECT_EQ(first->tab, 1);
    EXPECT_TRUE(first->visible);
    EXPECT_TRUE(first->handler);  // a form handler, which registered it
    EXPECT_EQ(openKeys().size(), 1);
    EXPECT_EQ(bars, QStringList({"frmEditQuery [Sales] cmdClear|Clear|cmdSave|&Save|cmdOK| &Run |cmdClose|  &Close "}));

    // A second editor replaces the first; without an enquiry it starts empty on the Data tab.
    road->EditQuery(nullptr, QString(), true);
    ASSERT_EQ(editors.size(), 2);
    EXPECT_TRUE(first->unloaded);
    // The count stays at one because the unloaded editor has given up its key before the check.
    EXPECT_EQ(openKeys().size(), 1);
    EXPECT_EQ(editors[1]->desc->Data()->Count(), 0);
    EXPECT_EQ(editors[1]->tab, 0);
    // With no enquiry and the last argument true, the bar holds Close alone, without Clear, Save
    // and Run.
    EXPECT_EQ(bars.last(), QStringLiteral("frmEditQuery [Sales] cmdClose|  &Close "));
}

// Tab 0 is expected for an empty Data clause and for Details with a single argument; a plain item
// or a second argument to Details leads to tab 1.
TEST_F(RoadEditorTest, TheFirstTabFollowsTheDataClause)
{
    struct Case {
        const char* name;
        OP_DescriptionPtr desc;
        int tab;
    } cases[] = {
        {"plain item", enquiry(QStringLiteral("get (Name)")), 1},
        {"Details of the key alone",
         modOPLib::OP_FormDescription(OP_Expressions::create(), nullptr, nullptr, nullptr), 0},
        {"Details with one argument", nullptr, 0},
        {"Details with two arguments", nullptr, 1},
    };
    auto details = [](std::initializer_list<OP_ExpressionPtr> args) {
        auto data = OP_Expressions::create();
        data->Add(call(QStringLiteral("Details"), args));
        return modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr);
    };
    // The last two descriptions are filled in here because the helper that builds them is declared
    // after the table. Details(Customer) expects tab 0, Details(Customer, Customer_Name) tab 1.
    cases[2].desc = details({var(QStringLiteral("Customer"))});
    cases[3].desc = details({var(QStringLiteral("Customer")), var(QStringLiteral("Customer_Name"))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        road->EditQuery(c.desc, QString(), false);
        EXPECT_EQ(editors.last()->tab, c.tab);
    }
}

TEST_F(RoadEditorTest, ParametersAreFilledFromTheCurrentResultsWindow)
{
    currentWindow(QStringLiteral("get (Name) @(Town = Leeds)"));
    const auto given = enquiry(QStringLiteral("get (Name) @(Town = ?(Mandatory Single))"));
    road->EditQuery(given, QString(), false);
    const QString text = editors.last()->desc->toString();
    // No question mark may remain in the text, since it marks a parameter that is still open.
    EXPECT_FALSE(text.contains(QLatin1Char('?'))) << text.toStdString();
    // Case is ignored because the value need not keep the spelling it had in the results window.
    EXPECT_TRUE(text.contains(QStringLiteral("LEEDS"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(given->toString().contains(QLatin1Char('?')));  // the caller's enquiry is left alone
}

// A call that can fill every parameter returns normally and opens no editor. Otherwise the editor
// takes over and the call ends with 18000, so the caller does not go on to run an incomplete
// enquiry.
TEST_F(RoadEditorTest, PromptingReturnsAFilledCopyOrOpensTheEditorAndEndsSilently)
{
    currentWindow(QStringLiteral("get (Name) @(Town = Leeds)"));
    // Every parameter filled: the copy runs.
    const auto filled = road->PromptQueryParams(enquiry(QStringLiteral("get (Name) @(Town = ?(Mandatory Single))")), false, QString());
    EXPECT_TRUE(filled->toString().contains(QStringLiteral("LEEDS"), Qt::CaseInsensitive));
    EXPECT_TRUE(editors.isEmpty());

    // The window fixes Town only, so the Name parameter in the first case stays open. The second
    // case has no parameter at all and reaches the editor only because always is true.
    struct Case {
        const char* name;
        QString text;
        bool always;
    } cases[] = {
        {"parameter left open", "get (Name) @(Name = ?(Mandatory Single))", false},
        {"always prompted", "get (Name)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list grows over the loop, so each case compares with the count taken just before its
        // own call.
        const int before = editors.size();
        QString text;
        EXPECT_EQ(raisedNumber([&] { road->PromptQueryParams(enquiry(c.text), c.always, QStringLiteral("T")); }, &text), 18000);
        EXPECT_EQ(text, QStringLiteral("Request cancelled"));
        EXPECT_EQ(editors.size(), before + 1);
        EXPECT_EQ(editors.last()->titleStr, QStringLiteral("T"));
    }
}

TEST_F(RoadEditorTest, AnEnquiryFromAFileOpensInTheEditorAndEndsSilently)
{
    EXPECT_EQ(raisedNumber([&] { road->LoadQueryWithParam(enquiry(QStringLiteral("get (Name, Town)")), QStringLiteral("Saved")); }),
              18000);
    ASSERT_EQ(editors.size(), 1);
    // The text form writes the missing fixed clause as an empty @().
    EXPECT_EQ(editors.first()->desc->toString(), QStringLiteral("get (Name, Town) @()"));
    EXPECT_EQ(editors.first()->titleStr, QStringLiteral("Saved"));
    // The order matters too: the editor is created first, then the form handler that is attached
    // to it.
    EXPECT_EQ(factory->asked, QStringList({"frmEditQuery", "KGUI_FormHandler"}));  // no results window
}

// ---- Planner check -----------------------------------------------------------------------------------

// The planner as CheckQuery asks it: per data item a quality and the constraints of its answer.
class ScriptedRule : public rt::Object, public QX_IQueryRule {
public:
    // With the defaults an item can be calculated at quality 0 but its answer keeps no
    // constraints.
    struct Answer {
        bool answers = true;
        int quality = 0;
        QString constraints;  // fixed and break-by of the answer, as an enquiry text
    };
    // An item missing from the map gets a default Answer, not a refusal; a test that wants a
    // refusal must set answers to false.
    QMap<QString, Answer> answers;  // by the item's text
    QStringList asked;
    QString Name() const override { return QStringLiteral("Scripted"); }
    void setName(const QString&) override {}
    // Notes the item asked about and hands back the scripted answer through the two output
    // arguments. The constraints text is read into a description, as the planner check compares
    // that with what was asked for.
    void AssessQuery(const OP_DescriptionPtr& desc, OP_DescriptionPtr& descOut, std::int32_t& quality, std::int32_t& cost) override
    {
        // Items count from 1, and only the first is read, so this fake expects one data item per
        // question.
        const QString item = desc->Data()->item(1)->toString();
        asked << item;
        const Answer a = answers.value(item);
        // A null description is how the planner says that it cannot calculate the item.
        descOut = a.answers ? std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(a.constraints)) : nullptr;
        quality = a.quality;
        cost = 1;
    }
    std::shared_ptr<DB_Object> TranslateQuery(const OP_DescriptionPtr&) override { return nullptr; }
    void Initialise(const rt::CollectionPtr&) override {}
    OP_ExpressionsPtr Vars() const override { return nullptr; }
};

class RoadCheckQueryTest : public RoadEditorTest {
protected:
    void SetUp() override
    {
        RoadEditorTest::SetUp();
        QX_LibGlobals::setQX_Rule(rule);
    }
    // Created with the fixture object, so it already exists when SetUp hands it to the library.
    std::shared_ptr<ScriptedRule> rule = std::make_shared<ScriptedRule>();
};

// The enquiry asks for Town and Customer. Amount's answer keeps only Customer, so the prompt lists
// Town for it; Customer_Name's keeps neither, so it lists both. Name's answer keeps both at
// quality 0 and is not listed.
TEST_F(RoadCheckQueryTest, ItemsThatCannotBeGroupedAsAskedAreConfirmedByTheUser)
{
    const auto d = enquiry(QStringLiteral("get (Name, Amount, Hidden, Name, Customer_Name) @(Town = Leeds) by (Customer)"));
    rule->answers[QStringLiteral("Name")] = {true, 0, "get (Name) @(Town = Leeds) by (Customer)"};
    rule->answers[QStringLiteral("Amount")] = {true, -5, "get (Amount) by (Customer)"};
    rule->answers[QStringLiteral("Customer_Name")] = {true, -5, "get (Customer_Name)"};
    // Cleared on purpose: the check further down expects CheckQuery to have put resources in place
    // again.
    QX_LibGlobals::setQX_Resources(nullptr);

    host.messageBox->answers << rt::vbOK;
    road->CheckQuery(d);
    // Hidden fields and repeats are not asked about.
    EXPECT_EQ(rule->asked, QStringList({"Name", "Amount", "Customer_Name"}));
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_EQ(host.messageBox->prompts.first(),
              QStringLiteral("Some of the requested fields may not be grouped or filtered to the desired level: \r\n\r\n"
                             "Amount - by  Town\r\nCustomer_Name - by  Town, Customer\r\n\r\n"
                             "Do you still wish to calculate your enquiry?"));
    // The low three bits of the style hold the set of buttons; the mask removes icon and other
    // flags before the comparison.
    EXPECT_EQ(host.messageBox->styles.first() & 7, rt::vbOKCancel);
    EXPECT_TRUE(QX_LibGlobals::QX_Resources());

    host.messageBox->answers << rt::vbCancel;
    EXPECT_EQ(raisedNumber([&] { road->CheckQuery(d); }), 18000);

    // Full answers ask nothing.
    host.messageBox->prompts.clear();
    road->CheckQuery(enquiry(QStringLiteral("get (Name) @(Town = Leeds) by (Customer)")));
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

// One refused item is enough to end the check with an error, and the user is not given a choice.
TEST_F(RoadCheckQueryTest, AnItemNothingCanCalculateRaises19898)
{
    rule->answers[QStringLiteral("Amount")] = {false, 0, QString()};
    QString text;
    EXPECT_EQ(raisedNumber([&] { road->CheckQuery(enquiry(QStringLiteral("get (Amount)"))); }, &text), 19898);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot calculate "))) << text.toStdString();
    // An empty Data clause asks nothing.
    rule->asked.clear();
    // The description has a Data clause without items, so the planner must not be called even
    // once.
    road->CheckQuery(OP_Description::create());
    EXPECT_TRUE(rule->asked.isEmpty());
}

}  // namespace
