// The calendar window's logic without its window, on the template database's dictionary: a recording
// view, a headless grid and a recording list view made by a stand-in object factory. What the view
// command's filter items set, what each refresh shows and where it scrolls, and the window's commands.
#include "contacts/ContactsFixture.h"

#include "contacts/app/CalendarPresenter.h"
#include "contacts/app/ICalendarView.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "platform/widgets/FakeSSDBGrid.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/runtime/Locale.h"
#include "platform/zant_gui/KGUI_QtWindow.h"

using Clientbook::CalendarPresenter;

namespace {

// The list view: records what it shows and the commands it gets; selected() answers what it is told.
class RecordingList : public rt::Object, public KGUI_IShowResults, public QX_ICommandHandler {
public:
    QStringList shown;     // the fixed clause of each Show
    QStringList commands;  // "command [tag]"
    QString titleStr;
    QString selection;     // fixed items selected() answers, as text
    int disconnects = 0;

    OP_DescriptionPtr descript() override { return nullptr; }
    // Answers the selection as the fixed part of a parsed description: the text is put behind "get
    // (Subject) @", read, and its Fixed() returned. No selection gives an empty list of
    // expressions rather than null; text that does not read as a description gives null.
    OP_ExpressionsPtr selected() override
    {
        if (selection.isEmpty())
            return OP_Expressions::create();
        const auto d = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Subject) @") + selection));
        return d ? d->Fixed() : nullptr;
    }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr& desc) override { shown << (desc && desc->Fixed() ? desc->Fixed()->toString() : QString()); }
    int Assess(const QString&, const QString&) override { return 0; }
    // Answers true for each command, so a false from the presenter, as for cmdToExcel, is the
    // presenter's own answer and not the list's.
    bool Execute(const QString& command, const QString& tag) override
    {
        commands << command + QStringLiteral(" [") + tag + QStringLiteral("]");
        return true;
    }
    // The members reached by name at run time: TitleStr to read and write, Disconnect to call. The
    // table is built once and shared by the instances; the lambdas get the instance as an
    // argument, so each list keeps its own title and count.
    const rt::MemberTable* memberTable() const override
    {
        static const rt::MemberTable table = [] {
            rt::MemberTable t;
            t.property<RecordingList>(QStringLiteral("TitleStr"), [](RecordingList& l) { return rt::Variant(l.titleStr); },
                                      [](RecordingList& l, const rt::Variant& v) { l.titleStr = v.toString(); });
            t.method<RecordingList>(QStringLiteral("Disconnect"), [](RecordingList& l, rt::Args&) {
                ++l.disconnects;
                return rt::Variant();
            });
            return t;
        }();
        return &table;
    }
};

// The object factory: the list view for the grid, nothing for the combo; the rest passed on.
class CalendarFactory : public rt::Object, public QX_IApplication {
public:
    explicit CalendarFactory(std::shared_ptr<QX_IApplication> next) : next_(std::move(next)) {}
    std::shared_ptr<RecordingList> list = std::make_shared<RecordingList>();
    QStringList statuses;
    void ReportError() override {}
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    void CheckEvents() override {}
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& parameters) override
    {
        if (className == QLatin1String("KGUI_IShowResults"))
            return list;
        if (className == QLatin1String("KGUI_IControlObject"))
            return nullptr;
        // Other class names go to the application that was installed before, so next_ must not be
        // null.
        return next_->CreateObject(className, parameters);
    }

private:
    std::shared_ptr<QX_IApplication> next_;
};

class RecordingCalendarView : public Clientbook::ICalendarView {
public:
    // The day an enquiry without an SDate item must leave alone; it is expected back as
    // SDate=01/01/2020.
    QDate date{2020, 1, 1};
    bool toDo = false;
    QString title;
    int unloads = 0;
    std::shared_ptr<FakeSSDBGrid> grid = FakeSSDBGrid::create();
    QDate CalendarDate() const override { return date; }
    void setCalendarDate(const QDate& d) override { date = d; }
    bool ToDoChecked() const override { return toDo; }
    void setToDoChecked(bool c) override { toDo = c; }
    QString Title() const override { return title; }
    void setTitle(const QString& t) override { title = t; }
    rt::ObjectPtr Grid() override { return grid; }
    rt::ObjectPtr StaffCombo() override { return nullptr; }
    KGUI_WindowPtr StaffControl() override { return nullptr; }
    void UnloadWindow() override { ++unloads; }
};

