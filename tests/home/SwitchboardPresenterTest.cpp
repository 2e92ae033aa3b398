// The home screen's presenter over menu rows in memory: which departments show, the numbered buttons
// and headings of one, help buttons, the command a click leaves for the timer, department pictures
// only from the program folder, the panels' layout, and on the template database the first-use
// welcome and the replica notice.
#include "home/HomeFakes.h"

#include "contacts/app/SwitchboardPresenter.h"
#include "datalib/engine/QX_LibGlobals.h"
#include <QDir>
#include <QFile>

using Clientbook::SwitchboardButton;
using Clientbook::SwitchboardPresenter;

namespace {

// The view is declared before the presenter, which is given its address. Init() reads the
// published "MenuRecordSet", so a test publishes its rows first.
class SwitchboardPresenterTest : public HomeFixture {
protected:
    RecordingSwitchboardView view;
    SwitchboardPresenter presenter{&view};

    // The departments' visibility from 1 to 12 as a text of 0 and 1.
    QString visibility() const
    {
        // Read from the presenter and not from the view, because the view hears of nine
        // departments while the presenter keeps twelve.
        QString out;
        for (int i = 1; i <= SwitchboardPresenter::kDepartments; ++i)
            out += presenter.DepartmentVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }
    // The buttons shown as "label|caption|tag" or "-label-" for a heading.
    QStringList shown() const
    {
        // Puts the recorded buttons into short texts, such as "One|&1|R1" for a button and "- Part
        // -" for a heading, so that one comparison covers content and order. It reads the
        // fixture's view; a test with a view of its own copies the buttons over first.
        QStringList out;
        for (const SwitchboardButton& b : view.buttons)
            out << (b.heading ? QStringLiteral("-%1-").arg(b.labelVisible ? b.label : QStringLiteral("<hidden>"))
                              : b.label + QLatin1Char('|') + b.caption + QLatin1Char('|') + b.tag);
        return out;
    }
};

TEST_F(SwitchboardPresenterTest, DepartmentsShowWhenTheirMenuHasACommandRow)
{
    struct Case {
        const char* name;
        QVector<HomeRow> rows;
        const char* visible;
        int first;
    };
    // Department i is character i of the text, so "101000000000" means the first and third. A
    // department needs a row in its own menu whose command is neither Null nor a caption, and menu
    // names match in any case: "MENU_b" serves department B. A first department of 0 means that
    // none shows.
    const Case cases[] = {
        {"three departments, the second with caption rows only",
         {{"Menu_Switchboard", "A", "Alpha", "NullOp"},
          {"Menu_Switchboard", "B", "Beta", "NullOp"},
          {"Menu_Switchboard", "C", "Gamma", "NullOp"},
          {"Menu_A", "A1", "One", "cmdExec"},
          {"Menu_B", "B1", "Heading", "Menu_Caption"},
          {"Menu_B", "B2", "Heading", "MenuCaption"},
          {"Menu_C", "C1", "One", "cmdExec"}},
         "101000000000", 1},
        {"the first department empty: the first shown is the second",
         {{"menu_switchboard", "A", "Alpha", "NullOp"}, {"Menu_Switchboard", "B", "Beta", "NullOp"}, {"MENU_b", "B1", "One", "cmdExec"}},
         "010000000000", 2},
        {"a row with a Null command does not count",
         {{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "A1", "One", nullptr}}, "000000000000", 0},
        {"rows, but none of the switchboard menu",
         {{"Menu_Dynamic_Operations", "X", "List", "cmdListEdit"}, {"Menu_Sale", "Y", "Sale", "cmdExec"}}, "000000000000", 0},
    };
    for (const Case& c : cases) {
        RecordingSwitchboardView v;
        SwitchboardPresenter p(&v);
        publishHomeRows(c.rows);
        p.Init();
        QString vis;
        for (int i = 1; i <= 12; ++i)
            vis += p.DepartmentVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(vis, QLatin1String(c.visible)) << c.name;
        EXPECT_EQ(p.FirstDepartment(), c.first) << c.name;
        EXPECT_EQ(p.DepartmentCount(), 12) << c.name;
        // The view has controls for departments 1 to 9. value(i) gives false for one it was never
        // told about, so this proves which are shown, not that the others were hidden by a call.
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(v.visible.value(i), c.visible[i - 1] == '1') << c.name << " department " << i;
        EXPECT_EQ(p.SelectedDepartment(), c.first) << c.name;
    }
}

TEST_F(SwitchboardPresenterTest, WithoutSwitchboardRowsTheDefaultMenusAreCleared)
{
    // This menu is also the default of department 1. Had the default names stayed, the row would
    // make that department visible, so the empty visibility below really tests the clearing.
    publishHomeRows({{"Menu_Dynamic_Sale", "S1", "Sale", "cmdExec"}});
    presenter.Init();
    EXPECT_TRUE(presenter.MenuName(1).isEmpty()) << "the menu table has rows: the default names go";
    EXPECT_EQ(visibility(), "000000000000");

    // An empty menu table keeps the default department menus.
    RecordingSwitchboardView v;
    SwitchboardPresenter p(&v);
    // An empty record set is still published, which is a different state from having none.
    publishHomeRows({});
    p.Init();
    EXPECT_EQ(p.MenuName(1), "Menu_Dynamic_Sale");
    EXPECT_EQ(p.MenuName(9), "Menu_Dynamic_Setup");
}

TEST_F(SwitchboardPresenterTest, TheThirteenthDepartmentIsIgnored)
{
    // The rows point at these texts: they live as long as the program.
    static QByteArray names[13];
    // HomeRow keeps bare pointers, so these arrays must not change once the rows point into them;
    // the loop sets an element before taking its address.
    static QByteArray menus[13];
    QVector<HomeRow> rows;
    for (int i = 0; i < 13; ++i) {
        names[i] = QByteArray("D") + QByteArray::number(i + 1);
        menus[i] = QByteArray("Menu_") + names[i];
        rows.append({"Menu_Switchboard", names[i].constData(), names[i].constData(), "NullOp"});
    }
    // All thirteen menus get a command row, so the limit of twelve is the one thing that can keep
    // a department out.
    for (int i = 0; i < 13; ++i)
        rows.append({menus[i].constData(), "X", "x", "cmdExec"});
    publishHomeRows(rows);
    presenter.Init();
    EXPECT_EQ(presenter.MenuName(12), "Menu_D12");
    EXPECT_TRUE(presenter.MenuName(13).isEmpty());
    EXPECT_EQ(visibility(), "111111111111") << "departments 10 to 12 are counted";
    // Departments 10 to 12 have a menu and count as visible, yet no caption is sent for them.
    EXPECT_EQ(view.captions.size(), 9) << "only nine departments have controls";
    EXPECT_EQ(view.captions.value(9), "D9");
}

// Digits name the first nine buttons; from the tenth on the button keeps its number and its label
// takes a letter of its own that neither the digits, the menu bar nor an earlier label holds.
TEST_F(SwitchboardPresenterTest, EveryButtonHasAnAccessKeyOfItsOwn)
{
    QVector<HomeRow> rows{{"Menu_Switchboard", "A", "Alpha", "NullOp", "Alpha Work"}};
    static const char* items[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"};
    // Nine plain rows use up the digits, so the rows that follow are the ones that need letters.
    for (const char* item : items)
        rows.append({"Menu_A", item, item, "cmdExec"});
    rows.append({"Menu_A", "R10", "File & back up", "cmdExec"});
    rows.append({"Menu_A", "R11", "Fields", "cmdExec"});
    rows.append({"Menu_A", "R12", "Head 2", "ShowDelimiter"});
    rows.append({"Menu_A", "R13", "1 Form", "cmdExec"});
    rows.append({"Menu_A", "R14", "Fob", "cmdExec"});
    publishHomeRows(rows);
    // Set before Init(), which asks the view for the taken keys while it gives out letters.
    view.menuBarKeys = QStringLiteral("FEOW");
    presenter.Init();
    // The nine rows, four further buttons and one heading; a heading takes a slot but no number.
    ASSERT_EQ(view.buttons.size(), 14);
    // F, E, O and W are taken by the menu bar. "File & back up" tries its word starts and gets b.
    // "Fields" has no other word start, so it takes the next free letter, i. "1 Form" passes over
    // the digit, F and o and gets r. "Fob" finds f and o in the menu bar and b on the tenth
    // button, so nothing is left. The heading in slot 11 takes no number, which is why slot 12
    // carries "12".
    const struct {
        int slot;
        const char* caption;
        const char* label;
        bool labelKey;
    } cases[] = {
        {0, "&1", "R1", false},
        {8, "&9", "R9", false},
        {9, "10", "File && &back up", true},  // F is the menu bar's; the "&" shows as such
        {10, "11", "F&ields", true},          // no word start is free
        {11, "", " Head 2 ", false},          // a heading has no button
        {12, "12", "1 Fo&rm", true},          // the digits name buttons 1 to 9
        {13, "13", "Fob", true},              // every letter taken: no key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(view.buttons[c.slot].caption, c.caption);
        EXPECT_EQ(view.buttons[c.slot].label, c.label);
        EXPECT_EQ(view.buttons[c.slot].labelKey, c.labelKey);
    }
    EXPECT_EQ(view.buttons[9].tag, "R10");
    EXPECT_EQ(view.title, "Alpha Work");
}

// The Title column is Null in these rows. The title is then made from the caption with "
// Department" added, while the caption itself stays as it is.
TEST_F(SwitchboardPresenterTest, TheTitleFallsBackToTheCaptionAndDepartment)
{
    publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "A1", "One", "cmdExec"}});
    presenter.Init();
    EXPECT_EQ(view.title, "Alpha Department");
    EXPECT_EQ(view.captions.value(1), "Alpha");
}

