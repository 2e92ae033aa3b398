// The right-click menu of a list or details window (KGUI_View.ShowPopupMenu): items from the rows of
// the menu "Menu_Dynamic_List" or "Menu_Dynamic_Details2" (optionally followed by "_" and a field
// name); a details window gets "Hide Details" first. A chosen item sends its tag (a command, then its
// parameter text) to the window's command handler with the item's title as the current title. The
// window layer installs how the menu pops up and how the computer beeps.
#pragma once

#include "datalib/expr/OP_Types.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QX_ICommandHandler;

class KGUI_PopupMenu {
public:
    struct Item {
        QString tag;      // "RightClick" + the row's tag, or "cmdListHide"
        QString caption;
        QString title;
    };

    // The menu's name and its items; runFirst takes only the first row.
    static QString MenuName(bool isDetails, const QX_FieldPtr& field);
    static QVector<Item> Items(bool isDetails, const QX_FieldPtr& field, bool runFirst);

    // Shows the menu (cmdHandler nothing: the framework's application object). With runFirst the first
    // row's tag, without a leading "RightClick", runs at once as Execute("ExecNoParam", tag) through the
    // data engine's command handler. Without items the computer beeps. A list given as cmdHandler is
    // the interface object's row list while the chosen item runs.
    static void ShowPopupMenu(bool isDetails, const QX_FieldPtr& field,
                              const std::shared_ptr<QX_ICommandHandler>& cmdHandler, bool runFirst);
    // A click on the item: its tag's first token is the command, the rest the parameter text; the
    // item's title becomes the current title. Errors ignored.
    static void RunItem(const Item& item, const std::shared_ptr<QX_ICommandHandler>& cmdHandler);

    // Pops the captions up and gives the chosen position (from 0), -1 for none.
    using Popper = std::function<int(const QStringList& captions)>;
    using Beeper = std::function<void()>;
    static void setPopper(Popper popper);
    static void setBeeper(Beeper beeper);
};
