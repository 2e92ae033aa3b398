// Names the structure engine writes into statements and enquiries: the check every name from the
// designer tables and the server's catalogue passes before anything is built, and the form a name takes
// in a statement (bare, or quoted for the database kind: [Straße], [Mit Leer], [Date] on Jet and SQL
// Server, "Date" on Oracle) and in an enquiry ("Mit Leer" in double quotes).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class SqlNames {
public:
    // The longest name the designer and the catalogue may give.
    static constexpr int MaxNameLength = 64;
    // The longest name the engine writes (names it makes add a prefix and a number to a table's).
    static constexpr int MaxWrittenLength = 128;

    // True for a name of letters (of any script, with their combining marks), digits, "_", "$", "#" and inner blanks, at most
    // maxLength characters: the names the data engine accepts (DB_Object::isSafeName). Quotes, brackets,
    // dots, other punctuation and control characters are refused: no dialect could quote them all, and
    // the enquiry language could not name them; so are characters that show nothing
    // (DB_Object::isVisibleName), which would make a second column look like the first.
    static bool IsValidName(const QString& name, int maxLength = MaxNameLength);
    // The earlier field name in seen that name looks like: of one DB_Object::lookAlikeKey (composed),
    // but spelt otherwise ("Café" written with a combining accent
    // beside "Café"), which would make two columns, or two dictionary rows, no one can tell apart; empty
    // when there is none. Adds the name to seen.
    static QString LookAlike(QHash<QString, QString>& seen, const QString& name);
    // True for a name that stands bare in a statement: an ASCII letter or "_", then ASCII letters,
    // digits and "_".
    static bool IsPlainName(const QString& name);
    // True for a name of the server's catalogue that begins with "{" (an index the server or a tool
    // named so, such as "{hypothetical}"): the engine only ever drops such an index, never makes it
    // again. Besides "{" and "}" it holds letters, digits, "_", "-", "." and inner blanks, at most
    // MaxWrittenLength characters, so that brackets quote it.
    static bool IsDropOnlyName(const QString& name);
    // A valid or drop-only name in the server's brackets ("[IX_T_Name]", "[{hypothetical}]"); raises as
    // CheckName (at most MaxWrittenLength characters) for any other.
    static QString Bracketed(const QString& name);
    // Raises 5 "Invalid name for a database object: " + name (what + ": " + name when what is given)
    // unless IsValidName.
    static void CheckName(const QString& name, const QString& what = QString(), int maxLength = MaxNameLength);
    // True when the name (any case) is a reserved word of the kind ("ACCESS", "SQLSRV", "ORACLE").
    static bool IsReservedWord(const QString& name, const QString& databaseKind);
    // The name as it stands in a statement of the kind: checked (at most MaxWrittenLength characters),
    // then bare, or quoted when it is no plain name or a reserved word.
    static QString Written(const QString& name, const QString& databaseKind);
    // Written for the session's database kind.
    static QString Written(const QString& name);
    // The name as it stands in an enquiry or a field list: bare, or in double quotes (a quote inside
    // doubled) when the enquiry language's token reader would not read it back whole (a name with a blank).
    static QString Token(const QString& name);
    // The names as an object's field list or key ("a, \"b c\""): each as Token, joined by ", ".
    static QString TokenList(const QStringList& names);
};
