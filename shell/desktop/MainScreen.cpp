/*
 * Builds the main window: a menu bar of fixed items and dynamic arrays above an area of child
 * windows. Menu titles, fixed items and array elements are recorded by name in items_, and lookup,
 * numbering, loading and unloading work from that record. Clicks on array elements, the opening of
 * the Window menu and resizes go out as command strings through sendCommand, and are dropped while
 * it is unset. Closing asks onQueryUnload first and then runs onUnload. The rest arranges the
 * child windows and rebuilds their list each time the Window menu opens.
 */
#include "shell/desktop/MainScreen.h"
#include "platform/widgets/MdiAccessKeys.h"
#include "platform/widgets/MdiChildWindow.h"
#include "platform/widgets/MenuAccessKeys.h"
#include "platform/widgets/MdiWindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QMenuBar>
#include <QMenu>
#include <QScreen>
#include <algorithm>

namespace {
// Whole pixels at 15 twips each, the remainder dropped: the start size of 11880 by 8310 twips
// becomes 792 by 554 pixels.
constexpr int px(int twips) { return twips / 15; }
}

MainScreen::MainScreen(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainScreen"));
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIExtend1"));
    mdi_->setBackground(QApplication::palette().brush(QPalette::Dark));
    // A window that closes hands the focus back to the one used before it (a prompt to its opener),
    // not to the first window made (the home screen).
    mdi_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Child windows shown or restored at their own size keep a usable size inside the area.
    MdiWindowPlacement::Manage(mdi_);
    // The active child window's buttons have their access keys before the menu bar.
    MdiAccessKeys::Manage(mdi_);
    // No two items of a menu share an access key, whatever rows built it.
    MenuAccessKeys::Install();
    setCentralWidget(mdi_);
    resize(px(11880), px(8310));
    // The centre of the free screen area less half the window's size gives its top left corner;
    // without a screen the position is left alone.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/Orvo.ico");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    buildMenus();
}

// These names must match the ones buildMenus passes to addArray, since the arrays are found by
// name alone. The list is made on the first call and shared afterwards.
const QStringList& MainScreen::dynamicArrays()
{
    static const QStringList names = {
        "cmd_Dynamic_File1",  "cmd_Dynamic_File2",  "cmd_Dynamic_Edit",        "cmd_Dynamic_Operations",
        "cmd_Dynamic_Enquiry", "cmd_Dynamic_Tools", "cmd_Dynamic_Tools1",      "cmd_Dynamic_Tools2",
        "cmd_Dynamic_Tools3", "cmd_Dynamic_Tools4", "cmd_Dynamic_Tools5",      "cmd_Dynamic_Maintenance",
        "cmd_Dynamic_Maintenance1", "cmd_Dynamic_Reports", "cmd_Dynamic_Reports1", "cmd_Dynamic_Reports2",
        "cmd_Dynamic_Database",
        "cmd_Dynamic_Help",   "cmd_Dynamic_Help1"};
    return names;
}

// Makes one item at the end of the menu and records it; the caption "-" makes a separator instead.
// The name must be set before remember(), which files the item under its object name.
QAction* MainScreen::addItem(QMenu* menu, const QString& name, const QString& caption, bool visible, bool enabled,
                             const QString& shortcut, const QString& tag)
{
    QAction* a = nullptr;
    if (caption == QLatin1String("-")) {
        a = menu->addSeparator();
    } else {
        a = menu->addAction(caption);
    }
    a->setObjectName(name);
    a->setVisible(visible);
    a->setEnabled(enabled);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    // The tag is kept twice, as the action's data and as the "Tag" property; passTagOnClick reads
    // the property, so whoever changes a tag must write both.
    a->setData(tag);
    a->setProperty("Tag", tag);
    // An invalid index marks an item that is no array's element; elementsNamed reads it as -1.
    a->setProperty("Index", QVariant());
    remember(a);
    return a;
}

void MainScreen::remember(QAction* item, int index) { items_[item->objectName()].append({item, index}); }

