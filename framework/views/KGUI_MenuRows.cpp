/*
 * Reads menu rows from the shared global record set by walking it from the first row. RowsOf and
 * RowsOfMenus copy the matching rows into collections, while FindMenuRow stops at its match and
 * hands out the live fields. Each of these searches moves the cursor of the one published record
 * set, so a caller must not count on its earlier position.
 */
#include "framework/views/KGUI_MenuRows.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/RuntimeError.h"
#include <functional>

namespace {

QString memberText(const std::shared_ptr<QX_DataMembers>& fields, const QString& column)
{
    const QX_DataMemberPtr m = fields ? fields->item(column) : nullptr;
    QString text;
    if (m)
        rt::tryRun([&] { text = m->Value().toString(); });
    return text;
}

// Visits the rows from the first until visit answers false.
void visitRows(const QX_IRecordsetPtr& rs, const std::function<bool(const std::shared_ptr<QX_DataMembers>&)>& visit)
{
    if (!rs)
        return;
    // A MoveFirst that fails counts as a record set without rows.
    if (!rt::tryRun([&] { rs->MoveFirst(); }))
        return;
    while (!rs->Eof()) {
        // Leaving before MoveNext keeps the cursor on the row where visit stopped, which
        // FindMenuRow relies on.
        if (!visit(rs->Fields()))
            return;
        rs->MoveNext();
    }
}

}  // namespace

QX_IRecordsetPtr KGUI_MenuRows::RecordSet()
{
    return std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
}

QString KGUI_MenuRows::ItemColumn()
{
    // The comparison is strict: version 20107 still gives "Name", 20108 gives "MenuItem".
    return FrameworkState::instance().QXVersion > 20107 ? QStringLiteral("MenuItem") : QStringLiteral("Name");
}

QString KGUI_MenuRows::OrderColumn()
{
    return FrameworkState::instance().QXVersion > 20107 ? QStringLiteral("Seq_No") : QStringLiteral("Id");
}

QVector<rt::CollectionPtr> KGUI_MenuRows::RowsOf(const QString& menu)
{
    QVector<rt::CollectionPtr> rows;
    visitRows(RecordSet(), [&](const std::shared_ptr<QX_DataMembers>& fields) {
        // A "Menu" value that is absent or fails to convert reads as empty text, so a blank menu
        // name matches such rows too.
        if (memberText(fields, QStringLiteral("Menu")).compare(menu, Qt::CaseInsensitive) == 0)
            rows << fields->toCollection(true);
        return true;
    });
    return rows;
}

QVector<rt::CollectionPtr> KGUI_MenuRows::RowsOfMenus(const QStringList& menus)
{
    QVector<rt::CollectionPtr> rows;
    visitRows(RecordSet(), [&](const std::shared_ptr<QX_DataMembers>& fields) {
        if (menus.contains(memberText(fields, QStringLiteral("Menu")), Qt::CaseInsensitive))
            rows << fields->toCollection(true);
        return true;
    });
    return rows;
}

std::shared_ptr<QX_DataMembers> KGUI_MenuRows::FindMenuRow(const QString& tag)
{
    std::shared_ptr<QX_DataMembers> found;
    const QString column = ItemColumn();
    visitRows(RecordSet(), [&](const std::shared_ptr<QX_DataMembers>& fields) {
        if (memberText(fields, column).compare(tag, Qt::CaseInsensitive) == 0)
            found = fields;
        // True asks for the next row, so the walk ends at the first match.
        return !found;
    });
    return found;
}

QString KGUI_MenuRows::Text(const rt::CollectionPtr& row, const QString& column)
{
    if (!row || !row->Exists(column))
        return QString();
    QString text;
    rt::tryRun([&] { text = row->Item(rt::Variant(column)).toString(); });
    return text;
}
