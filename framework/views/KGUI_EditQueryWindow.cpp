/*
 * Creates the enquiry editor inside the main window's document area and drives it through a shared
 * handle. create() builds the form, ties the handle's lifetime to it and places it in the area.
 * Calls for the enquiry, the titles and the tab go on to the form and are skipped when form()
 * gives null. The member table offers the handler, the titles and the enquiry by name to
 * late-bound callers.
 */
#include "framework/views/KGUI_EditQueryWindow.h"
#include "platform/widgets/MdiChildWindow.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/core/KGUI_View.h"
#include "datalib/expr/OP_Description.h"
#include "framework/views/frmEditQuery.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

std::shared_ptr<KGUI_EditQueryWindow> KGUI_EditQueryWindow::create()
{
    auto* form = new frmEditQuery;
    // Closing has to delete the form: its destroyed signal releases the handle kept below and has
    // the windows arranged again.
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto handle = std::make_shared<KGUI_EditQueryWindow>(form);
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The interface object knows handles weakly: the window keeps its own while it lives.
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    // When the window is finally gone, the main window is arranged again: from the event loop, as
    // nothing may run inside the window's own destruction.
    QObject::connect(form, &QObject::destroyed, [] {
        QTimer::singleShot(0, [] { rt::tryRun([] { KGUI_View::ArrangeWindows(); }); });
    });
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    QMdiArea* area = MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
    // Without a main window or document area the form stays parentless and gets no state provider.
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        // The provider can be asked after the subwindow is deleted; the QPointer is null by then
        // and the answer is 0.
        QPointer<QMdiSubWindow> guard(sub);
        form->setStateProvider([guard] { return guard && guard->isMaximized() ? 2 : 0; });
        sub->showMaximized();
    }
    return handle;
}

KGUI_EditQueryWindow::KGUI_EditQueryWindow(frmEditQuery* form) : KGUI_FormWindowShell(form) {}

KGUI_EditQueryWindow::~KGUI_EditQueryWindow() = default;

OP_DescriptionPtr KGUI_EditQueryWindow::descript() const
{
    const frmEditQuery* f = form();
    return f ? f->descript() : nullptr;
}

// as_const picks the const overload; a plain descript() here would call itself without end.
OP_DescriptionPtr KGUI_EditQueryWindow::descript() { return std::as_const(*this).descript(); }

void KGUI_EditQueryWindow::setDescript(const OP_DescriptionPtr& desc)
{
    if (auto* f = form())
        f->setDescript(desc);
}

void KGUI_EditQueryWindow::setTitleStr(const QString& title)
{
    if (auto* f = form())
        f->setTitleStr(title);
}

void KGUI_EditQueryWindow::setTitle(const QString& heading)
{
    if (auto* f = form())
        f->setTitle(heading);
}

void KGUI_EditQueryWindow::setTab(int tab)
{
    if (auto* f = form())
        f->setTab(tab);
}

void KGUI_EditQueryWindow::setAllowChangeEntity(bool allow)
{
    if (auto* f = form())
        f->setAllowChangeEntity(allow);
}

bool KGUI_EditQueryWindow::Visible() const { return window_->Visible(); }
void KGUI_EditQueryWindow::Show()
{
    window_->Show();
    if (auto* f = form()) {
        // Inside the area the form's parent is the QMdiSubWindow, so that is what gets maximised;
        // a form with another parent is only activated.
        if (QWidget* sub = f->parentWidget(); qobject_cast<QMdiSubWindow*>(sub))
            sub->showMaximized();
        f->activateWindow();
    }
}

void KGUI_EditQueryWindow::SetFocus()
{
    auto* f = form();
    if (!f)
        return;
    // The subwindow becomes the area's active one before the focus is set, so that the focus goes
    // to the window in front.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget()))
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    window_->SetFocus();
}


// The table is built on the first call and shared by all handles, so the accessors take the handle
// as w and must not capture one. TitleStr and Title read as empty without a form, and descript has
// a getter alone.
const rt::MemberTable* KGUI_EditQueryWindow::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = KGUI_EditQueryWindow;
        t.property<W>(QStringLiteral("formHandler"),
                      [](W& w) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(w.formHandler())); },
                      [](W& w, const rt::Variant& v) {
                          // A value that is no object, or an object that is no KGUI_IFormHandler,
                          // clears the handler.
                          w.setFormHandler(v.isObject() ? std::dynamic_pointer_cast<KGUI_IFormHandler>(v.toObject()) : nullptr);
                      });
        t.property<W>(QStringLiteral("TitleStr"), [](W& w) { return rt::Variant(w.form() ? w.form()->TitleStr() : QString()); },
                      [](W& w, const rt::Variant& v) { w.setTitleStr(v.toString()); });
        t.property<W>(QStringLiteral("Title"), [](W& w) { return rt::Variant(w.form() ? w.form()->Title->text() : QString()); },
                      [](W& w, const rt::Variant& v) { w.setTitle(v.toString()); });
        t.property<W>(QStringLiteral("descript"),
                      [](W& w) { return rt::Variant(std::static_pointer_cast<rt::Object>(w.descript())); });
        return t;
    }();
    return &table;
}
