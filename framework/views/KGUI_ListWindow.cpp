/*
 * Wraps a results form and the list on it in one window handle that scripts and menus can address.
 * Calls about titles, selection and editing mostly go to the list, while showing, commands and
 * print borders go to the form. Both are looked up again on each call, and a failed lookup gives
 * an empty or default answer instead of an error. A window starts in create(), which registers it,
 * and is filled by Show.
 */
#include <QMdiArea>
#include <QMdiSubWindow>
#include "framework/views/KGUI_ListWindow.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "framework/views/KGUI_ListEdit.h"
#include "framework/views/frmResults.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/zant_gui/KGUI_Interface.h"

std::shared_ptr<KGUI_ListWindow> KGUI_ListWindow::create()
{
    auto* form = new frmResults;
    // Closing the form deletes it, which ends the destroyed connection below and releases the
    // handle that connection holds.
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto handle = std::make_shared<KGUI_ListWindow>(form);
    handle->setTypeName(QStringLiteral("frmResults"));
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The interface object knows handles weakly: the window keeps its own while it lives, so the
    // active list answers as its results window (selected rows fill a menu row's parameters).
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    // Inside the main window's document area when there is one.
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    QMdiArea* area = MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
    // Without an area the form is still created and registered, but this method does not show it.
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        sub->show();
    }
    return handle;
}

// The form must not be null, because its list is read here at once. The weak reference keeps the
// handle from prolonging the list's life.
KGUI_ListWindow::KGUI_ListWindow(frmResults* form) : KGUI_QtWindow(form), list_(form->ctlObject()) {}

frmResults* KGUI_ListWindow::form() const { return qobject_cast<frmResults*>(qObject()); }

std::shared_ptr<KGUI_ListEdit> KGUI_ListWindow::list() const { return list_.lock(); }

QString KGUI_ListWindow::TitleStr() const
{
    const auto l = list();
    return l ? l->TitleStr : QString();
}

// Writes through the form although TitleStr reads from the list.
void KGUI_ListWindow::setTitleStr(const QString& title)
{
    if (auto* f = form())
        f->setTitleStr(title);
}

rt::ObjectPtr KGUI_ListWindow::ctlObject() const { return list(); }

std::shared_ptr<KGUI_IShowResults> KGUI_ListWindow::ShowResults()
{
    // Needs a handle already owned by a shared_ptr, as create() arranges.
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

OP_DescriptionPtr KGUI_ListWindow::descript()
{
    const auto l = list();
    return l ? l->descript() : nullptr;
}

OP_ExpressionsPtr KGUI_ListWindow::selected()
{
    const auto l = list();
    return l ? l->selected() : nullptr;
}

void KGUI_ListWindow::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    if (const auto l = list())
        l->SetObjectToEdit(AppObj);
}

void KGUI_ListWindow::Show(const OP_DescriptionPtr& ReqDesc)
{
    auto* f = form();
    if (!f)
        return;
    // The name must be stored first, because the next line reads it back from the form to run the
    // sub menu.
    f->setMenuName(FrameworkState::instance().CurrentMenuItem);
    KGUI_ViewHelpers::ExecSubMenu(f->MenuName(), std::dynamic_pointer_cast<QX_ICommandHandler>(shared_from_this()));
    f->ShowEnquiry(ReqDesc);
}

int KGUI_ListWindow::Assess(const QString& cmdControl, const QString& cmdTag)
{
    auto* f = form();
    // The result is -1 only when the form exists and its own Assess returns true; a missing form
    // gives cmdAvailable, just like a false answer.
    return f && f->Assess(cmdControl, cmdTag) ? -1 : cmdAvailable;
}

bool KGUI_ListWindow::Execute(const QString& cmdControl, const QString& cmdTag)
{
    auto* f = form();
    return f ? f->Execute(cmdControl, cmdTag) : false;
}

QString KGUI_ListWindow::GetTips()
{
    const auto l = list();
    return l ? l->GetTips() : QString();
}

bool KGUI_ListWindow::NoRequery() const
{
    const auto l = list();
    return l && l->NoRequery;
}

void KGUI_ListWindow::SetPrintBorders()
{
    if (auto* f = form())
        f->SetPrintBorders();
}

const rt::MemberTable* KGUI_ListWindow::memberTable() const
{
    // Built once, on the first call, and shared by every window: the lambdas capture nothing and
    // receive the window as an argument.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = KGUI_ListWindow;
        t.property<W>(QStringLiteral("TitleStr"), [](W& w) { return rt::Variant(w.TitleStr()); },
                      [](W& w, const rt::Variant& v) { w.setTitleStr(v.toString()); });
        t.property<W>(QStringLiteral("ctlObject"), [](W& w) { return rt::Variant(w.ctlObject()); });
        t.property<W>(QStringLiteral("NoRequery"), [](W& w) { return rt::Variant(w.NoRequery()); });
        t.method<W>(QStringLiteral("SetPrintBorders"), [](W& w, rt::Args&) {
            w.SetPrintBorders();
            return rt::Variant();
        });
        t.property<W>(QStringLiteral("formHandler"),
                      [](W& w) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(w.formHandler())); },
                      [](W& w, const rt::Variant& v) {
                          // A value that is no object, such as the number 5, or an object of
                          // another type clears the handler.
                          w.setFormHandler(v.isObject() ? std::dynamic_pointer_cast<KGUI_IFormHandler>(v.toObject()) : nullptr);
                      });
        return t;
    }();
    return &table;
}
