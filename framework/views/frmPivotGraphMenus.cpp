/*
 * Keeps one hidden window whose three menus serve the pivot tables, and turns a chosen item into a
 * command. Bind connects a pivot handler to it with two callbacks. The drill-down callback fills
 * its menu and returns the chosen tag directly to the pivot. The other sets the item states, runs
 * the menu with signals blocked, and sends the command from the event loop afterwards. Item names
 * tie everything together: they key the state maps, find the handler in the redirector and answer
 * IsMenuCommand.
 */
#include "framework/views/frmPivotGraphMenus.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/KGUI_CommandRedirector.h"
#include "framework/core/KGUI_MenuHandler.h"
#include "framework/views/KGUI_PivotGraph.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/PopupAnchor.h"
#include "platform/zant_gui/KGUI_QtWindow.h"
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <vector>

namespace {

// The QPointer turns null by itself when the window is destroyed by some other route than unload,
// so later calls never see a dead window.
QPointer<frmPivotGraphMenus>& pivotMenusWindow()
{
    static QPointer<frmPivotGraphMenus> window;
    return window;
}

}  // namespace

frmPivotGraphMenus::frmPivotGraphMenus(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPivotGraphMenus"));
    Menu_Drill = new QMenu(QStringLiteral("Drill"), this);
    Menu_Drill->setObjectName(QStringLiteral("Menu_Drill"));

    Menu_Settings = new QMenu(QStringLiteral("Settings"), this);
    Menu_Settings->setObjectName(QStringLiteral("Menu_Settings"));
    add(Menu_Settings, "Menu_Sort_Asc", "Rank &Ascending");
    add(Menu_Settings, "Menu_Sort_Desc", "Rank &Descending");
    add(Menu_Settings, "Menu_Sort_Remove", "Remo&ve Ranking");
    add(Menu_Settings, "Menu_Sort_Sep2", "-");
    add(Menu_Settings, "Menu_Share_None", "Display &Normal");
    add(Menu_Settings, "Menu_Share_By_Rows", "Display as % by &rows");
    add(Menu_Settings, "Menu_Share_By_Columns", "Display as % by &columns");
    add(Menu_Settings, "Menu_Sort_Sep3", "-");
    add(Menu_Settings, "Menu_Hide_Field", "&Hide Field");
    add(Menu_Settings, "Menu_Show_All_Fields", "Show All &Fields");
    add(Menu_Settings, "Menu_Sort_Sep4", "-");
    // The one checkable item here, so the one on which a state from popMenu's checked map shows as
    // a tick.
    add(Menu_Settings, "Menu_Blank_Zeroes", "Copy/Print zeroes as blanks")->setCheckable(true);
    add(Menu_Settings, "Menu_Sep_7", "-");
    add(Menu_Settings, "Menu_Save_Settings", "&Save Table Settings");
    add(Menu_Settings, "Menu_Restore_Settings", "Restore &Table Settings");

    Menu_RowFields = new QMenu(QStringLiteral("RowFields"), this);
    Menu_RowFields->setObjectName(QStringLiteral("Menu_RowFields"));
    add(Menu_RowFields, "Menu_Show_Totals", "Show &Totals");
    add(Menu_RowFields, "Menu_Hide_Totals", "Hide &Totals");
    add(Menu_RowFields, "Menu_Show_Codes", "Show &Codes");
    add(Menu_RowFields, "Menu_Show_Names", "Show &Names");

    // Every item but the drill-down array goes by its name to the framework's command handler.
    redirector_ = std::make_unique<KGUI_CommandRedirector>();
    rt::tryRun([&] {
        auto window = KGUI_QtWindow::create(this);
        window->setTypeName(QStringLiteral("frmPivotGraphMenus"));
        // Keeps the window wrapper alive as long as this widget holds it.
        holder_ = window;
        redirector_->SetCmdHandler(window, QX_LibGlobals::QX_CommandHandler());
    });
    // Index 0 of the drill-down item array is present from the start, with an empty caption; its
    // items answer through popDrill, not through the redirector.
    QAction* first = Menu_Drill->addAction(QString());
    first->setObjectName(QStringLiteral("Menu_Drill_Entities"));
    first->setProperty("Index", 0);
}

// The redirector is bound to the wrapper in holder_. Members are destroyed in reverse order of
// declaration, which would release holder_ first, so the redirector is dropped here by hand, while
// the menus and their actions still exist.
frmPivotGraphMenus::~frmPivotGraphMenus() { redirector_.reset(); }

frmPivotGraphMenus* frmPivotGraphMenus::instance()
{
    if (!pivotMenusWindow())
        pivotMenusWindow() = new frmPivotGraphMenus;
    return pivotMenusWindow();
}

void frmPivotGraphMenus::unload()
{
    delete pivotMenusWindow().data();
    pivotMenusWindow() = nullptr;
}

