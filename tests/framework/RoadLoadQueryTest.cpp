// The enquiry road to a results window: creating the window by type or by the enquiry, its form
// handler, the record editor of an editable window, the job log, the errors that leave no window
// behind, and the open-window limit.
#include "framework/RoadWindowFakes.h"
#include "framework/core/modCommands.h"
#include <QRegularExpression>

namespace {

// Runs enquiries through road->LoadQuery against fake forms and checks which window results, or
// which error is raised and what is left afterwards. A test prepares a form for the factory, calls
// LoadQuery and reads the outcome from the form, the factory's list of requests, the shared
// journal and the list of open windows. Expected errors go through raisedBy, which turns a thrown
// runtime error into a plain value. The limit tests build on the same fixture and open windows in
// series, relying on the order in which the forms were made.
struct Raised {
    int number = 0;
    QString source;
    QString description;
};
// A call that raises nothing gives number 0 and empty texts, so a check for a number such as 9121
// also fails when no error came. Exceptions of other types are not caught here and fail the test.
Raised raisedBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.source(), e.description()};
    }
    return {};
}

class RoadLoadQueryTest : public EnquiryRoadFixture {
protected:
    void SetUp() override
    {
        EnquiryRoadFixture::SetUp();
        // The journal has to start empty, because the tests compare its entries by position, as
        // the first test does with mid(0, 2).
        Journal().clear();
    }
    // A Details(Customer, Customer_Name) enquiry, editable through the generic editor of its entity.
    static OP_DescriptionPtr detailsEnquiry()
    {
        // Customer, the first argument of Details, is the entity name that later reaches the
        // MakeRecordEditor hook.
        auto data = OP_Expressions::create();
        data->Add(call(QStringLiteral("Details"), {var(QStringLiteral("Customer")), var(QStringLiteral("Customer_Name"))}));
        return modOPLib::OP_FormDescription(data, nullptr, nullptr, nullptr);
    }
};

TEST_F(RoadLoadQueryTest, OpensTheNamedWindowWithHandlerTitleAndEnquiryAndRegistersIt)
{
    auto form = offer(QStringLiteral("frmResults"));
    form->items.insert(QStringLiteral("cmdClose"), true);
    form->title = QStringLiteral("Customer list");
    const auto view = std::dynamic_pointer_cast<FakeResultsView>(form->ctl);

    // The Name condition is an open parameter and the Town condition a fixed value, so the checks
    // below can tell the removal of the one from the loss of the other.
    road->LoadQuery(enquiry(QStringLiteral("get (Name, Town) @(Name = ?(Mandatory Single), Town = Leeds)")), true,
                    QStringLiteral("Customers"), QStringLiteral("frmResults"));

    // The order counts: the window is requested first and its handler second, and that same
    // handler must end up in form->fh.
    EXPECT_EQ(factory->asked, QStringList({"frmResults", "KGUI_FormHandler"}));
    ASSERT_EQ(factory->handlers.size(), 1);
    const auto handler = factory->handlers.first();
    EXPECT_EQ(form->fh, handler);
    EXPECT_TRUE(form->visible);
    EXPECT_EQ(form->titleStr, QStringLiteral("Customers"));
    // The parameter is removed before the window sees the enquiry.
    ASSERT_TRUE(view->shown);
    EXPECT_FALSE(view->shown->toString().contains(QLatin1Char('?'))) << view->shown->toString().toStdString();
    EXPECT_TRUE(view->shown->toString().contains(QStringLiteral("LEEDS"), Qt::CaseInsensitive));
    EXPECT_EQ(view->setObjectCalls, 0);  // read-only
    // Loaded before it is shown; registered under its handler's key; menus bound; blank caption fixed.
    EXPECT_EQ(Journal().mid(0, 2), QStringList({"frmResults Load", "Show " + view->shown->toString()}));
    // The key is obj_ followed by six digits, and the open-window list must hold this one key and
    // no other.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^obj_\\d{6}$")).match(handler->UniqueId()).hasMatch());
    EXPECT_EQ(openKeys(), QStringList({handler->UniqueId()}));
    EXPECT_TRUE(static_cast<bool>(form->handler));
    EXPECT_EQ(form->caption, QStringLiteral("Customer list"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("WARNING: Blank Window Caption")));
    EXPECT_TRUE(fs().ArrangePending);
}

