/*
 * Lets the rest of the program reach a pivot results form through a handle. Titles, enquiries and
 * commands go to the form, while the description and the selection are read from its pivot
 * handler. The form is looked up and tested on each call and the handler is held weakly, so calls
 * that come after the window has gone give empty answers. A new window is built, registered and
 * then placed in the main window's MDI area if there is one.
 */
#include "framework/views/KGUI_PivotWindow.h"
#include "platform/widgets/MdiChildWindow.h"
#include "framework/core/KGUI_IFormHandler.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "framework/views/frmResults2.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QMdiArea>
#include <QMdiSubWindow>

std::shared_ptr<KGUI_PivotWindow> KGUI_PivotWindow::create()
{
    auto* form = new frmResults2;
    // Closing deletes the form. Its connections go with it, and with them the copy of the handle
    // that the lambda below holds.
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto handle = std::make_shared<KGUI_PivotWindow>(form);
    handle->setTypeName(QStringLiteral("frmResults2"));
    // Registered before the form is shown, so a lookup by widget made while it appears already
    // finds this handle.
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The window keeps its own handle while it lives.
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    // Without a main window or an MDI area the handle is still returned, but its form stays
    // unshown.
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    QMdiArea* area = MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        // Nine tenths of the viewport each way: 1000 by 600 gives 900 by 540.
        sub->resize(area->viewport()->size() * 0.9);
        sub->show();
        sub->move(0, 0);
    }
    return handle;
}

// The handler is taken from the form once, and holding it weakly keeps this handle from prolonging
// its life.
KGUI_PivotWindow::KGUI_PivotWindow(frmResults2* form) : KGUI_QtWindow(form), pivot_(form->mHandler()) {}

frmResults2* KGUI_PivotWindow::form() const { return qobject_cast<frmResults2*>(qObject()); }

std::shared_ptr<KGUI_PivotGraph> KGUI_PivotWindow::pivot() const { return pivot_.lock(); }

QString KGUI_PivotWindow::TitleStr() const
{
    auto* f = form();
    return f ? f->TitleStr() : QString();
}

void KGUI_PivotWindow::setTitleStr(const QString& title)
{
    if (auto* f = form())
        f->setTitleStr(title);
}

rt::ObjectPtr KGUI_PivotWindow::ctlObject() const { return pivot(); }

std::shared_ptr<KGUI_IShowResults> KGUI_PivotWindow::ShowResults()
{
    // Needs a handle already owned by a shared pointer, as create makes it, so it cannot be called
    // from the constructor.
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

OP_DescriptionPtr KGUI_PivotWindow::descript()
{
    // Stays null when the handler is gone and also when reading it raises an error.
    OP_DescriptionPtr d;
    rt::tryRun([&] {
        if (const auto p = pivot())
            d = p->descript();
    });
    return d;
}

OP_ExpressionsPtr KGUI_PivotWindow::selected()
{
    OP_ExpressionsPtr s;
    rt::tryRun([&] {
        if (const auto p = pivot())
            s = p->selected();
    });
    return s;
}

void KGUI_PivotWindow::Show(const OP_DescriptionPtr& ReqDesc)
{
    if (auto* f = form())
        f->ShowEnquiry(ReqDesc);
}

int KGUI_PivotWindow::Assess(const QString& cmdControl, const QString& cmdTag)
{
    auto* f = form();
    // A missing form is answered like a command the form does not claim.
    return f && f->Assess(cmdControl, cmdTag) ? -1 : cmdAvailable;
}

bool KGUI_PivotWindow::Execute(const QString& cmdControl, const QString& cmdTag)
{
    auto* f = form();
    return f ? f->Execute(cmdControl, cmdTag) : false;
}

const rt::MemberTable* KGUI_PivotWindow::memberTable() const
{
    // Built on the first call and shared by all handles, so the accessors receive the window as an
    // argument and must not capture one.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = KGUI_PivotWindow;
        t.property<W>(QStringLiteral("TitleStr"), [](W& w) { return rt::Variant(w.TitleStr()); },
                      [](W& w, const rt::Variant& v) { w.setTitleStr(v.toString()); });
        t.property<W>(QStringLiteral("ctlObject"), [](W& w) { return rt::Variant(w.ctlObject()); });
        // A second name for the object that ctlObject gives.
        t.property<W>(QStringLiteral("mHandler"), [](W& w) { return rt::Variant(w.ctlObject()); });
        t.property<W>(QStringLiteral("formHandler"),
                      [](W& w) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(w.formHandler())); },
                      [](W& w, const rt::Variant& v) {
                          // A value that is no object clears the handler, and so does an object of
                          // another type, because the cast then gives null.
                          w.setFormHandler(v.isObject() ? std::dynamic_pointer_cast<KGUI_IFormHandler>(v.toObject()) : nullptr);
                      });
        return t;
    }();
    return &table;
}