QAction* frmPivotGraphMenus::add(QMenu* menu, const char* name, const char* caption)
{
    QAction* action = nullptr;
    if (qstrcmp(caption, "-") == 0)
        action = menu->addSeparator();
    else
        action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* frmPivotGraphMenus::item(const QString& name) const
{
    // The drill menu is searched first, and its items share one name, so that name finds the item
    // at index 0.
    for (QMenu* menu : {Menu_Drill, Menu_Settings, Menu_RowFields})
        for (QAction* a : menu->actions())
            if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return a;
    return nullptr;
}

void frmPivotGraphMenus::fillDrill(const QVector<std::pair<QString, QString>>& items)
{
    // Items above index 0 are unloaded; index 0 stays and takes the first candidate.
    const QList<QAction*> actions = Menu_Drill->actions();
    // The loop walks a copy of the action list, so removing actions from the menu does not shift
    // the positions still to come.
    for (int i = 1; i < actions.size(); ++i) {
        Menu_Drill->removeAction(actions[i]);
        delete actions[i];
    }
    QAction* first = actions.value(0);
    for (int k = 0; k < items.size(); ++k) {
        // With three candidates, the first reuses the kept action and two new ones are added,
        // giving Index 0, 1 and 2.
        QAction* a = k == 0 ? first : Menu_Drill->addAction(QString());
        a->setObjectName(QStringLiteral("Menu_Drill_Entities"));
        a->setProperty("Index", k);
        a->setProperty("Tag", items[k].first);
        a->setText(items[k].second);
    }
}

QString frmPivotGraphMenus::popDrill(const QVector<std::pair<QString, QString>>& items)
{
    fillDrill(items);
    QAction* chosen = Menu_Drill->exec(PopupAnchor::Position());
    return chosen ? chosen->property("Tag").toString() : QString();
}

QMenu* frmPivotGraphMenus::menu(const QString& menuName) const
{
    for (QMenu* m : {Menu_Drill, Menu_Settings, Menu_RowFields})
        if (m->objectName().compare(menuName, Qt::CaseInsensitive) == 0)
            return m;
    return nullptr;
}

QString frmPivotGraphMenus::popMenu(const QString& menuName, const QHash<QString, bool>& visible,
                                    const QHash<QString, bool>& checked, const QHash<QString, bool>& enabled)
{
    QMenu* m = menu(menuName);
    if (!m)
        return QString();
    // Items keep their state between pop-ups, so one disabled last time is enabled again here
    // unless the map says otherwise. Visible and checked states below are changed only for the
    // names given.
    for (QAction* a : m->actions())
        a->setEnabled(enabled.value(a->objectName(), true));
    // The names are looked up in all three menus, not just the one being opened; an unknown name
    // is skipped.
    for (auto it = visible.constBegin(); it != visible.constEnd(); ++it)
        if (QAction* a = item(it.key()))
            a->setVisible(it.value());
    for (auto it = checked.constBegin(); it != checked.constEnd(); ++it)
        if (QAction* a = item(it.key()))
            a->setChecked(it.value());
    // The item chosen acts once the menu has closed and the click or key that opened it has ended: its
    // command may rebuild the pivot's grid and its field buttons, the button whose event opened the
    // menu among them. Its click travels through the command redirector as any click does, then.
    QAction* chosen = nullptr;
    {
        // Choosing an item would emit triggered while exec is still running, and the command would
        // start at once. Blocking the actions holds that back, while exec still returns the
        // choice. The blockers end with this inner block, before the delayed click.
        std::vector<QSignalBlocker> held;
        for (QAction* a : m->actions())
            held.emplace_back(a);
        chosen = m->exec(PopupAnchor::Position());
    }
    if (!chosen || chosen->isSeparator())
        return QString();
    // Copied as strings, so the delayed call does not depend on the action still existing or
    // keeping its tag.
    const QString name = chosen->objectName(), tag = chosen->property("Tag").toString();
    // With this window as context, Qt drops the call if the window is unloaded before the timer
    // fires. The name is returned below before the command has run.
    QTimer::singleShot(0, this, [this, name, tag] {
        if (const auto handler = redirector_ ? redirector_->Handler(name) : nullptr)
            rt::tryRun([&] { handler->Click(tag); });
    });
    return name;
}

void frmPivotGraphMenus::Bind(KGUI_PivotGraph& handler, const std::function<void()>& opening)
{
    handler.setDrillMenuPopper([opening](const QVector<std::pair<QString, QString>>& items) {
        if (opening)
            opening();
        // The window is looked up at each pop-up rather than captured, so a binding made before an
        // unload still works and loads a new window.
        return instance()->popDrill(items);
    });
    handler.setMenuPopper([opening](const KGUI_PivotGraph::PopupMenu& menu) {
        if (opening)
            opening();
        instance()->popMenu(menu.name, menu.visible, menu.checked, menu.enabled);
    });
}

bool frmPivotGraphMenus::IsMenuCommand(const QString& command)
{
    if (command.compare(QLatin1String("cmdDrill_Down"), Qt::CaseInsensitive) == 0)
        return true;
    // Reads the stored pointer instead of calling instance(), so that a mere question does not
    // create the window.
    const frmPivotGraphMenus* window = pivotMenusWindow();
    const QAction* a = window ? window->item(command) : nullptr;
    // Separators carry names as well and must be ruled out. Drill-down items are excluded because
    // their choice goes back through popDrill and not under their own name.
    return a && !a->isSeparator() && a->objectName().compare(QLatin1String("Menu_Drill_Entities"), Qt::CaseInsensitive) != 0;
}
