// Parameter prompting: running a menu row's command with replacement texts, the selection, the
// parameter window and the confirmation; value suggestions; the value picker; formula members; and
// opening the code's own statements.
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/modOPLib.h"
#include "framework/CtlObjFixture.h"
#include "framework/ParamsFakes.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/db/DB_Dialect.h"
#include "framework/db/DB_SQLRenderer.h"

namespace {

// Runs menu commands, suggestions, the value picker and formula recalculation through
// KGUI_ParamPrompting, with fakes in place of the windows, the command runner and the lists. A
// call either reaches the fake runner, which records the dispatch, or has the application object
// create a parameter window, which records what it was given. The tests then read those records.
// SetUp registers fields, commands and fakes in process-wide globals, and TearDown takes them out
// again, so no test sees the fakes of another.
class Params : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        // The prompting code keeps its parameter window from one call to the next, so a window
        // held over from an earlier test would be reused instead of a new one being created.
        KGUI_ParamPrompting::Reset();
        customer = addField(QStringLiteral("Customer"), 4, 8);
        customer->setIsEntity(true);
        surname = addField(QStringLiteral("Surname"), 10, 30);
        // Surname and Region_Name are the two fields marked this way, and they are the ones that
        // carry the pattern Sm* as a filter in SuggestValuesForAField.
        surname->setWithLike(true);
        region = addField(QStringLiteral("Region"), 10, 3, QStringLiteral("tblRegion"));
        regionName = addField(QStringLiteral("Region_Name"), 10, 30);
        regionName->setWithLike(true);

        auto commands = rt::Collection::create();
        // Each command lists its parameter types in order, and texts separated by a semicolon in a
        // row's params fill them in that order. cmdMail belongs to Mailer, the one object
        // registered as a command object below, which is why its suggestions are asked of that
        // object first.
        for (const auto& c : {ParamsMakeCommand("cmdList", {"Description", "FixedClause"}, "Lists"),
                              ParamsMakeCommand("cmdDelete", {"FixedClause"}, "Lists"),
                              ParamsMakeCommand("cmdGroup", {"BreakByClause"}, "Lists"),
                              ParamsMakeCommand("cmdImport", {"InFiles"}, "Lists"),
                              ParamsMakeCommand("cmdMail", {"FixedClause"}, "Mailer"),
                              ParamsMakeCommand("cmdMail_Parm", {}, "Mailer")})
            commands->Add(rt::Variant(c), c->Name);
        QX_LibGlobals::setQX_Commands(commands);
        auto objects = rt::Collection::create();
        objects->Add(rt::Variant(mailer), QStringLiteral("Mailer"));
        QX_LibGlobals::setQX_CommandObjects(objects);

        KGUI_ICommandRunner::Install(runner);
        KGUI_IQryLists::Install(lists);
        // The factory keys are lower case. Each request makes a new window and overwrites the
        // member, so a test can tell a reused window from a new one by comparing pointers.
        app->factories[QStringLiteral("frmspecifyparams")] = [this](const rt::ObjectPtr&) {
            window = std::make_shared<ParamsFakeWindow>();
            // Read when the window is created, so a test that resets the notification beforehand
            // gets a window without one.
            window->notification = notification;
            return rt::ObjectPtr(window);
        };
        app->factories[QStringLiteral("kgui_formhandler")] = [this](const rt::ObjectPtr& w) {
            handler = std::make_shared<ParamsFakeFormHandler>();
            // Initialised by name with the object the factory receives, which lets a test check
            // that the handler was attached to the parameter window.
            rt::CallByName(handler, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(w)});
            return rt::ObjectPtr(handler);
        };
    }
    void TearDown() override
    {
        KGUI_ParamPrompting::Reset();
        KGUI_ICommandRunner::Install(nullptr);
        KGUI_IQryLists::Install(nullptr);
        QX_LibGlobals::setQX_Commands(nullptr);
        QX_LibGlobals::setQX_CommandObjects(nullptr);
        CtlObjFixture::TearDown();
    }

    // An index past the end gives a default-constructed record rather than an error, so check the
    // number of dispatches before calling this.
    QString dispatchedText(int i = 0) const { return runner->dispatched.value(i).parameters->toString(); }

    QX_FieldPtr customer, surname, region, regionName;
    std::shared_ptr<ParamsFakeRunner> runner = std::make_shared<ParamsFakeRunner>();
    std::shared_ptr<ParamsFakeQryLists> lists = std::make_shared<ParamsFakeQryLists>();
    std::shared_ptr<ParamsFakeCommandObject> mailer = std::make_shared<ParamsFakeCommandObject>();
    std::shared_ptr<ParamsFakeWindow> window;
    std::shared_ptr<ParamsFakeFormHandler> handler;
    KGUI_NotificationPtr notification = KGUI_Notification::create();
};

