// The sub-menu window on the template database: the rows of one menu from ZuRez_Menus as numbered
// buttons with the window sized to them, the menu name kept a text literal, a click that closes the
// parameter windows and runs the row, and the commands that open it with the menu row being run.
#include "home/HomeFakes.h"

#include "contacts/app/Switchboard2Presenter.h"
#include "contacts/app/frmSwitchboard.h"
#include "contacts/app/frmSwitchboard2.h"
#include "datalib/expr/OP_Lib.h"
#include <QApplication>
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

using Clientbook::Switchboard2Presenter;

namespace {

// Adds a pop-up menu to the template copy and a main window to open it in. Some tests drive the
// presenter on a recording view, the last one drives the real windows through the commands.
class Switchboard2Test : public HomeFixture {
protected:
    void SetUp() override
    {
        // The rows have to join statements before the base SetUp, which opens the copy with them.
        // They are listed out of Seq_No order so that the sorting shows, and the MenuCaption row
        // has the lowest number, so it would come first if it were not left out.
        statements << QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES "
                                     "('PopTop', 'Menu_Pop', 5, 'Pop-up', 'MenuCaption'), "
                                     "('Pop2', 'Menu_Pop', 20, 'Second', 'cmdExec'), "
                                     "('Pop1', 'Menu_Pop', 10, 'First', 'cmdExec'), "
                                     "('Pop3', 'Menu_Pop', 30, 'Third', 'cmdExec'), "
                                     "('Opener', 'Menu_None', 10, 'Open the pop-up', 'ShowSwitchboard3')");
        HomeFixture::SetUp();
        area = std::make_unique<QMdiArea>();
        area->resize(900, 600);
        area->show();
        KGUI_Interface::instance().setMainWindow(KGUI_QtWindow::create(area.get()));
    }
    void TearDown() override
    {
        // The home screen goes before the area it sits in, and takes a pop-up still open with it,
        // since the pop-up is its child.
        if (auto* home = Clientbook::frmSwitchboard::Current()) {
            home->Unload();
            delete home;
        }
        QApplication::processEvents();
        KGUI_Interface::instance().setMainWindow(nullptr);
        area.reset();
        HomeFixture::TearDown();
    }
    // Publishes a text as a constant in a global, the form in which the commands that open the
    // pop-up look for the name and title of the row being run.
    static void constant(const char* name, const QString& value)
    {
        QX_LibGlobals2::QX_SetGlobal(QLatin1String(name), OP_Lib::OP_FormConstant(rt::Variant(value), -1));
    }
    RecordingSwitchboard2View view;
    std::unique_ptr<QMdiArea> area;
};

TEST_F(Switchboard2Test, TheRowsOfTheMenuBecomeNumberedButtons)
{
    Switchboard2Presenter popup(&view);
    // Init takes the name by reference and empties it, so it needs a variable and cannot be used
    // twice.
    QString menu = QStringLiteral("Menu_Pop");
    ASSERT_TRUE(popup.Init(menu, true));
    EXPECT_TRUE(menu.isEmpty()) << "the caller's menu name is cleared";
    ASSERT_EQ(view.rows.size(), 3) << "the MenuCaption row is left out";
    EXPECT_EQ(view.rows[0].label, "First");
    EXPECT_EQ(view.rows[0].caption, "&1");
    EXPECT_EQ(view.rows[2].caption, "&3");
    EXPECT_EQ(view.rows[2].tag, "Pop3");
    // Three rows take two steps of 400 between them, one fewer than the rows: 600 + 800 + 375 +
    // 600 = 2375 twips.
    EXPECT_EQ(view.height, 600 + 2 * 400 + 375 + 600);
    EXPECT_TRUE(popup.closeAfterSelect());

    RecordingSwitchboard2View other;
    Switchboard2Presenter pattern(&other);
    // The name goes into a Like condition, so "Menu_P*" finds the three rows of Menu_Pop.
    QString like = QStringLiteral("Menu_P*");
    ASSERT_TRUE(pattern.Init(like, false));
    EXPECT_EQ(other.rows.size(), 3) << "the name is a pattern";
}