class CalendarPresenterTest : public ContactsFixture {
protected:
    void SetUp() override
    {
        ContactsFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be checked for here before the database is used.
        if (HasFatalFailure())
            return;
        // Dates in the filter clauses are written day first, so 05/03/2024 must read as 5 March.
        rt::Locale::setCurrent(rt::Locale::englishUK());
        openCopy(QStringLiteral("presenter.mdb"));
        ASSERT_TRUE(exec(QStringLiteral("NullOp")));
        // Kept for two uses: the factory passes requests on to it, and TearDown puts it back,
        // since the setting is global to the tests.
        previous = QX_LibGlobals::QX_Application();
        factory = std::make_shared<CalendarFactory>(previous);
        QX_LibGlobals::setQX_Application(factory);
        presenter = std::make_unique<CalendarPresenter>(&view);
        presenter->Load();
    }
    void TearDown() override
    {
        presenter.reset();
        QX_LibGlobals::setQX_Application(previous);
        ContactsFixture::TearDown();
    }
    // Wraps a filter clause in a description of the calendar form, the shape Show() takes. "()"
    // gives one without items; the result is null if the text does not read as a description.
    static OP_DescriptionPtr enquiry(const QString& fixed)
    {
        return std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(QStringLiteral("get (Form(frmCalendar)) @") + fixed));
    }
    RecordingList& list() { return *factory->list; }

    std::shared_ptr<QX_IApplication> previous;
    std::shared_ptr<CalendarFactory> factory;
    // Declared before presenter, so it is destroyed after it: the presenter is given a plain
    // pointer to this view.
    RecordingCalendarView view;
    std::unique_ptr<CalendarPresenter> presenter;
};

TEST_F(CalendarPresenterTest, TheViewCommandsItemsSetTheDayTheBoxAndTheStaff)
{
    presenter->Show(enquiry(QStringLiteral("(SDate=05/03/2024, Com_Status=\"To Do\", Staff=\"ANNA\")")));
    EXPECT_EQ(view.date, QDate(2024, 3, 5));
    EXPECT_TRUE(view.toDo);
    EXPECT_EQ(presenter->StaffValue()->Value().toString(), QStringLiteral("ANNA"));
    ASSERT_FALSE(list().shown.isEmpty());
    const QString last = list().shown.last();
    EXPECT_TRUE(last.contains(QStringLiteral("SDate=05/03/2024"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Staff=\"ANNA\""))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("Com_Status=\"TO DO\""), Qt::CaseInsensitive)) << last.toStdString();
    // Scrolled to slot 40 and back to 17, so that slot 17 stands at the top.
    ASSERT_GE(list().commands.size(), 2);
    EXPECT_EQ(list().commands.mid(list().commands.size() - 2), (QStringList{"cmdGoTo [(TimeSlot=40)]", "cmdGoTo [(TimeSlot=17)]"}));
    EXPECT_TRUE(view.title.startsWith(QStringLiteral("Calendar: ")));
    EXPECT_TRUE(factory->statuses.contains(QString())) << "the status text is cleared";
}

TEST_F(CalendarPresenterTest, AnEnquiryWithoutItemsLeavesTheDefaults)
{
    view.toDo = false;
    presenter->Show(enquiry(QStringLiteral("()")));
    EXPECT_EQ(view.date, QDate(2020, 1, 1));
    EXPECT_FALSE(view.toDo);
    EXPECT_TRUE(presenter->StaffValue()->Value().isEmpty() || presenter->StaffValue()->Value().isNull());
    // Exactly one refresh for one Show(), and with the box unticked and no staff the clause holds
    // the day alone.
    ASSERT_EQ(list().shown.size(), 1);
    EXPECT_EQ(list().shown.first(), QStringLiteral("SDate=01/01/2020"));
    EXPECT_EQ(list().commands, (QStringList{"cmdGoTo [(TimeSlot=40)]", "cmdGoTo [(TimeSlot=17)]"})) << "no row: no scroll back";
}