TEST_F(RoadLoadQueryTest, WithoutTypeTheEnquiryChoosesTheWindow)
{
    OP_DescriptionPtr given;
    auto form = std::make_shared<FakeForm>();
    form->view();
    // With a caption already set, the warning about a blank one must stay out of the log, unlike
    // in the test before.
    form->caption = QStringLiteral("Set");
    // The maker is handed the enquiry as its argument. Keeping it in given lets the test compare
    // what the factory chose by with what the view was shown.
    factory->makers[QStringLiteral("FormByDescription")] = [&](const rt::ObjectPtr& p) {
        given = std::dynamic_pointer_cast<OP_Description>(p);
        return form;
    };
    road->LoadQuery(enquiry(QStringLiteral("get (Name) @(Town = Leeds)")), true, QString(), QString());
    EXPECT_EQ(factory->asked.first(), QStringLiteral("FormByDescription"));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->toString(), std::dynamic_pointer_cast<FakeResultsView>(form->ctl)->shown->toString());
    EXPECT_FALSE(logLines().contains(QStringLiteral("WARNING: Blank Window Caption")));
}

// A window that raises no events of its own (it shows results itself) is registered by its handler
// when the road loads it.
TEST_F(RoadLoadQueryTest, AWindowWithoutEventsIsStillRegisteredAndShown)
{
    // This kind of window keeps the enquiry itself, in desc, so the checks read the window and not
    // a view held in ctl.
    auto window = std::make_shared<FakeResultsWindow>();
    factory->makers[QStringLiteral("frmResults")] = [window](const rt::ObjectPtr&) { return window; };
    road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
    EXPECT_TRUE(window->visible);
    ASSERT_TRUE(window->desc);
    ASSERT_EQ(factory->handlers.size(), 1);
    EXPECT_EQ(openKeys(), QStringList({factory->handlers.first()->UniqueId()}));
}

TEST_F(RoadLoadQueryTest, AnEnquiryWithoutDataOpensNothing)
{
    offer(QStringLiteral("frmResults"));
    // An enquiry without data and a null pointer are treated alike: LoadQuery returns without an
    // error, asks the factory for nothing and shows no prompt.
    road->LoadQuery(OP_Description::create(), true, QString(), QStringLiteral("frmResults"));
    road->LoadQuery(nullptr, true, QString(), QStringLiteral("frmResults"));
    EXPECT_TRUE(factory->asked.isEmpty());
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

TEST_F(RoadLoadQueryTest, WindowsThatCannotBeMadeRaise9121And9122)
{
    // No form is offered in this test, so both ways of finding a window fail: by type name with
    // 9121, and by the enquiry with 9122. The second text carries the printed enquiry, where @()
    // stands for the absent condition.
    const auto byType = raisedBy([&] {
        road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmNowhere"));
    });
    EXPECT_EQ(byType.number, 9121);
    EXPECT_EQ(byType.description, QStringLiteral("Could not create form of type frmNowhere"));
    const auto byShape = raisedBy([&] { road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QString()); });
    EXPECT_EQ(byShape.number, 9122);
    EXPECT_EQ(byShape.description, QStringLiteral("Could not create form by description get (Name) @()"));
    // Both failures must come before a handler is requested.
    EXPECT_FALSE(factory->asked.contains(QStringLiteral("KGUI_FormHandler")));
}

