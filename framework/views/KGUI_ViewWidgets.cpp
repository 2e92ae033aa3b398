/*
 * Builds and wires a window's button bar, lays out its foot note, lists the open windows, and
 * plugs Qt versions of showing, beeping, popping up menus and finding the focused control into the
 * framework classes through Install. Sizes are reckoned in twips and turned into pixels only when
 * a widget is placed. BuildButtonBar has to run before WireButtonBar, which connects just the
 * buttons then in the bar. Two widget properties carry state between calls: one marks buttons made
 * at run time, the other those already connected.
 */
#include "framework/views/KGUI_ViewWidgets.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_BlockScreen.h"
#include "framework/views/KGUI_PopupMenu.h"
#include "framework/views/KGUI_QtBoundControl.h"
#include "framework/views/KGUI_ViewHelpers.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/PopupAnchor.h"
#include "platform/widgets/WindowTexts.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace {

// A twip is 1/1440 inch, so 15 make one pixel at 96 dots per inch; px(130) gives 9.
constexpr double kTwipsPerPixel = 15.0;
// Set on buttons BuildButtonBar creates, so that its next run deletes those and keeps the ones
// designed into the window.
const char* const kRunTimeProperty = "KGUI_RunTime";

int px(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }
double tw(int pixels) { return pixels * kTwipsPerPixel; }

QWidget* widgetOf(const KGUI_WindowPtr& handle)
{
    return handle ? qobject_cast<QWidget*>(handle->qObject()) : nullptr;
}

// The caption as an auto-sized label shows it: "&" marks the access key, "&&" stands for "&".
QString shownCaption(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        // "&Save" gives "Save" and "A && B" gives "A & B"; a lone "&" at the very end is kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// Ends a local event loop when the watched window is hidden or goes.
class HideWatcher : public QObject {
public:
    // The watcher is a child of the window and goes with it; the loop is only borrowed and must
    // outlive the watcher.
    HideWatcher(QWidget* w, QEventLoop* loop) : QObject(w), loop_(loop) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
            loop_->quit();
        // False lets the window still handle the event itself.
        return false;
    }

private:
    QEventLoop* loop_;
};

