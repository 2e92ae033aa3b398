// The window helpers without widgets: captions, field descriptions and widths, drill-down filters,
// date stamps, the reference folder and the "..." action (with its safety rules), sub-menus, button
// bar entries, the right-click menu, dialogs under the busy state and the menu rows.
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/modOPLib.h"
#include "framework/CtlObjFixture.h"
#include "framework/FrameworkFixture.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_MenuRows.h"
#include "framework/views/KGUI_PopupMenu.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Records the commands it is given.
class RecordingHandler : public QX_ICommandHandler {
public:
    // One entry for each call, as "command|parameter text", in the order of the calls.
    QStringList executed;
    // Reports each command as available, so that a test sees what was sent and not what was
    // enabled.
    int Assess(const QString&, const QString&) override { return cmdAvailable; }
    bool Execute(const QString& c, const QString& t) override
    {
        // Recorded before "Boom" raises, so a failing command is in the list too and a test can
        // tell "tried and failed" from "not tried".
        executed << c + QLatin1Char('|') + t;
        if (c == QLatin1String("Boom"))
            rt::raise(5, QStringLiteral("RecordingHandler"));
        return true;
    }
};

// Menu rows: Menu, Name (the tag), Command, params, Caption, HelpText, Title.
std::shared_ptr<CtlFakeRecordset> publishMenuRows(const QVector<QVector<rt::Variant>>& rows)
{
    // The values of a row must stand in exactly this order of columns, because rows carry no names
    // of their own.
    auto rs = CtlFakeRecordset::create({"Menu", "Name", "Command", "params", "Caption", "HelpText", "Title"}, rows);
    // The menu code finds its rows through this global, so a test publishes them before it calls
    // the helpers; a second call replaces the first set.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), rs);
    return rs;
}

// Adds nothing to CtlObjFixture; it gives these tests a suite name of their own with the fake
// host, the session and addField at hand.
class WindowHelpers : public CtlObjFixture {};