TEST_F(Params, ARowWithoutOpenParametersRunsAtOnce)
{
    // Neither text contains a question mark, so nothing is open, and the empty Confirmation counts
    // as no question to ask.
    auto row = ParamsAttributes({{"Command", "cmdList"}, {"params", "get (Surname) ; (Customer = 5)"}, {"Confirmation", ""}});
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QString()));
    ASSERT_EQ(runner->dispatched.size(), 1);
    EXPECT_EQ(runner->dispatched[0].command, "cmdList");
    // Compares pointers: the runner receives the row itself, not a copy of it.
    EXPECT_EQ(runner->dispatched[0].attributes, row);
    EXPECT_EQ(runner->dispatched[0].parameters->Count(), 2);
    EXPECT_TRUE(dispatchedText().contains("Customer"));
    EXPECT_FALSE(window) << "no parameter window";
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

TEST_F(Params, UnknownCommandsAndBadReplacementsAreRefused)
{
    try {
        // The command is looked up before anything else can happen to the row, which here has no
        // params at all.
        KGUI_ParamPrompting::ExecWithParams(ParamsAttributes({{"Command", "cmdNothing"}}), false, QString());
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9767);
        EXPECT_EQ(e.description(), "Command cmdNothing not found");
    }
    auto row = ParamsAttributes({{"Command", "cmdList"}, {"params", "get (Surname) ; (Customer = ?)"}});
    try {
        // The stray quote makes the text unreadable both as an enquiry and as a clause, so it
        // fails as a syntax error instead of being passed on.
        KGUI_ParamPrompting::ExecWithParams(row, false, QStringLiteral("Cust\"omer !"));
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 9819);
        EXPECT_EQ(e.source(), "ExecWithParams");
        // The quote inside the text is doubled in the message, because the text is shown as a
        // quoted string.
        EXPECT_EQ(e.description(), "Syntax error in replacement parameter \"Cust\"\"omer !\" in ExecWithParams");
    }
    EXPECT_TRUE(runner->dispatched.isEmpty());
}

TEST_F(Params, AReplacementTextTakesThePlaceOfItsParameter)
{
    // A whole enquiry replaces the Description and skips prompting, even when always asked for.
    auto row = ParamsAttributes({{"Command", "cmdList"}, {"params", "get (Surname) ; (Customer = ?)"}, {"AlwaysParamPrompt", true}});
    // The text reads as an enquiry, so it goes to the Description parameter. The second parameter
    // still holds Customer = ?, yet no window opens and AlwaysParamPrompt has no effect.
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QStringLiteral("get (Surname) @(Customer = 7)")));
    ASSERT_EQ(runner->dispatched.size(), 1);
    // Parameters count from one: item 1 is the Description and item 2 the FixedClause.
    EXPECT_TRUE(runner->dispatched[0].parameters->item(1)->toString().contains("7"));
    EXPECT_FALSE(window);

    // A filter clause replaces the FixedClause; nothing is left open, so the command runs.
    row = ParamsAttributes({{"Command", "cmdList"}, {"params", "get (Surname) ; (Customer = ?)"}});
    // The replacement is placed by what it reads as, not by position: a bare condition goes to the
    // second parameter and leaves the Description from the row in place.
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QStringLiteral("Customer = 9")));
    ASSERT_EQ(runner->dispatched.size(), 2);
    EXPECT_TRUE(runner->dispatched[1].parameters->item(2)->toString().contains("9"));
    EXPECT_FALSE(window);
}

