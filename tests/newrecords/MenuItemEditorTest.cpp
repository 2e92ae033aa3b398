// The editor of user reports (menu rows): the place of a new report in its menu, a report moved to
// another menu, the kind of report kept, and rows written with literals whatever their texts hold.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditMenuItem.h"
#include "datalib/engine/ObjGeneral.h"
#include "platform/runtime/RuntimeError.h"

using Clientbook::clsEditMenuItem;

// Runs the editor against seeded rows in menus M and N, and reads most results back with plain
// queries, not from the editor's own fields. A test binds an editor with editorOn, starts AddNew
// or Edit, changes fields through type or hold, and then calls Update or Delete. Typing brings the
// editor's rules into play, such as numbering once a menu is chosen, while hold sets a value
// without the command rule refusing it.
class MenuItemEditorTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        // Menu M holds places 10, 30 and 40. Item_S_10 sits in M despite its name, so the next
        // place has to come from Menu and Seq_No, not from the item names. It is also the one row
        // with the statistics command.
        open({QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) VALUES "
                             "('Item_M_10', 'M', 10, 'First', 'First', 'cmdListView', 'get (Num_Customer) @() by (City), ()', -1), "
                             "('Item_M_40', 'M', 40, 'Sales', 'Sales', 'cmdListView', 'get (Num_Sale) @() by (Customer), ()', -1), "
                             "('Item_S_10', 'M', 30, 'Pivot', 'Pivot', 'cmdStatsView', 'get (Num_Sale) @() by (Customer), ()', -1), "
                             "('Item_N_20', 'N', 20, 'Other', 'Other', 'cmdListView', 'get (Num_Sale) @() by (Customer), ()', -1)")});
        sent = recordCommands();
        boxes().prompts.clear();
    }
    // A name without a row, such as "nothing", gives an editor over an empty record set, which is
    // where the AddNew tests start.
    std::shared_ptr<clsEditMenuItem> editorOn(const QString& item)
    {
        auto ed = clsEditMenuItem::create();
        bind(ed, recordSet(QStringLiteral("SELECT MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport, FunctionGroup "
                                          "FROM ZuRez_Menus WHERE MenuItem='") + item + "'"));
        return ed;
    }
    QString row(const QString& item) const
    {
        const auto r = QX_LibGlobals::QX_DB()->OpenRecordset(
            QStringLiteral("SELECT Menu, Seq_No, Title, Caption, Command, IsUserReport FROM ZuRez_Menus WHERE MenuItem=") +
                OP_Lib::OP_WrapForSQL(10, rt::Variant(item)),
            dao::dbOpenSnapshot);
        if (r->Eof())
            return QStringLiteral("<none>");
        QStringList parts;
        for (int i = 0; i < 6; ++i)
            parts << (r->value(i).isNull() ? QStringLiteral("<null>") : r->value(i).toInvariantString());
        return parts.join(QStringLiteral("|"));
    }
    std::shared_ptr<SentCommands> sent;
};

TEST_F(MenuItemEditorTest, ANewReportTakesTheNextPlaceOfItsMenu)
{
    auto ed = editorOn(QStringLiteral("nothing"));
    for (int i = 1; i <= ed->Fields()->Count(); ++i)
        EXPECT_TRUE(ed->Fields()->item(i)->isMandatory()) << ed->Fields()->item(i)->Name().toStdString();
    ASSERT_NE(member(*ed, "Menu")->SelectDesc(), nullptr);
    ed->AddNew(nullptr);
    // Until a menu is chosen only Menu is open to typing, since the place and the name both depend
    // on it.
    for (int i = 1; i <= ed->Fields()->Count(); ++i)
        EXPECT_EQ(ed->Fields()->item(i)->isUpdateable(), ed->Fields()->item(i)->Name() == QLatin1String("Menu"))
            << ed->Fields()->item(i)->Name().toStdString();
    type(*ed, "Menu", rt::Variant(QStringLiteral("M")));
    // The highest place in M is 40 and a new report goes ten past it: 40 + 10 = 50, which also
    // ends the name.
    EXPECT_EQ(number(*ed, "Seq_No"), 50);
    EXPECT_EQ(text(*ed, "MenuItem"), QStringLiteral("Item_M_50"));
    EXPECT_TRUE(member(*ed, "Command")->isUpdateable());
    EXPECT_TRUE(member(*ed, "Caption")->isUpdateable());
    EXPECT_FALSE(member(*ed, "MenuItem")->isUpdateable()) << "the name is made, not typed";

    hold(*ed, "Caption", rt::Variant(QStringLiteral("Bob's \"best\" report")));
    hold(*ed, "Command", rt::Variant(QStringLiteral("cmdListView")));
    ed->Update();
    // The test sets no Title; it follows Caption. The last column reads 1 for a row the editor
    // inserts, whereas the seeded rows hold -1.
    EXPECT_EQ(row(QStringLiteral("Item_M_50")), QStringLiteral("M|50|Bob's \"best\" report|Bob's \"best\" report|cmdListView|1"));

    // Saved again, the same row is updated.
    hold(*ed, "Caption", rt::Variant(QStringLiteral("Best report")));
    ed->Update();
    EXPECT_EQ(row(QStringLiteral("Item_M_50")), QStringLiteral("M|50|Best report|Best report|cmdListView|1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu='M'"), 4);
}