TEST_F(WindowHelpers, QueryCaptions)
{
    // The filter's field is one users see, so that the filter is named.
    addField(QStringLiteral("Customer"), 4, 8)->setVisible(true);
    addField(QStringLiteral("Region"), 10, 8);
    addField(QStringLiteral("Sales"), 7, 8);
    const auto desc = std::dynamic_pointer_cast<OP_Description>(
        modOPLib::OP_ReadDescription("get (Sales) @(Customer = 5) by (Region) Sort by (Sales DESC)"));
    // Without a title the caption describes the enquiry itself, data included but without its
    // sort.
    const QString whole = KGUI_ViewHelpers::GetQueryCaption(QString(), desc);
    EXPECT_FALSE(whole.contains("DESC")) << whole.toStdString();
    EXPECT_TRUE(whole.contains("Sales")) << whole.toStdString();
    // The sort has to be left out of the caption without being taken from the object passed in,
    // which the caller goes on using.
    EXPECT_EQ(desc->Sort()->Count(), 1) << "the caller's enquiry keeps its sort";

    // With a title the caption has three parts: "Turnover: ", the filter with its value 5, and "
    // by Region". The title replaces "Sales", so the data must not be named again.
    const QString titled = KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Turnover"), desc);
    EXPECT_TRUE(titled.startsWith("Turnover: ") && titled.contains("5")) << titled.toStdString();
    EXPECT_TRUE(titled.endsWith(" by Region")) << titled.toStdString();
    EXPECT_FALSE(titled.contains("Sales")) << "a title stands for the data";
    // Without a filter, or with questions only, the title is followed by the break-down alone.
    const auto asked = std::dynamic_pointer_cast<OP_Description>(
        modOPLib::OP_ReadDescription("get (Sales) @(Customer = ?) by (Region)"));
    // An empty filter and one holding just the question "?" must read alike: there is no value to
    // show, so no colon follows the title.
    for (const auto& d : {std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Sales) @() by (Region)")), asked})
        EXPECT_EQ(KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Turnover"), d), "Turnover by Region");
    // A title that already names its break-down keeps it once, also after a filter.
    const auto plain = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription("get (Sales) @() by (Region)"));
    EXPECT_EQ(KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Turnover by Region"), plain), "Turnover by Region");
    // The break-down is found in the title without regard to case. Here a filter comes after the
    // title, and " by " must still occur just once in the whole caption.
    EXPECT_EQ(KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Turnover by region"), desc).count(QStringLiteral(" by "), Qt::CaseInsensitive), 1);
    // Changes desc itself, so the checks that need its break-down have to stand above this line.
    desc->setBreakBy(OP_Expressions::create());
    EXPECT_FALSE(KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Turnover"), desc).contains(" by "));
    // A list of records broken down by those records themselves is not told so; by anything else it is.
    const struct {
        const char* enquiry;
        const char* caption;
    } lists[] = {
        {"get (Customer Details (Sales)) @() by (Customer)", "Accounts"},
        {"get (Customer Details (Sales)) @() by (Region)", "Accounts by Region"},
        {"get (Sales) @() by (Customer)", "Accounts by Customer"},
    };
    // The title is the same in each row, so the enquiry alone decides. Customer details by
    // Customer would repeat what the list is, so "by Customer" is dropped. It stays for plain
    // Sales by Customer, where it does tell something.
    for (const auto& l : lists)
        EXPECT_EQ(KGUI_ViewHelpers::GetQueryCaption(QStringLiteral("Accounts"),
                                                    std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(QLatin1String(l.enquiry)))),
                  QLatin1String(l.caption))
            << l.enquiry;
}

TEST_F(WindowHelpers, FieldDescriptionsAndWidths)
{
    // Region is 3 wide, and the Region_Name added next is 25 wide; the two numbers differ so that
    // the width checks show which field was used.
    auto region = addField(QStringLiteral("Region"), 10, 3, QStringLiteral("tblRegion"));
    addField(QStringLiteral("Region_Name"), 10, 25);
    auto noWidth = addField(QStringLiteral("Notes"), 12, 0);
    // Only the first line of a description is shown, and one of blanks counts as none.
    region->attributes()->Add(rt::Variant("Where the customer is\r\nsecond line"), QStringLiteral("Description"));
    noWidth->attributes()->Add(rt::Variant("  "), QStringLiteral("Description"));

    EXPECT_EQ(KGUI_ViewHelpers::GetFieldDescription(region), "Where the customer is");
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldDescription(noWidth), "");
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldDescription(nullptr), "");

    // With false the width comes from Region_Name, 25, because the name is what will be shown;
    // with true it is the field's own 3.
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldWidth(region, false), 25);
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldWidth(region, true), 3);
    // A width of 0 cannot be used for display, so 50 stands in, as it does for no field at all.
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldWidth(noWidth, false), 50);
    EXPECT_EQ(KGUI_ViewHelpers::GetFieldWidth(nullptr, false), 50);
}

TEST_F(WindowHelpers, DrillDownFilterFromARow)
{
    auto customer = addField(QStringLiteral("Customer"), 4, 8);
    // Customer qualifies for the filter as an entity, Region through its aggregation "none". Sales
    // is summed, so its 100 describes a group of records and cannot select them.
    customer->setIsEntity(true);
    auto region = addField(QStringLiteral("Region"), 10, 8);
    region->setAggrMethod(QStringLiteral("none"));
    auto sales = addField(QStringLiteral("Sales"), 7, 8);
    sales->setAggrMethod(QStringLiteral("SUM"));
    auto record = QX_DataMembers::create();
    record->Add(CtlMakeMember(customer, 5), QStringLiteral("Customer"));
    record->Add(CtlMakeMember(region, "North"), QStringLiteral("Region"));
    record->Add(CtlMakeMember(sales, 100.0), QStringLiteral("Sales"));
    record->Add(CtlMakeMember(nullptr, 1), QStringLiteral("Other"));
    // Four members go in and two come out: Sales is left out for its SUM and Other because it has
    // no field to filter on.
    const OP_ExpressionsPtr fixed = KGUI_ViewHelpers::DataMembersToFixed(record);
    ASSERT_EQ(fixed->Count(), 2);
    EXPECT_TRUE(fixed->item("Customer"));
    EXPECT_TRUE(fixed->item("Region"));
    EXPECT_TRUE(fixed->item("Region")->toString().contains("North"));
}

