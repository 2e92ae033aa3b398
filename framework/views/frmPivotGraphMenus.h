// The carrier of the pivot table's pop-up menus: one window for the whole program, made on first use
// and never shown. Its menus "Drill", "Settings" and "RowFields" hold items named after the commands
// they send; a click sends the item's name and tag to the framework's command handler (through a
// command redirector bound to the window). The drill-down menu's items are made for each pop-up: a
// click on one sends "cmdDrill_Down" with the item's tag (the field to drill by). Menus open where
// PopupAnchor says: at the mouse, or below the cell or button whose menu a key asked for.
#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class QMenu;
class QAction;
class KGUI_CommandRedirector;
class KGUI_Window;
class KGUI_PivotGraph;

class frmPivotGraphMenus : public QWidget {
    Q_OBJECT
public:
    explicit frmPivotGraphMenus(QWidget* parent = nullptr);
    ~frmPivotGraphMenus() override;

    // The program's one menu window, loaded on first use.
    static frmPivotGraphMenus* instance();
    // Unloads it (end of session, tests).
    static void unload();

    QMenu* Menu_Drill;
    QMenu* Menu_Settings;
    QMenu* Menu_RowFields;
    // A menu item by its name (the first of an item array); none when unknown.
    QAction* item(const QString& name) const;

    // Fills the drill-down menu with (tag, caption) items; item 0 is kept and reused.
    void fillDrill(const QVector<std::pair<QString, QString>>& items);
    // Fills and pops the drill-down menu up at the mouse; the chosen item's tag, "" for none.
    QString popDrill(const QVector<std::pair<QString, QString>>& items);
    // Pops a menu up at the mouse after setting its items' visible and checked states (items not
    // named keep theirs) and their enabled states (items not named are enabled); a chosen item sends
    // its name through the command handler once the event that opened the menu has ended (its
    // command may rebuild the widget of that event). The chosen item's name, "" for none.
    QString popMenu(const QString& menuName, const QHash<QString, bool>& visible, const QHash<QString, bool>& checked,
                    const QHash<QString, bool>& enabled = {});
    // The menu of that name ("Menu_Settings", "Menu_RowFields", "Menu_Drill"); none when unknown.
    QMenu* menu(const QString& menuName) const;

    // Makes a pivot handler pop its menus up from this window; `opening` runs before each menu opens
    // (a window holding several pivots learns which one the coming command is for).
    static void Bind(KGUI_PivotGraph& handler, const std::function<void()>& opening = {});
    // Whether a command is one that these menus send through the command handler: an item's name, or
    // "cmdDrill_Down". False while the window is not loaded.
    static bool IsMenuCommand(const QString& command);

private:
    QAction* add(QMenu* menu, const char* name, const char* caption);
    std::unique_ptr<KGUI_CommandRedirector> redirector_;
    std::shared_ptr<KGUI_Window> holder_;
};
