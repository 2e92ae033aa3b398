/*
 * Connects the framework to a parameter form through a handle object that passes calls on to the
 * form. The setters store values in the form's fields or call its methods, and do nothing once
 * form() gives null, so a caller may hold the handle longer than the window lives. create() builds
 * the form, registers the handle and, where the main window has a document area, places the form
 * there hidden; Show() later maximises it and brings it forward. A member table offers a few of
 * the same calls by name.
 */
#include "framework/views/KGUI_SpecifyParamsWindow.h"
#include "platform/widgets/MdiChildWindow.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "framework/core/KGUI_View.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/WrapTabStrip.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QMdiArea>
#include <QMdiSubWindow>

std::shared_ptr<KGUI_SpecifyParamsWindow> KGUI_SpecifyParamsWindow::create()
{
    auto* form = new frmSpecifyParams;
    // Closing the form deletes it; its destroyed signal then ends the connection made below, and
    // with it the reference that connection holds to the handle.
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto handle = std::make_shared<KGUI_SpecifyParamsWindow>(form);
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The interface object knows handles weakly: the window keeps its own while it lives.
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    QMdiArea* area = MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
    // Without a document area the form gets no sub-window and no state provider.
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        // It opens maximised: sized so already, its controls lay out at that size before it shows.
        sub->setGeometry(area->viewport()->rect());
        // Loading does not show anything: the sub-window stays hidden until Show().
        sub->hide();
        // The guard turns null when the sub-window is deleted, so the provider then answers 0
        // instead of reading a dead object. It answers 2 while the sub-window is maximised and 0
        // otherwise.
        QPointer<QMdiSubWindow> guard(sub);
        form->setStateProvider([guard] { return guard && guard->isMaximized() ? 2 : 0; });
    }
    return handle;
}

KGUI_SpecifyParamsWindow::KGUI_SpecifyParamsWindow(frmSpecifyParams* form) : KGUI_FormWindowShell(form) {}

KGUI_SpecifyParamsWindow::~KGUI_SpecifyParamsWindow() = default;

void KGUI_SpecifyParamsWindow::Initialise()
{
    if (auto* f = form())
        f->Initialise();
}
void KGUI_SpecifyParamsWindow::setMenuName(const QString& menuName)
{
    if (auto* f = form())
        f->MenuName = menuName;
}
void KGUI_SpecifyParamsWindow::setnParams(int count)
{
    if (auto* f = form())
        f->setnParams(count);
}
void KGUI_SpecifyParamsWindow::setAttributes(const rt::CollectionPtr& attributes)
{
    if (auto* f = form())
        f->Attributes = attributes;
}
void KGUI_SpecifyParamsWindow::setFunctionName(const QString& functionName)
{
    if (auto* f = form())
        f->FunctionName = functionName;
}
void KGUI_SpecifyParamsWindow::setTabIndx(int index)
{
    if (auto* f = form())
        f->TabIndx = index;
}
void KGUI_SpecifyParamsWindow::setTitleStr(const QString& title)
{
    if (auto* f = form())
        f->TitleStr = title;
}
void KGUI_SpecifyParamsWindow::setRunCaption(const QString& caption)
{
    if (auto* f = form())
        f->RunCaption = caption;
}
void KGUI_SpecifyParamsWindow::SetParams(int i, const OP_ExpressionPtr& value, const QString& type, const QString& description,
                                         bool alwaysPrompt, const OP_DescriptionPtr& contextDescription,
                                         const OP_ExpressionsPtr& contextSelection)
{
    if (auto* f = form())
        f->SetParams(i, value, type, description, alwaysPrompt, contextDescription, contextSelection);
}
void KGUI_SpecifyParamsWindow::setTab(int tab)
{
    if (auto* f = form())
        f->setTab(tab);
}
void KGUI_SpecifyParamsWindow::SSTab1_Click(int previousTab)
{
    if (auto* f = form())
        f->SSTab1_Click(previousTab);
}
KGUI_NotificationPtr KGUI_SpecifyParamsWindow::Notification() const
{
    // Gives null once the form is gone, so callers must test the result.
    const auto* f = form();
    return f ? f->Notification() : nullptr;
}
void KGUI_SpecifyParamsWindow::setCloseAfterRun(bool close)
{
    if (auto* f = form())
        f->CloseAfterRun = close;
}
void KGUI_SpecifyParamsWindow::ZOrder()
{
    // A form placed in the document area has the sub-window as its parent widget; a form standing
    // alone has none, the cast gives null and the form is raised by itself.
    auto* f = form();
    if (!f)
        return;
    // In front of the other windows and the active one, as the window in front that the area keeps
    // there, whichever window asked for it (the home screen, a list, the menu bar).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget()))
        MdiChildWindow::ShowInFront(sub);
    else
        f->raise();
}
void KGUI_SpecifyParamsWindow::Run()
{
    if (auto* f = form())
        f->Run();
}

// unloaded_ is tested first, so window_ is not asked any more after unloading.
bool KGUI_SpecifyParamsWindow::Visible() const { return !unloaded_ && window_->Visible(); }
void KGUI_SpecifyParamsWindow::Show()
{
    // The order matters: the window is shown and maximised before a field is focused, because a
    // widget that is not yet visible does not get the keyboard focus at once.
    window_->Show();
    if (auto* f = form()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        if (sub)
            sub->showMaximized();
        f->FocusField();
        // A window already on the screen is not shown again: it is put in front here.
        if (sub)
            MdiChildWindow::ShowInFront(sub);
        f->activateWindow();
    }
}
void KGUI_SpecifyParamsWindow::SetFocus() { window_->SetFocus(); }


OP_DescriptionPtr KGUI_SpecifyParamsWindow::descript()
{
    // Four new lists are made on each call, so no two calls pass the same list.
    return OP_Lib::OP_FormDescription(OP_Expressions::create(), OP_Expressions::create(), OP_Expressions::create(),
                                      OP_Expressions::create());
}

OP_ExpressionsPtr KGUI_SpecifyParamsWindow::selected()
{
    // The selection is the form's own; with the form gone there is none and the result is null.
    const auto* f = form();
    return f ? f->selected() : nullptr;
}

const rt::MemberTable* KGUI_SpecifyParamsWindow::memberTable() const
{
    // Built once, at the first call, and shared by all handles. That is why the entries take the
    // window as an argument and capture nothing from the handle that happened to ask first.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = KGUI_SpecifyParamsWindow;
        // Reads as 0 when the form is gone; writing goes through setnParams, which ignores the
        // value in that case.
        t.property<W>(QStringLiteral("nParams"), [](W& w) { return rt::Variant(w.form() ? w.form()->nParams() : 0); },
                      [](W& w, const rt::Variant& v) { w.setnParams(v.toInt()); });
        // A missing argument, a missing form and a parameter without an expression all give
        // Nothing instead of an error.
        t.method<W>(QStringLiteral("params"), [](W& w, rt::Args& a) {
            const OP_ExpressionPtr v = w.form() && !a.isEmpty() ? w.form()->params(a[0].toInt()) : nullptr;
            return v ? rt::Variant(std::static_pointer_cast<rt::Object>(v)) : rt::Variant::nothing();
        });
        t.method<W>(QStringLiteral("Run"), [](W& w, rt::Args&) {
            w.Run();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
