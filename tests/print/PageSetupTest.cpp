// Page set-ups in a real profile database file: a window without a template keeps the set-up in force
// and is not read again; a saved template comes back when its window prints again; keys are the
// window's name, its enquiry's data clause and break-by clause, cut to 1000 characters; keys holding
// quotes are bound, never spliced into the statement; saving without the template table raises 18655.
#include "framework/ListEditFixture.h"
#include "layouts/LayoutsFixture.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/views/modPrint.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/runtime/HostServices.h"
#include "platform/widgets/PrintDocument.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {

// A results window showing an enquiry.
class PrintSetupResults : public rt::Object, public KGUI_IShowResults {
public:
    OP_DescriptionPtr desc;
    // The enquiry part of a key can come only from this description, because selected() gives
    // null.
    OP_DescriptionPtr descript() override { return desc; }
    OP_ExpressionsPtr selected() override { return nullptr; }
    void SetObjectToEdit(const rt::ObjectPtr&) override {}
    void Show(const OP_DescriptionPtr&) override {}
};

// One type plays both parts: the main window uses `active`, a child uses `name` and perhaps
// `results`. TypeName() gives frmResults even for a window named frmCustomer, so the tests tell
// windows apart by Name() and the enquiry alone.
class PrintSetupWindow : public KGUI_Window {
public:
    QString name;
    KGUI_WindowPtr active;                       // as a main window: its active child
    // Stays null for a window activated without enquiry text; ShowResults() then gives null and
    // the key is the bare name.
    std::shared_ptr<PrintSetupResults> results;  // as a child: what it shows
    QString Name() const override { return name; }
    QString TypeName() const override { return QStringLiteral("frmResults"); }
    bool Visible() const override { return true; }
    void Show() override {}
    void Hide() override {}
    QString Caption() const override { return name; }
    void setCaption(const QString&) override {}
    bool Enabled() const override { return true; }
    void setEnabled(bool) override {}
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override {}
    void Unload() override {}
    KGUI_WindowPtr ActiveForm() const override { return active; }
    std::shared_ptr<KGUI_IShowResults> ShowResults() override { return results; }
};

// Each test works on its own modPrint, not on modPrint::instance(), so the document and
// LoadedTemplateName start afresh. Within a test both carry over from one activate() to the next,
// and the tests rely on that.
class PageSetupTest : public ListEditFixture {
protected:
    void SetUp() override
    {
        ListEditFixture::SetUp();
        // A fatal failure here keeps the test body from running, but TearDown still runs, possibly
        // with `main` null.
        ASSERT_TRUE(profile.copied);
        main = std::make_shared<PrintSetupWindow>();
        KGUI_Interface::instance().setMainWindow(main);
        print = std::make_shared<modPrint>();
    }
    void TearDown() override
    {
        // The interface is one instance for the whole process, so this test's window must not stay
        // registered for the next test.
        KGUI_Interface::instance().setMainWindow(nullptr);
        ListEditFixture::TearDown();
    }
    // The window that prints next: its name and the enquiry it shows (none for a plain window).
    void activate(const QString& name, const QString& enquiryText = QString())
    {
        auto w = std::make_shared<PrintSetupWindow>();
        w->name = name;
        if (!enquiryText.isEmpty()) {
            w->results = std::make_shared<PrintSetupResults>();
            w->results->desc = enquiry(enquiryText);
        }
        // The same window is set as the main window's active child and as PrintWindow, so both
        // routes to "the window that prints" agree.
        main->active = w;
        print->PrintWindow = w;
    }
    // No print job is queued in the host for this. The tests use it for the reading of the set-up
    // on the way, after which LoadedTemplateName holds the window's key.
    void printIt() { print->PrintActiveForm(false, true); }
    PrintDocument& doc() { return print->Document(); }
    long templates() { return profile.count("SELECT COUNT(*) FROM ZuRez_Print_Tmpl"); }

    // Members go in reverse order, so the references to `print` and `main` are dropped before the
    // profile database and the fake host.
    rt::FakeHost host;
    ProfileDb profile;
    std::shared_ptr<PrintSetupWindow> main;
    std::shared_ptr<modPrint> print;
};

TEST_F(PageSetupTest, TheKeyIsTheWindowsNameAndItsEnquiry)
{
    struct Case {
        QString name, enquiryText, key;
    } cases[] = {
        {"frmResults", "", "frmResults"},
        {"frmResults", "get (Customer, Qty) by (Region)", "frmResults: Customer, Qty by Region"},
        {"frmResults", "get (Customer, Qty)", "frmResults: Customer, Qty"},
    };
    // The key drops "get" and the brackets: "get (Customer, Qty) by (Region)" becomes "Customer,
    // Qty by Region" after the name and a colon. Without a break-by clause the " by " part goes
    // too, and without an enquiry so does the colon.
    for (const auto& c : cases) {
        activate(c.name, c.enquiryText);
        EXPECT_EQ(print->GetPrintTemplateName(), c.key) << c.enquiryText.toStdString();
    }
}

TEST_F(PageSetupTest, AWindowWithoutATemplateKeepsTheSetUpAndIsNotReadAgain)
{
    activate("frmResults", "get (Customer, Qty) by (Region)");
    doc().MarginLeft = 777;
    printIt();
    // The key is noted even though no row was found for it; this is what lets the next print skip
    // the reading.
    EXPECT_EQ(print->LoadedTemplateName, "frmResults: Customer, Qty by Region");
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 777);
    // A template written meanwhile by someone else is not read while the key stays the same.
    profile.db->Execute("INSERT INTO ZuRez_Print_Tmpl (Template_Name, Orientation, MarginLeft) VALUES (?, 1, 2000)",
                        {rt::Variant(print->LoadedTemplateName)});
    // Had the new row been read, the left margin would now be 2000 instead of 777.
    printIt();
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 777);
    EXPECT_EQ(doc().Orientation, PrintDocument::Portrait);
}

