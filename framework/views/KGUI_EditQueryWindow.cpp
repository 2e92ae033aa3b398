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
    if (area) {
        QMdiSubWindow* sub = MdiChildWindow::Add(area, form);
        QPointer<QMdiSubWindow> guard(sub);
        form->setStateProvider([guard] { return guard && guard->isMaximized() ? 2 : 0; });
        sub->showMaximized();
    }
    return handle;
}

KGUI_EditQueryWindow::KGUI_EditQueryWindow(frmEditQuery* form) : window_(KGUI_QtWindow::create(form))
{
    window_->setTypeName(typeName());
}

KGUI_EditQueryWindow::~KGUI_EditQueryWindow() = default;

frmEditQuery* KGUI_EditQueryWindow::form() const { return dynamic_cast<frmEditQuery*>(window_->qObject()); }

OP_DescriptionPtr KGUI_EditQueryWindow::descript() const
{
    const frmEditQuery* f = form();
    return f ? f->descript() : nullptr;
}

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

QString KGUI_EditQueryWindow::Name() const { return typeName(); }
bool KGUI_EditQueryWindow::Visible() const { return window_->Visible(); }
void KGUI_EditQueryWindow::Show()
{
    window_->Show();
    if (auto* f = form()) {
        if (QWidget* sub = f->parentWidget(); qobject_cast<QMdiSubWindow*>(sub))
            sub->showMaximized();
        f->activateWindow();
    }
}
void KGUI_EditQueryWindow::Hide() { window_->Hide(); }
QString KGUI_EditQueryWindow::Caption() const { return window_->Caption(); }
void KGUI_EditQueryWindow::setCaption(const QString& caption) { window_->setCaption(caption); }
bool KGUI_EditQueryWindow::Enabled() const { return window_->Enabled(); }
void KGUI_EditQueryWindow::setEnabled(bool enabled) { window_->setEnabled(enabled); }
int KGUI_EditQueryWindow::MousePointer() const { return window_->MousePointer(); }
void KGUI_EditQueryWindow::setMousePointer(int pointer) { window_->setMousePointer(pointer); }

void KGUI_EditQueryWindow::SetFocus()
{
    auto* f = form();
    if (!f)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget()))
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    window_->SetFocus();
}

void KGUI_EditQueryWindow::Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    window_->Unload();
}

QStringList KGUI_EditQueryWindow::ItemNames() const { return window_->ItemNames(); }
bool KGUI_EditQueryWindow::setItemVisible(const QString& itemName, bool visible) { return window_->setItemVisible(itemName, visible); }
bool KGUI_EditQueryWindow::ItemVisible(const QString& itemName) const { return window_->ItemVisible(itemName); }
bool KGUI_EditQueryWindow::setItemEnabled(const QString& itemName, bool enabled) { return window_->setItemEnabled(itemName, enabled); }
bool KGUI_EditQueryWindow::ItemEnabled(const QString& itemName) const { return window_->ItemEnabled(itemName); }
void KGUI_EditQueryWindow::BindItems(ItemHandler handler) { window_->BindItems(std::move(handler)); }
QObject* KGUI_EditQueryWindow::qObject() const { return window_->qObject(); }

std::shared_ptr<KGUI_IShowResults> KGUI_EditQueryWindow::ShowResults()
{
    return std::dynamic_pointer_cast<KGUI_IShowResults>(shared_from_this());
}

int KGUI_EditQueryWindow::Assess(const QString&, const QString&) { return 0; }

bool KGUI_EditQueryWindow::Execute(const QString& cmdControl, const QString& cmdTag)
{
    auto* f = form();
    return f ? f->Execute(cmdControl, cmdTag) : false;
}

QString KGUI_EditQueryWindow::GetTips()
{
    auto* f = form();
    return f ? f->GetTips() : QString();
}

void KGUI_EditQueryWindow::Show(const OP_DescriptionPtr&)
{
    rt::raise(9878, QStringLiteral("frmEditQuery::KGUI_IShowResults_Show"), QStringLiteral("Show operation not supported"));
}

const rt::MemberTable* KGUI_EditQueryWindow::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using W = KGUI_EditQueryWindow;
        t.property<W>(QStringLiteral("formHandler"),
                      [](W& w) { return rt::Variant(std::dynamic_pointer_cast<rt::Object>(w.formHandler())); },
                      [](W& w, const rt::Variant& v) {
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