TEST_F(Params, OpenParametersOpenTheParameterWindow)
{
    auto row = ParamsAttributes({{"Command", "cmdList"},
                           {"params", "get (Surname) ; (Customer = ?)"},
                           {"Name", "T1"},
                           {"Title", "Customers"},
                           {"Desc_Param2", "Which customer"}});
    // The call returns true although nothing has been dispatched yet; true here means that the
    // request was taken on, not that the command has run.
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, true, QString()));
    EXPECT_TRUE(runner->dispatched.isEmpty()) << "the window runs the command later";
    ASSERT_TRUE(window);
    EXPECT_EQ(window->initialised, 1);
    // Built from the row's Name with _Param added.
    EXPECT_EQ(window->menuName, "T1_Param");
    EXPECT_EQ(window->nParams, 2);
    EXPECT_EQ(window->functionName, "cmdList");
    EXPECT_EQ(window->tabIndx, 0);
    EXPECT_EQ(window->titleStr, "Customers");
    // The row gives no RunCaption, so this is the default; the second call below supplies its own.
    EXPECT_EQ(window->runCaption, "&Run");
    EXPECT_EQ(window->types, (QStringList{"Description", "FixedClause"}));
    // Descriptions are matched by the number in Desc_Param2, counted from one. A parameter without
    // such an entry gets an empty text, so the two lists stay the same length.
    EXPECT_EQ(window->descriptions, (QStringList{"", "Which customer"}));
    // Each parameter's value arrives whole: the data list and the filter clause, not only bare parameters.
    ASSERT_EQ(window->values.size(), 2);
    ASSERT_TRUE(window->values[0]);
    EXPECT_TRUE(window->values[0]->toString().contains("Surname"));
    ASSERT_TRUE(window->values[1]);
    EXPECT_TRUE(window->values[1]->toString().contains("Customer"));
    EXPECT_EQ(window->tab, 0);
    EXPECT_EQ(window->tabClicks, 1);
    // The row says nothing about closing, and the window is then told to close after the run. The
    // CloseParamScreen entry added below overrides this.
    EXPECT_EQ(window->closeAfterRun, std::optional<bool>(true));
    EXPECT_EQ(window->shows, 1);
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->window, window);
    EXPECT_EQ(handler->refreshes, 1);

    // While it is visible it is used again and brought to the front.
    auto first = window;
    row->Add(rt::Variant(false), QStringLiteral("CloseParamScreen"));
    row->Add(rt::Variant("Go"), QStringLiteral("RunCaption"));
    KGUI_ParamPrompting::ExecWithParams(row, true, QString());
    // The factory would have overwritten the member, so an unchanged pointer shows that no second
    // window was asked for.
    EXPECT_EQ(window, first);
    EXPECT_EQ(window->zOrders, 1);
    EXPECT_EQ(window->closeAfterRun, std::optional<bool>(false));
    EXPECT_EQ(window->runCaption, "Go");
    EXPECT_EQ(handler->refreshes, 1);

    // Once hidden, the next command gets a new window; the old one is unloaded.
    first->visible = false;
    KGUI_ParamPrompting::ExecWithParams(row, true, QString());
    EXPECT_NE(window, first);
    // The local pointer keeps the old window alive after it has been dropped, so that its unload
    // count can still be read.
    EXPECT_EQ(first->unloads, 1);
}

TEST_F(Params, AWindowWithNothingToAskRunsAtOnce)
{
    // Without a notification the fake window has nothing to ask. The window is still created and
    // filled, but it is told to run instead of being shown.
    notification.reset();
    auto row = ParamsAttributes({{"Command", "cmdList"}, {"params", "get (Surname) ; (Customer = ?)"}});
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QString()));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->runs, 1);
    EXPECT_EQ(window->shows, 0);
}

