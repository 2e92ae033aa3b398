/*
 * Builds the main window's menus from the rows of ZuRez_Menus. LoadMenuRecordSet puts the rows
 * into the global MenuRecordSet, fillFromRows turns them into tags, captions and visible elements
 * of the window's control arrays, and BuildMenus settles the fixed menus around both. ResetMenus
 * empties the arrays, clears the enquiry and window flags and drops the global; BuildMenus only
 * ever turns those flags on, so a rebuild from a bare state needs ResetMenus first. FindMenuRow
 * searches the same global recordset and moves its cursor.
 */
#include "framework/core/KGUI_Menus.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/CommandDefinition.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_IMenuWindow.h"
#include "framework/core/SessionHooks.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <exception>

namespace {

const QString kSource = QStringLiteral("modCommands");

bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool blank(const QString& text) { return Proc::IsBlank(rt::Variant(text)); }

void status(const QString& text)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, false);
}

void processEvents() { rt::HostServices::eventPump().processEvents(); }

// The engine's view of the menu items the user may see.
std::shared_ptr<DB_Object> engineMenuItemView()
{
    const auto desc = std::dynamic_pointer_cast<OP_Description>(modOPLib::OP_ReadDescription(QStringLiteral("get (MenuItem) @()")));
    std::shared_ptr<DB_Object> view;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("DB_View"), OP_Expressions::create(), view, false);
    return view;
}

KGUI_Menus::MenuItemView& menuItemView()
{
    // A function-local static is initialised at its first use, so the default is in place even for
    // a caller that runs during static initialisation.
    static KGUI_Menus::MenuItemView view = engineMenuItemView;
    return view;
}

// The main window's named items and arrays; every call ignores its own failure.
class MenuItems {
public:
    // The window is looked up once per instance, so an instance serves one operation and is not
    // kept. arrays_ is the same window seen through its array interface, null when the window does
    // not offer it.
    MenuItems() : main_(KGUI_Interface::instance().MainWindow()), arrays_(std::dynamic_pointer_cast<KGUI_IMenuWindow>(main_)) {}

    bool show(const QString& name, bool visible = true)
    {
        // False stands for a missing window, a refusal and a raised error alike; fillFromRows
        // relies on this to give up a menu that cannot be shown.
        bool done = false;
        rt::tryRun([&] { done = main_ && main_->setItemVisible(name, visible); });
        return done;
    }
    void hide(const QString& name) { show(name, false); }
    void enable(const QString& name, bool enabled = true)
    {
        rt::tryRun([&] {
            if (main_)
                main_->setItemEnabled(name, enabled);
        });
    }
    bool visible(const QString& name) const
    {
        bool v = false;
        rt::tryRun([&] { v = main_ && main_->ItemVisible(name); });
        return v;
    }
    QStringList names() const
    {
        QStringList n;
        rt::tryRun([&] {
            if (main_)
                n = main_->ItemNames();
        });
        return n;
    }
    KGUI_IMenuWindow* arrays() const { return arrays_.get(); }
    int ubound(const QString& name) const
    {
        // The highest index, so elements 0 to 3 give 3; -1 stands for no array interface or a
        // failure, and makes loops that count down to 0 do nothing.
        int n = -1;
        rt::tryRun([&] { n = arrays_ ? arrays_->UBound(name) : -1; });
        return n;
    }

private:
    KGUI_WindowPtr main_;
    std::shared_ptr<KGUI_IMenuWindow> arrays_;
};

// The menus service and the session's menu step, installed when the library loads; a service
// installed before (a test's) stays.
[[maybe_unused]] const bool installed = [] {
    if (!KGUI_IMenus::Current())
        KGUI_IMenus::Install(std::make_shared<KGUI_Menus>());
    // The service is looked up at each call, so one installed later is used. A service of another
    // class only gets its rows loaded, as BuildMenus belongs to KGUI_Menus.
    SessionHooks::instance().BuildMenus = [] {
        if (const auto menus = KGUI_Menus::Current())
            menus->BuildMenus();
        else if (const auto other = KGUI_IMenus::Current())
            other->LoadMenuRecordSet();
    };
    return true;
}();

}  // namespace