void showWindow(const KGUI_WindowPtr& window, bool modal, const KGUI_WindowPtr& owner)
{
    QWidget* w = widgetOf(window);
    if (!w) {
        window->Show();
        return;
    }
    QWidget* ownerWidget = widgetOf(owner);
    if (ownerWidget && ownerWidget != w && !w->parentWidget()) {
        // setParent replaces the window flags, so they are read first; Qt::Window keeps the widget
        // a window of its own instead of embedding it in the owner.
        const Qt::WindowFlags flags = w->windowFlags();
        w->setParent(ownerWidget, flags | Qt::Window);
    }
    if (!modal) {
        w->show();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    // The window may be deleted while the loop runs, taking the watcher with it; the clean-up
    // below therefore depends on this guard.
    QPointer<QWidget> guard(w);
    const Qt::WindowModality before = w->windowModality();
    // Qt applies a change of modality only when the window is next shown, so this comes before
    // show().
    w->setWindowModality(Qt::ApplicationModal);
    auto* watcher = new HideWatcher(w, &loop);
    QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    // If the window is already hidden again here, no further Hide event would come to end the
    // loop.
    if (w->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (guard) {
        // The watcher points to the loop on this stack and has to go before the function returns.
        delete watcher;
        guard->setWindowModality(before);
    }
}

// The pointer numbers as cursors: 11 the hourglass, 1 the arrow, 0 the control's own.
void applyPointer(QWidget* w, int pointer)
{
    if (!w)
        return;
    if (pointer == KGUI_Window::vbHourglass)
        w->setCursor(Qt::WaitCursor);
    else if (pointer == KGUI_Window::vbArrow)
        w->setCursor(Qt::ArrowCursor);
    else
        w->unsetCursor();
}

}  // namespace

void KGUI_ViewWidgets::BuildButtonBar(QWidget* window, const QString& menuName, const rt::CollectionPtr& pairs,
                                      const rt::CollectionPtr& morePairs, const rt::CollectionPtr& toolTips)
{
    const QString source = QStringLiteral("KGUI_View::BuildButtonBar");
    // The bar's name is spelt in more than one way by the windows: any case.
    QWidget* bar = nullptr;
    if (window)
        for (QWidget* child : window->findChildren<QWidget*>())
            if (child->objectName().compare(QLatin1String("PicButtonBar"), Qt::CaseInsensitive) == 0) {
                bar = child;
                break;
            }
    if (!bar)
        rt::raise(730, source, QStringLiteral("Control 'PicButtonBar' not found"));
    // Fetched before any button is deleted: if this raises, the old bar is still whole.
    const QVector<KGUI_ViewHelpers::ButtonEntry> entries =
        KGUI_ViewHelpers::ButtonBarEntries(menuName, pairs, morePairs, toolTips);

    // A copy of the list, since each delete changes the bar's own. Deleting at once keeps the
    // search by name below from finding an old button.
    const QObjectList children = bar->children();
    for (QObject* child : children)
        if (child->property(kRunTimeProperty).toBool())
            delete child;

    // The measuring label: the window's font, bold.
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int height = std::max(px(tw(bar->height()) - 50), 1);
    // Kept in twips and unrounded, so rounding errors do not add up along the bar.
    double left = 0;
    for (const KGUI_ViewHelpers::ButtonEntry& e : entries) {
        const QString name = e.buttonName();
        // Searches the whole window, so a designed button of that name is reused and moved into
        // the bar. A name listed twice gives one button, at the later place.
        QAbstractButton* button = window->findChild<QAbstractButton*>(name);
        if (!button) {
            button = new QPushButton(bar);
            button->setObjectName(name);
            button->setProperty(kRunTimeProperty, true);
        } else if (button->parentWidget() != bar) {
            button->setParent(bar);
        }
        button->setText(e.caption);
        // Keeps Enter in a dialog from pressing the close button.
        if (auto* push = qobject_cast<QPushButton*>(button); push && name == QLatin1String("cmdClose")) {
            push->setDefault(false);
            push->setAutoDefault(false);
        }
        if (!e.toolTip.isEmpty())
            button->setToolTip(e.toolTip);
        button->setFont(font);
        // A caption 60 pixels wide is 900 twips: (900 + 130) * 1.05 = 1081.5, a button of 72
        // pixels.
        const double width = (tw(metrics.horizontalAdvance(shownCaption(e.caption))) + 130) * 1.05;
        button->setGeometry(px(left), 0, px(width), height);
        // Needed for reused buttons too, as setParent hides a widget.
        button->show();
        left += width + 2;
    }
    bar->resize(px(left + 50), bar->height());
    bar->show();
}

rt::CollectionPtr KGUI_ViewWidgets::ButtonPairs(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    auto list = rt::Collection::create(rt::Collection::Policy::Lenient);
    for (const auto& [name, caption] : pairs) {
        list->Add(rt::Variant(QString::fromUtf8(name)));
        list->Add(rt::Variant(QString::fromUtf8(caption)));
    }
    return list;
}

void KGUI_ViewWidgets::TranslateForm(QWidget* window)
{
    WindowTexts::Translate(window, [](const QString& text) { return QX_Lib2::TranslateString(text); });
}

void KGUI_ViewWidgets::CopyFont(const QFont& from, QFont& to)
{
    to.setFamily(from.family());
    // A font sized in pixels reports -1 here; the target then keeps its own size.
    if (from.pointSizeF() > 0)
        to.setPointSizeF(from.pointSizeF());
    to.setBold(from.bold());
    to.setItalic(from.italic());
}

void KGUI_ViewWidgets::LayoutFootNote(QLabel* label, int widthTwips)
{
    if (!label)
        return;
    const bool visible = !label->text().isEmpty();
    label->setVisible(visible);
    // The label may take 80% of the width: for 9000 twips that is 7200, or 480 pixels; a wider
    // text is wrapped.
    const double limit = widthTwips * 0.8;
    if (!label->wordWrap())
        label->adjustSize();
    if (tw(label->width()) > limit) {
        label->setWordWrap(true);
        label->resize(px(limit), label->heightForWidth(px(limit)) > 0 ? label->heightForWidth(px(limit)) : label->height());
    }
    double height = tw(label->height());
    if (!visible)
        height = 0;
    else if (height < 300)
        height += 100;
    // Centred, then 100 twips to the right: a label of 4500 twips in 9000 starts at 2350. Its
    // lower edge lies 100 twips above the parent's.
    const double left = (widthTwips - tw(label->width())) / 2 + 100;
    const QWidget* parent = label->parentWidget();
    const double top = (parent ? tw(parent->height()) : 0) - height - 100;
    label->setGeometry(px(left), px(top), label->width(), px(height));
}

rt::CollectionPtr KGUI_ViewWidgets::GetOpenForms()
{
    auto forms = rt::Collection::create(rt::Collection::Policy::Lenient);
    KGUI_Interface& gui = KGUI_Interface::instance();
    auto add = [&](QWidget* w) {
        if (!w)
            return;
        // The widget's address is the key, so a window met in both passes is listed once.
        const QString key = QString::number(quintptr(w), 16);
        if (!forms->Exists(key))
            forms->Add(rt::Variant(gui.HandleFor(w)), key);
    };
    rt::tryRun([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && !qobject_cast<QMenu*>(w))
                add(w);
    });
    // MDI children are not top-level widgets and need this second pass; each pass has its own
    // tryRun, so an error in one leaves the other's windows listed.
    rt::tryRun([&] {
        QWidget* main = widgetOf(gui.MainWindow());
        auto* area = main ? main->findChild<QMdiArea*>() : nullptr;
        if (area)
            for (QMdiSubWindow* sub : area->subWindowList())
                add(sub->widget() ? sub->widget() : sub);
    });
    return forms;
}

