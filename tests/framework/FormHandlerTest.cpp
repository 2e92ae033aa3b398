// The form handler of a framework window: window keys, registration and menu binding at Load, a
// user's close turned into the delayed "cmdClose", unregistration at Unload, arrangement requests,
// "cmdFreeze", key passing to the MDI extender, and the members published by name.
#include "framework/RoadWindowFakes.h"
#include "framework/core/modCommands.h"
#include "framework/enquiry/KGUI_EnquiryLibrary.h"
#include "platform/runtime/Components.h"
#include <QRegularExpression>

namespace {

// Most tests here start from loaded(), raise events or commands on the fake window, and then read
// the outcome from the window, from its handler and from the shared state behind fs(). The handler
// only marks work as pending there, so a test that wants the work done has to call
// modCommands::OnIdle() itself.
class FormHandlerTest : public EnquiryRoadFixture {
protected:
    // A window bound to a new handler and loaded, made the active window.
    std::pair<std::shared_ptr<FakeForm>, std::shared_ptr<KGUI_FormHandler>> loaded()
    {
        auto form = std::make_shared<FakeForm>();
        form->visible = true;
        // The two buttons are put in before Load, because Load is where the handler binds the
        // window's items.
        form->items.insert(QStringLiteral("cmdFreeze"), true);
        form->items.insert(QStringLiteral("cmdClose"), true);
        auto handler = KGUI_FormHandler::create();
        // Initialise has to come before Load: it ties the handler to the window, and registration
        // and binding then happen in answer to the load.
        handler->Initialise(form);
        form->Load();
        main->active = form;
        return {form, handler};
    }
    // Drops the four characters "obj_" and reads the rest as a number, so "obj_000012" gives 12.
    // Text that is not a number would give 0.
    static long keyNumber(const QString& key) { return key.mid(4).toLong(); }
};

TEST_F(FormHandlerTest, KeysCountUpFromObj000001AndAreNeverReused)
{
    // Six digits is the least width, not a limit: the pattern also accepts the longer keys that
    // follow obj_999999.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^obj_\\d{6,}$")).match(KGUI_FormHandler::NewWindowKey()).hasMatch());
    auto [first, h1] = loaded();
    auto [second, h2] = loaded();
    // Keys are compared with the first one drawn here and not with fixed numbers, so keys used up
    // by earlier tests in the same process do not matter.
    EXPECT_EQ(keyNumber(h2->UniqueId()), keyNumber(h1->UniqueId()) + 1);
    // Closing the first window must not free its number. If the first key is 5 and the second 6,
    // the third must be 7, and only 6 and 7 are still listed as open.
    first->Unload();
    auto [third, h3] = loaded();
    EXPECT_EQ(keyNumber(h3->UniqueId()), keyNumber(h1->UniqueId()) + 2);
    EXPECT_EQ(openKeys(), QStringList({h2->UniqueId(), h3->UniqueId()}));
}

TEST_F(FormHandlerTest, LoadRegistersTheWindowAndBindsItsButtonsToTheCommandHandler)
{
    auto [form, handler] = loaded();
    EXPECT_EQ(form->fh, handler);
    EXPECT_TRUE(form->keyPreview);
    EXPECT_EQ(handler->Form(), form);
    const auto windows = KGUI_OpenWindow::Windows();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first().first, handler->UniqueId());
    EXPECT_EQ(windows.first().second, form);
    // A click on the window's freeze button travels the command road to the window's own handler.
    ASSERT_TRUE(form->handler);
    // Calls the bound function with the item's name and an empty parameter, as a click would.
    form->handler(QStringLiteral("cmdFreeze"), QString());
    EXPECT_TRUE(handler->Frozen());
    EXPECT_FALSE(form->ItemEnabled(QStringLiteral("cmdFreeze")));
}

