/*
 * Gives the shell one object through which it starts the framework, sends it commands and asks
 * whether it may close. Start-up, idle work, delayed commands and the closing query go straight on
 * to modCommands, while ExecCommand and Requery reach the application object held in
 * FrameworkState. The object keeps no data of its own: the form list also lives in FrameworkState,
 * so different Commands instances share it. memberTable() offers the methods by name and turns
 * loose argument lists into typed calls.
 */
#include "framework/core/Commands.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IEditQuery.h"
#include "framework/core/KGUI_ISpecifyParams.h"
#include "framework/core/clsApplication.h"
#include "framework/core/modCommands.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"

std::shared_ptr<KGUI_IShowResults> Commands::ActiveDesc()
{
    const KGUI_WindowPtr active = KGUI_Interface::instance().ActiveWindow();
    if (!active || !active->Visible())
        return nullptr;
    return active->ShowResults();
}

void Commands::ExecCommand(const QString& cmd, const QString& parm)
{
    // The local copy of the shared pointer keeps the application object alive while the command
    // runs, even if the command clears FrameworkState. Without an application the command is
    // dropped.
    if (auto app = FrameworkState::instance().TheApplication)
        app->Execute(cmd, parm);
}

void Commands::ExecDelayedCommand()
{
    modCommands::RunDelayedCommand();
}

void Commands::Form_Add(const QString& formName)
{
    const rt::CollectionPtr list = MyFormList();
    if (!list->Exists(formName))
        list->Add(rt::Variant(formName), formName);
    // The name is listed before the field is tried, so a failure in the engine leaves it in the
    // form list. This step also runs for a name that was already listed.
    rt::tryRun([&] {
        if (auto fields = QX_LibGlobals::QX_Fields()) {
            auto field = QX_Field::create();
            field->setName(formName);
            fields->Add(field, formName);
        }
    });
}

void Commands::Idle()
{
    modCommands::OnIdle();
}

rt::CollectionPtr Commands::MyFormList()
{
    FrameworkState& fs = FrameworkState::instance();
    if (!fs.MyFormList)
        fs.MyFormList = rt::Collection::create();
    return fs.MyFormList;
}

bool Commands::QueryUnload()
{
    return modCommands::QueryUnloadWindows();
}

void Commands::Requery()
{
    KGUI_Interface& gui = KGUI_Interface::instance();
    const auto screen = gui.Screen();
    // Saved first, so that both ways out, normal and by exception, put back the pointer the caller
    // had.
    const int pointer = screen->MousePointer();
    screen->setMousePointer(KGUI_Window::vbHourglass);
    try {
        if (const KGUI_WindowPtr active = gui.ActiveWindow()) {
            const QString type = active->TypeName();
            if (type == KGUI_IEditQuery::typeName() || type == KGUI_ISpecifyParams::typeName())
                active->Unload();
        }
        if (auto app = FrameworkState::instance().TheApplication)
            app->Execute(QStringLiteral("cmdRequery"), QString());
    } catch (...) {
        screen->setMousePointer(pointer);
        throw;
    }
    screen->setMousePointer(pointer);
}

bool Commands::start()
{
    return modCommands::StartUp();
}

const rt::MemberTable* Commands::memberTable() const
{
    // Built once, on the first call, and shared by all instances: the handlers therefore take the
    // object as self, and the returned pointer stays valid.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using C = Commands;
        // A missing argument reads as empty text, so ExecCommand called with one argument gets an
        // empty parm.
        auto text = [](const rt::Args& a, int i) { return i < a.size() ? a[i].toString() : QString(); };
        t.method<C>(QStringLiteral("ActiveDesc"), [](C& self, rt::Args&) {
            return rt::Variant(std::dynamic_pointer_cast<rt::Object>(self.ActiveDesc()));
        });
        t.method<C>(QStringLiteral("ExecCommand"), [text](C& self, rt::Args& a) {
            self.ExecCommand(text(a, 0), text(a, 1));
            return rt::Variant();
        });
        t.method<C>(QStringLiteral("ExecDelayedCommand"), [](C& self, rt::Args&) {
            self.ExecDelayedCommand();
            return rt::Variant();
        });
        t.method<C>(QStringLiteral("Form_Add"), [text](C& self, rt::Args& a) {
            self.Form_Add(text(a, 0));
            return rt::Variant();
        });
        t.method<C>(QStringLiteral("Idle"), [](C& self, rt::Args&) {
            self.Idle();
            return rt::Variant();
        });
        t.property<C>(QStringLiteral("MyFormList"), [](C& self) { return rt::Variant(self.MyFormList()); });
        t.method<C>(QStringLiteral("QueryUnload"), [](C& self, rt::Args&) { return rt::Variant(self.QueryUnload()); });
        t.method<C>(QStringLiteral("Requery"), [](C& self, rt::Args&) {
            self.Requery();
            return rt::Variant();
        });
        t.method<C>(QStringLiteral("start"), [](C& self, rt::Args&) { return rt::Variant(self.start()); });
        return t;
    }();
    return &table;
}
