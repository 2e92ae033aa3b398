/*
 * Works out from the dictionary's database objects which columns hold keys of a table, and turns
 * them into SQL that spares or finds rows still pointed at. KeyOf names the key field, LinkColumn
 * looks for it in one other table, and LinksTo gathers the results for KeepPointedAt and HolderOf.
 * Nothing is cached, so each call sees the objects as they are then; the link rule is the only
 * state kept here.
 */
#include "datalib/engine/QX_Relations.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_Objects.h"
#include "datalib/engine/DB_Table.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "platform/runtime/Collection.h"

namespace {

bool relSame(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A static inside the function exists from its first use, so a rule can be set even while other
// statics are being built.
QX_Relations::LinkRule& linkRule()
{
    static QX_Relations::LinkRule rule;
    return rule;
}

DB_ObjectPtr relObject(const QString& name)
{
    const auto objects = QX_LibGlobals::DB_Objects();
    return objects && !name.trimmed().isEmpty() ? objects->item(name) : nullptr;
}

}  // namespace

void QX_Relations::SetLinkRule(LinkRule rule) { linkRule() = std::move(rule); }

QString QX_Relations::KeyOf(const QString& table)
{
    const DB_ObjectPtr object = relObject(table);
    if (!object || !object->Uids() || object->Uids()->Count() < 1)
        return QString();
    const auto key = object->Uids()->Item(rt::Variant(1)).as<OP_Expressions>();
    // A first key of (Customer) gives "Customer"; one of (Order, Line) gives an empty name, and
    // LinksTo then finds no links.
    return key && key->Count() == 1 ? OP_Expression::textOf(key->item(1)) : QString();
}

QString QX_Relations::LinkColumn(const QString& holder, const QString& key)
{
    if (key.isEmpty())
        return QString();
    // An empty column from the rule is final and means no link; only an answer without a value
    // goes on to the dictionary.
    if (const LinkRule& rule = linkRule())
        if (const std::optional<QString> column = rule(holder, key))
            return *column;
    const DB_ObjectPtr object = relObject(holder);
    if (object && object->Fields())
        for (const OP_ExpressionPtr& f : *object->Fields())
            if (relSame(OP_Expression::textOf(f), key))
                return OP_Expression::textOf(f);
    return QString();
}

QVector<QX_Relations::Link> QX_Relations::LinksTo(const QString& table)
{
    QVector<Link> links;
    const QString key = KeyOf(table);
    const auto objects = QX_LibGlobals::DB_Objects();
    if (key.isEmpty() || !objects)
        return links;
    for (int i = 1; i <= objects->Count(); ++i) {
        const auto holder = std::dynamic_pointer_cast<DB_Table>(objects->item(i));
        // Left out are objects that are not tables, temporary tables, the table itself and names
        // that fail isSafeName, since the names end up in SQL text.
        if (!holder || holder->isTemporary() || relSame(holder->Name(), table) || !DB_Object::isSafeName(holder->Name()))
            continue;
        const QString column = LinkColumn(holder->Name(), key);
        if (!column.isEmpty() && DB_Object::isSafeName(column))
            links << Link{holder, column};
    }
    return links;
}

QString QX_Relations::KeepPointedAt(const QString& table)
{
    QString conditions;
    const QVector<Link> links = LinksTo(table);
    if (links.isEmpty())
        return conditions;
    // KeyOf cannot be empty here, because LinksTo gives no links without a key.
    const QString keyColumn = DB_Object::sqlName(table) + QLatin1Char('.') + DB_Object::sqlName(KeyOf(table));
    for (const Link& link : links) {
        const QString holder = DB_Object::sqlName(link.table->Name());
        // For Customer held by Contact this adds, apart from any quoting by sqlName, AND NOT
        // EXISTS (SELECT 1 FROM Contact WHERE Contact.Customer=Customer.Customer). It begins with
        // AND, so the statement needs a condition before it.
        conditions += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + holder + QStringLiteral(" WHERE ") + holder + QLatin1Char('.') +
                      DB_Object::sqlName(link.column) + QLatin1Char('=') + keyColumn + QLatin1Char(')');
    }
    return conditions;
}

QString QX_Relations::HolderOf(const QString& table, const QString& keyTest)
{
    for (const Link& link : LinksTo(table)) {
        // Looks up the constant 1, so a row that matches gives a value even where its columns are
        // Null. The search stops at the first table with a match.
        const rt::Variant found =
            QX_Lib::QXLookup(QStringLiteral("1"), DB_Object::sqlName(link.table->Name()), DB_Object::sqlName(link.column) + keyTest);
        if (!found.isNull() && !found.isEmpty())
            return link.table->Name();
    }
    return QString();
}