TEST_F(SwitchboardPresenterTest, HeadingsCollapseAndAFinalOneDrawsNothing)
{
    struct Case {
        const char* name;
        QVector<HomeRow> rows;
        QStringList expected;
    };
    // A heading is held back until a button follows it in the same menu, so a second heading
    // replaces the first and a last one is never drawn. The end may come as a row of another menu
    // or as the end of the table, and both are tried.
    const Case cases[] = {
        {"two headings in a row give one with the second caption",
         {{"Menu_A", "H1", "First", "ShowDelimiter"}, {"Menu_A", "H2", "Second", "ShowDelimiter"}, {"Menu_A", "R1", "One", "cmdExec"}},
         {"- Second -", "One|&1|R1"}},
        {"a heading at the end of the menu draws nothing",
         {{"Menu_A", "R1", "One", "cmdExec"}, {"Menu_A", "H1", "Last", "ShowDelimiter"}, {"Menu_B", "B1", "Other", "cmdExec"}},
         {"One|&1|R1"}},
        {"a heading at the end of the table draws nothing",
         {{"Menu_A", "R1", "One", "cmdExec"}, {"Menu_A", "H1", "Last", "ShowDelimiter"}},
         {"One|&1|R1"}},
        {"a heading between buttons keeps the numbering",
         {{"Menu_A", "R1", "One", "cmdExec"}, {"Menu_A", "H1", "Part", "ShowDelimiter"}, {"Menu_A", "R2", "Two", "cmdExec"}},
         {"One|&1|R1", "- Part -", "Two|&2|R2"}},
        {"a blank heading hides its label",
         {{"Menu_A", "H1", "", "ShowDelimiter"}, {"Menu_A", "R1", "One", "cmdExec"}},
         {"-<hidden>-", "One|&1|R1"}},
    };
    for (const Case& c : cases) {
        QVector<HomeRow> rows{{"Menu_Switchboard", "A", "Alpha", "NullOp"}};
        rows += c.rows;
        publishHomeRows(rows);
        RecordingSwitchboardView v;
        SwitchboardPresenter p(&v);
        p.Init();
        // shown() reads the fixture's view, so the buttons of this case's own view are copied
        // there.
        view.buttons = v.buttons;
        EXPECT_EQ(shown(), c.expected) << c.name;
        // The index counts headings and buttons alike, the number on a button counts buttons
        // alone: with "One", "- Part -", "Two" the last has index 2 and caption "&2".
        for (int k = 0; k < v.buttons.size(); ++k)
            EXPECT_EQ(v.buttons[k].index, k) << c.name << ": slots follow one another";
        for (const SwitchboardButton& b : v.buttons)
            EXPECT_EQ(b.labelPoints, b.heading ? 14 : 12) << c.name;
    }
}

