/*
 * Keeps the list's column menu as plain items and turns a choice into a command. The constructor
 * builds the items and one handler for each that is not a separator. PopupSort hands the items to
 * the installed popper, checks the position it gives back and passes the item's name to Click,
 * which looks the handler up by that name. The handlers share one weak link to the list, so the
 * menu does not keep the list alive.
 */
#include "framework/views/KGUI_ListEditMenus.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "framework/core/KGUI_MenuHandler.h"

namespace {

KGUI_ListEditMenus::Popper& popper()
{
    // One popper serves every menu object; it is empty until setPopper is called, and PopupSort
    // then returns at once.
    static KGUI_ListEditMenus::Popper p;
    return p;
}

// Passes the menu's commands to the list while it lives.
class WeakHandler : public QX_ICommandHandler {
public:
    explicit WeakHandler(std::weak_ptr<QX_ICommandHandler> target) : target_(std::move(target)) {}
    int Assess(const QString& cmd, const QString& tag) override
    {
        const auto t = target_.lock();
        return t ? t->Assess(cmd, tag) : cmdUnavaliable;
    }
    bool Execute(const QString& cmd, const QString& tag) override
    {
        const auto t = target_.lock();
        return t && t->Execute(cmd, tag);
    }

private:
    std::weak_ptr<QX_ICommandHandler> target_;
};

}  // namespace

void KGUI_ListEditMenus::setPopper(Popper p) { popper() = std::move(p); }

KGUI_ListEditMenus::KGUI_ListEditMenus(const std::weak_ptr<QX_ICommandHandler>& list)
{
    auto item = [](const char* name, const char* caption) {
        return Item{QLatin1String(name), QString::fromUtf8(caption), true};
    };
    // A default Item has an empty name, which is what makes separator() true.
    const Item separator;
    sort_ = {item("Menu_Show_Codes", "Show &Codes"),
             separator,
             item("Menu_Sort_Asc", "Sort &Ascending"),
             item("Menu_Sort_Desc", "Sort &Descending"),
             separator,
             item("Menu_Sort_Remove", "&Remove Sort"),
             separator,
             item("Menu_Hide_Field", "&Hide Fields"),
             item("Menu_Show_All_Fields", "Show All &Fields"),
             separator,
             item("Menu_Save_Layout", "&Save Table Settings"),
             item("Menu_Restore_Layout", "Restore &Table Settings")};
    adjust_ = {item("Menu_AdjustHeight", "Adjust Height")};
    const auto handler = std::make_shared<WeakHandler>(list);
    for (const Item& i : sort_)
        if (!i.separator())
            handlers_.push_back(std::make_unique<KGUI_MenuHandler>(i.name, handler));
}

KGUI_ListEditMenus::~KGUI_ListEditMenus() = default;

KGUI_ListEditMenus::Item* KGUI_ListEditMenus::item(const QString& name)
{
    // Only sort_ is searched, so Menu_AdjustHeight is not found here and setEnabled or setCaption
    // on it changes nothing.
    for (Item& i : sort_)
        if (!i.separator() && i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

void KGUI_ListEditMenus::setEnabled(const QString& name, bool enabled)
{
    if (Item* i = item(name))
        i->enabled = enabled;
}

void KGUI_ListEditMenus::setCaption(const QString& name, const QString& caption)
{
    if (Item* i = item(name))
        i->caption = caption;
}

void KGUI_ListEditMenus::Click(const QString& name)
{
    // The enabled flag is not looked at here; PopupSort tests it before it calls.
    for (const auto& h : handlers_)
        if (h->ItemName().compare(name, Qt::CaseInsensitive) == 0) {
            h->Click(QString());
            return;
        }
}

void KGUI_ListEditMenus::PopupSort()
{
    if (!popper())
        return;
    const int chosen = popper()(sort_);
    // Covers -1 for no choice as well as a position past the last item.
    if (chosen < 0 || chosen >= sort_.size())
        return;
    const Item chosenItem = sort_[chosen];
    if (!chosenItem.separator() && chosenItem.enabled)
        Click(chosenItem.name);
}

void KGUI_ListEditMenus::Release() { handlers_.clear(); }