TEST_F(WindowHelpers, InsertDateTimeStampsUpdateableMembers)
{
    // In a date serial the whole part counts days and the fraction is the time of day: 0.75 * 24 =
    // 18 hours.
    host.clock->current = rt::DateValue{46000.75};  // a day at 18:00
    struct Case {
        int type;
        bool updateable;
        bool stamped;
        // The serial the member must hold afterwards, or -1 when the old text has to stay. From
        // 46000.75, type 8 takes the day 46000, type 22 the time 0.75 and type 25 both.
        double expected;
    } cases[] = {
        {8, true, true, 46000.0}, {22, true, true, 0.75}, {25, true, true, 46000.75},
        {10, true, true, -1},     {8, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto member = CtlMakeMember(CtlMakeField("Stamp", c.type, 8), rt::Variant("old"), c.updateable);
        int refreshed = 0;
        auto watch = member->onRefreshScreen.connect([&] { ++refreshed; });
        EXPECT_EQ(KGUI_ViewHelpers::InsertDateTime(member), c.stamped);
        if (c.expected >= 0)
            EXPECT_DOUBLE_EQ(member->Value().toDate().serial, c.expected);
        else
            EXPECT_EQ(member->Value().toString(), "old");
        // A stamped member asks for its screen to be refreshed exactly once; one left alone must
        // not ask at all.
        EXPECT_EQ(refreshed, c.stamped ? 1 : 0);
    }
    EXPECT_FALSE(KGUI_ViewHelpers::InsertDateTime(nullptr));
    // A member without a field has no type to choose a stamp by, so it is refused like a missing
    // member.
    EXPECT_FALSE(KGUI_ViewHelpers::InsertDateTime(CtlMakeMember(nullptr, 1)));
}

TEST_F(WindowHelpers, TheReferenceFolder)
{
    // The name appears in the message about the missing parameter, as "TBK.INI", checked at the
    // end of this test.
    FrameworkState::instance().AppName = QStringLiteral("TBK");
    struct Case {
        QString setting;
        QString folder;
    } cases[] = {
        {"/srv/refs", "/srv/refs/"}, {"/srv/refs/", "/srv/refs/"}, {"abspath", ""}, {"ABSPATH", ""}, {"C:\\Refs", "C:\\Refs\\"},
    };
    for (const Case& c : cases) {
        // The folder always ends in one separator, of the kind the path already uses: "C:\Refs"
        // gets a backslash, and "/srv/refs/" no second slash. ABSPATH, in either case, means no
        // folder and gives an empty text.
        session->parameters[QStringLiteral("FileRefArea")] = c.setting;
        EXPECT_EQ(KGUI_ViewHelpers::GetFileRefArea(), c.folder);
        // Besides being returned, the folder is published as a global constant, which must follow
        // each change of the setting.
        const auto published = std::dynamic_pointer_cast<OP_Constant>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("FileRefArea")));
        ASSERT_TRUE(published);
        EXPECT_EQ(published->Value().toString(), c.folder);
    }
    session->parameters.clear();
    try {
        KGUI_ViewHelpers::GetFileRefArea();
        // Reached only if nothing was raised; without it a missing error would let the test pass.
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 11301);
        EXPECT_EQ(e.description(), "Parameter FileRefArea not specified neither in the TBK.INI, nor in the database");
    }
}

// Uses FrameworkFixture and not CtlObjFixture because it needs a real ini file, and installs its
// own fake session beside it.
class FileRefAreaIni : public FrameworkFixture {};

TEST_F(FileRefAreaIni, TheIniFileComesFirst)
{
    auto session = std::make_shared<CtlFakeSession>();
    // Both places hold a value, so the result tells which one won. $AppPath in the ini file stands
    // for the program's folder, here dir.
    session->parameters[QStringLiteral("FileRefArea")] = QStringLiteral("/from/database");
    useIni({QStringLiteral("FileRefArea=$AppPath/refs")});
    KGUI_ISession::Install(session);
    EXPECT_EQ(KGUI_ViewHelpers::GetFileRefArea(), dir.path() + "/refs/");
}