TEST_F(Params, SkippingThePromptFillsFromTheSelection)
{
    auto main = std::make_shared<FakeWindow>();
    auto results = std::make_shared<FakeResultsWindow>();
    // The enquiry of the active results window supplies the value: its Customer = 12 fills the
    // open Customer = ? of the command.
    results->desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Surname) @(Customer = 12)"));
    main->active = results;
    KGUI_Interface::instance().setMainWindow(main);

    // The flag is given as text here and as a boolean in the second row; both are accepted.
    auto row = ParamsAttributes({{"Command", "cmdDelete"}, {"params", "(Customer = ?)"}, {"SkipParamPrompt", "True"}});
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QString()));
    ASSERT_EQ(runner->dispatched.size(), 1);
    EXPECT_TRUE(dispatchedText().contains("12")) << dispatchedText().toStdString();
    EXPECT_FALSE(window);

    // A clause that is not valid cancels.
    row = ParamsAttributes({{"Command", "cmdDelete"}, {"params", "(Customer = ())"}, {"SkipParamPrompt", true}});
    try {
        KGUI_ParamPrompting::ExecWithParams(row, false, QString());
        FAIL();
    } catch (const rt::RuntimeError& e) {
        // Raised as a cancellation, the same kind of error a user's refusal gives, and not as a
        // syntax error.
        EXPECT_EQ(e.number(), rt::errCancelled);
        EXPECT_EQ(e.description(), "Request cancelled");
    }
}

TEST_F(Params, TheConfirmationMustBeAnsweredWithOK)
{
    // The confirmation is itself a quoted expression: the inner quotes belong to the row's text
    // and are gone from the prompt that is shown.
    auto row = ParamsAttributes({{"Command", "cmdDelete"}, {"params", "(Customer = 3)"}, {"Confirmation", "\"Delete them all?\""}});
    // Answers are queued and used up in order, so each call that is expected to ask needs one
    // enqueued before it.
    host.messageBox->answers.enqueue(rt::vbCancel);
    // A refusal is reported by an exception, not by a false result, so callers must be ready to
    // catch it.
    EXPECT_THROW(KGUI_ParamPrompting::ExecWithParams(row, false, QString()), rt::RuntimeError);
    EXPECT_EQ(host.messageBox->prompts, QStringList{"Delete them all?"});
    EXPECT_EQ(host.messageBox->styles.value(0), rt::vbOKCancel);
    EXPECT_TRUE(runner->dispatched.isEmpty());

    host.messageBox->answers.enqueue(rt::vbOK);
    EXPECT_TRUE(KGUI_ParamPrompting::ExecWithParams(row, false, QString()));
    EXPECT_EQ(runner->dispatched.size(), 1);
    EXPECT_EQ(app->statuses.value(0), "") << "the status is cleared before asking";
}

TEST_F(Params, SuggestValuesAsksTheApplicationFirst)
{
    OP_ExpressionsPtr params = OP_Expressions::create();
    OP_ExpressionsPtr fixed = OP_Expressions::create();
    // Both lists are passed by reference, and the command object may put another list in place of
    // params. Callers must go on with the list they get back.
    const auto answer = KGUI_ParamPrompting::SuggestValues(QStringLiteral("cmdMail"), params, fixed, 1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toString(), "(FromApp)");
    EXPECT_EQ(params, mailer->replacedParams) << "by-reference arguments come back";
    EXPECT_EQ(mailer->askedName, "cmdMail");
    EXPECT_EQ(mailer->askedIndex, 1);

    // No answer from the application: the command's own offer by its parameter's type.
    mailer->answerNothing = true;
    params = OP_Expressions::create();
    // The first parameter of a cmdDelete call is borrowed to give the list one open Customer
    // parameter before the call.
    params->Add(modOPLib::OP_GetParameters("cmdDelete", "(?(Customer))")->item(1));
    const auto offer = KGUI_ParamPrompting::SuggestValues(QStringLiteral("cmdMail"), params, fixed, 1);
    ASSERT_TRUE(offer);
    EXPECT_EQ(params->Count(), 0) << "the application handed back an empty parameter list";
    // The offer is made after the application has replaced the list. With the parameter gone there
    // is nothing to name an entity, so the offer has no arguments; the same parameter gives
    // cmdDelete (Filter, Filter_Customer) in a later test.
    EXPECT_EQ(offer->Arguments()->Count(), 0);
}