// Null also when the installed service is of another class, not only when there is none.
std::shared_ptr<KGUI_Menus> KGUI_Menus::Current() { return std::dynamic_pointer_cast<KGUI_Menus>(KGUI_IMenus::Current()); }

// An empty function puts the engine's view back.
void KGUI_Menus::setMenuItemView(MenuItemView view) { menuItemView() = view ? std::move(view) : engineMenuItemView; }

QString KGUI_Menus::GetMenuItemColumn()
{
    // Generation 20107 still uses Name and Id, 20108 uses MenuItem and Seq_No. The threshold must
    // stay the same here and in GetMenuOrderColumn, since both name columns of the same table.
    return FrameworkState::instance().QXVersion > 20107 ? QStringLiteral("MenuItem") : QStringLiteral("Name");
}

QString KGUI_Menus::GetMenuOrderColumn()
{
    return FrameworkState::instance().QXVersion > 20107 ? QStringLiteral("Seq_No") : QStringLiteral("Id");
}

QString KGUI_Menus::MenuRowsSql(const QString& viewName)
{
    // The order by Menu keeps the rows of one menu together, which fillFromRows needs for its
    // element counter. The view name is joined into the text as it stands, so a caller has to
    // check it first, as LoadMenuRecordSet does.
    if (blank(viewName))
        return QStringLiteral("SELECT * FROM ZuRez_Menus ORDER By Menu, ") + GetMenuOrderColumn();
    return QStringLiteral("SELECT * FROM ZuRez_Menus ") + QStringLiteral("\r\n") +
           QStringLiteral(" WHERE MenuItem IN (SELECT MenuItem ") + QStringLiteral(" FROM ") + viewName + QStringLiteral(")") +
           QStringLiteral(" ORDER By Menu, ") + GetMenuOrderColumn();
}

std::shared_ptr<QX_IRecordset> KGUI_Menus::MenuRecordSet()
{
    // Null both when the global is not set and when it holds something other than a recordset.
    return std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
}

rt::Variant KGUI_Menus::ColumnValue(const QX_DataMembersPtr& fields, const QString& column)
{
    // A missing row or column gives an empty Variant, so callers can read optional columns without
    // a test of their own.
    const QX_DataMemberPtr member = fields ? fields->item(column) : nullptr;
    return member ? member->Value() : rt::Variant();
}

QX_DataMembersPtr KGUI_Menus::FindMenuRow(const QString& tag)
{
    const auto rows = MenuRecordSet();
    if (!rows)
        return nullptr;
    const QString column = GetMenuItemColumn();
    // A MoveFirst that raises counts as not found. The search uses the shared cursor and leaves it
    // on the matching row, or at the end when no tag matches, so it must not run inside another
    // walk over the same recordset.
    if (!rt::tryRun([&] { rows->MoveFirst(); }))
        return nullptr;
    while (!rows->Eof()) {
        const QX_DataMembersPtr fields = rows->Fields();
        if (ColumnValue(fields, column).toString().compare(tag, Qt::CaseInsensitive) == 0)
            return fields;
        rows->MoveNext();
    }
    return nullptr;
}

void KGUI_Menus::LoadMenuRecordSet()
{
    const FrameworkState& fs = FrameworkState::instance();
    const QString member = QStringLiteral("::LoadMenuRecordSet");
    const auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, kSource + member);

    // From generation 20108 the engine decides which menu items the user may see.
    std::shared_ptr<DB_Object> view;
    const auto fields = QX_LibGlobals::QX_Fields();
    // Both conditions are needed: with an older generation, or without a MenuItem field, view
    // stays null and MenuRowsSql selects all rows of the table.
    if (fs.QXVersion >= 20108 && fields && fields->item(QStringLiteral("MenuItem"))) {
        view = menuItemView()();
        // No view is an error here, not a reason to fall back to the unfiltered list, which would
        // show items the user may not see.
        if (!view)
            rt::raise(rt::errObjectNotSet, kSource + member);
        // A view name cannot be bound as a query parameter and becomes part of the statement's
        // text, so a name that isSafeName rejects stops the load.
        if (!DB_Object::isSafeName(view->Name()))
            rt::raise(rt::errInvalidCall, kSource + member, QStringLiteral("Invalid view name ") + view->Name());
    }
    auto query = DB_Query::create();
    query->setSql(MenuRowsSql(view ? view->Name() : QString()));
    const std::shared_ptr<DB_Object> rows = db->OpenRecordSet(query, QStringLiteral("QX_RSEdit"));
    // Tested before the global is set, so a result of the wrong type leaves the earlier
    // MenuRecordSet in place.
    if (!std::dynamic_pointer_cast<QX_IRecordset>(rows))
        rt::raise(rt::errTypeMismatch, kSource + member);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), rows);
}