// Every failure once the window exists unloads it, unregisters it, fails the job and passes the error
// on under the source "LoadQuery".
TEST_F(RoadLoadQueryTest, AFailureAfterTheWindowWasMadeLeavesNoWindowBehind)
{
    // Logging is on so that the journal shows how far the job had got when the error came.
    fs().LogEnquiriesOn = true;
    struct Case {
        const char* name;
        std::function<void(FakeForm&)> spoil;
        int number;
        QString text;
    } cases[] = {
        {"no results object", [](FakeForm& f) { f.ctl = nullptr; }, 9122,
         "Form frmResults does not implement KGUI_IShowResults and does not contain data member ctlObject with "
         "that interface"},
        {"Show fails", [](FakeForm& f) { std::dynamic_pointer_cast<FakeResultsView>(f.ctl)->failWith = 18500; }, 18500,
         "No data found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The journal and the form are renewed for each case, since status entries or an unloaded
        // form from the case before would spoil the checks.
        Journal().clear();
        auto form = offer(QStringLiteral("frmResults"));
        c.spoil(*form);
        const auto raised = raisedBy([&] {
            road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
        });
        EXPECT_EQ(raised.number, c.number);
        EXPECT_EQ(raised.source, QStringLiteral("LoadQuery"));
        EXPECT_EQ(raised.description, c.text);
        EXPECT_TRUE(form->unloaded);
        EXPECT_FALSE(form->visible);
        EXPECT_FALSE(form->fh);
        EXPECT_TRUE(openKeys().isEmpty());
        // Without a results object the error comes before the job is started, so no status is
        // written and the joined text is empty. When Show fails with 18500 the job is already
        // running, and it goes from STARTED to FAILED.
        EXPECT_EQ(Journal().filter(QStringLiteral("job SetStatus")).join(QLatin1Char('|')),
                  c.number == 18500 ? QStringLiteral("job SetStatus STARTED|job SetStatus FAILED") : QString());
    }
}

TEST_F(RoadLoadQueryTest, AnEnquiryRunWhileLoggingIsOnIsLoggedAsAJob)
{
    offer(QStringLiteral("frmResults"));
    road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
    // This filter finds job anywhere in an entry, so the run made before logging is switched on
    // must not mention one at all.
    EXPECT_TRUE(Journal().filter(QStringLiteral("job")).isEmpty());

    fs().LogEnquiriesOn = true;
    Journal().clear();
    offer(QStringLiteral("frmResults"));
    road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
    // The pattern keeps entries that begin with job or Show and drops others, such as the Load of
    // the window. What remains proves the order: the job is set up, submitted and started before
    // the view is shown, and is marked complete after it.
    EXPECT_EQ(Journal().filter(QRegularExpression(QStringLiteral("^(job|Show)"))),
              QStringList({"job Setup LoadQuery, alice", "job Submit get (Name) @()", "job SetStatus STARTED",
                           "Show get (Name) @()", "job SetStatus COMPLETE"}));

    // Without a job class the enquiry still opens, unlogged.
    makeJobs = false;
    Journal().clear();
    auto form = offer(QStringLiteral("frmResults"));
    // LogEnquiriesOn is still true from the step above, so this run tests the lack of a job and
    // not the path without logging.
    road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
    EXPECT_TRUE(form->visible);
}

TEST_F(RoadLoadQueryTest, AnEditableWindowGetsTheRecordEditorOfItsEnquiry)
{
    // The hook notes the entity it was asked about, so the test can check the name as well as the
    // editor that comes back.
    FrameworkHooks::instance().MakeRecordEditor = [](const QString& entity) {
        note("editor for " + entity);
        return rt::ObjectPtr(std::make_shared<FakeEditorObject>());
    };
    // The field handed is the number of editors the view is given. It is 1 just for an editable
    // window without an editor in appObj; a read-only window, or one that brings its own editor,
    // gets 0.
    struct Case {
        const char* name;
        bool readOnly;
        bool ownEditor;
        int handed;
    } cases[] = {
        {"editable", false, false, 1},
        {"read-only", true, false, 0},
        {"editable with an editor of its own", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        auto form = offer(QStringLiteral("frmResults"));
        if (c.ownEditor)
            form->appObj = std::make_shared<FakeEditorObject>();
        road->LoadQuery(detailsEnquiry(), c.readOnly, QString(), QStringLiteral("frmResults"));
        const auto view = std::dynamic_pointer_cast<FakeResultsView>(form->ctl);
        EXPECT_EQ(view->setObjectCalls, c.handed);
        if (c.handed) {
            EXPECT_TRUE(std::dynamic_pointer_cast<FakeEditorObject>(view->objectToEdit));
            EXPECT_TRUE(Journal().contains(QStringLiteral("editor for Customer")));
        }
    }
}

TEST_F(RoadLoadQueryTest, UnderAutomaticArrangementTheEditorThatRanTheEnquiryIsMinimised)
{
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        fs().ArrangeMode = mode;
        auto editor = std::make_shared<FakeQueryEditor>();
        // The editor has to be the active window before LoadQuery runs, because that is how the
        // road knows where the enquiry came from. A new one is made for each mode, so a state left
        // by the previous pass cannot count.
        main->active = editor;
        offer(QStringLiteral("frmResults"));
        road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
        // Mode 0 leaves the editor as it was; modes 1, 2 and 3 minimise it.
        EXPECT_EQ(editor->state, mode == 0 ? KGUI_IFormEvents::vbNormal : KGUI_IFormEvents::vbMinimized);
    }
}

// ---- Open-window limit -------------------------------------------------------------------------------

class RoadWindowLimitTest : public RoadLoadQueryTest {
protected:
    // Call offerMany first: each pass asks the factory for another frmResults window, and made
    // lists them in the order they were opened.
    void open(int count)
    {
        for (int i = 0; i < count; ++i)
            road->LoadQuery(enquiry(QStringLiteral("get (Name)")), true, QString(), QStringLiteral("frmResults"));
    }
    // Entry i belongs to made[i], so the list reads from the oldest window to the newest.
    QList<bool> unloadedWindows() const
    {
        QList<bool> flags;
        for (const auto& f : made)
            flags << f->unloaded;
        return flags;
    }
};

TEST_F(RoadWindowLimitTest, TheLimitOfTheArrangementModeClosesTheOldestWindow)
{
    struct Case {
        int mode;
        int limit;
    } cases[] = {{0, 6}, {1, 4}, {2, 2}, {3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The open-window list belongs to a singleton and outlives a pass of this loop. Windows
        // left from the previous mode would count towards the new limit, and made must begin again
        // at index 0 for the expected list to fit.
        KGUI_Interface::instance().OpenWindows()->Clear();
        made.clear();
        fs().ArrangeMode = c.mode;
        EXPECT_EQ(KGUI_EnquiryRoad::WindowLimit(c.mode), c.limit);
        offerMany(QStringLiteral("frmResults"));
        open(c.limit);
        EXPECT_FALSE(unloadedWindows().contains(true));
        open(1);
        // In mode 1 the limit is 4: four windows stay open, and the fifth closes made[0], which
        // gives true, false, false, false, false and leaves four keys in the list.
        QList<bool> expected(c.limit + 1, false);
        expected[0] = true;
        EXPECT_EQ(unloadedWindows(), expected);
        EXPECT_EQ(openKeys().size(), c.limit);
    }
}

TEST_F(RoadWindowLimitTest, FrozenEditedAndEnquiryWindowsAreNeverClosed)
{
    // Every window gets its protection before the next one opens. With nothing to close, the count
    // grows past the limit of two: four protected forms and the editor are open when made[4]
    // arrives. The sixth form, made[5], then closes made[4], the one without protection.
    fs().ArrangeMode = 2;  // two windows
    offerMany(QStringLiteral("frmResults"));
    open(1);
    made[0]->fh->ExecCommand(QStringLiteral("cmdFreeze"), QString());  // frozen by its handler
    // The enquiry editor, registered by its own handler.
    auto editor = std::make_shared<FakeQueryEditor>();
    factory->CreateForm(QStringLiteral("KGUI_FormHandler"), editor);
    editor->Load();
    open(1);
    std::dynamic_pointer_cast<FakeResultsView>(made[1]->ctl)->unsaved = true;
    open(1);
    made[2]->appObj = std::make_shared<FakeEditorObject>();
    std::dynamic_pointer_cast<FakeEditorObject>(made[2]->appObj)->inserting = true;
    open(1);
    // A window frozen by its own member, without form handler.
    made[3]->ownFrozen = true;
    // Without fh the road can no longer learn about the freeze from a handler and has to ask the
    // window itself.
    made[3]->fh.reset();
    open(1);
    EXPECT_EQ(unloadedWindows(), QList<bool>({false, false, false, false, false}));
    EXPECT_FALSE(editor->unloaded);
    // The next window that may go is the oldest one without protection.
    open(1);
    EXPECT_EQ(unloadedWindows(), QList<bool>({false, false, false, false, true, false}));
}

TEST_F(RoadWindowLimitTest, TheListHoldsWindowsByWeakReference)
{
    fs().ArrangeMode = 2;
    offerMany(QStringLiteral("frmResults"));
    open(2);
    // The first window is dropped by everyone without being unloaded: it is no longer counted.
    std::weak_ptr<FakeForm> dropped = made[0];
    // The test gives up its own pointer here and the handlers in the next line. If the open-window
    // list owned its windows, the form would live on and the check on dropped would fail.
    made.removeFirst();
    factory->handlers.clear();
    EXPECT_TRUE(dropped.expired());
    open(1);
    // The limit is two. Had the dropped window still been counted, this third one would have
    // closed the older survivor; instead both remaining forms stay loaded and two keys are listed.
    EXPECT_EQ(unloadedWindows(), QList<bool>({false, false}));
    EXPECT_EQ(openKeys().size(), 2);
}

}  // namespace
