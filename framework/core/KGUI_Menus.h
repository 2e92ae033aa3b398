// The main window's menus built from the menu table ZuRez_Menus: the rows the user may see are read
// into an in-memory record set published as the named global "MenuRecordSet", and every row of a known,
// enabled (or remote) command becomes an element of the dynamic menu array "cmd" + its menu's name from
// the fifth character ("Menu_Dynamic_Tools" fills "cmd_Dynamic_Tools"). Rows with the command "StdMenu"
// switch on the standard Enquiry, Edit, Window and Help menus; "StdInsTime" shows the date-and-time
// item; "MenuCaption" renames a top menu. Without a session the menus are reset to the bare state.
// Installed as the framework's menus service when the library loads.
#pragma once

#include "datalib/engine/QX_DataMembers.h"
#include "framework/core/KGUI_IMenus.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <functional>
#include <memory>

class DB_Object;
class QX_IRecordset;

class KGUI_Menus : public KGUI_IMenus {
public:
    // Builds the menus (opening a session): shows the fixed menus the dictionary's generation asks
    // for, reads the rows, fills the arrays, and settles the Enquiry, TechSupport, Window and Exit
    // items. Every item's failure is ignored.
    void BuildMenus();
    // Back to the bare menus: every dynamic array down to its hidden, captionless element 0, the
    // standard menus hidden, "MenuRecordSet" let go. Errors ignored item by item.
    void ResetMenus() override;
    // Reads the rows the user may see (filtered through the engine's enquiry "get (MenuItem) @()" from
    // dictionary generation 20108 when the dictionary knows MenuItem) as an in-memory record set and
    // publishes it as "MenuRecordSet". A failure leaves the published rows unchanged and is raised.
    void LoadMenuRecordSet() override;

    // The SQL of the rows; viewName is the engine's view of the menu items the user may see (blank:
    // every row).
    static QString MenuRowsSql(const QString& viewName);
    // The tag column: "MenuItem" above dictionary generation 20107, else "Name"; the order column:
    // "Seq_No", else "Id".
    static QString GetMenuItemColumn();
    static QString GetMenuOrderColumn();
    // The fields of the first published menu row whose tag equals tag (any case), leaving the record
    // set on it; nothing when there is no such row or no rows.
    static QX_DataMembersPtr FindMenuRow(const QString& tag);
    // The published rows as a record set; nothing when there are none.
    static std::shared_ptr<QX_IRecordset> MenuRecordSet();
    // A column of a row's fields; Empty when the row has no such column.
    static rt::Variant ColumnValue(const QX_DataMembersPtr& fields, const QString& column);

    // The tags of the "Menu_Edit_Special" rows of the last build, keyed by tag.
    rt::CollectionPtr EditSpecialCommands() const { return editSpecialCommands_; }
    bool WindowMenuOn() const { return windowMenuOn_; }
    bool EnquiryMenuOn() const { return enquiryMenuOn_; }
    bool EditMenuOn() const { return editMenuOn_; }

    // The engine's view of the menu items the user may see; by default the data engine answers the
    // enquiry "get (MenuItem) @()" with a "DB_View". Replaceable for tests.
    using MenuItemView = std::function<std::shared_ptr<DB_Object>()>;
    static void setMenuItemView(MenuItemView view);

    // The installed service when it is this class.
    static std::shared_ptr<KGUI_Menus> Current();

private:
    void fillFromRows(const std::shared_ptr<QX_IRecordset>& rows);

    bool windowMenuOn_ = false;
    bool enquiryMenuOn_ = false;
    bool editMenuOn_ = false;
    rt::CollectionPtr editSpecialCommands_ = rt::Collection::create();
};