void KGUI_Menus::ResetMenus()
{
    MenuItems items;
    rt::tryRun([] { status(QString()); });

    // The names are taken before any element is unloaded, and a name listed more than once is kept
    // once, so each array is emptied a single time.
    QStringList arrays;
    for (const QString& name : items.names())
        if (name.startsWith(QLatin1String("cmd_Dynamic"), Qt::CaseInsensitive) && !arrays.contains(name, Qt::CaseInsensitive))
            arrays << name;

    for (const char* name : {"Menu_Programming", "Menu_Window", "Menu_Query", "Menu_Dynamic_Help", "cmdDisplayTips", "cmdHelpTopic",
                             "cmdNewQuery", "cmdEditQuery", "Menu_Load", "cmdSaveQuery"})
        items.hide(QLatin1String(name));
    enquiryMenuOn_ = false;
    windowMenuOn_ = false;
    // A new collection rather than a cleared one, so a holder of the earlier one keeps its
    // contents. fillFromRows adds to it and needs it to exist.
    editSpecialCommands_ = rt::Collection::create();
    rt::tryRun(processEvents);

    for (const QString& array : arrays) {
        // Dropping "cmd" turns cmd_Dynamic_File1 into Menu_Dynamic_File1, the menu the array
        // belongs to; fillFromRows makes the opposite change.
        items.hide(QStringLiteral("Menu") + array.mid(3));
        rt::tryRun(processEvents);
        KGUI_IMenuWindow* elements = items.arrays();
        if (!elements)
            continue;
        // Goes from the highest element down, so the indexes still to come stay valid. Element 0
        // is blanked and hidden but not unloaded, because fillFromRows uses it for a menu's first
        // item without loading it. The steps are separate so that one failing does not keep the
        // others from running.
        for (int i = items.ubound(array); i >= 0; --i)
            rt::runIgnoringErrors({
                [&] { elements->setElementEnabled(array, i, false); },
                [&] { elements->setElementCaption(array, i, QString()); },
                [&] { elements->setElementVisible(array, i, false); },
                [&] {
                    if (i > 0)
                        elements->UnloadElement(array, i);
                },
            });
    }

    items.hide(QStringLiteral("Menu_Edit"));
    items.show(QStringLiteral("Menu_File"));
    for (const char* name : {"cmdEditCopy", "cmdEditCopySpecial", "cmdEditPaste"})
        items.enable(QLatin1String(name));
    for (const char* name : {"Menu_Dynamic_File1", "Menu_Dynamic_File2", "Menu_Print"})
        items.hide(QLatin1String(name));
    items.show(QStringLiteral("Menu_Exit"));
    items.show(QStringLiteral("Menu_Window"), windowMenuOn_);
    // Without the global, FindMenuRow answers null until the rows are loaded again.
    rt::tryRun([] { QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), nullptr); });
}