// A reference folder with a file, a script, a folder beside it with a file, and a link out.
class BrowseReference : public CtlObjFixture {
protected:
    void SetUp() override
    {
        // The base class comes first: the session and addField used below are its work.
        CtlObjFixture::SetUp();
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("refs/sub"));
        // Beside "refs" on purpose, to catch a comparison that ignores case. The two are different
        // folders only on a file system that tells case apart.
        QDir(root.path()).mkpath(QStringLiteral("REFS"));
        QDir(root.path()).mkpath(QStringLiteral("other"));
        write(QStringLiteral("refs/letter.txt"));
        write(QStringLiteral("refs/sub/deep.txt"));
        write(QStringLiteral("REFS/upper.txt"));
        write(QStringLiteral("other/secret.txt"));
        write(QStringLiteral("refs/run.sh"));
        // The link's own path lies in the folder while its target lies outside, so a check of the
        // path's text alone would let it through.
        QFile::link(root.filePath(QStringLiteral("other/secret.txt")), root.filePath(QStringLiteral("refs/link.txt")));
        folder = root.filePath(QStringLiteral("refs"));
        session->parameters[QStringLiteral("FileRefArea")] = folder;
        // The last argument decides how a value is treated: "fileref" as a file below the folder,
        // "URL" as an address. The open helper takes either field.
        doc = addField(QStringLiteral("Document"), 10, 100, QString(), QStringLiteral("fileref"));
        doc->setFormat(QStringLiteral("*.txt"));
        site = addField(QStringLiteral("Site"), 10, 100, QString(), QStringLiteral("URL"));
    }
    // Returns void because ASSERT_TRUE leaves a function by a plain return. On failure it ends
    // this helper, not the SetUp that called it.
    void write(const QString& name)
    {
        QFile f(root.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The error number of opening the value (0 when it opened).
    int open(const QX_FieldPtr& field, const QString& value)
    {
        // A constant is a value to open, whereas the empty OP_Parameter of the choosing test below
        // makes the same function show the file dialog.
        OP_ExpressionPtr v = OP_Constant::create(rt::Variant(value));
        try {
            // Opening leaves the field's value as it was and returns false; choosing a file
            // returns true.
            EXPECT_FALSE(KGUI_ViewHelpers::BrowseReference(field, v, false));
            return 0;
        } catch (const rt::RuntimeError& e) {
            return e.number();
        }
    }

    QTemporaryDir root;
    // Kept without a trailing slash, which GetFileRefArea adds; the expected texts below therefore
    // append it themselves.
    QString folder;
    QX_FieldPtr doc, site;
};

TEST_F(BrowseReference, OpensOnlyFilesInsideTheFolderAndNoPrograms)
{
    struct Case {
        QString value;
        int error;
    } cases[] = {
        {"letter.txt", 0},
        {"sub/deep.txt", 0},
        {"sub\\deep.txt", 0},
        {"../other/secret.txt", 12403},
        {"link.txt", 12403},
        {"run.sh", 19345},
        {"missing.txt", 19344},
        {"../REFS/upper.txt", 12403},
    };
    // Where a path really leads decides, after "..", links and backslashes are worked out: 12403
    // is outside the folder, 19345 a program inside it, 19344 a file that does not exist.
    // "../REFS/upper.txt" exists, but in the folder that differs by case.
    for (const Case& c : cases)
        EXPECT_EQ(open(doc, c.value), c.error) << c.value.toStdString();
    // Three of the eight cases expect 0. The count proves that a refused file was not handed to
    // the desktop before the error was raised.
    EXPECT_EQ(host.desktopOpen->opened.size(), 3);
    // The canonical path is compared because the temporary folder may itself be reached through a
    // link. The added "/" keeps a neighbour such as "refs2" from counting as inside.
    for (const QString& opened : host.desktopOpen->opened)
        EXPECT_TRUE(opened.startsWith(QFileInfo(folder).canonicalFilePath() + "/")) << opened.toStdString();

    // With absolute references any absolute file may be opened, still no program; a relative name
    // means nothing.
    session->parameters[QStringLiteral("FileRefArea")] = QStringLiteral("ABSPATH");
    // The file refused with 12403 above opens now, since there is no folder to be outside of. The
    // ban on programs does not depend on the folder and stays.
    EXPECT_EQ(open(doc, root.filePath("other/secret.txt")), 0);
    EXPECT_EQ(open(doc, root.filePath("refs/run.sh")), 19345);
    EXPECT_EQ(open(doc, "letter.txt"), 19344);
}

TEST_F(BrowseReference, OpensOnlyWebAndMailAddresses)
{
    struct Case {
        QString value;
        int error;
    } cases[] = {
        {"https://example.org/x", 0}, {"http://example.org", 0}, {"mailto:info@example.org", 0},
        {"www.example.org", 0},       {"example.org:8080/x", 0}, {"javascript:alert(1)", 18789},
        {"file:///etc/passwd", 18789}, {"ftp://example.org/f", 18789}, {"", 19666},
    };
    for (const Case& c : cases)
        EXPECT_EQ(open(site, c.value), c.error) << c.value.toStdString();
    // Comparing the whole list shows two things at once: complete addresses pass unaltered, and
    // none of the refused ones was opened.
    EXPECT_EQ(host.desktopOpen->opened, (QStringList{"https://example.org/x", "http://example.org", "mailto:info@example.org",
                                                     "http://www.example.org", "http://example.org:8080/x"}));
}

TEST_F(BrowseReference, ChoosesFilesInsideTheFolder)
{
    OP_ExpressionPtr value = OP_Parameter::create();
    // Each dialog takes one answer from this queue, given as full paths just as a real dialog
    // returns them.
    host.fileDialog->answers.enqueue({root.filePath("refs/letter.txt"), root.filePath("refs/sub/deep.txt")});
    EXPECT_TRUE(KGUI_ViewHelpers::BrowseReference(doc, value, true));
    // The helper replaced the caller's pointer: what went in as an empty parameter is now a list
    // of files.
    const auto spec = std::dynamic_pointer_cast<OP_FileSpec>(value);
    ASSERT_TRUE(spec);
    QStringList names;
    for (const OP_ExpressionPtr& f : *spec->Arguments())
        names << std::dynamic_pointer_cast<OP_Constant>(f)->Value().toString();
    // Names are stored relative to the reference folder with forward slashes, so they stay valid
    // if the folder moves, and the opening test above accepts this same form.
    EXPECT_EQ(names, (QStringList{"letter.txt", "sub/deep.txt"}));
    ASSERT_EQ(host.fileDialog->requests.size(), 1);
    const rt::FileDialogRequest& r = host.fileDialog->requests[0];
    EXPECT_TRUE(r.multiSelect);
    // The field's format "*.txt" serves twice, as the dialog's filter and as the name first shown
    // in it.
    EXPECT_EQ(r.filter, "Files (*.txt)|*.txt");
    EXPECT_EQ(r.fileName, "*.txt");
    EXPECT_EQ(r.title, "Select a file");
    EXPECT_EQ(r.initialDir, folder + "/");

    // The next dialog opens where the last file was chosen.
    value = OP_Parameter::create();
    host.fileDialog->answers.enqueue({root.filePath("refs/letter.txt")});
    KGUI_ViewHelpers::BrowseReference(doc, value, false);
    // The first dialog ended with refs/sub/deep.txt, so its folder is remembered for the second,
    // in place of the reference folder.
    EXPECT_EQ(host.fileDialog->requests[1].initialDir, root.filePath("refs/sub"));

    // Outside the folder (also a folder that differs only in case, and a link out) is refused.
    for (const QString& outside : {root.filePath("other/secret.txt"), root.filePath("REFS/upper.txt"), root.filePath("refs/link.txt")}) {
        // A fresh parameter each time, because a value that already names a file would be opened
        // and not chosen.
        value = OP_Parameter::create();
        host.fileDialog->answers.enqueue({outside});
        try {
            KGUI_ViewHelpers::BrowseReference(doc, value, false);
            ADD_FAILURE() << outside.toStdString();
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), 12403);
            // The message names the link or file as it was chosen, not the place it leads to, so
            // the user recognises it.
            EXPECT_EQ(e.description(), "File " + outside + " is not located in the reference folder " + folder + "/\r\n" +
                                           "Please copy it there and try again");
        }
    }
    // Cancelling raises the dialog's cancel error.
    value = OP_Parameter::create();
    try {
        // No answer is left in the queue, which the fake dialog treats as Cancel. The error must
        // reach the caller, or a cancelled choice would look like a finished one.
        KGUI_ViewHelpers::BrowseReference(doc, value, false);
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::errDialogCancel);
    }
}

