// The refresh queue over a fake window registry: merging of requests for one target, running them at
// idle only when their target can be seen, tab pages, windows closed before the idle tick, and the
// requests of a window requeried in the same pass.
#include "RefreshFakes.h"
#include "framework/core/TraceStack.h"
#include "framework/core/modRefreshData.h"
#include <gtest/gtest.h>

using namespace refreshtest;

namespace {

// Each test queues requests through QueueRequest and calls ProcessRequests where the application
// would have an idle tick, so passes happen at known moments. What the queue knows about windows
// comes from the FakeWindows registry handed to it, so a test changes visibility, tabs or the open
// list there, and reads the outcome from the ran lists and from what is still queued.
class RefreshQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trace stack is one instance shared by the whole process, and a depth of 2 keeps a
        // pass from running anything. It is reset before and after each test so that a depth set
        // by one test cannot silence another.
        TraceStack::instance().reset();
        windows = std::make_shared<FakeWindows>();
        queue = modRefreshData::create(windows);
    }
    void TearDown() override { TraceStack::instance().reset(); }

    // An open results window.
    std::shared_ptr<FakeResultsWindow> openWindow(const QString& id)
    {
        auto w = std::make_shared<FakeResultsWindow>(id);
        windows->open << w;
        return w;
    }
    // An open window whose controller keeps a sub-list under the control name "grid".
    std::shared_ptr<FakeWindow> openWindowWithGrid(const QString& id, std::shared_ptr<FakeSubView>& grid)
    {
        // This is a plain FakeWindow without a Recorder, so a grid command can only arrive through
        // the chain of member "ctlObject", its ctlObjects collection and the key "grid". The
        // control txtName is listed but has no object there, which gives tests a control without a
        // handler.
        auto w = std::make_shared<FakeWindow>(id);
        grid = FakeSubView::create();
        auto controller = FakeSubView::create();
        controller->ctlObjects = objectsByName({{QStringLiteral("grid"), grid}});
        w->controls = QStringList{"grid", "txtName"};
        w->members.insert(QStringLiteral("ctlObject"), rt::Variant(rt::ObjectPtr(controller)));
        windows->open << w;
        return w;
    }
    // The queued command texts, without the window serial and control name.
    QStringList commands() const
    {
        QStringList out;
        // A request is tab-separated with the window serial first. Only that first field is cut
        // off: "5\tgrid\tcmdShow\tget (City)" becomes "grid\tcmdShow\tget (City)". A request for
        // the window itself has an empty control name, so its text here starts with a tab.
        for (const QString& r : queue->Requests())
            out << r.section(QLatin1Char('\t'), 1);
        return out;
    }

    std::shared_ptr<FakeWindows> windows;
    std::shared_ptr<modRefreshData> queue;
};

// Each row: the command texts queued one after another for one target, and the request left.
TEST_F(RefreshQueueTest, RequestsForOneTargetAreMergedByTheirParsedCommand)
{
    struct Case {
        QStringList sequence;
        QString left;
    };
    // The rows pin down a ranking: cmdShow beats cmdRequery, which beats cmdRefresh. A later
    // request replaces the queued one when its rank is equal or higher and is ignored when lower.
    // In the second row cmdRequery replaces the City refresh, then the Phone refresh is ignored.
    // Command names are matched without regard to case, and an equal request leaves the first
    // spelling in place.
    const QVector<Case> cases = {
        {{"cmdRefresh\tCity", "cmdRequery"}, "cmdRequery"},
        {{"cmdRefresh\tCity", "cmdRequery", "cmdRefresh\tPhone"}, "cmdRequery"},
        {{"cmdRefresh\tCity", "cmdRequery", "cmdRefresh\tPhone", "cmdShow\tget (Phone)"}, "cmdShow\tget (Phone)"},
        {{"cmdShow\tget (City)", "cmdShow\tget (Phone)"}, "cmdShow\tget (Phone)"},
        {{"cmdShow\tget (City)", "cmdRequery"}, "cmdShow\tget (City)"},
        {{"cmdShow\tget (City)", "cmdRefresh\tCity"}, "cmdShow\tget (City)"},
        {{"cmdRefresh\tCity", "cmdRefresh\tPhone"}, "cmdRefresh\tPhone"},
        {{"CMDREQUERY", "cmdRefresh\tCity"}, "CMDREQUERY"},
        {{"cmdShow\tget (City)", "CMDSHOW\tGET (CITY)"}, "cmdShow\tget (City)"},
        // A parameter that merely contains a command's name does not rank the request.
        {{"cmdRefresh\tcmdShowCount", "cmdRequery"}, "cmdRequery"},
        {{"cmdRequery", "cmdRefresh\tcmdShowCount"}, "cmdRequery"},
        {{"cmdShow\tget (Notes) @(Notes = \"x\tcmdRequery\")", "cmdShow\tget (City)"}, "cmdShow\tget (City)"},
    };
    // The rows only inspect the queue and never process it, so the windows piling up in the open
    // list under the same id do no harm. The new queue at the end of each round keeps one row's
    // request from merging with the next.
    for (const Case& c : cases) {
        auto w = openWindow(QStringLiteral("obj_1"));
        for (const QString& text : c.sequence)
            queue->QueueRequest(w, QStringLiteral("grid"), text);
        // Comparing the whole list also proves that exactly one request is left, not merely that
        // the expected one is among them.
        EXPECT_EQ(commands(), QStringList({QStringLiteral("grid\t") + c.left})) << c.sequence.join(QStringLiteral(" / ")).toStdString();
        queue = modRefreshData::create(windows);
    }
}