TEST_F(CalendarPresenterTest, FiltersReplaceOnlyTheirOwnItemAndTheTopSlotStaysInView)
{
    presenter->Show(enquiry(QStringLiteral("(Staff=\"ANNA\")")));
    // Each filter change before rows are shown: no top row, no scroll.
    view.toDo = true;
    presenter->chkToDo_Click();
    EXPECT_TRUE(list().shown.last().contains(QStringLiteral("Com_Status=\"TO DO\""), Qt::CaseInsensitive));
    EXPECT_TRUE(list().shown.last().contains(QStringLiteral("Staff=\"ANNA\"")));
    // Clearing the staff must drop its item altogether, not leave Staff with an empty value, while
    // Com_Status from the box stays.
    presenter->StaffValue()->setValue(rt::Variant::null());
    presenter->StaffValue()->RefreshData();
    EXPECT_FALSE(list().shown.last().contains(QStringLiteral("Staff"))) << list().shown.last().toStdString();
    EXPECT_TRUE(list().shown.last().contains(QStringLiteral("Com_Status")));
    view.toDo = false;
    presenter->chkToDo_Click();
    EXPECT_EQ(list().shown.last(), QStringLiteral("SDate=01/01/2020"));

    // With rows in the grid, the top row's time slot is kept in view after the refresh.
    view.grid->setDataMode(ssDataModeAddItem);
    view.grid->Columns().Add();
    for (const char* row : {"25", "26", "27"})
        view.grid->AddItem(QLatin1String(row));
    // selected() now answers slot 25, matching the first grid row. Its Subject item must not reach
    // the scroll command, which is expected as (TimeSlot=25) alone.
    list().selection = QStringLiteral("(TimeSlot=25, Subject=\"x\")");
    list().commands.clear();
    view.date = QDate(2024, 3, 6);
    presenter->Calendar_Changed();
    EXPECT_EQ(list().shown.last(), QStringLiteral("SDate=06/03/2024"));
    EXPECT_EQ(list().commands, QStringList{"cmdGoTo [(TimeSlot=25)]"});
}

TEST_F(CalendarPresenterTest, BeforeTheFirstShowTheFiltersDoNothing)
{
    view.toDo = true;
    // The box, the staff and the day are each changed; without a description from Show() there is
    // nothing to replace an item in, so the list gets nothing and CalendarDescription() stays
    // null.
    presenter->chkToDo_Click();
    presenter->StaffValue()->setValue(rt::Variant(QStringLiteral("ANNA")));
    presenter->StaffValue()->RefreshData();
    presenter->Calendar_Changed();
    EXPECT_TRUE(list().shown.isEmpty());
    EXPECT_FALSE(presenter->CalendarDescription());
}

TEST_F(CalendarPresenterTest, TheWindowsCommands)
{
    presenter->Show(enquiry(QStringLiteral("()")));
    list().commands.clear();
    const auto sent = recordCommands();
    struct Case {
        const char* command;
        bool answer;
        const char* toList;    // what reaches the list view, or nullptr
        const char* toFramework;
    };
    // Names match without regard to case but reach the list as typed, as CMDGOTO shows. cmdToExcel
    // passes an empty tag in place of "t" and answers false although the list answered true.
    // RightClickMnuCommDetails goes to the framework as ExecModalParam, its own tag replaced by
    // MnuCommDetails. The last two reach neither and answer false.
    const Case cases[] = {
        {"cmdRequery", true, "cmdRequery [t]", nullptr},
        {"CMDGOTO", true, "CMDGOTO [t]", nullptr},
        {"cmdSelect", true, "cmdSelect [t]", nullptr},
        {"cmdSave", true, "cmdSave [t]", nullptr},
        {"cmdToExcel", false, "cmdToExcel []", nullptr},
        {"RightClickMnuCommDetails", true, nullptr, "ExecModalParam [MnuCommDetails]"},
        {"MnuNewComm2", false, nullptr, nullptr},
        {"cmdPrint", false, nullptr, nullptr},
    };
    view.title = QStringLiteral("Calendar: today");
    for (const Case& c : cases) {
        list().commands.clear();
        sent->sent.clear();
        EXPECT_EQ(presenter->Execute(QLatin1String(c.command), QStringLiteral("t")), c.answer) << c.command;
        EXPECT_EQ(list().commands, c.toList ? QStringList{QLatin1String(c.toList)} : QStringList{}) << c.command;
        EXPECT_EQ(sent->sent, c.toFramework ? QStringList{QLatin1String(c.toFramework)} : QStringList{}) << c.command;
    }
    EXPECT_EQ(list().titleStr, QStringLiteral("Calendar: today")) << "the export is titled as the window";
    EXPECT_TRUE(presenter->Execute(QStringLiteral("cmdclose"), QString()));
    EXPECT_EQ(view.unloads, 1);

    // Assess ignores case too. Printing answers -1 here though Execute returned false for cmdPrint
    // above, so the one answer does not follow from the other.
    for (const char* command : {"cmdEditPaste", "CMDPRINT", "cmdPrintPreview"})
        EXPECT_EQ(presenter->Assess(QLatin1String(command), QString()), -1) << command;
    for (const char* command : {"cmdSave", "cmdClose", "cmdToExcel"})
        EXPECT_EQ(presenter->Assess(QLatin1String(command), QString()), 0) << command;
    // Unload() has to call Disconnect on the list; this is checked before TearDown destroys the
    // presenter, so the one count comes from this call.
    presenter->Unload();
    EXPECT_EQ(list().disconnects, 1);
}

}  // namespace