TEST_F(FormHandlerTest, OnlyCmdFreezeIsAnsweredAndFreezingLasts)
{
    auto [form, handler] = loaded();
    // A false result means the command was not answered here. "cmdFreezeAll" shows that the whole
    // name has to match and not just its beginning; the upper-case call further down shows that
    // case is ignored.
    EXPECT_FALSE(handler->ExecCommand(QStringLiteral("cmdClose"), QString()));
    EXPECT_FALSE(handler->ExecCommand(QStringLiteral("cmdFreezeAll"), QString()));
    EXPECT_FALSE(handler->Frozen());
    EXPECT_TRUE(form->ItemEnabled(QStringLiteral("cmdFreeze")));
    EXPECT_TRUE(handler->ExecCommand(QStringLiteral("CMDFREEZE"), QString()));
    EXPECT_TRUE(handler->Frozen());
    EXPECT_FALSE(form->ItemEnabled(QStringLiteral("cmdFreeze")));
    // A second freeze is answered as well but does not toggle: the window stays frozen.
    EXPECT_TRUE(handler->ExecCommand(QStringLiteral("cmdFreeze"), QString()));
    EXPECT_TRUE(handler->Frozen());
    // A window without a freeze control is frozen all the same.
    form->items.remove(QStringLiteral("cmdFreeze"));
    EXPECT_TRUE(handler->ExecCommand(QStringLiteral("cmdFreeze"), QString()));
}

TEST_F(FormHandlerTest, AUsersCloseWaitsForTheIdleRoutineToRunCmdClose)
{
    auto [form, handler] = loaded();
    // UserClose returns false because the close is held back. The handler has only moved the focus
    // to the button and stored the command, so the window is still loaded and registered.
    EXPECT_FALSE(form->UserClose());
    EXPECT_FALSE(form->unloaded);
    EXPECT_EQ(form->focus, QStringLiteral("cmdClose"));
    EXPECT_EQ(fs().DelayedCommand, QStringLiteral("cmdClose"));
    EXPECT_TRUE(fs().DelayedParam.isEmpty());
    EXPECT_EQ(openKeys().size(), 1);

    // Cleared first, so that the true value checked at the end must come from the unload and not
    // from the window's opening.
    fs().ArrangePending = false;
    modCommands::OnIdle();
    EXPECT_TRUE(form->unloaded);
    EXPECT_TRUE(fs().DelayedCommand.isEmpty());
    EXPECT_TRUE(openKeys().isEmpty());
    // Window and handler have let go of each other, so neither can be reached through the other
    // after the unload.
    EXPECT_FALSE(form->fh);
    EXPECT_FALSE(handler->Form());
    EXPECT_EQ(form->removedControls, 1);
    EXPECT_FALSE(form->handler);  // menus and buttons unbound
    EXPECT_TRUE(fs().ArrangePending);
}

