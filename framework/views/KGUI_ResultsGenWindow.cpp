/*
 * Wraps a generated results form in a window handle, so that callers can drive it through
 * interfaces and by member name. create builds the form, ties it to its handle and loads it; after
 * that, most calls fetch the form again through form() and pass the request on. When the form is
 * missing they fall back to an empty or neutral answer. The member table offers the form's
 * collections and page state to callers that know only names.
 */
#include "framework/views/KGUI_ResultsGenWindow.h"
#include "framework/views/KGUI_DetailsView.h"
#include "framework/views/frmResultsGen.h"
#include "platform/runtime/RuntimeError.h"
#include <QTabWidget>

std::shared_ptr<KGUI_ResultsGenWindow> KGUI_ResultsGenWindow::create()
{
    auto* form = new frmResultsGen;
    auto handle = std::make_shared<KGUI_ResultsGenWindow>(form);
    Attach(form, handle);
    // The window's unload lets go of its control objects and collections.
    std::weak_ptr<KGUI_ResultsGenWindow> weak = handle;
    // The lambda is stored in the handle's own signal, so a strong pointer there would keep the
    // handle alive for ever. It is connected before Load, so an unload raised during loading is
    // already answered.
    handle->Unloaded.connect([weak] {
        if (auto h = weak.lock())
            if (frmResultsGen* f = h->form())
                f->Unload();
    });
    form->Load();
    return handle;
}

KGUI_ResultsGenWindow::KGUI_ResultsGenWindow(frmResultsGen* form) : KGUI_MdiForm(form, QStringLiteral("frmResultsGen")) {}

// Null when the widget is missing or of another class, so callers must test the result.
frmResultsGen* KGUI_ResultsGenWindow::form() const { return qobject_cast<frmResultsGen*>(widget()); }

rt::ObjectPtr KGUI_ResultsGenWindow::ctlObject() const
{
    frmResultsGen* f = form();
    return f ? rt::ObjectPtr(f->ctlObject()) : nullptr;
}

void KGUI_ResultsGenWindow::setTitleStr(const QString& title)
{
    if (frmResultsGen* f = form())
        f->TitleStr = title;
}

QString KGUI_ResultsGenWindow::TitleStr() const
{
    frmResultsGen* f = form();
    return f ? f->TitleStr : QString();
}

OP_DescriptionPtr KGUI_ResultsGenWindow::descript()
{
    frmResultsGen* f = form();
    // Both the form and its common control object are needed; selected applies the same test,
    // although it then asks the form.
    return f && f->ctlObject() ? f->ctlObject()->descript() : nullptr;
}

OP_ExpressionsPtr KGUI_ResultsGenWindow::selected()
{
    frmResultsGen* f = form();
    return f && f->ctlObject() ? f->selected() : nullptr;
}

void KGUI_ResultsGenWindow::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    if (frmResultsGen* f = form())
        f->SetObjectToEdit(AppObj);
}

// Only passes the description on; maximising belongs to the overload without arguments.
void KGUI_ResultsGenWindow::Show(const OP_DescriptionPtr& ReqDesc)
{
    if (frmResultsGen* f = form())
        f->ShowEnquiry(ReqDesc);
}

void KGUI_ResultsGenWindow::Show()
{
    // The qualified name is needed, as a plain Show() would call this method again.
    KGUI_MdiForm::Show();
    rt::tryRun([&] { setWindowState(vbMaximized); });
}

std::shared_ptr<KGUI_IShowResults> KGUI_ResultsGenWindow::ShowResults()
{
    // Crosses from the handle's base to the interface while sharing ownership, so the handle must
    // be held by a shared_ptr, as create arranges.
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

int KGUI_ResultsGenWindow::Assess(const QString& cmdControl, const QString& cmdTag)
{
    frmResultsGen* f = form();
    // Without a form each command is reported as available, which leaves cmdClose open to Execute.
    return f ? f->Assess(cmdControl, cmdTag) : cmdAvailable;
}

bool KGUI_ResultsGenWindow::Execute(const QString& cmdControl, const QString& cmdTag)
{
    frmResultsGen* f = form();
    if (!f || !f->ctlObject()) {
        // A window without its form or control object can still be closed, whatever the case of
        // the command name. Other commands are reported as not handled.
        if (cmdControl.compare(QLatin1String("cmdClose"), Qt::CaseInsensitive) == 0) {
            Unload();
            return true;
        }
        return false;
    }
    return f->Execute(cmdControl, cmdTag);
}

QString KGUI_ResultsGenWindow::GetTips()
{
    frmResultsGen* f = form();
    return f ? f->GetTips() : QString();
}

const rt::MemberTable* KGUI_ResultsGenWindow::memberTable() const
{
    // Built once, on the first call, and shared by all windows of this class. The accessors
    // therefore take the window as a parameter and must not capture one.
    static const rt::MemberTable table = [base = KGUI_MdiForm::memberTable()] {
        rt::MemberTable t(base);
        using W = KGUI_ResultsGenWindow;
        // The pointer to member is captured by value, so each read fetches the form's current
        // collection; without a form the result is an empty object.
        auto collection = [&t](const char* name, rt::CollectionPtr frmResultsGen::*member) {
            t.property<W>(QLatin1String(name), [member](W& w) {
                frmResultsGen* f = w.form();
                return f ? rt::Variant(rt::ObjectPtr(f->*member)) : rt::Variant(rt::ObjectPtr());
            });
        };
        collection("AppObjects", &frmResultsGen::AppObjects);
        collection("ctlObjects", &frmResultsGen::ctlObjects);
        collection("formPages", &frmResultsGen::formPages);
        t.property<W>(QStringLiteral("TitleStr"), [](W& w) { return rt::Variant(w.TitleStr()); },
                      [](W& w, const rt::Variant& v) { w.setTitleStr(v.toString()); });
        t.property<W>(QStringLiteral("ctlObject"), [](W& w) { return rt::Variant(w.ctlObject()); });
        t.property<W>(QStringLiteral("NoRequery"), [](W& w) {
            frmResultsGen* f = w.form();
            return rt::Variant(f && f->NoRequery());
        });
        // The page each tab shows, for the refresh queue.
        t.property<W>(QStringLiteral("TabPages"), [](W& w) {
            // Each read fills a new collection in tab order, so tabs showing pages 3 and 5 give 3,
            // 5. It stays empty without a form or a tab control.
            auto pages = rt::Collection::create(rt::Collection::Policy::Lenient);
            if (frmResultsGen* f = w.form())
                for (int i = 0; f->tabControl() && i < f->tabControl()->count(); ++i)
                    pages->Add(rt::Variant(std::int32_t(f->pageOfTab(i))));
            return rt::Variant(rt::ObjectPtr(pages));
        });
        t.method<W>(QStringLiteral("RetabControls"), [](W& w, rt::Args&) {
            if (frmResultsGen* f = w.form())
                f->RetabControls();
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
