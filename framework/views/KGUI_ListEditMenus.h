// The list view's hidden pop-up menu window (frmListEditMenus) without widgets: the column menu
// Menu_Sort with its items in order, each bound by a KGUI_MenuHandler to the list view, and the
// Menu_Adjust menu that runs nothing. The window layer installs how a menu pops up; without it a
// pop-up chooses nothing.
#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class KGUI_MenuHandler;
class QX_ICommandHandler;

class KGUI_ListEditMenus {
public:
    struct Item {
        QString name;     // Menu_Show_Codes, ...; empty for a separator
        QString caption;
        bool enabled = true;
        bool separator() const { return name.isEmpty(); }
    };

    // The items are bound to the handler, held weakly: a menu outliving its list runs nothing.
    explicit KGUI_ListEditMenus(const std::weak_ptr<QX_ICommandHandler>& list);
    ~KGUI_ListEditMenus();

    const QVector<Item>& SortMenu() const { return sort_; }
    const QVector<Item>& AdjustMenu() const { return adjust_; }
    // An item of Menu_Sort by name (without regard to case); nothing for another name.
    Item* item(const QString& name);
    void setEnabled(const QString& name, bool enabled);
    void setCaption(const QString& name, const QString& caption);

    // Pops Menu_Sort up and runs the chosen enabled item through its handler (item name as command,
    // empty tag).
    void PopupSort();
    // Runs an item as a click on it would.
    void Click(const QString& name);
    // Lets the eight handlers go; the items stay and run nothing.
    void Release();

    // Shows the items and gives the position chosen (from 0), -1 for none.
    using Popper = std::function<int(const QVector<Item>& items)>;
    static void setPopper(Popper popper);

private:
    QVector<Item> sort_;
    QVector<Item> adjust_;
    std::vector<std::unique_ptr<KGUI_MenuHandler>> handlers_;
};