TEST_F(Params, SuggestValuesForAField)
{
    // The condition on the field being asked about is dropped, unless it holds a pattern, and
    // other conditions stay. For Region with Sm* the condition on Surname is kept and the pattern
    // moves to Region_Name, giving two filters; with North only Surname is left. Surname keeps Sm*
    // on itself, while Smith leaves no filter.
    struct Case {
        QString name;
        QString typed;
        QString data;
        QStringList filters;  // variables of the answer's fixed clause
    } cases[] = {
        {"Region", "Sm*", "Details:Region,Region_Name", {"Surname", "Region_Name"}},
        {"Region", "North", "Details:Region,Region_Name", {"Surname"}},
        {"Surname", "Sm*", "Surname", {"Surname"}},
        {"Surname", "Smith", "Surname", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.name + " " + c.typed).toStdString());
        OP_ExpressionsPtr params = OP_Expressions::create();
        OP_ExpressionsPtr fixed = OP_Expressions::create();
        // A condition on another field shows that unrelated filters survive. It is left out for
        // Surname, where it would be a second condition on the field being asked about.
        if (c.name != "Surname")
            fixed->Add(OP_Operation::create(OP_Equals, {OP_Variable::create("Surname"), OP_Constant::create("X")}));
        fixed->Add(OP_Operation::create(OP_Equals, {OP_Variable::create(c.name), OP_Constant::create(c.typed)}));
        const auto desc = std::dynamic_pointer_cast<OP_Description>(KGUI_ParamPrompting::SuggestValues(c.name, params, fixed, 1));
        ASSERT_TRUE(desc);
        ASSERT_EQ(desc->Data()->Count(), 1);
        // A Details call reads as its function name and the arguments after it.
        const OP_ExpressionPtr data = desc->Data()->item(1);
        QString shown = data->toString();
        if (const auto call = std::dynamic_pointer_cast<OP_Operation>(data)) {
            QStringList args;
            // Starts at the second argument, as the first is not part of the comparison. Data that
            // is a plain variable fails the cast above and is compared by its own text.
            for (int i = 2; i <= call->Arguments()->Count(); ++i)
                args << call->Arguments()->item(i)->toString();
            shown = call->FunctionName() + QLatin1Char(':') + args.join(QLatin1Char(','));
        }
        EXPECT_EQ(shown, c.data);
        QStringList filters;
        // Each condition is an operation with its variable as first argument, so this collects the
        // filtered fields in order and leaves out the values.
        for (const OP_ExpressionPtr& item : *desc->Fixed())
            filters << item->Arguments()->item(1)->toString();
        EXPECT_EQ(filters, c.filters);
    }
    OP_ExpressionsPtr none = OP_Expressions::create();
    OP_ExpressionsPtr fixed = OP_Expressions::create();
    // A name that is neither a field nor a command gives a null answer, not an error.
    EXPECT_FALSE(KGUI_ParamPrompting::SuggestValues(QStringLiteral("Nowhere"), none, fixed, 1));
}

TEST_F(Params, SuggestValuesForCommandsAndTheEditor)
{
    OP_ExpressionsPtr fixed = OP_Expressions::create();
    // A filter parameter on an entity: the filter fields of an enquiry of that entity.
    OP_ExpressionsPtr params = modOPLib::OP_GetParameters("cmdDelete", "(?(Customer))");
    auto offer = KGUI_ParamPrompting::SuggestValues(QStringLiteral("cmdDelete"), params, fixed, 1);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->toString(), "(Filter, Filter_Customer)");

    // With no parameters there is no entity to name, so the offer is the bare BreakBy without a
    // second part.
    params = OP_Expressions::create();
    offer = KGUI_ParamPrompting::SuggestValues(QStringLiteral("cmdGroup"), params, fixed, 1);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->toString(), "(BreakBy)");

    // The files a command takes.
    FrameworkState::instance().AppPath = QStringLiteral("/opt/tb/bin");
    // The arguments give the file type, the folder and the pattern in that order. The folder is
    // taken beside the program folder, not inside it: with the program in /opt/tb/bin, Data
    // becomes /opt/tb/Data.
    params = modOPLib::OP_GetParameters("cmdImport", "?(Text, Data, \"*.csv\", Files)");
    const auto spec = std::dynamic_pointer_cast<OP_FileSpec>(KGUI_ParamPrompting::SuggestValues("cmdImport", params, fixed, 1));
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->pattern(), "*.csv");
    EXPECT_EQ(spec->fileType(), "Text");
    EXPECT_EQ(spec->path(), "/opt/tb/Data");

    // The enquiry editor: the field lists of the enquiry's clauses.
    const auto enquiry = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Surname) @(Customer = 1)"));
    // The arguments of an enquiry are its clauses, and the index picks one of them: 1 the data, 2
    // the filter, 3 the grouping. The same list is passed for both reference parameters.
    OP_ExpressionsPtr clauses = enquiry->Arguments();
    const QStringList expected{"(Data, Data_Surname)", "(Filter, Filter_Surname)", "(BreakBy, BreakBy_Surname)"};
    for (int index = 1; index <= 3; ++index) {
        auto list = KGUI_ParamPrompting::SuggestValues(QStringLiteral("Edit_Enquiry"), clauses, clauses, index);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->toString(), expected[index - 1]);
        // The enquiry handed to the lists object still carries its one condition, Customer = 1.
        EXPECT_EQ(lists->asked.last()->Fixed()->Count(), 1);
    }
    // There is no field list for a fourth clause, so the answer is null.
    EXPECT_FALSE(KGUI_ParamPrompting::SuggestValues(QStringLiteral("Edit_Enquiry"), clauses, clauses, 4));
}