// The number lives in the "Index" property and in the record, and both must agree. The item has to
// be remembered first, otherwise only the property changes.
void MainScreen::setElementIndex(QAction* item, int index)
{
    item->setProperty("Index", index);
    for (MadeItem& made : items_[item->objectName()])
        if (made.action == item)
            made.index = index;
}

QList<QAction*> MainScreen::madeItemsNamed(const QString& name) const
{
    QList<QAction*> found;
    // The check keeps elementsNamed from falling back to its search of the children, so a name not
    // recorded here gives an empty list.
    if (items_.contains(name))
        for (const MadeItem& made : elementsNamed(name))
            found << made.action.data();
    return found;
}

QList<MainScreen::MadeItem> MainScreen::elementsNamed(const QString& name) const
{
    QList<MadeItem> found;
    const auto known = items_.constFind(name);
    // Only a name that was never recorded is searched for among the children. A recorded name
    // whose items have all been deleted gives an empty list without a search.
    if (known == items_.constEnd()) {
        for (QAction* a : findChildren<QAction*>(name)) {
            const QVariant i = a->property("Index");
            found.append({a, i.isValid() ? i.toInt() : -1});
        }
        return found;
    }
    // Deleted items stay in the record as null pointers, so they are skipped here, as are items
    // renamed since they were recorded.
    for (const MadeItem& made : *known)
        if (made.action && made.action->objectName() == name)
            found.append(made);
    return found;
}

// Makes element 0 of an array, always enabled and with no shortcut. loadElement needs this
// element, because it finds the menu and the place for further ones through the elements that
// exist.
QAction* MainScreen::addArray(QMenu* menu, const QString& name, const QString& caption, bool visible,
                              const QString& tag)
{
    QAction* a = addItem(menu, name, caption, visible, true, QString(), tag);
    setElementIndex(a, 0);
    passTagOnClick(a);
    return a;
}

void MainScreen::passTagOnClick(QAction* element)
{
    connect(element, &QAction::triggered, this, [this, element] {
        // A dynamic item passes the command held in its tag, with an empty parameter.
        if (!sendCommand)
            return;
        // The tag is read at the click, not when connecting, so a tag changed later takes effect.
        // Exceptions stop here because they must not pass through Qt's signal delivery.
        try {
            sendCommand(element->property("Tag").toString(), QString());
        } catch (...) {
        }
    });
}

// Plain items count as 0 through the inner max, so elements 0 and 2 give 2, a plain item gives 0
// and an unknown name gives -1.
int MainScreen::ubound(const QString& name) const
{
    int highest = -1;
    for (const MadeItem& made : elementsNamed(name))
        highest = std::max(highest, std::max(made.index, 0));
    return highest;
}

// Element 0 comes from addArray, so only numbers above 0 can be loaded. The new element starts
// hidden with no caption and an empty tag, for the caller to fill in and show.
QAction* MainScreen::loadElement(const QString& name, int index)
{
    if (name.isEmpty() || index <= 0)
        return nullptr;
    // The new element goes after the array's highest one (the first of equals), once it is sure the
    // number is free.
    const MadeItem* last = nullptr;
    // This local copy must outlive `last`, which points into it; remember() below changes items_
    // but not the copy.
    const QList<MadeItem> elements = elementsNamed(name);
    for (const MadeItem& made : elements) {
        if (made.index == index)
            return nullptr;
        // Plain items, numbered -1, never become `last`, so a name that is no array ends in
        // nullptr below.
        if (made.index >= 0 && (!last || made.index > last->index))
            last = &made;
    }
    auto* menu = last ? qobject_cast<QMenu*>(last->action->parent()) : nullptr;
    if (!menu)
        return nullptr;
    auto* element = new QAction(menu);
    element->setObjectName(name);
    element->setProperty("Index", index);
    element->setProperty("Tag", QString());
    element->setVisible(false);
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(last->action.data());
    // Inserting before the action that follows the highest element places the new one right after
    // it; a null position appends it at the menu's end. Place follows the order of loading, not
    // the number: with 0, 1 and 3 present, a new 2 lands after 3.
    menu->insertAction(at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr, element);
    remember(element, index);
    passTagOnClick(element);
    return element;
}