TEST_F(SwitchboardPresenterTest, HelpButtonsNeedTheColumnAndAValue)
{
    struct Case {
        const char* name;
        bool column;
        const char* helpId;
        bool visible;
    };
    // The last case gives a value but leaves the column out of the record set, so the presenter
    // has to cope with a missing field as well as with an empty one.
    const Case cases[] = {
        {"column and value", true, "300042", true},
        {"column, blank value", true, " ", false},
        {"column, Null", true, nullptr, false},
        {"no column", false, "300042", false},
    };
    for (const Case& c : cases) {
        publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "R1", "One", "cmdExec", nullptr, c.helpId}}, c.column);
        RecordingSwitchboardView v;
        SwitchboardPresenter p(&v);
        p.Init();
        ASSERT_EQ(v.buttons.size(), 1) << c.name;
        EXPECT_EQ(v.buttons[0].helpVisible, c.visible) << c.name;
        // The tag is checked just where the button shows, as a Null HelpId gives no text to
        // compare with.
        if (c.visible) {
            EXPECT_EQ(v.buttons[0].helpTag, QLatin1String(c.helpId)) << c.name;
        }
    }
    // Help does not wait for the timer: the command goes out inside the click, with the button's
    // tag as its argument.
    presenter.cmdHelp_Click(QStringLiteral("300042"));
    EXPECT_EQ(sent->sent, QStringList{"HelpContext [300042]"});
}