TEST_F(WindowHelpers, ButtonBarEntriesFromPairsAndMenuRows)
{
    QVector<QVector<rt::Variant>> rows;
    rows << QVector<rt::Variant>{"Menu_Orders", "Keep", "cmdSave", "", "&Save", "Save the order", ""};
    // With "Keep" this makes 95 rows for the menu, more than the bar takes. They spell the menu's
    // name in lower case, and the last row, for another menu, must not appear.
    for (int i = 1; i < 95; ++i)
        rows << QVector<rt::Variant>{"menu_orders", QStringLiteral("T%1").arg(i), "cmdListView", "", QStringLiteral("Item %1").arg(i), "", ""};
    rows << QVector<rt::Variant>{"Menu_Other", "X", "cmdListView", "", "Other", "", ""};
    publishMenuRows(rows);
    auto pairs = rt::Collection::create();
    // A flat list in which a command is followed by its caption: six values make three entries.
    for (const char* p : {"cmdClose", "&Close", "cmdPrint", "&Print", "cmdNew", "&New"})
        pairs->Add(rt::Variant(p));
    auto more = rt::Collection::create();
    for (const char* p : {"cmdHelp", "Help"})
        more->Add(rt::Variant(p));
    auto tips = rt::Collection::create();
    // Tips are found by the command's name as key; commands without a tip may simply be missing.
    tips->Add(rt::Variant("Close the window"), QStringLiteral("cmdClose"));

    const auto entries = KGUI_ViewHelpers::ButtonBarEntries(QStringLiteral("Orders"), pairs, more, tips);
    // The trailing pair keeps its place and the menu rows are cut to make room: 3 + 88 + 1 = 92.
    // The 88 are "Keep" and T1 to T87, so T88 to T94 are dropped.
    ASSERT_EQ(entries.size(), 92) << "3 pairs, 88 menu rows, then the trailing pair";
    EXPECT_EQ(entries[0].buttonName(), "cmdClose");
    EXPECT_EQ(entries[0].caption, "&Close");
    EXPECT_EQ(entries[0].toolTip, "Close the window");
    EXPECT_EQ(entries[3].buttonName(), "Keep") << "a save row keeps its bare tag";
    EXPECT_EQ(entries[3].toolTip, "Save the order");
    EXPECT_EQ(entries[4].buttonName(), "RightClickT1");
    // "Keep" is at index 3, so T1 is at 4 and index n holds T(n - 3): 90 gives T87, the last row
    // that fits.
    EXPECT_EQ(entries[90].buttonName(), "RightClickT87");
    EXPECT_EQ(entries[91].buttonName(), "cmdHelp");

    // Brings the trailing list from 2 to 22 values, that is 11 pairs. The fixed pairs are not cut
    // as menu rows are: too many of them raise an error.
    for (int i = 0; i < 20; ++i)
        more->Add(rt::Variant("x"));
    EXPECT_THROW(KGUI_ViewHelpers::ButtonBarEntries(QStringLiteral("Orders"), pairs, more, tips), rt::RuntimeError);
}