void MainScreen::unloadElement(const QString& name, int index)
{
    if (index <= 0)
        return;
    // Deleting the action takes it out of its menu and clears the pointer in the record, so the
    // same number can be loaded again. Element 0 is refused above, as it anchors the array.
    if (QAction* element = itemNamed(name, index))
        delete element;
}

// Items appear in the order they are added here, so moving a line moves the item on screen. Hidden
// separators and arrays hold the places where dynamic items may appear later.
void MainScreen::buildMenus()
{
    QMenuBar* bar = menuBar();
    // The menu and its title action share one name: menuNamed finds the menu, while itemNamed
    // finds the title, which is what shows, hides or enables the whole menu.
    auto menu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(QString::fromUtf8(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        remember(m->menuAction());
        return m;
    };

    QMenu* file = menu("Menu_File", "&File");
    addItem(file, "cmdOpenDatabase", "&Open Database", false);
    addItem(file, "cmdOpen2Database", "&Connect to Database", false);
    addItem(file, "cmdCloseDatabase", "C&lose Database", false);
    addItem(file, "cmdUpdateDataModel", "&Refresh Data Model", false);
    addItem(file, "Menu_Dynamic_File1", "-");
    addArray(file, "cmd_Dynamic_File1", "");
    addItem(file, "Menu_Dynamic_File2", "-");
    addArray(file, "cmd_Dynamic_File2", "");
    addItem(file, "Menu_Print", "-");
    addItem(file, "cmdPrintPreview", "Print Pre&view");
    addItem(file, "cmdPrint", "&Print");
    addItem(file, "Menu_From_Excel", "&From Excel", false);
    addItem(file, "Menu_Exit", "-", false);
    QAction* exit = addItem(file, "Menu_File_Exit", "E&xit", true, true, QString(), "System_Stop");
    // Exit closes the window, so it passes through closeEvent and its questions like any other
    // close.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menu("Menu_Edit", "&Edit");
    addItem(edit, "cmdEditCopy", "&Copy", true, false, "Ctrl+C");
    addItem(edit, "cmdEditCopySpecial", "Copy &Special", true, false);
    addItem(edit, "cmdEditPaste", "&Paste", true, false);
    addItem(edit, "cmdEditInsTime", "Insert Current Date or Time", false, true, "Ctrl+T");
    addItem(edit, "Menu_Dynamic_Edit", "-");
    addArray(edit, "cmd_Dynamic_Edit", "***");

    QMenu* ops = menu("Menu_Dynamic_Operations", "&Operations");
    addArray(ops, "cmd_Dynamic_Operations", "Ops");

    QMenu* query = menu("Menu_Query", "En&quiry");
    addItem(query, "cmdNewQuery", "&New", true, true, "Shift+F3");
    addItem(query, "cmdEditQuery", "&Edit");
    addItem(query, "Menu_Load", "&Load", true, true, "F3");
    addItem(query, "cmdSaveQuery", "&Save");
    addItem(query, "Menu_Dynamic_Enquiry", "-");
    addArray(query, "cmd_Dynamic_Enquiry", "***");

    QMenu* tools = menu("Menu_Dynamic_Tools", "&Tools");
    addArray(tools, "cmd_Dynamic_Tools", "All");
    // Each further Tools array has a separator of its own just before it, so Menu_Dynamic_Tools3
    // stands ahead of cmd_Dynamic_Tools3.
    for (int n = 1; n <= 5; ++n) {
        addItem(tools, QStringLiteral("Menu_Dynamic_Tools%1").arg(n), "-", false);
        addArray(tools, QStringLiteral("cmd_Dynamic_Tools%1").arg(n), "All", false);
    }

    QMenu* maint = menu("Menu_Dynamic_Maintenance", "&Maintain");
    addArray(maint, "cmd_Dynamic_Maintenance", "Things", true, "Dynamic");
    addItem(maint, "Menu_Dynamic_Maintenance1", "-", false);
    addArray(maint, "cmd_Dynamic_Maintenance1", "Things", false);

    QMenu* reports = menu("Menu_Dynamic_Reports", "&Reports");
    addArray(reports, "cmd_Dynamic_Reports", "****");
    addItem(reports, "Menu_Dynamic_Reports1", "-", false);
    addArray(reports, "cmd_Dynamic_Reports1", "", false);
    addItem(reports, "Menu_Dynamic_Reports2", "-", false);
    addArray(reports, "cmd_Dynamic_Reports2", "", false);
    // The user's own reports (the menu rows new reports join) close the Reports menu.
    addItem(reports, "Menu_Dynamic_Database", "-", false);
    addArray(reports, "cmd_Dynamic_Database", "", false);

    QMenu* window = menu("Menu_Window", "&Window");
    addItem(window, "Menu_Window_Cascade", "&Cascade");
    addItem(window, "Menu_Window_Tile_Hor", "Tile &Horizontal");
    addItem(window, "Menu_Window_Tile_Ver", "Tile &Vertical");
    // The automatic arrangements are ticked while active: opening the menu passes its click on, and the
    // framework sets the ticks.
    for (QAction* mode : {addItem(window, "Menu_Window_AutoHoriz", "Auto Horizontal &split"),
                          addItem(window, "Menu_Window_AutoVert", "Auto Vertical s&plit"),
                          addItem(window, "Menu_Window_AutoTile", "Auto &tile")})
        mode->setCheckable(true);
    addItem(window, "cmdFreeze", "Free&ze");
    addItem(window, "Menu_Window_Arr_Icons", "&Arrange Icons");
    addItem(window, "Menu_WindowsList", "-", false);
    QAction* list = addItem(window, "cmd_Windows_List", "**", false);
    // Numbered as element 0 without addArray, so a click on it does not send its tag.
    setElementIndex(list, 0);
    // Slots run in the order they were connected, so the command goes out before fillWindowList
    // rebuilds the list.
    connect(window, &QMenu::aboutToShow, this, [this] {
        if (!sendCommand)
            return;
        try {
            sendCommand(QStringLiteral("Menu_Window"), QString());
        } catch (...) {
        }
    });
    connect(window, &QMenu::aboutToShow, this, &MainScreen::fillWindowList);

    QMenu* tech = menu("Menu_Programming", "TechSupport");
    tech->menuAction()->setVisible(false);
    addItem(tech, "Menu_Debug_Query", "Debug &Query", true, true, "Shift+F11");
    addItem(tech, "Menu_Log_Trace", "&Log Trace", true, true, "Shift+F12");
    addItem(tech, "Menu_Translate_Add", "Populate Translations table");
    addItem(tech, "Menu_Log_Show", "Show Log");
    addItem(tech, "Menu_Compile_Table1", "Compile 1 table");
    addItem(tech, "Menu_Compile_Fields_List", "Compile List of Fields");
    addItem(tech, "Menu_Reload_Fields", "Re-load Fields List");
    addItem(tech, "cmdReopenDatabase", "Re-&open database");

    QMenu* help = menu("Menu_Dynamic_Help", "&Help");
    // F1 opens the help page of the active window; the field tips that follow the cursor are Shift+F1.
    addItem(help, "cmdHelpTopic", "&Help on This Window", false, true, "F1");
    addItem(help, "cmdDisplayTips", "Context &Tips", false, true, "Shift+F1");
    addArray(help, "cmd_Dynamic_Help", "**");
    addItem(help, "Menu_Dynamic_Help1", "-", false);
    addArray(help, "cmd_Dynamic_Help1", "**", false);
}

QMenu* MainScreen::menuNamed(const QString& name) const
{
    return findChild<QMenu*>(name);
}

// An item that is no array's element answers to index 0 only. Where several items match, the first
// one made wins.
QAction* MainScreen::itemNamed(const QString& name, int index) const
{
    for (const MadeItem& made : elementsNamed(name))
        if (made.index < 0 ? index == 0 : made.index == index)
            return made.action.data();
    return nullptr;
}

void MainScreen::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, so the command runs after it.
    QMainWindow::resizeEvent(event);
    if (sendCommand) {
        try {
            sendCommand(QStringLiteral("Form_Resize"), QString());
        } catch (...) {
        }
    }
}

