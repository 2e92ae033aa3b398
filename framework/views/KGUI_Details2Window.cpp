/*
 * Gives the rest of the program a window handle for the frmDetails2 widget and passes nearly every
 * call on to it. The handle can outlive the widget, so each call fetches the form anew through
 * form() and falls back to a default when it is gone. Several calls go one step further, to the
 * form's ctlObject, which may also be missing. Windows are made with create, which connects the
 * unload handler before it loads the form.
 */
#include "framework/views/KGUI_Details2Window.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/frmDetails2.h"
#include "platform/runtime/RuntimeError.h"

namespace {

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

std::shared_ptr<KGUI_Details2Window> KGUI_Details2Window::create(bool incStdButtons)
{
    auto* form = new frmDetails2;
    // Set before Load, so the form already has the choice when it loads.
    form->IncStdButtons = incStdButtons;
    auto handle = std::make_shared<KGUI_Details2Window>(form);
    Attach(form, handle);
    // The window's unload lets go of its details view and collections.
    std::weak_ptr<KGUI_Details2Window> weak = handle;
    // The handle owns this signal, so capturing it strongly would make it keep itself alive; the
    // weak pointer avoids that cycle.
    handle->Unloaded.connect([weak] {
        if (auto h = weak.lock())
            if (frmDetails2* f = h->form())
                f->Unload();
    });
    form->Load();
    return handle;
}

KGUI_Details2Window::KGUI_Details2Window(frmDetails2* form) : KGUI_MdiForm(form, QStringLiteral("frmDetails2")) {}

// Yields null both when the widget is gone and when it is of another class.
frmDetails2* KGUI_Details2Window::form() const { return qobject_cast<frmDetails2*>(widget()); }

// Null when the form is gone; callers must check.
rt::ObjectPtr KGUI_Details2Window::ctlObject() const
{
    frmDetails2* f = form();
    return f ? rt::ObjectPtr(f->ctlObject()) : nullptr;
}

void KGUI_Details2Window::setTitleStr(const QString& title)
{
    if (frmDetails2* f = form())
        f->setTitleStr(title);
}

QString KGUI_Details2Window::TitleStr() const
{
    frmDetails2* f = form();
    return f ? f->TitleStr() : QString();
}

OP_DescriptionPtr KGUI_Details2Window::descript()
{
    frmDetails2* f = form();
    return f && f->ctlObject() ? f->ctlObject()->descript() : nullptr;
}

OP_ExpressionsPtr KGUI_Details2Window::selected()
{
    frmDetails2* f = form();
    return f && f->ctlObject() ? f->ctlObject()->selected() : nullptr;
}

void KGUI_Details2Window::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    if (frmDetails2* f = form())
        f->SetObjectToEdit(AppObj);
}

// Hands the request to the form and does not itself call the Show without arguments, which
// displays and maximizes the window.
void KGUI_Details2Window::Show(const OP_DescriptionPtr& ReqDesc)
{
    if (frmDetails2* f = form())
        f->ShowEnquiry(ReqDesc);
}

void KGUI_Details2Window::Show()
{
    KGUI_MdiForm::Show();
    // A window that cannot be maximized still stays shown.
    rt::tryRun([&] { setWindowState(vbMaximized); });
}

// Needs a handle owned by a shared_ptr, as create makes it; the result shares that ownership.
std::shared_ptr<KGUI_IShowResults> KGUI_Details2Window::ShowResults()
{
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

// Reports each command as available; whether it is carried out shows only in the result of
// Execute.
int KGUI_Details2Window::Assess(const QString&, const QString&) { return cmdAvailable; }

bool KGUI_Details2Window::Execute(const QString& cmdControl, const QString& cmdTag)
{
    frmDetails2* f = form();
    // Without a form or its ctlObject, only cmdClose, in either case of letters, still works, so
    // that the window can be closed. Otherwise the form decides on every command, cmdClose
    // included.
    if (!f || !f->ctlObject()) {
        if (same(cmdControl, "cmdClose")) {
            Unload();
            return true;
        }
        return false;
    }
    return f->Execute(cmdControl, cmdTag);
}

QString KGUI_Details2Window::GetTips()
{
    frmDetails2* f = form();
    return f ? f->GetTips() : QString();
}

const rt::MemberTable* KGUI_Details2Window::memberTable() const
{
    // Built once and shared by all windows of this class, so the entries hold no form and look it
    // up from the window passed in. The table starts from the base class's entries.
    static const rt::MemberTable table = [base = KGUI_MdiForm::memberTable()] {
        rt::MemberTable t(base);
        using W = KGUI_Details2Window;
        auto collection = [&t](const char* name, rt::CollectionPtr frmDetails2::*member) {
            t.property<W>(QLatin1String(name), [member](W& w) {
                frmDetails2* f = w.form();
                // Without a form this is a variant holding a null object, not an empty variant.
                return f ? rt::Variant(rt::ObjectPtr(f->*member)) : rt::Variant(rt::ObjectPtr());
            });
        };
        collection("AppObjects", &frmDetails2::AppObjects);
        collection("ctlObjects", &frmDetails2::ctlObjects);
        collection("formPages", &frmDetails2::formPages);
        t.property<W>(QStringLiteral("TitleStr"), [](W& w) { return rt::Variant(w.TitleStr()); },
                      [](W& w, const rt::Variant& v) { w.setTitleStr(v.toString()); });
        t.property<W>(QStringLiteral("ctlObject"), [](W& w) { return rt::Variant(w.ctlObject()); });
        t.property<W>(QStringLiteral("NoRequery"), [](W& w) {
            frmDetails2* f = w.form();
            // Reads as false without a form, whereas IncStdButtons below reads as true.
            return rt::Variant(f && f->NoRequery());
        });
        t.property<W>(QStringLiteral("IncStdButtons"),
                      [](W& w) {
                          frmDetails2* f = w.form();
                          return rt::Variant(!f || f->IncStdButtons);
                      },
                      [](W& w, const rt::Variant& v) {
                          if (frmDetails2* f = w.form())
                              f->IncStdButtons = v.toBool();
                      });
        return t;
    }();
    return &table;
}
