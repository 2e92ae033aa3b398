/*
 * Provides the framework's message box, published pairs, record editors and menu binding as free
 * functions. They work on shared state: the application title and the current menu bindings come
 * from FrameworkState, and editors come from the engine's application object or from
 * FrameworkHooks. CreateAppObject asks the application object first for a Form item and falls back
 * on the hook.
 */
#include "framework/core/KGUI_Application.h"
#include "common/Proc.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Variable.h"
#include "framework/core/FrameworkHooks.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_Dialogs.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace KGUI_Application {

int ShowMessage(const QString& text, int buttons, const rt::Args& arguments)
{
    // The wait window is put aside while the message waits for the user.
    const auto aside = KGUI_Dialogs::PutWaitWindowAside();
    QString prompt;
    // When formatting fails the prompt stays empty, and the box is still tried.
    rt::tryRun([&] { prompt = QX_Lib2::FormatString(text, arguments); });
    int answer = 0;
    rt::tryRun([&] {
        answer = rt::HostServices::messageBox().show(prompt, buttons, FrameworkState::instance().AppTitle);
    });
    // Written even when the box failed; the reply is then logged as 0.
    Proc::WriteLog(QStringLiteral("Prompted: ") + prompt + QStringLiteral(", user's reply: ") + QString::number(answer));
    return answer;
}

OP_PairPtr MakePair(const QString& name, const rt::Variant& value)
{
    auto pair = OP_Pair::create();
    pair->setValue(value);
    pair->setName(name);
    return pair;
}

rt::ObjectPtr CreateAppObject(const OP_DescriptionPtr& description)
{
    if (!description)
        return nullptr;
    // The arguments are rewritten below, so the work is done on a copy and the caller's
    // description stays as it was.
    const auto copy = std::dynamic_pointer_cast<OP_Description>(description->Copy());
    if (!copy || copy->Data()->Count() != 1)
        return nullptr;
    const auto call = std::dynamic_pointer_cast<OP_Operation>(copy->Data()->item(1));
    QString function = call ? call->FunctionName() : QString();
    // A function's first argument is the variable named after it; its real arguments follow.
    if (function.compare(QLatin1String("Form"), Qt::CaseInsensitive) == 0 && call->Arguments()->Count() >= 3) {
        // Drops the form's name and renames the call: the arguments Form, name, X become Details,
        // X.
        call->Arguments()->Remove(2);
        call->Arguments()->Replace(1, OP_Variable::create(QStringLiteral("Details")));
        // Read again so that, when the application object gives no editor, the rewritten call can
        // go on into the Details case below.
        function = call->FunctionName();
        if (auto app = QX_LibGlobals::QX_Application())
            if (rt::ObjectPtr editor = app->CreateObject(QStringLiteral("GetAppObject"), copy))
                return editor;
    }
    // Without an operation the function name is empty and the first test already returns, so call
    // is not used while null.
    if (function.compare(QLatin1String("Details"), Qt::CaseInsensitive) != 0 || call->Arguments()->Count() < 2)
        return nullptr;
    return FrameworkHooks::instance().MakeRecordEditor(OP_Expression::textOf(call->Arguments()->item(2)));
}

void SetMenuHandlers(const KGUI_WindowPtr& form, const std::shared_ptr<QX_ICommandHandler>& cmdHandler)
{
    // The old bindings let go of the window's items first: released afterwards, they would unbind the
    // new ones of the same window.
    FrameworkState::instance().MenuBindings.reset();
    auto bindings = std::make_shared<KGUI_CommandRedirector>();
    bindings->SetCmdHandler(form, cmdHandler);
    // Stored in FrameworkState because the bindings end with their redirector, whose destructor
    // unbinds the window.
    FrameworkState::instance().MenuBindings = bindings;
}

}  // namespace KGUI_Application
