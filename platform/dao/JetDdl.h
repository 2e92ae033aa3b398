// The definition statements of the old dialect that SQLite has no form of, or a different one:
// ALTER TABLE ... ADD COLUMN / ALTER COLUMN / DROP COLUMN, ALTER TABLE ... ADD CONSTRAINT n PRIMARY KEY
// or UNIQUE (cols), ALTER TABLE ... DROP CONSTRAINT n and DROP INDEX n ON t. A database file carries
// them out itself (SqliteBackend); anything else is not one of them and goes the usual way.
#pragma once

#include <QString>
#include <QStringList>

namespace dao {

class JetDdl {
public:
    enum class Kind { None, AddColumn, AlterColumn, DropColumn, AddPrimaryKey, AddUnique, DropConstraint, DropIndexOn };

    Kind kind = Kind::None;
    QString table;       // the table the statement changes
    QString name;        // the column, constraint or index
    QString typeText;    // a column's type as written ("varchar (60)"); empty for the other kinds
    bool notNull = false;
    QStringList columns;  // the columns of a key

    // The statement read; Kind::None when it is none of the statements above (a text that begins like
    // one but does not follow its form is None too, and SQLite judges it).
    static JetDdl parse(const QString& sql);
};

}  // namespace dao