void KGUI_ViewWidgets::Install()
{
    KGUI_Dialogs::setShower(showWindow);
    KGUI_QtBoundControl::InstallResolver();
    KGUI_PopupMenu::setBeeper([] { QApplication::beep(); });
    KGUI_PopupMenu::setPopper([](const QStringList& captions) {
        QMenu menu;
        menu.setObjectName(QStringLiteral("Menu_List"));
        QList<QAction*> actions;
        for (const QString& caption : captions)
            actions << menu.addAction(caption);
        // A menu dismissed without a choice gives a null action, hence index -1. Equal captions
        // stay distinct because the action is looked up, not its text.
        QAction* chosen = menu.exec(PopupAnchor::Position());
        return int(actions.indexOf(chosen));
    });
    KGUI_BlockScreen::setControlFinder([](const KGUI_WindowPtr& window) -> KGUI_WindowPtr {
        QWidget* w = widgetOf(window);
        QWidget* focus = w ? w->focusWidget() : nullptr;
        if (!focus)
            return nullptr;
        auto handle = KGUI_QtWindow::create(focus);
        // The handle may outlive the control; applyPointer then gets null and does nothing.
        QPointer<QWidget> target(focus);
        handle->setPointerApplier([target](int pointer) { applyPointer(target.data(), pointer); });
        return handle;
    });
}

void KGUI_ViewWidgets::Uninstall()
{
    KGUI_Dialogs::setShower({});
    KGUI_BoundControl::setResolver({});
    KGUI_PopupMenu::setBeeper({});
    KGUI_PopupMenu::setPopper({});
    KGUI_BlockScreen::setControlFinder({});
}

void KGUI_ViewWidgets::WireButtonBar(QWidget* bar, QObject* context, const std::function<void(const QString&, const QString&)>& execute)
{
    if (!bar)
        return;
    for (QAbstractButton* b : bar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        // Makes repeated calls harmless: a button connected twice would run its command twice per
        // click.
        if (b->property("cbResultsWired").toBool())
            continue;
        b->setProperty("cbResultsWired", true);
        // The connection ends with either the button or context, so b is valid whenever this runs.
        // Name and Tag are read at the click, so later changes count.
        QObject::connect(b, &QAbstractButton::clicked, context, [b, execute] {
            const QString name = b->objectName();
            const QString tag = b->property("Tag").toString();
            // A button the window's form handler bound goes to the road that way: once per click.
            if (KGUI_Interface::instance().Busy() || KGUI_QtWindow::IsBound(b))
                return;
            // An installed command handler takes the click; execute is only the fallback when
            // there is none. Errors from either stop at tryRun.
            if (const auto road = QX_LibGlobals::QX_CommandHandler()) {
                rt::tryRun([&] { road->Execute(name, tag); });
                return;
            }
            rt::tryRun([&] { execute(name, tag); });
        });
    }
}