void KGUI_Menus::BuildMenus()
{
    MenuItems items;
    // The menu bar lays its items out once, when they are all built.
    const std::shared_ptr<void> held = items.arrays() ? items.arrays()->HoldMenuBarLayout() : nullptr;
    const FrameworkState& fs = FrameworkState::instance();
    // A status window already up (the session's opening) is closed by the step that put it up, so
    // that it is not closed here and made again for the next status.
    const bool statusUp = fs.WaitWindow != nullptr;
    items.show(QStringLiteral("Menu_Programming"));
    // Before 20108 the query, edit and window menus are on from the start; from 20108 they wait
    // for a StdMenu row to turn them on.
    if (fs.QXVersion < 20108) {
        for (const char* name : {"Menu_Query", "cmdNewQuery", "cmdEditQuery", "Menu_Load", "cmdSaveQuery", "Menu_Edit",
                                 "cmdEditCopy", "cmdEditCopySpecial", "cmdEditPaste"})
            items.show(QLatin1String(name));
        windowMenuOn_ = enquiryMenuOn_ = editMenuOn_ = true;
    }

    // A failure to read the rows leaves the dynamic menus empty; the fixed menus are still settled
    // before it is passed on.
    std::exception_ptr loadFailure;
    try {
        LoadMenuRecordSet();
    } catch (...) {
        loadFailure = std::current_exception();
    }
    if (const auto rows = MenuRecordSet()) {
        rt::tryRun([] { status(QStringLiteral("Configuring menus")); });
        // Has to come before fillFromRows, which skips a row whose command has no definition. A
        // StdMenu already in the collection is left as it is.
        rt::tryRun([] {
            const rt::CollectionPtr commands = QX_LibGlobals::QX_Commands();
            if (commands && !commands->Exists(QStringLiteral("StdMenu"))) {
                auto stdMenu = QX_Command::create();
                stdMenu->Name = QStringLiteral("StdMenu");
                stdMenu->Enabled = true;
                commands->Add(rt::Variant(rt::ObjectPtr(stdMenu)), stdMenu->Name);
            }
        });
        fillFromRows(rows);
    }

    // Visible enquiry items bring up Menu_Query in any case, but Menu_Dynamic_Enquiry itself stays
    // only when enquiryMenuOn_ was set, by a StdMenu row or by an older generation.
    if (items.visible(QStringLiteral("Menu_Dynamic_Enquiry"))) {
        items.show(QStringLiteral("Menu_Query"));
        if (!enquiryMenuOn_)
            items.hide(QStringLiteral("Menu_Dynamic_Enquiry"));
    }
    // Any setting other than Yes, in whatever letter case, hides the menu that was shown at the
    // start.
    if (!same(Proc::ReadIni(QStringLiteral("TechMenu")), "Yes"))
        items.hide(QStringLiteral("Menu_Programming"));
    if (windowMenuOn_)
        items.show(QStringLiteral("Menu_Window"));
    // These tests read what the rows made visible, so they must follow fillFromRows. Their order
    // counts too: Menu_Exit is shown on account of Menu_Dynamic_File1 even when the next step
    // hides that menu for want of cmdCloseDatabase.
    if (items.visible(QStringLiteral("Menu_Dynamic_File1")) || items.visible(QStringLiteral("Menu_Dynamic_File2")) ||
        items.visible(QStringLiteral("cmdCloseDatabase")) || items.visible(QStringLiteral("Menu_Print")))
        items.show(QStringLiteral("Menu_Exit"));
    if (!items.visible(QStringLiteral("cmdCloseDatabase")))
        items.hide(QStringLiteral("Menu_Dynamic_File1"));
    if (!statusUp)
        rt::tryRun([] { status(QString()); });
    if (loadFailure)
        std::rethrow_exception(loadFailure);
}