TEST_F(WindowHelpers, SubMenusRunTheirRowsIgnoringFailures)
{
    publishMenuRows({{"Sub_Orders", "A", "Boom", "", "", "", ""},
                     {"SUB_ORDERS", "B", "cmdSetFont", "(StdFontSize = 10)", "", "", ""},
                     {"Sub_Other", "C", "cmdNot", "", "", "", ""}});
    auto handler = std::make_shared<RecordingHandler>();
    KGUI_ViewHelpers::ExecSubMenu(QStringLiteral("Orders"), handler);
    // "Boom" raised, yet the second row ran, so one failing command does not stop the rest. The
    // parameter text arrives with its brackets, and the menu's name matches in any case.
    EXPECT_EQ(handler->executed, (QStringList{"Boom|", "cmdSetFont|(StdFontSize = 10)"}));
    // Without a name there is no sub-menu to run, so the count stays at 2.
    KGUI_ViewHelpers::ExecSubMenu(QString(), handler);
    EXPECT_EQ(handler->executed.size(), 2);
}

TEST_F(WindowHelpers, MenuRowsByTagAndTheirColumns)
{
    publishMenuRows({{"Menu_A", "first", "cmdOne", "", "", "", ""}, {"Menu_A", "Second", "cmdTwo", "", "", "", ""}});
    EXPECT_EQ(KGUI_MenuRows::ItemColumn(), "Name");
    EXPECT_EQ(KGUI_MenuRows::OrderColumn(), "Id");
    // The tag is looked up without regard to case: "SECOND" finds the row written "Second".
    const auto row = KGUI_MenuRows::FindMenuRow(QStringLiteral("SECOND"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->item(QStringLiteral("Command"))->Value().toString(), "cmdTwo");
    EXPECT_FALSE(KGUI_MenuRows::FindMenuRow(QStringLiteral("third")));
    // The column names depend on the version and are worked out at each call, so a change here
    // shows at once: below the newer layout they are MenuItem and Seq_No.
    FrameworkState::instance().QXVersion = 20108;
    EXPECT_EQ(KGUI_MenuRows::ItemColumn(), "MenuItem");
    EXPECT_EQ(KGUI_MenuRows::OrderColumn(), "Seq_No");
    // With no record set published, a lookup finds nothing and a menu has no rows, and neither is
    // an error.
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr);
    EXPECT_FALSE(KGUI_MenuRows::FindMenuRow(QStringLiteral("first")));
    EXPECT_TRUE(KGUI_MenuRows::RowsOf(QStringLiteral("Menu_A")).isEmpty());
}

