// The rows of the menu table as the window helpers read them: the record set that the menus publish
// as the named global "MenuRecordSet" (a QX_IRecordset over ZuRez_Menus). The tag column is
// "MenuItem" and the order column "Seq_No" for databases above version 20107, "Name" and "Id" before.
#pragma once

#include "datalib/engine/QX_IRecordset.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class QX_DataMembers;

class KGUI_MenuRows {
public:
    // The published record set; nothing when there is none.
    static QX_IRecordsetPtr RecordSet();
    // GetMenuItemColumn, GetMenuOrderColumn.
    static QString ItemColumn();
    static QString OrderColumn();
    // The rows whose "Menu" equals menu (without regard to case), in the record set's order, each the
    // row's values keyed by column name. No record set: none.
    static QVector<rt::CollectionPtr> RowsOf(const QString& menu);
    // The rows whose "Menu" equals any of menus (without regard to case), in the record set's order.
    static QVector<rt::CollectionPtr> RowsOfMenus(const QStringList& menus);
    // FindMenuRow: the fields of the first row whose tag equals tag (without regard to case), the
    // record set left on it; nothing when there is none.
    static std::shared_ptr<QX_DataMembers> FindMenuRow(const QString& tag);
    // A column of a row as text; empty when the row lacks it.
    static QString Text(const rt::CollectionPtr& row, const QString& column);
};
