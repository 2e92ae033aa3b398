// A logical database object: a table, a view, a query text, a join or a record set, with its output
// columns as expression variables and its unique keys. It holds no rows. The plain class is the form
// that tables and views of the dictionary use; the other kinds derive from it.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Collection.h"
#include <QString>
#include <memory>

class DB_IDatabase;
class DB_Object;
class DB_Objects;
class QX_IApplication;
using DB_ObjectPtr = std::shared_ptr<DB_Object>;
using DB_ObjectsPtr = std::shared_ptr<DB_Objects>;

class DB_Object : public rt::Object {
public:
    DB_Object();
    ~DB_Object() override;
    static DB_ObjectPtr create() { return std::make_shared<DB_Object>(); }

    // Starts the object empty, then, unless attributes is nothing, reads its field list ("fieldsList":
    // an expression list, or "AutoDetect" to read the columns from the database) and its unique keys
    // ("Uids": bracketed lists such as "(a, b)(c)"). Raises 13444, 9561 or the parser's 12000.
    virtual void Initialise(const rt::CollectionPtr& attributes);
    // Does nothing in every kind.
    virtual void OpenDb() {}

    // The output columns, each an OP_Variable keyed by its column name.
    const OP_ExpressionsPtr& Fields() const { return fields_; }
    void setFields(const OP_ExpressionsPtr& v) { fields_ = v; }
    const QString& Name() const { return name_; }
    void setName(const QString& v) { name_ = v; }
    // The unique keys in declared order, each an OP_Expressions of variables; never nothing.
    const rt::CollectionPtr& Uids() const { return uids_; }
    void setUids(const rt::CollectionPtr& v) { uids_ = v ? v : rt::Collection::create(); }
    // True for an object the program keeps for itself (menus, commands, settings, the designer's
    // tables): the attribute "IsSystem" not 0, or a name starting "ZuRez_".
    bool IsSystem() const;
    void setIsSystem(bool v) { isSystem_ = v; }

    // True for a name that may stand in SQL as an identifier: letters (of any script, each with the
    // combining marks that follow it), digits, "_", "$", "#" and inner blanks, at most 128 UTF-16 units;
    // no mark first or after anything but a letter, a digit or another mark. Names read from the system tables are checked with it before
    // any statement uses them. Only plain identifiers may stand bare (see sqlName).
    static bool isSafeName(const QString& name);
    // True for a name every character of which shows: none of Unicode's default-ignorable code points
    // (soft hyphen, zero-width characters, joiners, direction marks, variation selectors, tags, the
    // Hangul fillers ...) and no blank filler (the braille blank). A Hangul filler is a letter to
    // isSafeName, so "City" followed by one would be a second column no one can tell from City. A
    // name the user or the designer gives must pass both checks; a name already in a database is
    // read with isSafeName alone, so that such a column stays usable.
    static bool isVisibleName(const QString& name);
    // A name as it stands in statements: at most maxLength UTF-16 units as it is spelt, isSafeName and
    // isVisibleName.
    static bool isUsableName(const QString& name, int maxLength);
    // What a name a user, the designer or another database gives to a column or an object is refused
    // for, by the one rule every way in applies: the name read composed (Unicode's form C, as the
    // editors keep it), then its characters (isSafeName's, whatever its length, and isVisibleName),
    // then its length, at most maxLength characters as the engine counts them (UTF-16 units), so that
    // "Café" counts four characters however it is spelt.
    enum class NameFault { None, Form, Length };
    static NameFault nameFault(const QString& name, int maxLength);
    // The form in which two names are one: composed (Unicode's form C). Names of one form spelt
    // otherwise ("Café" written with a combining accent beside "Café") look alike, though the database
    // tells them apart.
    static QString lookAlikeKey(const QString& name);
    // True for a name that stands in SQL as it is: an ASCII letter or "_", then ASCII letters, digits
    // and "_".
    static bool isPlainName(const QString& name);
    // A name quoted for the current dialect ([name], or "name" on ORACLE). A name holding the dialect's
    // closing quote character cannot be quoted and raises 5.
    static QString quotedName(const QString& name);
    // A name as it goes into a statement: a plain identifier bare (so statements keep their familiar
    // form), any other safe name quoted for the current dialect; anything else raises 5.
    static QString sqlName(const QString& name);

    QString className() const override { return QStringLiteral("DB_Object"); }
    const rt::MemberTable* memberTable() const override { return contractTable(); }
    // The contract's members for calls by name; the kinds chain their own tables to it.
    static const rt::MemberTable* contractTable();

protected:
    // Tables and views. Becoming temporary remembers the engine's database service (weakly, so that a
    // closed database is not kept alive) and the application for tracing the release.
    void setTemporary(bool v);
    bool temporary() const { return temporary_; }
    bool hasDropService() const { return !dropService_.expired(); }
    // Called at release: asks the remembered service to drop request (a stand-in of the same kind,
    // name, fields and keys); does nothing when the service is gone; ignores every error.
    void dropTemporary(const DB_ObjectPtr& request, const QString& traceClass) noexcept;
    // A stand-in for the drop: same name, fields and keys, temporary, without a service of its own.
    void copyForDrop(DB_Object& standIn) const;

private:
    // isSafeName's rule of characters, whatever the name's length.
    static bool safeNameCharacters(const QString& name);
    void autoDetect();
    void parseUids(const QString& text);

    QString name_;
    OP_ExpressionsPtr fields_;
    rt::CollectionPtr uids_;
    bool isSystem_ = false;
    bool temporary_ = false;
    std::weak_ptr<DB_IDatabase> dropService_;
    std::weak_ptr<QX_IApplication> dropApplication_;
};