class PopupMenu : public CtlObjFixture {
protected:
    void SetUp() override
    {
        CtlObjFixture::SetUp();
        // The two hooks stand in for the real beep and menu: one counts, the other keeps the
        // captions and answers with the index in choose.
        KGUI_PopupMenu::setBeeper([this] { ++beeps; });
        KGUI_PopupMenu::setPopper([this](const QStringList& captions) {
            shown = captions;
            return choose;
        });
        // Two handlers show which way a command goes: road is the global one, window the one
        // handed to each call.
        QX_LibGlobals::setQX_CommandHandler(road);
        publishMenuRows({{"Menu_Dynamic_Details2", "Invoice", "cmdX", "", "Invoice", "", "Invoices"},
                         {"Menu_Dynamic_Details2", "Pay", "cmdY", "", "Payments", "", "Payments of"},
                         {"Menu_Dynamic_List_Region", "ByRegion", "cmdZ", "", "By region", "", "Regions"}});
    }
    void TearDown() override
    {
        // The hooks hold a pointer to this fixture, so they must be taken out before it is
        // destroyed.
        KGUI_PopupMenu::setBeeper({});
        KGUI_PopupMenu::setPopper({});
        QX_LibGlobals::setQX_CommandHandler(nullptr);
        CtlObjFixture::TearDown();
    }
    int beeps = 0;
    int choose = -1;
    QStringList shown;
    std::shared_ptr<RecordingHandler> road = std::make_shared<RecordingHandler>();
    std::shared_ptr<RecordingHandler> window = std::make_shared<RecordingHandler>();
};

TEST_F(PopupMenu, ADetailsMenuStartsWithHideDetails)
{
    // "Hide Details" takes index 0, so 2 means "Payments", the second row. Its tag goes out as
    // "RightClickPay", and the row's Title becomes the current title.
    choose = 2;
    KGUI_PopupMenu::ShowPopupMenu(true, nullptr, window, false);
    EXPECT_EQ(shown, (QStringList{"Hide Details", "Invoice", "Payments"}));
    EXPECT_EQ(window->executed, QStringList{"RightClickPay|"});
    EXPECT_EQ(FrameworkState::instance().CurrentTitle, "Payments of");

    choose = 0;
    KGUI_PopupMenu::ShowPopupMenu(true, nullptr, window, false);
    // The added entry has no row behind it and so sends its own command, without the RightClick
    // prefix.
    EXPECT_EQ(window->executed.last(), "cmdListHide|");
}

TEST_F(PopupMenu, AFieldHasItsOwnMenuAndAnEmptyMenuBeeps)
{
    choose = 0;
    auto region = CtlMakeField(QStringLiteral("Region"), 10, 8);
    // The field's name picks the menu: Region leads to the rows of Menu_Dynamic_List_Region.
    KGUI_PopupMenu::ShowPopupMenu(false, region, window, false);
    EXPECT_EQ(shown, QStringList{"By region"}) << "a list gets no Hide Details";
    // A list without a field has no rows here, so it beeps. The single command in window is the
    // one from the call before.
    KGUI_PopupMenu::ShowPopupMenu(false, nullptr, window, false);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window->executed.size(), 1);
}

