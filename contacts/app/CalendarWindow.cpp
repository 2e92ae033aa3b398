/*
 * Creates the calendar form together with its handle and passes the handle's calls on to the
 * form's presenter. Each of these calls fetches the form afresh through form(), so when there is
 * no form they answer null, 0 or false, or do nothing.
 */
#include "contacts/app/CalendarWindow.h"
#include "platform/widgets/MdiChildWindow.h"

#include "contacts/app/frmCalendar.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <QMdiArea>
#include <QMdiSubWindow>

namespace Clientbook {

std::shared_ptr<CalendarWindow> CalendarWindow::create()
{
    auto* form = new frmCalendar;
    // Closing deletes the form, and its signal connections go with it. The lambda connected below
    // is one of them, so the reference it holds to the handle is dropped then too.
    form->setAttribute(Qt::WA_DeleteOnClose);
    auto handle = std::make_shared<CalendarWindow>(form);
    KGUI_Interface::instance().RegisterHandle(form, handle);
    // The interface object knows handles weakly: the window keeps its own while it lives.
    QObject::connect(form, &QObject::destroyed, [keep = handle] { (void)keep; });
    const KGUI_WindowPtr main = KGUI_Interface::instance().MainWindow();
    QMdiArea* area = MdiChildWindow::AreaOf(main ? main->qObject() : nullptr);
    // Without a document area the form is neither placed nor shown here, but the handle is still
    // returned.
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        sub->resize(sub->sizeHint());
        sub->show();
    }
    return handle;
}

CalendarWindow::CalendarWindow(frmCalendar* form) : KGUI_QtWindow(form) { setTypeName(QStringLiteral("frmCalendar")); }

frmCalendar* CalendarWindow::form() const { return qobject_cast<frmCalendar*>(qObject()); }

OP_DescriptionPtr CalendarWindow::descript()
{
    auto* f = form();
    return f ? f->Presenter().descript() : nullptr;
}

OP_ExpressionsPtr CalendarWindow::selected()
{
    auto* f = form();
    return f ? f->Presenter().selected() : nullptr;
}

void CalendarWindow::Show(const OP_DescriptionPtr& desc)
{
    if (auto* f = form())
        f->Presenter().Show(desc);
}

std::shared_ptr<KGUI_IShowResults> CalendarWindow::ShowResults()
{
    // The cast goes across from the base's shared pointer to the results interface and shares its
    // ownership. The handle must already be held by a shared_ptr, as it is in create().
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

int CalendarWindow::Assess(const QString& command, const QString& tag)
{
    auto* f = form();
    return f ? f->Presenter().Assess(command, tag) : 0;
}

bool CalendarWindow::Execute(const QString& command, const QString& tag)
{
    auto* f = form();
    return f && f->Presenter().Execute(command, tag);
}

const rt::MemberTable* CalendarWindow::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = CalendarWindow;
        // Setting a value that is not an object clears the member.
        t.property<W>(QStringLiteral("formHandler"), [](W& w) { return rt::Variant(w.formHandler_); },
                      [](W& w, const rt::Variant& v) { w.formHandler_ = v.isObject() ? v.toObject() : nullptr; });
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