TEST_F(RefreshQueueTest, TargetsAreTheWindowAndEachControlAndTheLatestRequestGoesLast)
{
    auto a = openWindow(QStringLiteral("obj_1"));
    auto b = openWindow(QStringLiteral("obj_2"));
    queue->QueueRequest(a, QString(), QStringLiteral("cmdRefresh\tCity"));
    // The control name is part of the target and is compared without regard to case: "Grid" and
    // "GRID" below are one target, and the spelling queued first is the one kept.
    queue->QueueRequest(a, QStringLiteral("Grid"), QStringLiteral("cmdShow\tget (City)"));
    queue->QueueRequest(b, QString(), QStringLiteral("cmdRequery"));
    queue->QueueRequest(a, QStringLiteral("GRID"), QStringLiteral("cmdShow\tget (City)"));  // equal: stays put
    EXPECT_EQ(commands(), QStringList({"\tcmdRefresh\tCity", "Grid\tcmdShow\tget (City)", "\tcmdRequery"}));
    queue->QueueRequest(a, QString(), QStringLiteral("cmdRefresh\tPhone"));  // replaced: goes last
    EXPECT_EQ(commands(), QStringList({"Grid\tcmdShow\tget (City)", "\tcmdRequery", "\tcmdRefresh\tPhone"}));
    // The helper commands() strips the serials, so they need their own check: they must differ
    // between windows and stay the same for one window, otherwise requests would merge across
    // windows or fail to merge at all.
    EXPECT_NE(queue->WindowSerial(a), queue->WindowSerial(b));
    EXPECT_EQ(queue->WindowSerial(a), queue->WindowSerial(a));
}