TEST_F(PageSetupTest, ASavedSetUpComesBackAfterAnotherWindowPrinted)
{
    activate("frmResults", "get (Customer, Qty) by (Region)");
    printIt();
    doc().Orientation = PrintDocument::Landscape;
    doc().MarginLeft = 1234;
    doc().MarginRight = 567;
    doc().MarginTop = 890;
    doc().MarginBottom = 1111;
    doc().MarginFooter = 333;
    doc().MarginHeader = 444;
    print->SavePageSetup();
    EXPECT_EQ(templates(), 1);
    print->SavePageSetup();  // saving again edits the same row
    EXPECT_EQ(templates(), 1);

    // A window with another key must print in between: it replaces LoadedTemplateName, so the
    // return to the first window counts as a change and its row is read. frmCustomer has no row,
    // so the 1000s set by hand stay.
    activate("frmCustomer");
    doc().Orientation = PrintDocument::Portrait;
    doc().MarginLeft = doc().MarginRight = doc().MarginTop = doc().MarginBottom = 1000;
    printIt();
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 1000);

    activate("frmResults", "get (Customer, Qty) by (Region)");
    printIt();
    EXPECT_EQ(doc().Orientation, PrintDocument::Landscape);
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 1234);
    EXPECT_DOUBLE_EQ(doc().MarginRight, 567);
    EXPECT_DOUBLE_EQ(doc().MarginTop, 890);
    EXPECT_DOUBLE_EQ(doc().MarginBottom, 1111);
    EXPECT_DOUBLE_EQ(doc().MarginFooter, 333);
    EXPECT_DOUBLE_EQ(doc().MarginHeader, 444);
}

TEST_F(PageSetupTest, KeysAreCutTo1000CharactersAndQuotesAreFoundAgain)
{
    // 10 + 1200 characters put the A or B at place 1211, well past the cut, so both names give the
    // same key.
    const QString common = "frmResults" + QString(1200, QLatin1Char('x'));
    activate(common + "A");
    EXPECT_EQ(print->GetPrintTemplateName().size(), 1000);
    doc().MarginLeft = 1500;
    print->SavePageSetup();
    activate(common + "B");  // differs only beyond the cut: the same template
    doc().MarginLeft = 100;
    // The 100 set by hand gives way to the 1500 saved under A, although B itself was never saved.
    print->LoadPageSetup();
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 1500);

    // Each name holds quotes that could end a string literal in a statement. As bound values they
    // are plain text, so every name must find exactly its own row.
    for (const QString& name : {QStringLiteral("frm\"Quoted\" \"\""), QStringLiteral("frm' OR '1'='1"),
                               QStringLiteral("frm\"; DROP TABLE ZuRez_Print_Tmpl; --")}) {
        activate(name);
        doc().MarginTop = 2222;
        print->SavePageSetup();
        // Overwritten first, so that 2222 can come back only from the saved row.
        doc().MarginTop = 1;
        print->LoadPageSetup();
        EXPECT_DOUBLE_EQ(doc().MarginTop, 2222) << name.toStdString();
        EXPECT_EQ(profile.count("SELECT COUNT(*) FROM ZuRez_Print_Tmpl WHERE Template_Name = ?", {rt::Variant(name)}), 1);
    }
    // One row shared by A and B, and one for each of the three quoted names.
    EXPECT_EQ(templates(), 4);
}

TEST_F(PageSetupTest, SavingWithoutTheTemplateTableRaises18655AndReadingChangesNothing)
{
    profile.db->Execute("DROP TABLE ZuRez_Print_Tmpl");
    activate("frmResults");
    doc().MarginLeft = 999;
    printIt();  // reading finds no table: the set-up stays
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 999);
    EXPECT_EQ(print->LoadedTemplateName, "frmResults");
    // A marker that differs from the window's key, to show below that a failed save leaves
    // LoadedTemplateName alone.
    print->LoadedTemplateName = "something else";
    try {
        print->SavePageSetup();
        // Reached only when the save raises nothing; FAIL() records the failure and returns, so
        // the handler is not involved.
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18655);
        EXPECT_EQ(e.description(), "Cannot save Page Setup - you have outdated version of the Profile database.\r\n"
                                   "Please request a newer file from the helpdesk");
    }
    EXPECT_EQ(print->LoadedTemplateName, "something else");  // nothing was saved
}

TEST_F(PageSetupTest, SetUpsTravelToAndFromThePageSetupDialog)
{
    activate("frmResults");
    // A copy of the set-up in force with two fields changed, so the other values go through the
    // dialog as they were.
    rt::PageSetup chosen = print->PageSetup();
    chosen.orientation = 1;
    chosen.marginLeft = 720;
    host.printDialogs->pageSetups.enqueue(chosen);
    // Starts from the set-up in force; the scripted dialog puts its queued answer into it, and
    // nothing reaches the document until setPageSetup().
    rt::PageSetup s = print->PageSetup();
    ASSERT_TRUE(rt::HostServices::printDialogs().pageSetup(s));
    print->setPageSetup(s);
    EXPECT_EQ(doc().Orientation, PrintDocument::Landscape);
    EXPECT_DOUBLE_EQ(doc().MarginLeft, 720);
    // An empty answer makes the dialog return false, the case in which a caller has no set-up to
    // apply.
    host.printDialogs->pageSetups.enqueue(std::nullopt);
    EXPECT_FALSE(rt::HostServices::printDialogs().pageSetup(s));
}

}  // namespace