// A click stores its command and Timer1_Timer sends it, so the command runs after the click has
// returned. There is one place for it, so R2 replaces R1, and the timer empties it so that the
// next tick sends nothing.
TEST_F(SwitchboardPresenterTest, AClickWaitsForTheTimerAndTheLastClickWins)
{
    publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "R1", "One", "cmdExec"}, {"Menu_A", "R2", "Two", "cmdExec"}});
    presenter.Init();
    // Clears whatever Init() may have sent, leaving the clicks alone to be judged.
    sent->sent.clear();
    presenter.Command_Click(QStringLiteral("R1"));
    presenter.Command_Click(QStringLiteral("R2"));
    EXPECT_TRUE(sent->sent.isEmpty()) << "nothing runs inside the click";
    EXPECT_EQ(view.welcomeUnloads, 2);
    // At least two, where the welcome count is exact: closing the pop-up is not tied to clicks
    // alone.
    EXPECT_GE(view.popupUnloads, 2);
    presenter.Timer1_Timer();
    EXPECT_EQ(sent->sent, QStringList{"R2 []"});
    presenter.Timer1_Timer();
    EXPECT_EQ(sent->sent.size(), 1) << "a command runs once";
    EXPECT_TRUE(presenter.PendingCommand().isEmpty());
}

TEST_F(SwitchboardPresenterTest, TheWindowIsShownOnceAndEachInitStartsAtTheFirstDepartment)
{
    publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"},
                     {"Menu_Switchboard", "B", "Beta", "NullOp"},
                     {"Menu_A", "A1", "One", "cmdExec"},
                     {"Menu_B", "B1", "Two", "cmdExec"}});
    presenter.Init();
    // The numbering starts again in each department, so B1 is "&1" although A1 was too.
    presenter.ShowDepartment(2);
    EXPECT_EQ(shown(), QStringList{"Two|&1|B1"});
    presenter.Init();
    // isShown() answers true after the first showMaximised(), and the second Init() then fills the
    // window without showing it again.
    EXPECT_EQ(view.showCalls, 1);
    EXPECT_EQ(presenter.SelectedDepartment(), 1);
    EXPECT_EQ(shown(), QStringList{"One|&1|A1"});
}

