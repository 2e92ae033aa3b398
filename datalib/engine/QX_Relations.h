// The relations of the dictionary between tables: a table keyed by one field is pointed at by every
// other table that holds that field (the dictionary keeps one field for a key and the links to it, as
// Contact.Customer is the field Customer). A record others point at is never deleted: every road that
// deletes (a record editor, a bulk deletion) asks here, so that no row is left pointing at nothing.
#pragma once

#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class DB_Object;

class QX_Relations {
public:
    // A column of another table that holds keys of the table asked about.
    struct Link {
        std::shared_ptr<DB_Object> table;
        QString column;
    };
    // The application's word on a column that holds keys in its own way: the column of table `holder`
    // that holds keys of the field `key` (empty: none), or nothing to leave it to the dictionary.
    using LinkRule = std::function<std::optional<QString>(const QString& holder, const QString& key)>;
    static void SetLinkRule(LinkRule rule);

    // The field by which other tables point at rows of the table: its first unique key when that key
    // is one field; empty otherwise (a table of links, keyed by two fields, is pointed at by none).
    static QString KeyOf(const QString& table);
    // The column of table `holder` that holds values of the field `key`: the application's rule, else
    // the column of that name when the holder has it; empty when it holds none.
    static QString LinkColumn(const QString& holder, const QString& key);
    // Every other table of the dictionary with its column that holds keys of the table, in the
    // dictionary's order.
    static QVector<Link> LinksTo(const QString& table);
    // Conditions to append to the WHERE of a "DELETE FROM table": the rows another table points at
    // stay ("" when none does). One statement, so that no row is pointed at between a check and the
    // deletion.
    static QString KeepPointedAt(const QString& table);
    // The first table that holds a row pointing at a row of the table whose key passes keyTest (SQL
    // that follows the key column's name: "=5", " IN (SELECT ...)"); empty when none does.
    static QString HolderOf(const QString& table, const QString& keyTest);
};