// Each row changes one thing about a window that cannot be seen; its request waits and runs once the
// window can be seen.
TEST_F(RefreshQueueTest, RequestsWaitUntilTheirWindowCanBeSeen)
{
    struct Case {
        const char* name;
        // Both windows are passed because a window can also be out of sight through the state of
        // another one, as in the row that maximises the other window.
        std::function<void(FakeWindow& target, FakeWindow& other)> hide;
    };
    const QVector<Case> cases = {
        {"hidden", [](FakeWindow& t, FakeWindow&) { t.visible = false; }},
        {"minimised", [](FakeWindow& t, FakeWindow&) { t.state = KGUI_IRefreshWindows::vbMinimized; }},
        {"not a child of the main window", [](FakeWindow& t, FakeWindow&) { t.mdiChild = false; }},
        {"behind a maximised window", [](FakeWindow&, FakeWindow& o) { o.state = KGUI_IRefreshWindows::vbMaximized; }},
        {"unreadable", [](FakeWindow& t, FakeWindow&) { t.unreadable = true; }},
    };
    for (const Case& c : cases) {
        windows->open.clear();
        queue = modRefreshData::create(windows);
        auto target = openWindow(QStringLiteral("obj_1"));
        auto other = openWindow(QStringLiteral("obj_2"));
        // The other window is the active child in every row, so maximising it is enough to cover
        // the target, while in its normal state it covers nothing.
        windows->active = other;
        // Copying into a FakeWindow takes only the window state and leaves out the Recorder part
        // of the object. The casts further down restore the same part, so the commands recorded in
        // ran survive the restore and can still be checked.
        const FakeWindow saved = *target;
        const FakeWindow savedOther = *other;
        c.hide(*target, *other);
        queue->QueueRequest(target, QString(), QStringLiteral("cmdRequery"));
        queue->ProcessRequests();
        EXPECT_TRUE(target->ran.isEmpty()) << c.name;
        // The request must stay queued and not just go unrun. This matters most for the unreadable
        // row: a failed read of a window that is still open must not be taken for a closed window.
        EXPECT_EQ(queue->Requests().size(), 1) << c.name;

        static_cast<FakeWindow&>(*target) = saved;
        static_cast<FakeWindow&>(*other) = savedOther;
        queue->ProcessRequests();
        // The part after the bar is the parameter, empty for a bare cmdRequery. The single entry
        // shows that the waiting passes did not leave a second run behind.
        EXPECT_EQ(target->ran, QStringList({"cmdRequery|"})) << c.name;
        EXPECT_TRUE(queue->Requests().isEmpty()) << c.name;
    }
}

TEST_F(RefreshQueueTest, AMaximisedWindowItselfIsRefreshedAndKnownByItsUniqueId)
{
    auto maximised = openWindow(QStringLiteral("obj_7"));
    maximised->state = KGUI_IRefreshWindows::vbMaximized;
    // The main window answers another handle for the same window: the form handler's key decides.
    auto sameWindow = std::make_shared<FakeWindow>(QStringLiteral("obj_7"));
    // Both handles are maximised, so comparing pointers would make the target look covered by a
    // different window. Only the equal UniqueId "obj_7" shows that the target is itself the one in
    // front.
    sameWindow->state = KGUI_IRefreshWindows::vbMaximized;
    windows->active = sameWindow;
    queue->QueueRequest(maximised, QString(), QStringLiteral("cmdRefresh\tCity"));
    queue->ProcessRequests();
    EXPECT_EQ(maximised->ran, QStringList({"cmdRefresh|City"}));
    // The null key goes to a window after a command that answered True, which is the default
    // answer of Recorder.
    EXPECT_EQ(windows->keysSent, QStringList({"obj_7"}));
}

TEST_F(RefreshQueueTest, AGridOnAPageThatIsNotSelectedWaitsForItsTab)
{
    std::shared_ptr<FakeSubView> grid;
    auto w = openWindowWithGrid(QStringLiteral("obj_1"), grid);
    // The tab control must be among the window's controls for the selected page to count, and
    // frameSales must be there too because a request below names that container as its target.
    w->controls << QStringLiteral("frameSales") << QStringLiteral("SSTab1");
    auto pages = rt::Collection::create();
    // The first page is the common one and has no tab of its own, so tab numbers run two behind
    // the 1-based positions in this collection: tab 0 is item 2, frameContacts, and tab 1 is item
    // 3, frameSales.
    pages->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakePage>(QStringLiteral("common"), QStringList{"txtName"}))));
    pages->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakePage>(QStringLiteral("frameContacts"), QStringList{"grid"}))));
    pages->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakePage>(QStringLiteral("frameSales"), QStringList{}))));
    w->members.insert(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(pages)));
    w->currentTab = 1;  // the sales page
    auto sales = FakeSubView::create();
    auto controller = std::dynamic_pointer_cast<FakeSubView>(w->members.value(QStringLiteral("ctlObject")).toObject());
    // The collection is shared with the window's controller, so adding the object here gives the
    // container frameSales a handler without rebuilding the window.
    controller->ctlObjects->Add(rt::Variant(rt::ObjectPtr(sales)), QStringLiteral("frameSales"));

    queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (Contact_Name)"));
    queue->QueueRequest(w, QStringLiteral("frameSales"), QStringLiteral("cmdShow\tget (Amount)"));
    queue->ProcessRequests();
    EXPECT_TRUE(grid->ran.isEmpty());
    EXPECT_EQ(sales->ran, QStringList({"cmdShow|get (Amount)"}));  // the selected page's container
    EXPECT_EQ(commands(), QStringList({"grid\tcmdShow\tget (Contact_Name)"}));
    w->currentTab = 0;  // the contacts page
    queue->ProcessRequests();
    EXPECT_EQ(grid->ran, QStringList({"cmdShow|get (Contact_Name)"}));
}