void MainScreen::closeEvent(QCloseEvent* event)
{
    // Set once a close has been agreed and not reset, so a second close, even one made from within
    // onUnload, is accepted at once without asking or unloading again.
    if (unloading_) {
        event->accept();
        return;
    }
    // Each child window saves its edits or asks first; one that stays open keeps the program open.
    bool closing = true;
    if (onQueryUnload) {
        try {
            closing = onQueryUnload();
        } catch (...) {
        }
    }
    if (!closing) {
        event->ignore();
        return;
    }
    // Must be set before onUnload runs, so that a close it causes takes the short way out above.
    unloading_ = true;
    if (onUnload) {
        try {
            onUnload();
        } catch (...) {
        }
    }
    event->accept();
}

namespace {

// The child windows an arrangement moves: shown and not minimised, in the order they were activated.
QList<QMdiSubWindow*> arrangedWindows(QMdiArea* mdi)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    return windows;
}

}  // namespace

void MainScreen::cascadeWindows()
{
    const QList<QMdiSubWindow*> windows = arrangedWindows(mdi_);
    if (windows.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    QMdiSubWindow* active = mdi_->activeSubWindow();
    // The step is the title bar's height plus 4 pixels, and at least 20, so that the title of each
    // window stays in view under the next.
    const int step = std::max(20, windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first()) + 4);
    int i = 0;
    for (QMdiSubWindow* w : windows) {
        if (w->isMaximized())
            w->showNormal();
        const QSize least = MdiWindowPlacement::UsableSize(w);
        // The limit to the area is applied last and so wins over the usable size. An area of 900
        // by 600 gives 600 by 400; with a step of 30, six windows fit before the seventh returns
        // to the corner, as 7 * 30 + 400 exceeds 600.
        const QSize size = QSize(area.width() * 2 / 3, area.height() * 2 / 3).expandedTo(least).boundedTo(area.size());
        // Back to the top left corner when the next step would push the window out of the area.
        if ((i + 1) * step + size.height() > area.height() || (i + 1) * step + size.width() > area.width())
            i = 0;
        w->setGeometry(QRect(QPoint(i * step, i * step), size));
        w->raise();
        ++i;
    }
    // Raising and restoring windows can change which one is active, so the earlier one is
    // activated again.
    if (active)
        mdi_->setActiveSubWindow(active);
}

