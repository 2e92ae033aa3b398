// The clause controls made by name and the value picker hosting them, offscreen: the members each
// control answers, the picker's size, OK, a blank OK refused, a double click acting as OK (and still
// heard after a refused one), the focus and keys of its list, Cancel, and the small dialogs.
#include "clauses/ClausesSupport.h"
#include "framework/clauses/Edit_ClauseHandle.h"
#include "framework/clauses/Edit_ClausePresenter.h"
#include "framework/clauses/Edit_ClauseWidgets.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/KGUI_SelectValuesWindow.h"
#include "framework/clauses/frmEditExpression.h"
#include "framework/clauses/frmSelectBoolean.h"
#include "framework/clauses/frmSelectValues.h"
#include "platform/runtime/FakeHostServices.h"
#include "platform/widgets/SSDBGrid.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using namespace clausestest;

// Each test gets a new fixture, so the recorded prompts and the fake application start fresh. What
// the tests share is global: the field dictionary, the application and the component registry that
// creates controls by name. Most tests fill a picker through SetParam, act on its grid or buttons,
// then read OK_Pressed and Param.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration has to come before any control is requested by name, whether directly from
        // the registry or by way of SetParam.
        registerClauseControls();
        QX_LibGlobals::setQX_Fields(makeDictionary({"City", "Region", "Phone"}, {makeField("Customer", true, true)}));
        QX_LibGlobals::setQX_Application(app);
    }
    void TearDown() override
    {
        // Both globals are cleared so that the next test cannot see this one's fields or keep
        // using its application.
        QX_LibGlobals::setQX_Fields(nullptr);
        QX_LibGlobals::setQX_Application(nullptr);
    }
    // Reaches the grid inside the hosted control. The result is null when the picker hosts nothing
    // or another kind of control, so callers assert on it before marking rows.
    static std::shared_ptr<SSDBGrid> gridOf(frmSelectValues& picker)
    {
        auto* control = dynamic_cast<Edit_ListOfValues*>(picker.Ctl1());
        return control ? control->LstFrom()->grid() : nullptr;
    }

    // Collects the messages that would otherwise appear in a box. Tests count its prompts to tell
    // a refused OK from an accepted one.
    rt::FakeHost host;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

// Calls go by member name through the handle, not the widget, because the handle decides which
// members exist. A listed member must be readable; a lacking one must fail with error 438 when
// assigned, not be silently ignored.
TEST_F(PickerTest, EachControlIsMadeByNameAndAnswersItsMembers)
{
    const struct {
        const char* type;
        QStringList answers;
        QStringList lacks;
    } cases[] = {
        {"DataClause", {"GetTips", "ParamText", "DataDisplayed"}, {"ParamSpec", "MenuName", "SelectType"}},
        {"BreakByClause", {"GetTips", "ParamText", "DataDisplayed"}, {"ParamSpec", "MenuName", "SelectType"}},
        {"ListOfValues", {"SelectType", "DataDisplayed"}, {"ParamSpec", "MenuName", "GetTips", "ParamText"}},
        {"Infiles", {"DataDisplayed"}, {"ParamSpec", "MenuName", "GetTips", "SelectType"}},
        {"OutFile", {"DataDisplayed"}, {"ParamSpec", "MenuName", "GetTips", "SelectType"}},
    };
    for (const auto& c : cases) {
        // The type name is used twice: "DataClause" is created as "Orvo2.Edit_DataClause", and its
        // handle then reports "Edit_DataClause".
        const QString id = QStringLiteral("Orvo2.Edit_") + QLatin1String(c.type);
        const auto handle = std::dynamic_pointer_cast<Edit_ClauseHandle>(rt::ComponentRegistry::instance().create(id));
        ASSERT_TRUE(handle) << c.type;
        ASSERT_TRUE(handle->control());
        EXPECT_EQ(handle->TypeName(), QStringLiteral("Edit_") + QLatin1String(c.type));
        EXPECT_TRUE(rt::CallByName(handle, "Notification", rt::CallType::Get).isObject()) << c.type;
        for (const QString& member : c.answers)
            EXPECT_NO_THROW(rt::CallByName(handle, member, rt::CallType::Get)) << c.type << " " << member.toStdString();
        for (const QString& member : c.lacks) {
            try {
                rt::CallByName(handle, member, rt::CallType::Let, {rt::Variant(QStringLiteral("x"))});
                // Reached only if the assignment succeeded, which would mean the control accepts a
                // member it should lack.
                ADD_FAILURE() << c.type << " " << member.toStdString();
            } catch (const rt::RuntimeError& e) {
                EXPECT_EQ(e.number(), 438) << c.type << " " << member.toStdString();
            }
        }
    }
}