TEST_F(RefreshQueueTest, WithoutPagesOrTabControlEveryControlCanBeSeen)
{
    std::shared_ptr<FakeSubView> grid;
    // No currentTab is set, so asking the registry for it would raise error 9. The grid is on
    // neither page, yet its request has to run because the window has no tab control.
    auto w = openWindowWithGrid(QStringLiteral("obj_1"), grid);
    auto pages = rt::Collection::create();
    pages->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakePage>(QStringLiteral("common"), QStringList{}))));
    pages->Add(rt::Variant(rt::ObjectPtr(std::make_shared<FakePage>(QStringLiteral("frameOther"), QStringList{}))));
    w->members.insert(QStringLiteral("formPages"), rt::Variant(rt::ObjectPtr(pages)));  // pages, no "SSTab1"
    queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (City)"));
    queue->ProcessRequests();
    EXPECT_EQ(grid->ran, QStringList({"cmdShow|get (City)"}));
}

TEST_F(RefreshQueueTest, ARequestOfAClosedWindowIsDroppedAndNeverReachesALaterWindow)
{
    auto closed = openWindow(QStringLiteral("obj_1"));
    queue->QueueRequest(closed, QString(), QStringLiteral("cmdRequery"));
    // The serial has to be read while the window still exists, to compare it later with that of a
    // window opened afterwards.
    const qint64 closedSerial = queue->WindowSerial(closed);
    std::weak_ptr<KGUI_Window> gone = closed;
    windows->open.clear();
    closed.reset();
    // The open list and the local handle are the only owners the test knows of. If the queue held
    // a strong reference as well, a closed window would be kept alive by its own pending request.
    ASSERT_TRUE(gone.expired());

    // A window opened afterwards (its handle may sit where the closed one was) is a new target.
    auto later = openWindow(QStringLiteral("obj_2"));
    EXPECT_NE(queue->WindowSerial(later), closedSerial);
    queue->ProcessRequests();
    EXPECT_TRUE(later->ran.isEmpty());
    EXPECT_TRUE(queue->Requests().isEmpty());

    // A window unloaded while its handle lives on is no longer open: its request goes too.
    auto unloaded = openWindow(QStringLiteral("obj_3"));
    queue->QueueRequest(unloaded, QString(), QStringLiteral("cmdRequery"));
    // The local handle keeps this window alive, so an expired pointer cannot reveal that it was
    // closed. The queue has to look at the list of open windows.
    windows->open.removeAll(unloaded);
    queue->ProcessRequests();
    EXPECT_TRUE(unloaded->ran.isEmpty());
    EXPECT_TRUE(queue->Requests().isEmpty());
}

TEST_F(RefreshQueueTest, ControlRequestsNeedTheControlAndAHandler)
{
    std::shared_ptr<FakeSubView> grid;
    auto w = openWindowWithGrid(QStringLiteral("obj_1"), grid);
    queue->QueueRequest(w, QStringLiteral("gone"), QStringLiteral("cmdShow\tget (City)"));     // no such control
    queue->QueueRequest(w, QStringLiteral("txtName"), QStringLiteral("cmdShow\tget (City)"));  // no handler yet
    queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (Phone)"));
    // One pass gives three outcomes: the request for the missing control is dropped, the one for a
    // control without a handler is kept, and the grid's request runs although it was queued last.
    queue->ProcessRequests();
    EXPECT_EQ(grid->ran, QStringList({"cmdShow|get (Phone)"}));
    EXPECT_EQ(commands(), QStringList({"txtName\tcmdShow\tget (City)"}));
    queue->ProcessRequests();
    EXPECT_EQ(commands(), QStringList({"txtName\tcmdShow\tget (City)"}));  // retried at every tick
}