void MainScreen::tileWindows(bool horizontal)
{
    MdiWindowPlacement::Tile(mdi_, arrangedWindows(mdi_), horizontal);
}

void MainScreen::fillWindowList()
{
    // The sender is the menu when its aboutToShow signal calls this; on a direct call there is
    // none, and the menu is found by name.
    auto* menu = qobject_cast<QMenu*>(sender());
    if (!menu)
        menu = menuNamed(QStringLiteral("Menu_Window"));
    if (!menu)
        return;
    // Only items marked by an earlier fill are deleted. The loop runs over a copy of the action
    // list, so deleting while looping does not disturb it.
    for (QAction* a : menu->actions())
        if (a->property("WindowListItem").toBool())
            delete a;
    const QList<QMdiSubWindow*> shown = MdiChildWindow::Listed(mdi_);
    if (QAction* separator = itemNamed(QStringLiteral("Menu_WindowsList")))
        separator->setVisible(!shown.isEmpty());
    QMdiSubWindow* active = mdi_->activeSubWindow();
    int number = 0;
    for (QMdiSubWindow* w : shown) {
        ++number;
        QString title = w->windowTitle();
        // A single ampersand in a title would become an access key, so it is doubled. The first
        // nine windows get their digit as access key: the third, titled "A & B", reads "&3 A &&
        // B", while the tenth starts with a plain "10".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString caption = number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* item = menu->addAction(caption);
        item->setProperty("WindowListItem", true);
        item->setCheckable(true);
        item->setChecked(w == active);
        // The window may be destroyed while its item is still in the menu; the guarded pointer is
        // then null instead of dangling.
        QPointer<QMdiSubWindow> target(w);
        connect(item, &QAction::triggered, this, [target] { MdiChildWindow::Choose(target); });
    }
}