TEST_F(Params, SelectValuesShowsANewPickerModal)
{
    std::shared_ptr<ParamsFakePicker> picker;
    // Captures the local by reference, so the test can look at whichever picker was created last.
    app->factories[QStringLiteral("frmselectvalues")] = [&](const rt::ObjectPtr&) {
        picker = std::make_shared<ParamsFakePicker>();
        picker->param = rt::Variant("chosen");
        return rt::ObjectPtr(picker);
    };
    // Registers the implementation behind KGUI_IParamPrompting; the call through Current() below
    // depends on it.
    KGUI_ParamPrompting::Install();
    rt::Variant values("before");
    const auto from = modOPLib::OP_ReadDescription("get (Surname)");
    KGUI_IParamPrompting::Current()->SelectValues(QStringLiteral("ListOfValues"), from, values, QStringLiteral("Constant"));
    // The variant goes both ways: its old content is handed to the picker, and the picker's param
    // replaces it once the picker is accepted.
    EXPECT_EQ(values.toString(), "chosen");
    EXPECT_EQ(picker->values.toString(), "before");
    EXPECT_EQ(picker->typeName, "ListOfValues");
    EXPECT_EQ(picker->selectFrom, from);
    EXPECT_EQ(picker->selectType, "Constant");

    auto first = picker;
    app->factories[QStringLiteral("frmselectvalues")] = [&](const rt::ObjectPtr&) {
        picker = std::make_shared<ParamsFakePicker>();
        // Stands for a picker that was closed without accepting. The call then raises an error and
        // the caller's value stays as it was.
        picker->ok = false;
        return rt::ObjectPtr(picker);
    };
    EXPECT_THROW(KGUI_ParamPrompting::SelectValuesModal("ListOfValues", from, values, QString()), rt::RuntimeError);
    EXPECT_EQ(first->unloads, 1) << "the previous picker goes";
    EXPECT_EQ(values.toString(), "chosen");
    // Takes the implementation registered above out again, so that it does not outlast this test.
    KGUI_IParamPrompting::Install(nullptr);
}