// SetParam takes the current value, the control's type, the values to list and the select type, in
// that order. The current value must already be marked when the picker is ready.
TEST_F(PickerTest, ThePickerFitsItsControlAndOkTakesTheMarkedValues)
{
    frmSelectValues picker;
    picker.SetParam(rt::Variant(rt::ObjectPtr(listOf({"Region"}))), "ListOfValues", listOf({"City", "Region", "Phone"}), "List");
    QWidget* ctl = picker.Ctl1();
    ASSERT_TRUE(ctl);
    EXPECT_EQ(ctl->objectName(), "Ctl1");
    EXPECT_EQ(picker.windowTitle(), "Select values");
    // The control starts at px(100), so an extra px(200) of width leaves about the same margin on
    // its right. The height also has to hold the button, which sits below the control.
    EXPECT_EQ(picker.width(), ctl->width() + Edit_ClauseWidgets::px(200));
    EXPECT_EQ(picker.height(), ctl->height() + Edit_ClauseWidgets::px(500) + picker.CommandOK->height());
    EXPECT_EQ(ctl->x(), Edit_ClauseWidgets::px(100));
    EXPECT_GT(picker.CommandOK->y(), ctl->y() + ctl->height());
    const auto grid = gridOf(picker);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->SelBookmarks().Count(), 1);
    // Row 1 is City, marked after Region in row 2. The values come back in the order of marking,
    // hence "(Region, City)" and not the order of the list.
    grid->SelBookmarks().Add(rt::Variant(1));
    picker.CommandOK->click();
    EXPECT_TRUE(picker.OK_Pressed());
    EXPECT_EQ(textOf(picker.Param()), "(Region, City)");
    EXPECT_TRUE(host.messageBox->prompts.isEmpty());
}

// A fixed list opens with no row marked and no row marker, so OK finds nothing to take. Refusal
// shows one prompt per attempt and leaves the flag false.
TEST_F(PickerTest, ABlankOkIsRefusedAndDoubleClicksAreStillHeard)
{
    frmSelectValues picker;
    picker.SetParam(rt::Variant(), "ListOfValues", listOf({"City", "Region"}), "Constant");
    const auto grid = gridOf(picker);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->SelectTypeRow(), 1);
    picker.CommandOK->click();
    EXPECT_FALSE(picker.OK_Pressed());
    ASSERT_EQ(host.messageBox->prompts.size(), 1);
    EXPECT_EQ(host.messageBox->prompts.first(), "Please select a non-blank value");
    // A double click with nothing marked is refused the same way, and the picker keeps listening.
    grid->DblClick.raise();
    EXPECT_FALSE(picker.OK_Pressed());
    EXPECT_EQ(host.messageBox->prompts.size(), 2);
    EXPECT_TRUE(picker.HearsDoubleClicks());
    grid->SelBookmarks().Add(rt::Variant(2));
    // Raising the grid's own event exercises the whole path from grid to picker. With row 2 marked
    // the same event is now accepted, and the picker stops listening once it has its value.
    grid->DblClick.raise();
    EXPECT_TRUE(picker.OK_Pressed());
    EXPECT_EQ(textOf(picker.Param()), "(Region)");
    EXPECT_FALSE(picker.HearsDoubleClicks());
}

// The picker opens with the focus in its list; Tab leaves the list for OK (the list is one stop), and
// Return in the list chooses the marked row as OK does.
TEST_F(PickerTest, ThePickerOpensWithTheFocusInItsListWhereReturnChooses)
{
    frmSelectValues picker;
    picker.SetParam(rt::Variant(), "ListOfValues", listOf({"City", "Region", "Phone"}), "Constant");
    auto* control = dynamic_cast<Edit_ListOfValues*>(picker.Ctl1());
    ASSERT_TRUE(control);
    picker.show();
    picker.activateWindow();
    // Qt reports no focus widget until one of the application's windows is active, so the focus
    // checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    EXPECT_EQ(QApplication::focusWidget(), control->LstFrom());
    QTest::keyClick(control->LstFrom(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker.CommandOK);
    QTest::keyClick(picker.CommandOK, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), control->LstFrom());
    // This moves the row marker without marking the row. With nothing marked, the list reads the
    // row that carries the marker, so Return yields Region.
    control->LstFrom()->grid()->setBookmark(rt::Variant(2));
    QTest::keyClick(control->LstFrom(), Qt::Key_Return);
    EXPECT_TRUE(picker.OK_Pressed());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(textOf(picker.Param()), "(Region)");
}

// The window object and its form have separate lifetimes: Cancel only hides the form, while Unload
// drops it. The window can still be asked about its visibility afterwards.
TEST_F(PickerTest, CancelLeavesOkUnpressedAndTheWindowCanBeUnloaded)
{
    auto window = std::dynamic_pointer_cast<KGUI_SelectValuesWindow>(rt::ComponentRegistry::instance().create("Orvo2.frmSelectValues"));
    ASSERT_TRUE(window);
    window->SetParam(rt::Variant(rt::ObjectPtr(listOf({"City"}))), "ListOfValues", listOf({"City", "Region"}), "List");
    window->Show();
    EXPECT_TRUE(window->Visible());
    window->form()->CommandCancel->click();
    EXPECT_FALSE(window->Visible());
    EXPECT_FALSE(window->OK_Pressed());
    // City was passed in as the current value, yet Param holds nothing after Cancel. Callers must
    // check OK_Pressed before using the result.
    EXPECT_TRUE(window->Param().isNothing());
    window->Unload();
    EXPECT_FALSE(window->form());
    EXPECT_FALSE(window->Visible());
}