TEST_F(FormHandlerTest, TheCloseIsDroppedWhenTheFocusCannotReachCmdClose)
{
    // setUp changes the window after it has loaded, so it affects only the close. The last row
    // differs from the others: when the active control cannot be read, there is no proof that the
    // focus was refused, and the command is still delayed.
    struct Case {
        const char* name;
        std::function<void(FakeForm&)> setUp;
        bool delayed;
    } cases[] = {
        {"a control keeps the focus", [](FakeForm& f) { f.refuseFocus = true; }, false},
        {"no cmdClose button", [](FakeForm& f) { f.controls.clear(); }, false},
        {"the active control cannot be read", [](FakeForm& f) { f.focusUnreadable = true; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command lives in shared state, so it is emptied for each row; otherwise a value left
        // by one row could decide the next.
        fs().DelayedCommand.clear();
        auto [form, handler] = loaded();
        c.setUp(*form);
        EXPECT_FALSE(form->UserClose());
        EXPECT_FALSE(form->unloaded);
        EXPECT_EQ(fs().DelayedCommand, c.delayed ? QStringLiteral("cmdClose") : QString());
    }
}

TEST_F(FormHandlerTest, AnUnloadByTheProgramBypassesTheCommand)
{
    auto [form, handler] = loaded();
    // Unload called directly takes effect at once: nothing is delayed and no idle pass is needed.
    form->Unload();
    EXPECT_TRUE(form->unloaded);
    EXPECT_TRUE(fs().DelayedCommand.isEmpty());
    EXPECT_TRUE(openKeys().isEmpty());
}

TEST_F(FormHandlerTest, ResizingAsksForAnArrangementUnlessMaximised)
{
    auto [form, handler] = loaded();
    // The first element spells out std::pair because the list's element type is deduced from it;
    // the braces after it then convert to that type. Minimising counts as a change of layout,
    // maximising does not.
    for (const auto& [state, pending] : {std::pair{KGUI_IFormEvents::vbNormal, true}, {KGUI_IFormEvents::vbMinimized, true},
                                         {KGUI_IFormEvents::vbMaximized, false}}) {
        SCOPED_TRACE(state);
        // Loading the window or the previous row may have set the flag, so it is cleared before
        // the event whose effect is measured.
        fs().ArrangePending = false;
        form->state = state;
        form->Resized.raise();
        EXPECT_EQ(fs().ArrangePending, pending);
    }
}

TEST_F(FormHandlerTest, KeysOtherThanEscapeReachTheMdiExtenderOnce)
{
    auto [form, handler] = loaded();
    int key = 65;
    form->KeyDown.raise(key, 0);
    EXPECT_TRUE(form->keysPassed.isEmpty());  // no extender control

    // The handler finds the extender by its control name, so adding the name is enough to turn key
    // passing on.
    form->controls << QStringLiteral("MdiExtend1");
    // With the echo on, a passed key comes back as another KeyDown while the first is still being
    // handled. If the handler passed it on again, 65 would go round without end; the expected list
    // holds 65 and 113 once each, and 27, which is Escape, not at all.
    form->echoKeys = true;  // the extender sends the key back to the window
    for (int k : {65, 27, 113})
        form->KeyDown.raise(k, 1);
    EXPECT_EQ(form->keysPassed, QList<int>({65, 113}));
}

TEST_F(FormHandlerTest, TheHandlerIsCreatedByIdentifierAndReachedByMemberName)
{
    // A registry of its own shows that RegisterClasses alone is enough to make the identifier
    // known, whatever the process-wide registry holds.
    rt::ComponentRegistry registry;
    KGUI_EnquiryLibrary::RegisterClasses(registry);
    const rt::ObjectPtr object = registry.create(QStringLiteral("Orvo2.KGUI_FormHandler"));
    ASSERT_TRUE(std::dynamic_pointer_cast<KGUI_FormHandler>(object));

    auto form = std::make_shared<FakeForm>();
    rt::CallByName(object, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(rt::ObjectPtr(form))});
    // Both sides are compared as rt::Object pointers, which shows that the window holds the very
    // object the registry created. The link exists already after Initialise, before the window
    // loads.
    EXPECT_EQ(std::dynamic_pointer_cast<rt::Object>(form->fh), object);
    form->Load();
    const QString key = rt::CallByName(object, QStringLiteral("UniqueId"), rt::CallType::Get).toString();
    EXPECT_EQ(openKeys(), QStringList({key}));
    // Saved is written with Let and read back with Get, so both accessors have to be published
    // under the same name.
    rt::CallByName(object, QStringLiteral("Saved"), rt::CallType::Let, {rt::Variant(true)});
    EXPECT_TRUE(rt::CallByName(object, QStringLiteral("Saved"), rt::CallType::Get).toBool());
    EXPECT_TRUE(rt::CallByName(object, QStringLiteral("ExecCommand"), rt::CallType::Method,
                               {rt::Variant(QStringLiteral("cmdFreeze")), rt::Variant(QString())})
                    .toBool());
    EXPECT_TRUE(rt::CallByName(object, QStringLiteral("Frozen"), rt::CallType::Get).toBool());
    // A string cannot stand in for the window, so the call by name must raise a runtime error and
    // not bind the handler to nothing.
    EXPECT_THROW(rt::CallByName(object, QStringLiteral("Initialise"), rt::CallType::Method, {rt::Variant(QStringLiteral("x"))}),
                 rt::RuntimeError);
}

}  // namespace