TEST_F(PopupMenu, RunFirstRunsTheFirstRowAtOnce)
{
    KGUI_PopupMenu::ShowPopupMenu(true, nullptr, window, true);
    EXPECT_TRUE(shown.isEmpty());
    // With the last argument true the popup is skipped and the first row goes to the global
    // handler as ExecNoParam with the bare tag. "Hide Details" does not count as the first row.
    EXPECT_EQ(road->executed, QStringList{"ExecNoParam|Invoice"});
    EXPECT_TRUE(window->executed.isEmpty());
}

TEST_F(PopupMenu, AnItemTagIsACommandAndItsParameterText)
{
    KGUI_PopupMenu::RunItem({QStringLiteral("cmdListView Customer=5"), QStringLiteral("x"), QStringLiteral("Buyers")}, window);
    // The tag is split at its first space, and that space stays at the front of the parameter
    // text.
    EXPECT_EQ(window->executed, QStringList{"cmdListView| Customer=5"});
    EXPECT_EQ(FrameworkState::instance().CurrentTitle, "Buyers");
}

class Dialogs : public CtlObjFixture {
protected:
    void TearDown() override
    {
        // The test's shower refers to local variables of the test, so it must not stay installed
        // once the test has ended.
        KGUI_Dialogs::setShower({});
        CtlObjFixture::TearDown();
    }
};

TEST_F(Dialogs, ADialogOverTheWaitWindowHidesIt)
{
    auto main = std::make_shared<FakeWindow>();
    auto wait = std::make_shared<FakeWaitWindow>();
    auto dialog = std::make_shared<FakeWindow>(QStringLiteral("frmLogin"));
    KGUI_Interface::instance().setMainWindow(main);
    FrameworkState::instance().WaitWindow = wait;
    KGUI_Interface::instance().setBusy(true);
    // Sets up what a busy program looks like: the wait window on top and the main window disabled.
    // A dialog shown now would be covered, and its owner could not be used.
    wait->visible = true;
    main->enabled = false;

    struct Seen {
        bool waitVisible, mainEnabled, modal;
        KGUI_WindowPtr owner;
    };
    QList<Seen> seen;
    KGUI_Dialogs::setShower([&](const KGUI_WindowPtr& w, bool modal, const KGUI_WindowPtr& owner) {
        // The state is noted while the dialog is being shown, because ShowDialog has put it all
        // back by the time it returns.
        seen << Seen{wait->visible, main->enabled, modal, owner};
    });
    KGUI_Dialogs::ShowDialog(dialog, true);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].waitVisible);
    EXPECT_TRUE(seen[0].mainEnabled);
    EXPECT_TRUE(seen[0].modal);
    EXPECT_EQ(seen[0].owner, main);
    EXPECT_TRUE(wait->visible) << "the wait window comes back";
    // The main window was enabled just for the dialog and is disabled again, since the program is
    // still busy.
    EXPECT_FALSE(main->enabled);
    EXPECT_EQ(app->checks, 1);

    // Once an owned wait window was refused, dialogs have no owner either; without the busy state
    // nothing else changes.
    FrameworkState::instance().WaitWithoutOwner = true;
    // The wait window is left visible on purpose: it stays so during the second dialog, which
    // shows that hiding it depends on the busy state and not on its being visible.
    KGUI_Interface::instance().setBusy(false);
    KGUI_Dialogs::ShowDialog(dialog, false);
    EXPECT_EQ(seen[1].owner, nullptr);
    EXPECT_TRUE(seen[1].waitVisible);
    EXPECT_EQ(app->checks, 1);

    // The focus goes to the wait window while it shows, else to the main window.
    KGUI_Dialogs::FocusMainWindow();
    // The wait window still shows, so the main window must not take the focus from it. Once it is
    // hidden, the same call reaches the main window.
    EXPECT_EQ(main->focusCount, 0);
    wait->visible = false;
    KGUI_Dialogs::FocusMainWindow();
    EXPECT_EQ(main->focusCount, 1);
}

}  // namespace
