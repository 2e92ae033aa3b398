/*
 * Lets the framework drive the job list window without knowing its widget class. Plain window
 * calls go to a wrapped KGUI_QtWindow, while results calls go to the form's list control. The form
 * may stand alone or sit in an MDI sub-window, so state changes and unloading first find out which
 * frame the user sees. The create method ties the handle's life to the form's, and methods that
 * use the form test for its absence.
 */
#include "framework/views/frmJobsHandle.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/widgets/MdiWindowPlacement.h"
#include "framework/views/frmJobs.h"
#include "framework/views/KGUI_ListEdit.h"
#include "datalib/expr/OP_Description.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSize>

namespace {

// The widget whose state the user sees: the sub-window inside the main window, else the form.
QWidget* jobsFrame(frmJobs* form)
{
    if (!form)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
        return sub;
    return form;
}

}  // namespace

std::shared_ptr<frmJobsHandle> frmJobsHandle::create()
{
    auto* form = new frmJobs;
    // Closing destroys the form, which in turn releases the reference captured below.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Shared ownership is required, because ShowResults calls shared_from_this.
    auto handle = std::make_shared<frmJobsHandle>(form);
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The window keeps its handle while it lives.
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    // The caller may drop this pointer; the copy held by the connection above keeps the handle
    // alive until the form is destroyed.
    return handle;
}

frmJobsHandle::frmJobsHandle(frmJobs* form) : window_(KGUI_QtWindow::create(form))
{
    window_->setTypeName(QStringLiteral("frmJobs"));
}

frmJobsHandle::~frmJobsHandle() = default;

// Null when the wrapped object is absent or is not a frmJobs, so callers must test the result.
frmJobs* frmJobsHandle::form() const { return qobject_cast<frmJobs*>(window_->qObject()); }

void frmJobsHandle::Init()
{
    if (auto* f = form())
        f->Init();
}

int frmJobsHandle::WindowState() const
{
    const QWidget* frame = jobsFrame(form());
    if (!frame)
        return vbNormal;
    // Tested before maximised because Qt can hold both states at once; a maximised window that was
    // then minimised counts as minimised.
    if (frame->isMinimized())
        return vbMinimized;
    return frame->isMaximized() ? vbMaximized : vbNormal;
}

// Acts on the visible frame, and any value other than minimised or maximised restores the normal
// state.
void frmJobsHandle::setWindowState(int state)
{
    QWidget* frame = jobsFrame(form());
    if (!frame)
        return;
    if (state == vbMinimized)
        frame->showMinimized();
    else if (state == vbMaximized)
        frame->showMaximized();
    else
        frame->showNormal();
}

// Docks the form on the first call that finds a document area. A form already in a sub-window is
// only shown again, keeping its place and size, and one without an area appears as a window of its
// own.
void frmJobsHandle::ShowModeless(const KGUI_WindowPtr& owner)
{
    frmJobs* f = form();
    if (!f)
        return;
    // Inside the owner's document area when it has one.
    QMdiArea* area = MdiChildWindow::AreaOf(owner ? owner->qObject() : nullptr);
    if (area && !qobject_cast<QMdiSubWindow*>(f->parentWidget())) {
        // The sub-window keeps the form's own size, plus its frame.
        const QSize wanted = f->size();
        // The wanted size was read before this call because docking can resize the form.
        QMdiSubWindow* sub = MdiChildWindow::Add(area, f);
        // Shown before measuring, as the difference between sub-window and form gives the frame.
        // If the form wanted 700 by 300 and now has 200 by 100 inside 208 by 134, the sub-window
        // is asked to be 708 by 334.
        sub->show();
        // Kept maximised where the windows are; otherwise its frame inside the area.
        MdiWindowPlacement::Resize(sub, wanted + (sub->size() - f->size()));
        area->setActiveSubWindow(sub);
    }
    f->show();
}

// From here to qObject the calls pass to window_ unchanged; the sub-window is dealt with only in
// the window state methods, ShowModeless and Unload.
QString frmJobsHandle::Name() const { return window_->Name(); }
QString frmJobsHandle::TypeName() const { return window_->TypeName(); }
bool frmJobsHandle::Visible() const { return window_->Visible(); }
void frmJobsHandle::Show() { window_->Show(); }
void frmJobsHandle::Hide() { window_->Hide(); }
QString frmJobsHandle::Caption() const { return window_->Caption(); }
void frmJobsHandle::setCaption(const QString& caption) { window_->setCaption(caption); }
bool frmJobsHandle::Enabled() const { return window_->Enabled(); }
void frmJobsHandle::setEnabled(bool enabled) { window_->setEnabled(enabled); }
int frmJobsHandle::MousePointer() const { return window_->MousePointer(); }
void frmJobsHandle::setMousePointer(int pointer) { window_->setMousePointer(pointer); }
void frmJobsHandle::SetFocus() { window_->SetFocus(); }
QObject* frmJobsHandle::qObject() const { return window_->qObject(); }

void frmJobsHandle::Unload()
{
    frmJobs* f = form();
    // A docked form has its sub-window closed first, so the frame goes along with the form; a form
    // standing alone goes straight to window_.
    if (auto* sub = f ? qobject_cast<QMdiSubWindow*>(f->parentWidget()) : nullptr)
        sub->close();
    window_->Unload();
}

std::shared_ptr<KGUI_IShowResults> frmJobsHandle::ShowResults()
{
    // The handle is its own results object, so the pointer returned shares ownership with the
    // handle.
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

OP_DescriptionPtr frmJobsHandle::descript()
{
    const frmJobs* f = form();
    // Without a form there is no enquiry to report, and the answer is null rather than an error.
    return f ? f->ctlObject()->descript() : nullptr;
}

OP_ExpressionsPtr frmJobsHandle::selected()
{
    const frmJobs* f = form();
    return f ? f->ctlObject()->selected() : nullptr;
}

void frmJobsHandle::SetObjectToEdit(const rt::ObjectPtr& AppObj)
{
    // The object given is shown in the list: a description, or a record editor for the next Show.
    if (auto description = std::dynamic_pointer_cast<OP_Description>(AppObj)) {
        // A description is displayed at once and does not reach the control's SetObjectToEdit.
        // Anything else, null included, fails the cast and is passed on below.
        Show(description);
        return;
    }
    if (const frmJobs* f = form())
        f->ctlObject()->SetObjectToEdit(AppObj);
}

// Distinct from the Show without arguments, which makes the window visible; this one changes what
// the list contains.
void frmJobsHandle::Show(const OP_DescriptionPtr& ReqDesc)
{
    if (auto* f = form())
        f->ShowDescription(ReqDesc);
}