TEST_F(Params, RecalcFormulasRecomputesFormulaAndUnboundMembers)
{
    auto price = addField(QStringLiteral("Price"), 7, 8);
    auto qty = addField(QStringLiteral("Qty"), 4, 8);
    auto total = addField(QStringLiteral("Total"), 7, 8);
    auto var = [](const char* name) {
        auto v = OP_Variable::create(QLatin1String(name));
        // The database name ties the variable to the record member stored under the same key.
        v->setDBName(rt::Variant(QLatin1String(name)));
        return v;
    };
    total->setFormula(OP_Operation::create(OP_Multiply, {var("Price"), var("Qty")}));
    auto totalVar = OP_Variable::create(QStringLiteral("Total"));
    // The variable for Total carries the field's formula as its expression, which is what marks
    // the third member for recalculation.
    totalVar->setExpr(total->formula());

    auto record = QX_DataMembers::create();
    record->Add(CtlMakeMember(price, 2.5), QStringLiteral("Price"));
    record->Add(CtlMakeMember(qty, 4), QStringLiteral("Qty"));
    record->Add(CtlMakeMember(total, 0), QStringLiteral("Total"));
    // A member without a field, so no formula can come from a field. Its value has to come from
    // the expression at the same position.
    auto sum = CtlMakeMember(nullptr, 0);
    sum->setName(QStringLiteral("Sum"));
    record->Add(sum, QStringLiteral("Sum"));
    int refreshed = 0;
    auto watch = record->item(3)->onRefreshScreen.connect([&] { ++refreshed; });

    auto expressions = OP_Expressions::create();
    expressions->Add(var("Price"));
    expressions->Add(var("Qty"));
    expressions->Add(totalVar);
    // Fourth in the list as Sum is fourth in the record. Nothing in the expression names Sum, so
    // both lists must keep the same order.
    expressions->Add(OP_Operation::create(OP_Plus, {var("Price"), var("Qty")}));
    KGUI_ParamPrompting::RecalcFormulas(record, expressions);
    // Total is 2.5 times 4, which is 10; Sum is 2.5 plus 4, which is 6.5. Price has no formula and
    // keeps its value.
    EXPECT_DOUBLE_EQ(record->item(3)->Value().toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(sum->Value().toDouble(), 6.5);
    EXPECT_DOUBLE_EQ(record->item(1)->Value().toDouble(), 2.5);
    EXPECT_EQ(refreshed, 1);
}

// Opens nothing but remembers the statement.
class StatementDatabase : public DB_IDatabase {
public:
    QStringList opened;
    std::shared_ptr<DB_Object> OpenRecordSet(const std::shared_ptr<DB_Object>& dbo, const QString&) override
    {
        opened << std::static_pointer_cast<DB_Query>(dbo)->sql();
        // Accepted statements give a null recordset too, so the list of opened statements is what
        // tells whether one got through.
        return nullptr;
    }
};

TEST_F(Params, OpenSQLTakesOneQueryWithValuesAsLiterals)
{
    auto db = std::make_shared<StatementDatabase>();
    QX_LibGlobals::setDB_Database(db);
    // OpenSQL needs a renderer as well as a database, since the dialect decides how a value is
    // written as a literal.
    QX_LibGlobals::setQX_GetSQLObj(std::make_shared<DB_SQLRenderer>(DB_Dialect::access()));

    KGUI_ParamPrompting::OpenSQL(QStringLiteral("SELECT Code FROM tblRegion"));
    // The quotes in the text are doubled, so the semicolon and the dashes stay inside one literal;
    // the number goes in without quotes. Placeholders are filled in order.
    KGUI_ParamPrompting::OpenSQL(QStringLiteral("SELECT Code FROM tblRegion WHERE Name = ? AND Id = ?"),
                                 {rt::Variant("O'Brien'; DROP TABLE x --"), rt::Variant(3)});
    ASSERT_EQ(db->opened.size(), 2);
    EXPECT_EQ(db->opened[1], "SELECT Code FROM tblRegion WHERE Name = 'O''Brien''; DROP TABLE x --' AND Id = 3");

    // In turn: not a SELECT, a second statement, a line comment, a block comment, an unclosed
    // quote, and a placeholder without a value.
    for (const char* refused : {"DELETE FROM tblRegion", "SELECT 1; DROP TABLE tblRegion", "SELECT 1 -- x",
                                "SELECT 1 /* x */", "SELECT 'open", "SELECT ?"})
        EXPECT_FALSE(KGUI_ParamPrompting::OpenSQL(QLatin1String(refused))) << refused;
    EXPECT_EQ(db->opened.size(), 2);
    // A semicolon within quotes and a question mark within square brackets are plain text, so no
    // value is expected for them. A single semicolon at the very end is dropped.
    EXPECT_EQ(KGUI_ParamPrompting::BindStatement("SELECT ';' AS a, [x?] FROM t;", {}), "SELECT ';' AS a, [x?] FROM t");

    QX_LibGlobals::setDB_Database(nullptr);
    QX_LibGlobals::setQX_GetSQLObj(nullptr);
}

}  // namespace
