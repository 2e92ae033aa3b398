/*
 * Turns stored menu rows into items, has their captions popped up and sends the chosen item's
 * command to a handler. Showing a menu reads the items first; then either the first row's command
 * runs at once, or the installed popper gives a position whose item is run. The popper and the
 * beeper are shared by the whole process and have to be installed beforehand: without them nothing
 * is chosen and nothing beeps.
 */
#include "framework/views/KGUI_PopupMenu.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/clsApplication.h"
#include "framework/views/KGUI_MenuRows.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_IShowResults.h"
#include "platform/zant_gui/KGUI_Interface.h"

namespace {

// The static is built on first use, so it can be installed at any point of the start-up.
KGUI_PopupMenu::Popper& popper()
{
    static KGUI_PopupMenu::Popper p;
    return p;
}

KGUI_PopupMenu::Beeper& beeper()
{
    static KGUI_PopupMenu::Beeper b;
    return b;
}

}  // namespace

void KGUI_PopupMenu::setPopper(Popper p) { popper() = std::move(p); }
void KGUI_PopupMenu::setBeeper(Beeper b) { beeper() = std::move(b); }

QString KGUI_PopupMenu::MenuName(bool isDetails, const QX_FieldPtr& field)
{
    QString name = isDetails ? QStringLiteral("Menu_Dynamic_Details2") : QStringLiteral("Menu_Dynamic_List");
    if (field)
        name += QLatin1Char('_') + field->Name();
    return name;
}

QVector<KGUI_PopupMenu::Item> KGUI_PopupMenu::Items(bool isDetails, const QX_FieldPtr& field, bool runFirst)
{
    QVector<Item> items;
    const QString tagColumn = KGUI_MenuRows::ItemColumn();
    for (const rt::CollectionPtr& row : KGUI_MenuRows::RowsOf(MenuName(isDetails, field))) {
        // Added only in front of a first row, so a details menu without rows stays empty and ends
        // in the beep.
        if (isDetails && items.isEmpty())
            items << Item{QStringLiteral("cmdListHide"), QStringLiteral("Hide Details"), QStringLiteral("Hide")};
        items << Item{QStringLiteral("RightClick") + KGUI_MenuRows::Text(row, tagColumn),
                      KGUI_MenuRows::Text(row, QStringLiteral("Caption")), KGUI_MenuRows::Text(row, QStringLiteral("Title"))};
        if (runFirst)
            break;
    }
    return items;
}

void KGUI_PopupMenu::RunItem(const Item& item, const std::shared_ptr<QX_ICommandHandler>& cmdHandler)
{
    if (!cmdHandler)
        return;
    rt::tryRun([&] {
        int pos = 1;
        QString command;
        // GetToken moves pos past the command. Positions count from 1, so pos - 1 is the offset
        // that mid needs for the rest.
        Proc::GetToken(item.tag, pos, command);
        const QString param = item.tag.mid(pos - 1);
        // Set before the command runs, so that the command can read it.
        FrameworkState::instance().CurrentTitle = item.title;
        cmdHandler->Execute(command, param);
    });
}

void KGUI_PopupMenu::ShowPopupMenu(bool isDetails, const QX_FieldPtr& field,
                                   const std::shared_ptr<QX_ICommandHandler>& cmdHandler, bool runFirst)
{
    QVector<Item> items;
    // An error while reading the rows leaves the list empty and is answered like a menu without
    // items.
    rt::tryRun([&] { items = Items(isDetails, field, runFirst); });
    if (items.isEmpty()) {
        if (beeper())
            beeper()();
        return;
    }
    std::shared_ptr<QX_ICommandHandler> handler = cmdHandler;
    if (!handler)
        handler = FrameworkState::instance().TheApplication;
    // A list's row menu: its command takes that list's marked rows, whichever list of the window
    // holds the focus.
    const KGUI_Interface::RowListScope rowList(std::dynamic_pointer_cast<KGUI_IShowResults>(cmdHandler));
    if (runFirst) {
        // The last item is the first row: in a details window "Hide Details" stands before it.
        // This path leaves the current title unchanged.
        QString tag = items.last().tag;
        // The prefix has 10 characters, so "RightClickPrint" becomes "Print".
        if (tag.startsWith(QLatin1String("RightClick"), Qt::CaseInsensitive))
            tag = tag.mid(10);
        if (const auto road = QX_LibGlobals::QX_CommandHandler())
            road->Execute(QStringLiteral("ExecNoParam"), tag);
        return;
    }
    QStringList captions;
    for (const Item& i : items)
        captions << i.caption;
    const int chosen = popper() ? popper()(captions) : -1;
    // A position outside the list, such as the -1 used when no popper is installed, runs nothing.
    if (chosen >= 0 && chosen < items.size())
        RunItem(items[chosen], handler);
}