// The digits name the first nine buttons; from the tenth on the label takes a letter of its own and
// the number alone stays on the button ("&10" gave Alt+1 to two buttons).
TEST_F(Switchboard2Test, FromTheTenthButtonTheLabelHoldsTheKey)
{
    // Rows 4 to 9 get Seq_No 40 to 90 and so follow the three from SetUp; the two added after them
    // at 100 and 110 make eleven.
    for (int n = 4; n <= 9; ++n)
        run(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('Pop%1', 'Menu_Pop', %2, "
                           "'Row %1', 'cmdExec')")
                .arg(n)
                .arg(n * 10));
    run("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) VALUES ('Pop10', 'Menu_Pop', 100, 'Tenth & last', "
        "'cmdExec'), ('Pop11', 'Menu_Pop', 110, 'Twelve', 'cmdExec')");
    Switchboard2Presenter popup(&view);
    QString menu = QStringLiteral("Menu_Pop");
    ASSERT_TRUE(popup.Init(menu, true));
    ASSERT_EQ(view.rows.size(), 11);
    // Row numbers start at 0, so row 9 is the tenth button. Its label takes T, and the "&" of its
    // own text is doubled so that it shows as a character. "Twelve" finds T taken and moves on to
    // w.
    const struct {
        int row;
        const char* caption;
        const char* label;
        bool labelKey;
    } cases[] = {{0, "&1", "First", false},
                 {8, "&9", "Row 9", false},
                 {9, "10", "&Tenth && last", true},
                 {10, "11", "T&welve", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(view.rows[c.row].caption, c.caption);
        EXPECT_EQ(view.rows[c.row].label, c.label);
        EXPECT_EQ(view.rows[c.row].labelKey, c.labelKey);
    }
}

TEST_F(Switchboard2Test, TheMenuNameStaysATextLiteral)
{
    // The exact statement is compared because it does three jobs: it quotes the name, leaves out
    // the caption row and sets the order of the numbers.
    EXPECT_EQ(Switchboard2Presenter::MenuSql(QStringLiteral("Menu_Pop")),
              "SELECT * FROM ZuRez_Menus WHERE Menu Like 'Menu_Pop' AND Command <> 'MenuCaption' ORDER By Menu, Seq_No");
    // A quote inside the name must not end the literal. If it did, the second name would match all
    // menus and fill the rows; as plain text none of the three names a menu, and Init still
    // succeeds.
    for (const QString& name : {QStringLiteral("Menu_O'Brien"), QStringLiteral("x' OR Menu Like '*"), QStringLiteral("';DROP TABLE ZuRez_Menus;--")}) {
        RecordingSwitchboard2View v;
        Switchboard2Presenter popup(&v);
        QString menu = name;
        ASSERT_TRUE(popup.Init(menu, false)) << name.toStdString();
        EXPECT_TRUE(v.rows.isEmpty()) << name.toStdString();
        EXPECT_EQ(v.height, 0) << "no rows leave the height";
    }
    // The table still has its rows after the third name.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM ZuRez_Menus").toLong(), 0);
}

TEST_F(Switchboard2Test, AClickClosesTheParameterWindowsAndRunsTheRow)
{
    for (bool closeAfter : {false, true}) {
        RecordingSwitchboard2View v;
        Switchboard2Presenter popup(&v);
        QString menu = QStringLiteral("Menu_Pop");
        ASSERT_TRUE(popup.Init(menu, closeAfter));
        sent->sent.clear();
        popup.Command_Click(QStringLiteral("Pop2"));  // the recording view does not unload itself
        // The row's MenuItem is sent as the command, not its Command column: Pop2 goes out
        // although that column says cmdExec. The closing commands come first, so that the row does
        // not start with the old parameter windows open.
        EXPECT_EQ(sent->sent, (QStringList{"cmdClose []", "cmdCloseParmScreen []", "Pop2 []"}));
        EXPECT_EQ(v.unloads, closeAfter ? 1 : 0);
    }
}

TEST_F(Switchboard2Test, TheCommandsOpenThePopUpOfTheRowBeingRun)
{
    struct Case {
        const char* command;
        bool closeAfter;
    };
    for (const Case c : {Case{"ShowSwitchboard3", true}, Case{"ShowSwitchboard2", false}}) {
        // The row's name leads to its menu: "Pop" opens Menu_Pop. TitleStr becomes the heading
        // inside the window, while the window title comes from the caption of the row Pop.
        constant("curMenuName", QStringLiteral("Pop"));
        constant("TitleStr", QStringLiteral("Things to do"));
        // The update serves a row that is already there and the insert adds it when there is none,
        // so the second round sets the caption again without adding a second row.
        run("UPDATE ZuRez_Menus SET Caption='The pop-up' WHERE MenuItem='Pop'");
        run("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command) SELECT 'Pop', 'Menu_None', 1, 'The pop-up', "
            "'ShowSwitchboard3' WHERE NOT EXISTS (SELECT * FROM ZuRez_Menus WHERE MenuItem='Pop')");
        // No home screen has been opened in the first round, so the command has to create it too,
        // as the owner of the pop-up.
        EXPECT_TRUE(exec(c.command)) << c.command;
        auto* home = Clientbook::frmSwitchboard::Current();
        ASSERT_TRUE(home) << c.command;
        auto* popup = home->Switchboard2();
        ASSERT_TRUE(popup) << c.command;
        EXPECT_EQ(popup->Presenter().closeAfterSelect(), c.closeAfter) << c.command;
        EXPECT_EQ(popup->TitleStr->text(), "Things to do");
        EXPECT_EQ(popup->windowTitle(), "The pop-up");
        ASSERT_EQ(popup->Command.size(), 3);
        EXPECT_EQ(popup->lblCommand[1]->text(), "Second");
        // Twips become pixels at 15 to one: 2375 / 15 gives 158, the rest being dropped.
        EXPECT_EQ(popup->height(), (600 + 2 * 400 + 375 + 600) / 15);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_FALSE(popup->isModal());
        EXPECT_EQ(popup->parentWidget(), home) << "owned by the home screen";
        sent->sent.clear();
        popup->Command[2]->click();
        // Unloading the pop-up closes the parameter windows again, before the row runs.
        const QStringList closing{"cmdClose []", "cmdCloseParmScreen []"};
        // ShowSwitchboard3 gives five entries, with the closing pair twice, and ShowSwitchboard2
        // gives three.
        EXPECT_EQ(sent->sent, closing + (c.closeAfter ? closing : QStringList()) + QStringList{"Pop3 []"}) << c.command;
        // The pop-up's removal is finished by the event loop, so events run before the home screen
        // is asked whether it still has one.
        QApplication::processEvents();
        EXPECT_EQ(home->Switchboard2() != nullptr, !c.closeAfter) << c.command;
    }
}

}  // namespace