TEST_F(RefreshQueueTest, AWindowRequeriedInAPassDropsItsLaterRequestsButKeepsThoseItQueuesAnew)
{
    auto w = openWindow(QStringLiteral("obj_1"));
    auto grid = FakeSubView::create();
    w->controls = QStringList{"grid"};
    // Here the window itself has the ctlObjects member, with no controller in between, so this
    // test also covers the second way of finding a control's handler.
    w->members.insert(QStringLiteral("ctlObjects"), rt::Variant(rt::ObjectPtr(objectsByName({{QStringLiteral("grid"), grid}}))));
    // The grid shows first, then the window reloads and asks for the grid again with the new record.
    queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (Contact_Name) @(Customer=1)"));
    queue->QueueRequest(w, QString(), QStringLiteral("cmdRequery"));
    // The handler runs in the middle of the pass, so its new grid request arrives while the pass
    // is at work. It must neither be dropped with the older requests of the window nor run before
    // the next pass.
    w->onExecute = [&](const QString& cmd, const QString&) {
        if (cmd == QLatin1String("cmdRequery"))
            queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (Contact_Name) @(Customer=2)"));
    };
    queue->ProcessRequests();
    EXPECT_EQ(grid->ran, QStringList({"cmdShow|get (Contact_Name) @(Customer=1)"}));
    EXPECT_EQ(commands(), QStringList({"grid\tcmdShow\tget (Contact_Name) @(Customer=2)"}));
    queue->ProcessRequests();
    EXPECT_EQ(grid->ran.last(), QStringLiteral("cmdShow|get (Contact_Name) @(Customer=2)"));

    // A control request queued behind the window's requery is dropped in the same pass.
    queue->QueueRequest(w, QString(), QStringLiteral("cmdRequery"));
    queue->QueueRequest(w, QStringLiteral("grid"), QStringLiteral("cmdShow\tget (Phone)"));
    // Without this the requery would queue the Customer=2 request again and the queue would not be
    // empty at the end.
    w->onExecute = nullptr;
    queue->ProcessRequests();
    EXPECT_NE(grid->ran.last(), QStringLiteral("cmdShow|get (Phone)"));
    EXPECT_TRUE(queue->Requests().isEmpty());
}

TEST_F(RefreshQueueTest, NothingRunsInsideACommandAndAFailingHandlerStillLosesItsRequest)
{
    auto w = openWindow(QStringLiteral("obj_1"));
    queue->QueueRequest(w, QString(), QStringLiteral("cmdRequery"));
    // At depth 2 a command is taken to be running and the pass does nothing; at depth 1, set
    // below, it goes ahead. The request has to survive the refused pass.
    TraceStack::instance().setTraceDepth(2);
    queue->ProcessRequests();
    EXPECT_TRUE(w->ran.isEmpty());
    TraceStack::instance().setTraceDepth(1);
    w->fails = true;
    queue->ProcessRequests();
    // Recorder notes the command before it raises, so the entry proves the attempt was made. The
    // error must not leave ProcessRequests, and the request is gone, so a failing handler is not
    // called again at each tick.
    EXPECT_EQ(w->ran, QStringList({"cmdRequery|"}));
    EXPECT_TRUE(queue->Requests().isEmpty());
    EXPECT_TRUE(windows->keysSent.isEmpty());  // nothing answered True
}

TEST_F(RefreshQueueTest, APassIsNotEnteredAgainFromAHandlerThatYields)
{
    auto w = openWindow(QStringLiteral("obj_1"));
    auto other = openWindow(QStringLiteral("obj_2"));
    queue->QueueRequest(w, QString(), QStringLiteral("cmdRequery"));
    queue->QueueRequest(other, QString(), QStringLiteral("cmdRequery"));
    // The handler calls back into the queue, as an event loop running inside a command could. The
    // inner call must return without running anything, leaving the other window's request to the
    // outer pass.
    w->onExecute = [&](const QString&, const QString&) { queue->ProcessRequests(); };
    queue->ProcessRequests();
    EXPECT_EQ(other->ran, QStringList({"cmdRequery|"}));  // once, from the outer pass
}

}  // namespace