TEST_F(SwitchboardPresenterTest, PicturesComeOnlyFromFilesInTheProgramFolder)
{
    const QString folder = dir.filePath(QStringLiteral("pictures-program"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Pictures")));
    // The ASSERT macros return from the function they stand in and need one without a result, so
    // the lambda returns nothing; a failure in it does not stop the test itself.
    auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // One byte is enough: PictureFile judges where a file lies and does not read it as an image.
    touch(folder + QStringLiteral("/Pictures/a.png"));
    touch(dir.filePath(QStringLiteral("outside.png")));
    // The link's name lies inside the folder but its target does not, so a check of the name alone
    // would accept it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/Pictures/link.png")));
    // The result is a path with links resolved, so the expected one is resolved too; the temporary
    // folder may itself be reached through a link.
    const QString inside = QFileInfo(folder + QStringLiteral("/Pictures/a.png")).canonicalFilePath();
    struct Case {
        const char* name;
        bool allowed;
    };
    // Backslashes count as separators on each platform, both in a good name and in one that climbs
    // out of the folder. Names that are blank, missing, absolute or those of a folder give an
    // empty text, which means no picture.
    const Case cases[] = {
        {"Pictures/a.png", true},
        {"Pictures\\a.png", true},
        {"Pictures/./a.png", true},
        {"", false},
        {"   ", false},
        {"Pictures/missing.png", false},
        {"Pictures", false},
        {"../outside.png", false},
        {"Pictures/../../outside.png", false},
        {"Pictures\\..\\..\\outside.png", false},
        {"/etc/passwd", false},
        {"\\etc\\passwd", false},
        {"C:\\Windows\\a.png", false},
        {"Pictures/link.png", false},
    };
    for (const Case& c : cases) {
        const QString file = SwitchboardPresenter::PictureFile(folder, QString::fromUtf8(c.name));
        if (c.allowed)
            EXPECT_EQ(file, inside) << c.name;
        else
            EXPECT_TRUE(file.isEmpty()) << c.name << " gave " << file.toStdString();
    }
}

TEST_F(SwitchboardPresenterTest, DepartmentPicturesAreNamedInTheProgramFolder)
{
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Pictures")));
    QFile f(program + QStringLiteral("/Pictures/a.png"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Picture names are taken relative to this folder, so it must be set before Init().
    state().ApplicationFolder = program;
    // Built by hand because publishHomeRows has no Picture_FileName column.
    auto rs = HomeMenuRows::create({"Menu", "MenuItem", "Caption", "Title", "Command", "Picture_FileName"},
                                   {{"Menu_Switchboard", "A", "Alpha", rt::Variant::null(), "NullOp", "Pictures/a.png"},
                                    {"Menu_Switchboard", "B", "Beta", rt::Variant::null(), "NullOp", "../Blank.mdb"},
                                    {"Menu_A", "A1", "One", rt::Variant::null(), "cmdExec", rt::Variant::null()}});
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), rs);
    presenter.Init();
    // Department B's name leaves the program folder, so the view is not called for it at all. The
    // file for A can be empty, as the recording view does not open it.
    EXPECT_EQ(view.pictures.size(), 1);
    EXPECT_TRUE(view.pictures.value(1).endsWith(QStringLiteral("/Pictures/a.png")));
}

TEST_F(SwitchboardPresenterTest, DepartmentColumnAndCommandLayout)
{
    struct Case {
        int width, height, label, count;
        bool valid;
        int pitch, picture, top;
    };
    // Eight departments give 8095 / 8 = 1011, cut to 1000, and a picture of 1000 - 300 - 100 =
    // 600. At height 1200 the share would be 250, but the pitch does not go below 400, which
    // leaves 0 for the picture and puts the first top above the panel. A count of 0 gives a layout
    // marked as not valid.
    const Case cases[] = {
        // (8295 - 200) / 4 = 2023 -> 2000; picture min(2000 - 300 - 100, 1530) = 1530; pitch lowered to 2330.
        {2295, 8295, 300, 4, true, 2000, 1530, 500},
        {2295, 8295, 300, 8, true, 1000, 600, 500},
        {2295, 1200, 300, 4, true, 400, 0, -300},
        {2295, 8295, 300, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto l = SwitchboardPresenter::LayoutDepartments(c.width, c.height, c.label, c.count);
        EXPECT_EQ(l.valid, c.valid) << c.count;
        if (!c.valid)
            continue;
        // The pitch is never more than the picture, the label and 500 together. For four
        // departments that is min(2000, 2330) = 2000, and the first top is then (8295 - 200 -
        // 8000) / 2 = 47, under its cap of 500.
        const int pitch = std::min(c.pitch, c.picture + c.label + 500);
        EXPECT_EQ(l.pictureSize, c.picture) << c.count;
        EXPECT_EQ(l.pitch, pitch) << c.count;
        EXPECT_EQ(l.firstTop, std::min((c.height - 200 - c.count * pitch) / 2, 500)) << c.count;
    }
    EXPECT_EQ(SwitchboardPresenter::ArrangeStep(6165, 1080, 5), 750) << "capped";
    // More buttons share the same height, so the step falls below the cap of 750; with no buttons
    // it is 0.
    EXPECT_EQ(SwitchboardPresenter::ArrangeStep(6165, 1080, 10), 418);
    EXPECT_EQ(SwitchboardPresenter::ArrangeStep(6165, 1080, 0), 0);
}

TEST_F(SwitchboardPresenterTest, TheWelcomeComesOnceWhileUsedDBIsBlank)
{
    // The fixture marks the welcome as seen when it opens the copy; this takes the mark away
    // again.
    run("DELETE FROM ZuRez_Parameters WHERE ParamName='UsedDB'");
    publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "A1", "One", "cmdExec"}});
    presenter.Init();
    EXPECT_EQ(sent->sent, QStringList{"cmdDisplayTips []"});
    EXPECT_EQ(view.welcomes, 1);
    // The mark is written by Init() itself, and it is what keeps the welcome from coming back.
    EXPECT_EQ(Clientbook::modGlobals::GetParameter(QStringLiteral("UsedDB")).toString(), "Yes");

    presenter.Init();
    // A second presenter with a fresh view shares nothing with the first but the database, so the
    // memory has to lie there.
    RecordingSwitchboardView other;
    SwitchboardPresenter later(&other);
    later.Init();
    EXPECT_EQ(sent->sent.size(), 1) << "never again on this database";
    EXPECT_EQ(view.welcomes + other.welcomes, 1);
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

TEST_F(SwitchboardPresenterTest, AReplicaSaysSoAtEveryOpening)
{
    // Written in small letters, so the test also shows that the value counts in that spelling.
    run("UPDATE ZuRez_Parameters SET ParamValue='yes' WHERE ParamName='IsReplica'");
    publishHomeRows({{"Menu_Switchboard", "A", "Alpha", "NullOp"}, {"Menu_A", "A1", "One", "cmdExec"}});
    presenter.Init();
    // Unlike the welcome, the notice keeps no mark, so the second Init() on the same presenter
    // repeats it.
    presenter.Init();
    const QString text = QStringLiteral("This database is a replica. You can modify the data\nbut not add new records");
    EXPECT_EQ(host.messageBox->prompts, (QStringList{text, text}));
    EXPECT_EQ(host.messageBox->styles.value(0), 0) << "an OK button";
    // The welcome stays away because the fixture's UsedDB mark is left in place here.
    EXPECT_EQ(view.welcomes, 0);
}

}  // namespace