void KGUI_Menus::fillFromRows(const std::shared_ptr<QX_IRecordset>& rows)
{
    MenuItems items;
    KGUI_IMenuWindow* elements = items.arrays();
    const QString tagColumn = GetMenuItemColumn();
    // The current menu, its array and the counter live outside the guarded step, so they carry
    // over from row to row even when a row fails.
    QString currentMenu;
    QString currentArray;  // blank: the current menu has no array
    int counter = 0;

    rt::tryRun([&] { rows->MoveFirst(); });
    for (;;) {
        // Starts as true so that an Eof that raises ends the loop instead of repeating it forever.
        bool atEnd = true;
        rt::tryRun([&] { atEnd = rows->Eof(); });
        if (atEnd)
            break;
        // Each row has its own guard, so one that raises is passed over. A return inside it means
        // "next row", since MoveNext stands after the guarded step.
        rt::tryRun([&] {
            const QX_DataMembersPtr fields = rows->Fields();
            const QString menu = ColumnValue(fields, QStringLiteral("Menu")).toString();
            const QString command = ColumnValue(fields, QStringLiteral("Command")).toString();
            const QString caption = ColumnValue(fields, QStringLiteral("Caption")).toString();
            const QString tag = ColumnValue(fields, tagColumn).toString();
            const std::optional<CommandDefinition> def = CommandDefinition::Find(command);
            // Comes before the change of menu is noticed, so a row skipped here neither restarts
            // the counter nor uses an element.
            if (!def || blank(menu))
                return;
            // StdMenu rows for Menu_Query and Menu_Dynamic_Help are finished in their branches;
            // those for Menu_Edit and Menu_Window go on below and are treated like ordinary rows.
            const bool stdMenu = same(command, "StdMenu");
            if (stdMenu && same(menu, "Menu_Query")) {
                for (const char* name : {"Menu_Query", "cmdNewQuery", "cmdEditQuery", "Menu_Load", "cmdSaveQuery"})
                    items.show(QLatin1String(name));
                enquiryMenuOn_ = true;
                return;
            }
            if (stdMenu && same(menu, "Menu_Edit")) {
                items.show(QStringLiteral("Menu_Edit"));
                editMenuOn_ = true;
            } else if (stdMenu && same(menu, "Menu_Dynamic_Help")) {
                items.show(QStringLiteral("cmdHelpTopic"));
                items.show(QStringLiteral("cmdDisplayTips"));
                items.enable(QStringLiteral("cmdDisplayTips"), false);
                items.show(QStringLiteral("Menu_Dynamic_Help"));
                rt::tryRun([&] {
                    // The placeholder (or an emptied caption) is no item to show.
                    const QString first = elements ? elements->ElementCaption(QStringLiteral("cmd_Dynamic_Help"), 0) : QString();
                    if (elements && first != QLatin1String("**") && !first.isEmpty())
                        elements->setElementVisible(QStringLiteral("cmd_Dynamic_Help"), 0, true);
                });
                return;
            } else if (stdMenu && same(menu, "Menu_Window")) {
                windowMenuOn_ = true;
            } else if (same(menu, "Menu_Edit_Special")) {
                // Each tag is collected once and blank ones are left out; the row still goes on to
                // get an item if its menu has an array.
                if (!blank(tag) && !editSpecialCommands_->Exists(tag))
                    editSpecialCommands_->Add(rt::Variant(tag), tag);
            }

            // A new menu restarts the elements at 0. mid(4) drops "Menu", so Menu_Dynamic_File1
            // looks for the array cmd_Dynamic_File1; when the window has none, the menu's rows get
            // no items. If the rows were not sorted by menu, a menu coming back later would
            // overwrite its own first elements.
            if (menu.compare(currentMenu, Qt::CaseInsensitive) != 0) {
                currentMenu = menu;
                const QString array = QStringLiteral("cmd") + menu.mid(4);
                currentArray = items.ubound(array) >= 0 ? array : QString();
                counter = 0;
            }
            if (same(command, "StdInsTime")) {
                items.show(QStringLiteral("cmdEditInsTime"));
                return;
            }
            if (same(command, "MenuCaption")) {
                // The caption goes to the menu itself, addressed as element 0 under the menu's
                // name. The row takes no array element, so the counter stays where it is.
                if (elements)
                    elements->setElementCaption(menu, 0, caption);
                return;
            }
            if (currentArray.isEmpty() || !elements)
                return;
            // A disabled command still gets an item when it is remote.
            if (!def->Enabled && !def->isRemote)
                return;
            // The menu is shown with its first usable row, so one whose rows are all passed over
            // is not brought up here. If it cannot be shown, the emptied array name makes its
            // remaining rows drop out at the test above.
            if (counter == 0) {
                if (!items.show(menu)) {
                    currentArray.clear();
                    return;
                }
            } else if (items.ubound(currentArray) < counter && !elements->LoadElement(currentArray, counter)) {
                return;
            }
            // An element may be left over from an earlier build, so tag, caption, visibility and
            // enabled state are all set afresh.
            elements->setElementTag(currentArray, counter, tag);
            elements->setElementCaption(currentArray, counter, caption);
            elements->setElementVisible(currentArray, counter, true);
            elements->setElementEnabled(currentArray, counter, true);
            // Reached only when the element was filled, so skipped rows leave no gap: a usable
            // row, a disabled local one and another usable one fill elements 0 and 1, the second
            // being loaded if the array ends at 0.
            ++counter;
        });
        // A MoveNext that raises ends the walk; going on could meet the same row again without
        // end.
        if (!rt::tryRun([&] { rows->MoveNext(); }))
            break;
    }
}