TEST_F(MenuItemEditorTest, AMenuWithoutRowsStartsAtTen)
{
    auto ed = editorOn(QStringLiteral("nothing"));
    ed->AddNew(nullptr);
    // Put into a statement unescaped, this text would close its literal at the apostrophe and run
    // the DELETE; the row count below would then not rise by exactly one.
    type(*ed, "Menu", rt::Variant(QStringLiteral("Q'; DELETE FROM ZuRez_Menus; --")));
    EXPECT_EQ(number(*ed, "Seq_No"), 10);
    EXPECT_EQ(text(*ed, "MenuItem"), QStringLiteral("Item_Q'; DELETE FROM ZuRez_Menus; --_10"));
    hold(*ed, "Caption", rt::Variant(QStringLiteral("x")));
    hold(*ed, "Command", rt::Variant(QStringLiteral("cmdListView")));
    const int before = count("SELECT COUNT(*) FROM ZuRez_Menus");
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus"), before + 1);
    EXPECT_EQ(row(QStringLiteral("Item_Q'; DELETE FROM ZuRez_Menus; --_10")).section(QLatin1Char('|'), 0, 1),
              QStringLiteral("Q'; DELETE FROM ZuRez_Menus; --|10"));
}

TEST_F(MenuItemEditorTest, AReportMovedToAnotherMenuIsRenamedInItsRow)
{
    auto ed = editorOn(QStringLiteral("Item_M_40"));
    ed->Edit();
    EXPECT_EQ(ed->KeptCommand(), QStringLiteral("cmdListView"));
    type(*ed, "Menu", rt::Variant(QStringLiteral("N")));
    // The name follows the new menu: the highest place in N is 20, so the report gets place 30
    // there.
    EXPECT_EQ(text(*ed, "MenuItem"), QStringLiteral("Item_N_30"));
    const int before = count("SELECT COUNT(*) FROM ZuRez_Menus");
    // The key itself changes, so the update has to find the row by its old name, Item_M_40. An
    // unchanged count and a missing old name together show a rename, not an insert.
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus"), before);
    EXPECT_EQ(row(QStringLiteral("Item_M_40")), QStringLiteral("<none>"));
    EXPECT_EQ(row(QStringLiteral("Item_N_30")), QStringLiteral("N|30|Sales|Sales|cmdListView|-1"));
    EXPECT_EQ(scalar("SELECT Params FROM ZuRez_Menus WHERE MenuItem='Item_N_30'").toString(),
              QStringLiteral("get (Num_Sale) @() by (Customer), ()"));
}

TEST_F(MenuItemEditorTest, TheKindOfReportStays)
{
    struct Case {
        const char* item;
        const char* command;
        const char* refused;  // the message, or "" when the row is saved and its definition opened
    };
    // The rule asks whether the command is the statistics one, without regard to case: a list row
    // may become cmdListEdit, and "cmdstatsview" is no change for Item_S_10.
    const Case cases[] = {
        {"Item_S_10", "cmdListView", "Cannot change report type"},  // 18002
        {"Item_M_40", "cmdStatsView", "Cannot change report type"}, // 18001
        {"Item_M_40", "cmdListEdit", ""},
        {"Item_S_10", "cmdstatsview", ""},
    };
    for (const Case& c : cases) {
        sent->sent.clear();
        boxes().prompts.clear();
        auto ed = editorOn(QString::fromUtf8(c.item));
        ed->Edit();
        type(*ed, "Command", rt::Variant(QString::fromUtf8(c.command)));
        if (*c.refused) {
            EXPECT_EQ(boxes().prompts, QStringList{QString::fromUtf8(c.refused)}) << c.item << " " << c.command;
            EXPECT_TRUE(member(*ed, "Command")->isError());
            EXPECT_TRUE(sent->sent.isEmpty());
            continue;
        }
        EXPECT_TRUE(boxes().prompts.isEmpty());
        // The order counts: the save is sent before ReportEdit, which finds the row by its
        // MenuItem.
        EXPECT_EQ(sent->sent, (QStringList{QStringLiteral("cmdSave []"),
                                           QStringLiteral("ReportEdit [(MenuItem=\"") + c.item + QStringLiteral("\")]")}))
            << c.item;
    }
    // Both numbers, from the rule itself.
    auto stats = editorOn(QStringLiteral("Item_S_10"));
    stats->Edit();
    // Typing turns the refusal into a prompt that shows no number. With hold the value is only
    // set, and calling CommandRule directly lets the error be caught with its number.
    hold(*stats, "Command", rt::Variant(QStringLiteral("cmdListView")));
    try {
        stats->CommandRule();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18002);
    }
    auto list = editorOn(QStringLiteral("Item_M_40"));
    list->Edit();
    hold(*list, "Command", rt::Variant(QStringLiteral("cmdStatsView")));
    try {
        list->CommandRule();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 18001);
    }
}

TEST_F(MenuItemEditorTest, TheFunctionGroupIsWrittenAndDeleteRemovesTheRow)
{
    auto ed = editorOn(QStringLiteral("Item_M_10"));
    ed->Edit();
    hold(*ed, "FunctionGroup", rt::Variant(7));
    const QStringList statements = ed->UpdateStatements();
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements[0].startsWith(QStringLiteral("UPDATE ZuRez_Menus SET \r\nMenuItem='Item_M_10', \r\nMenu='M'"))) << statements[0].toStdString();
    ed->Update();
    EXPECT_EQ(scalar("SELECT FunctionGroup FROM ZuRez_Menus WHERE MenuItem='Item_M_10'").toLong(), 7);
    ed->Delete();
    EXPECT_EQ(row(QStringLiteral("Item_M_10")), QStringLiteral("<none>"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ZuRez_Menus WHERE Menu='M'"), 2);
}