// The failure surfaces from SetParam itself, before anything is shown, as a runtime error that the
// caller can catch.
TEST_F(PickerTest, AnUnknownTypeNameFailsToTheCaller)
{
    frmSelectValues picker;
    EXPECT_THROW(picker.SetParam(rt::Variant(), "NoSuchClause", nullptr, QString()), rt::RuntimeError);
}

// Drives both ways of adding to the selection: moving a listed field across, and typing an
// expression in a modal dialog.
TEST_F(PickerTest, TheDataControlsButtonsMoveFieldsAndInsertATypedExpression)
{
    // Modal dialogs run their own loop, as on the desktop.
    KGUI_Dialogs::setShower([](const KGUI_WindowPtr& window, bool, const KGUI_WindowPtr&) {
        // exec blocks until the dialog closes, so the click that opens it does not return before
        // the user, here a timer, has answered.
        if (auto* dialog = qobject_cast<QDialog*>(window->qObject()))
            dialog->exec();
    });
    const auto handle = std::dynamic_pointer_cast<Edit_ClauseHandle>(rt::ComponentRegistry::instance().create("Orvo2.Edit_DataClause"));
    ASSERT_TRUE(handle);
    auto* control = dynamic_cast<Edit_DataClause*>(handle->control());
    ASSERT_TRUE(control);
    rt::CallByName(handle, "DataDisplayed", rt::CallType::Set, {rt::Variant(rt::ObjectPtr(listOf({"City", "Region", "Phone"})))});
    rt::CallByName(handle, "DataSelected", rt::CallType::Set, {rt::Variant(rt::ObjectPtr(listOf({"City"})))});
    // City is already selected and so has left this list. The remaining rows are Region and Phone,
    // which makes row 2 Phone.
    control->lst()->grid()->SelBookmarks().Add(rt::Variant(2));  // Phone
    control->button("cmd_Include")->click();
    EXPECT_EQ(textOf(Edit_ClausePresenter::expressionOf(rt::CallByName(handle, "DataSelected", rt::CallType::Get))), "(City, Phone)");

    bool seen = false;
    // Queued before the click because the click blocks. The timer fires inside the dialog's own
    // event loop, finds the visible dialog among the top-level windows, fills it in and presses
    // OK.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<frmEditExpression*>(w); dialog && dialog->isVisible()) {
                seen = true;
                dialog->txtExpr->setPlainText("Region + 1");
                dialog->cmdOK->click();
            }
    });
    control->findChild<QPushButton*>("cmdInsert")->click();
    EXPECT_TRUE(seen);
    // The expression lands between City and Phone, not at the end. Removing blanks keeps the check
    // independent of how the expression is spaced when turned into text.
    EXPECT_EQ(textOf(Edit_ClausePresenter::expressionOf(rt::CallByName(handle, "DataSelected", rt::CallType::Get))).remove(' '),
              "(City,Region+1,Phone)");
    // The shower is shared by the whole process, so it is reset for the tests that follow.
    KGUI_Dialogs::setShower(nullptr);
}

// Both dialogs are shown without a modal loop, so the test can click their buttons directly.
// Closing only hides them, and their choices stay readable.
TEST_F(PickerTest, TheYesNoAndExpressionDialogsKeepTheirOkFlag)
{
    frmSelectBoolean yesNo;
    EXPECT_EQ(yesNo.windowTitle(), "Select value");
    yesNo.opt_Yes->setChecked(true);
    yesNo.show();
    yesNo.CommandCancel->click();
    EXPECT_FALSE(yesNo.OK_Pressed);
    EXPECT_FALSE(yesNo.isVisible());
    // Cancel does not undo the choice: Yes stays checked, and only the flag tells the caller to
    // disregard it.
    EXPECT_TRUE(yesNo.opt_Yes->isChecked());
    yesNo.show();
    // Choosing No also unchecks Yes, so reading the Yes button alone gives the answer.
    yesNo.Opt_No->click();
    yesNo.CommandOK->click();
    EXPECT_TRUE(yesNo.OK_Pressed);
    EXPECT_FALSE(yesNo.opt_Yes->isChecked());

    frmEditExpression expression;
    EXPECT_EQ(expression.windowTitle(), "Edit Expression");
    expression.txtExpr->setPlainText("City + 1");
    expression.show();
    expression.cmdOK->click();
    EXPECT_TRUE(expression.OK_Pressed);
    EXPECT_FALSE(expression.isVisible());
    EXPECT_EQ(expression.txtExpr->toPlainText(), "City + 1");
}

}  // namespace
