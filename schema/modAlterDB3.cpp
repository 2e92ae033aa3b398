/*
 * Translates between the dictionary's column types and keys and those of the database, and reads
 * an existing database back into the designer tables. InitTypeTables fills shared type tables that
 * the column and type lookups depend on, so it has to run before them. A DB_TableAccessory carries
 * a key or index: KeyAccessory builds it from the dictionary, ParseServerConstraint from a
 * catalogue row, and AccessoryDDL turns it into a statement. ReverseEngineerSchema takes the
 * Access or the server path; both mark the known column rows as deleted, clear the mark for
 * columns they find and delete the rows still marked.
 */
#include "schema/modAlterDB3.h"

#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Parse.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/TableDef.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/DB_IDatabase.h"
#include <QScopeGuard>
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include "schema/DesignerRow.h"
#include "schema/SchemaRunSupport.h"
#include "schema/SqlNames.h"
#include "schema/modSchemasmith.h"
#include <QSet>
#include <QStringList>
#include <array>

namespace {

constexpr int kAlterCodeSlots = 31;       // type codes 0 to 30
constexpr int kAlterMaxKeyColumns = 1000;  // columns read from one key list
constexpr int kAlterFreeNameTries = 100;   // the suggestion and 01 to 99

// One set serves the whole process. Until InitTypeTables has run, serverNames is null and the code
// names are empty.
struct AlterTypeTables {
    rt::CollectionPtr serverNames;  // server type name -> code
    // Indexed by type code; a code without a column type keeps an empty text.
    std::array<QString, kAlterCodeSlots> codeNames;
    // True when text columns are written as nvarchar and ntext. InitTypeTables reads it from
    // ZuRez_Parameters, but not on Jet.
    bool international = false;
};

// The tables are built at the first call, so they do not depend on the order in which static
// objects of other units are set up.
AlterTypeTables& alterTypeTables()
{
    static AlterTypeTables tables;
    return tables;
}

bool alterSame(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The kind is asked for at each call, whereas the type tables keep the names of the kind that was
// current when InitTypeTables ran. After a change of kind, InitTypeTables has to run again.
QString alterKind() { return QX_LibGlobals::DB_DatabaseType(); }
bool alterIsJet() { return alterSame(alterKind(), "ACCESS"); }
bool alterIsServer() { return alterSame(alterKind(), "SQLSRV"); }

QString alterSource() { return QStringLiteral("Schemasmith"); }

// A value of a catalogue row by column name; empty when the row has no such column.
QString alterRowText(const rt::CollectionPtr& row, const char* column)
{
    const QString key = QLatin1String(column);
    if (!row || !row->Exists(key))
        return QString();
    const rt::Variant v = row->Item(rt::Variant(key));
    // Null and Empty give an empty text as a missing column does; a caller that must tell them
    // apart asks alterRowHas.
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

// True also for a column that is there but Null. ParseServerConstraint relies on this to tell an
// index row from a constraint row.
bool alterRowHas(const rt::CollectionPtr& row, const char* column)
{
    return row && row->Exists(QLatin1String(column));
}

// Adds a column name keyed by itself unless it is there already.
void alterAddColumn(const rt::CollectionPtr& fields, const QString& column)
{
    // A column listed twice is kept once, at its first place, so the collection's count can be
    // compared with the count of a key's columns.
    if (!fields->Exists(column))
        fields->Add(rt::Variant(column), column);
}

// The columns come in the order they were added, which is the order AccessoryDDL writes them in.
QStringList alterColumnsOf(const DB_TableAccessory& accessory)
{
    QStringList columns;
    for (const rt::Variant& v : *accessory.Fields)
        columns << v.toString();
    return columns;
}

// The kind words at the head of an index description ("nonclustered, unique, primary key located on
// PRIMARY" -> nonclustered / unique / primary key): the filegroup after "located on" is not one.
QStringList alterIndexWords(const QString& description)
{
    // The cut comes before the split: "nonclustered, unique located on PRIMARY" gives
    // "nonclustered" and "unique". Uncut, the last part would be "unique located on primary" and
    // match no kind word.
    QString head = description;
    const qsizetype at = head.indexOf(QLatin1String(" located on "), 0, Qt::CaseInsensitive);
    if (at >= 0)
        head = head.left(at);
    QStringList words;
    // Trimmed and in lower case, because ParseServerConstraint looks for whole entries such as
    // "primary key" by exact comparison.
    for (const QString& w : head.split(QLatin1Char(','), Qt::SkipEmptyParts))
        words << w.trimmed().toLower();
    return words;
}

bool alterStartsWithWords(const QString& description, const char* words)
{
    // A text that is just the words is accepted by its length first, because it has no following
    // character to look at.
    const QString d = description.trimmed();
    const QString w = QLatin1String(words);
    if (!d.startsWith(w, Qt::CaseInsensitive))
        return false;
    // The kind is a whole word: "UNIQUE (non-clustered)" but not "UNIQUEREF".
    return d.size() == w.size() || !(d[w.size()].isLetterOrNumber() || d[w.size()] == QLatin1Char('_'));
}

// Reads a key list ("CustId, Email") into fields. A descending column, which the server lists with
// the suffix "(-)", is read as its name. Raises 18903 for anything else between names.
void alterReadKeyList(const QString& tableName, const QString& keyText, QStringList& names)
{
    const QString message = QStringLiteral("Unexpected syntax returned by SQL server for table ") + tableName;
    OP_Parse parser;
    parser.Initialise(keyText);
    // The bound makes sure the loop ends whatever the server returned.
    for (int i = 0; i < kAlterMaxKeyColumns; ++i) {
        QString item;
        if (!parser.NextStrItem(item)) {
            if (parser.NextItem(QString()))
                return;
            rt::raise(18903, alterSource(), message);
        }
        names << item;
        // The suffix may match in part, for instance "(" followed by something other than "-".
        // Going back to the kept position undoes the part already read, so the test for the comma
        // sees the text right after the name. "CustId(-), Email" gives CustId and Email.
        const int before = parser.pos();
        if (!(parser.NextItem(QStringLiteral("(")) && parser.NextItem(QStringLiteral("-")) &&
              parser.NextItem(QStringLiteral(")"))))
            parser.setPos(before);
        if (parser.NextItem(QString()))
            return;
        if (!parser.NextItem(QStringLiteral(",")))
            rt::raise(18903, alterSource(), message);
    }
}

// The caller's name goes into the error, so a session without a database is reported against the
// member that needed it. The result is therefore not null.
std::shared_ptr<dao::Database> alterDatabase(const char* member)
{
    auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modAlterDB3::") + QLatin1String(member));
    return db;
}

}  // namespace

// ---- Type tables -------------------------------------------------------------------------------------

bool modAlterDB3::IsNationalCharacterSetting(const QString& value)
{
    // Blanks around the value and its case do not matter. Any other text, such as "1" or "On",
    // counts as no.
    const QString v = value.trimmed();
    return alterSame(v, "Y") || alterSame(v, "Yes") || alterSame(v, "True") || alterSame(v, "T");
}

// Builds the tables for the session's current database kind and may be called again. Both reverse
// engineering paths call it first; ColumnDDL does not call it and relies on an earlier call.
void modAlterDB3::InitTypeTables()
{
    AlterTypeTables& t = alterTypeTables();
    auto names = rt::Collection::create();
    // Several server types share one code, so the way back through codeNames need not give the
    // type that was read: decimal is read as 7, and 7 is written as float.
    const std::pair<const char*, int> serverTypes[] = {
        {"smallint", 3}, {"tinyint", 1}, {"bit", 1},     {"int", 4},      {"real", 6},
        {"money", 6},    {"float", 7},   {"datetime", 8}, {"text", 10},    {"ntext", 10},
        {"varchar", 10}, {"nvarchar", 10}, {"char", 10},  {"binary", 11},  {"image", 11},
        // Types of later servers, each read as the dictionary type that holds its values.
        {"nchar", 10},   {"uniqueidentifier", 10}, {"decimal", 7}, {"numeric", 7}, {"bigint", 7},
        {"smallmoney", 6}, {"date", 8}, {"datetime2", 8}, {"datetimeoffset", 8}, {"time", 22},
        {"varbinary", 11}, {"timestamp", 11},
    };
    for (const auto& [name, code] : serverTypes)
        names->Add(rt::Variant(code), QLatin1String(name));
    t.serverNames = names;

    const bool jet = alterIsJet();
    // The tables outlive the call, so they are emptied first; otherwise a slot not set below would
    // keep a name from an earlier run.
    t.codeNames.fill(QString());
    t.codeNames[1] = QStringLiteral("bit");
    t.codeNames[3] = QStringLiteral("smallint");
    t.codeNames[4] = QStringLiteral("int");
    t.codeNames[6] = QStringLiteral("real");
    t.codeNames[7] = QStringLiteral("float");
    t.codeNames[8] = QStringLiteral("datetime");
    t.codeNames[10] = QStringLiteral("varchar");
    // The server's time type is read as 22. It is written as datetime, the same as code 8, and
    // DaoFieldType maps 22 to 8 to match.
    t.codeNames[22] = QStringLiteral("datetime");
    t.codeNames[25] = QStringLiteral("datetime");
    // Byte, currency, long binary and memo columns get the type of their kind: a column name without a
    // type is a broken statement, and binary(1) would keep one byte of a long binary value.
    t.codeNames[2] = jet ? QStringLiteral("Byte") : QStringLiteral("tinyint");
    t.codeNames[5] = jet ? QStringLiteral("Currency") : QStringLiteral("money");
    t.codeNames[11] = jet ? QStringLiteral("LongBinary") : QStringLiteral("image");
    t.codeNames[12] = jet ? QStringLiteral("Memo") : QStringLiteral("text");
    if (jet)
        return;  // Jet has no national-character columns: the parameter is not read

    const rt::Variant value = QX_Lib::QXLookup(QStringLiteral("ParamValue"), QStringLiteral("ZuRez_Parameters"),
                                               QStringLiteral("ParamName='InternationalSupport'"));
    // A Null or Empty lookup result counts as no, so text columns stay varchar and text until the
    // parameter says otherwise.
    const QString setting = value.isNull() || value.isEmpty() ? QString() : value.toString();
    t.international = IsNationalCharacterSetting(setting);
    t.codeNames[10] = t.international ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    t.codeNames[12] = t.international ? QStringLiteral("ntext") : QStringLiteral("text");
}

// Gives no value for a type missing from the table, such as xml, and for every type before
// InitTypeTables has run. AnalyseServerObject then adds the field with its name alone, without
// type or width.
std::optional<int> modAlterDB3::ServerTypeCode(const QString& serverTypeName)
{
    const auto& names = alterTypeTables().serverNames;
    if (!names || !names->Exists(serverTypeName))
        return std::nullopt;
    return names->Item(rt::Variant(serverTypeName)).toInt();
}

// 0 means that InitTypeTables has not run yet; AnalyseServerObject uses this to fill the tables on
// demand.
int modAlterDB3::ServerTypeCount()
{
    const auto& names = alterTypeTables().serverNames;
    return names ? names->Count() : 0;
}

QString modAlterDB3::CodeTypeName(int code)
{
    // The range is tested before the cast, which would turn a negative code into a huge index. A
    // code out of range and one without a name both give an empty text.
    return code >= 0 && code < kAlterCodeSlots ? alterTypeTables().codeNames[size_t(code)] : QString();
}

bool modAlterDB3::IsInternational() { return alterTypeTables().international; }

// A type 10 field of width 255 stays 10, one of width 256 becomes 12. ColumnDDL draws the same
// line on Jet, where it writes Memo above 255, so a column gets the same type whichever of the two
// is used.
std::int16_t modAlterDB3::DaoFieldType(const QX_Field& field)
{
    const std::int16_t type = field.dataType();
    if (type == 22)
        return 8;
    if (type == 10 && field.width() > 255)
        return 12;
    return type;
}

// Puts together name, type, width for type 10 and the null clause. An Email field of type 10 and
// width 50 that must be filled becomes "Email varchar (50) NOT NULL ". Without a value for
// nullable the clause is left out and the database's own rule applies.
QString modAlterDB3::ColumnDDL(const QX_Field& field, std::optional<bool> nullable)
{
    const std::int16_t type = field.dataType();
    // Slot 0 has no type name, so the column would be written without a type; the error names the
    // field instead, before any text is built.
    if (type == 0)
        rt::raise(18904, alterSource(),
                  QStringLiteral("Field ") + field.Name() + QStringLiteral(" has invalid type 0 or type is not specified"));
    const QString name = SqlNames::Written(field.Name(), alterKind());
    QString ddl;
    // On the server a width of 500 still gives a varchar or nvarchar column with its width, and
    // 501 gives text or ntext without one. Jet's limit in the next branch is 255.
    if (alterIsServer() && type == 10 && field.width() > 500) {
        ddl = name + (IsInternational() ? QStringLiteral(" ntext") : QStringLiteral(" text"));
    } else if (alterIsJet() && type == 10 && field.width() > 255) {
        ddl = name + QStringLiteral(" Memo ");
    } else {
        // The code comes from the dictionary, and operator[] of std::array does not check its
        // index, so the range is tested here.
        if (type < 0 || type >= kAlterCodeSlots)
            rt::raise(rt::errSubscript, alterSource());
        ddl = name + QLatin1Char(' ') + alterTypeTables().codeNames[size_t(type)];
        if (type == 10)
            ddl += QStringLiteral(" (") + QString::number(field.width()) + QLatin1Char(')');
    }
    if (nullable)
        ddl += *nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL ");
    return ddl;
}

// ---- Accessories -------------------------------------------------------------------------------------

DB_TableAccessoryPtr modAlterDB3::KeyAccessory(const DB_Object& dbo, int keyIndex)
{
    // The cast gives null when the entry is not an expression list, and that is raised as an
    // object not set.
    const auto key = dbo.Uids()->Item(rt::Variant(keyIndex)).as<OP_Expressions>();
    if (!key)
        rt::raise(rt::errObjectNotSet, alterSource());
    // The table's name also becomes part of the accessory's name below, so it is checked before
    // either is used.
    SqlNames::CheckName(dbo.Name(), QStringLiteral("Invalid table name"));
    auto accessory = DB_TableAccessory::create();
    accessory->tblName = dbo.Name();
    accessory->actype = keyIndex == 1 ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
    for (const OP_ExpressionPtr& ex : *key) {
        // An entry of the key is taken by its text. One that is no valid name, such as an
        // expression with brackets, raises here and no accessory is returned.
        const QString column = OP_Expression::textOf(ex);
        SqlNames::CheckName(column, QStringLiteral("Invalid key column of table ") + dbo.Name());
        alterAddColumn(accessory->Fields, column);
    }
    // Key 1 of table Customer becomes PK_Customer, a later key UID_Customer. SQL Server wants
    // constraint names unique within a schema, not just within a table, so there a name already
    // taken gets a number: UID_Customer01.
    accessory->Name = (keyIndex == 1 ? QStringLiteral("PK_") : QStringLiteral("UID_")) + dbo.Name();
    if (alterIsServer())
        accessory->Name = FreeObjectName(accessory->Name);
    return accessory;
}

// Letter case and the order of the columns do not matter: an accessory on (CustId, Email) matches
// the key (email, CUSTID). A unique index counts like a unique constraint, while a plain index, a
// default or statistics never match.
bool modAlterDB3::AccessoryMatchesKey(const DB_TableAccessory& accessory, const OP_ExpressionsPtr& key)
{
    if (!alterSame(accessory.actype, "PRIMARY KEY") && !alterSame(accessory.actype, "UNIQUE") &&
        !alterSame(accessory.actype, "UNIQUE INDEX"))
        return false;
    // With the counts compared first, a unique index on (CustId, Email, City) does not match the
    // key (CustId, Email), although it holds both columns.
    if (!key || accessory.Fields->Count() != key->Count())
        return false;
    const QStringList columns = alterColumnsOf(accessory);
    for (const OP_ExpressionPtr& ex : *key)
        if (!columns.contains(OP_Expression::textOf(ex), Qt::CaseInsensitive))
            return false;
    return true;
}

// Besides returning the statement, this fills in a blank name on the accessory itself, so the
// caller can go on using the name the object is created under.
QString modAlterDB3::AccessoryDDL(DB_TableAccessory& accessory)
{
    const QStringList columns = alterColumnsOf(accessory);
    const QString kind = accessory.actype;
    if (Proc::IsBlank(rt::Variant(accessory.Name))) {
        if (alterSame(kind, "INDEX"))
            accessory.Name = QStringLiteral("IX_") + accessory.tblName;
        else if (alterSame(kind, "PRIMARY KEY"))
            accessory.Name = QStringLiteral("PK_") + accessory.tblName;
        else if (alterSame(kind, "UNIQUE") || alterSame(kind, "UNIQUE INDEX"))
            accessory.Name = QStringLiteral("UID_") + accessory.tblName;
        else if (alterSame(kind, "DEFAULT"))
            accessory.Name = QStringLiteral("DF_") + accessory.tblName + columns.join(QStringLiteral(", "));
    }
    const bool constraint = alterSame(kind, "PRIMARY KEY") || alterSame(kind, "UNIQUE");
    const bool index = alterSame(kind, "INDEX") || alterSame(kind, "UNIQUE INDEX");
    // DEFAULT and STATISTICS accessories end here with an empty text, so a caller has to test for
    // one before executing the result.
    if (!constraint && !index)
        return QString();

    // Every name is checked before it goes into the statement.
    const QString databaseKind = alterKind();
    QStringList written;
    for (const QString& c : columns)
        written << SqlNames::Written(c, databaseKind);
    const QString list = written.join(QStringLiteral(", "));
    const QString table = SqlNames::Written(accessory.tblName, databaseKind);
    const QString name = SqlNames::Written(accessory.Name, databaseKind);
    QString cluster;
    // The two words belong to SQL Server's syntax; for other kinds the text stays empty. They
    // bring their own blanks, because the pieces around them are joined without any.
    if (alterIsServer())
        cluster = accessory.isClustered ? QStringLiteral(" CLUSTERED ") : QStringLiteral(" NONCLUSTERED ");
    // The kind goes in as it stands, which holds because it matched one of two fixed texts above.
    // On the server a clustered key gives "ALTER TABLE Customer ADD Constraint PK_Customer PRIMARY
    // KEY CLUSTERED ", a line break and "(CustId)".
    if (constraint)
        return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD Constraint ") + name + QLatin1Char(' ') +
               kind + cluster + QStringLiteral("\r\n") + QLatin1Char('(') + list + QLatin1Char(')');
    // A unique index on the server starts "CREATE UNIQUE NONCLUSTERED  INDEX", on Jet "CREATE
    // UNIQUE INDEX"; the doubled blank means nothing to the database.
    const bool unique = alterSame(kind, "UNIQUE INDEX");
    return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE") : QString()) + cluster +
           QStringLiteral(" INDEX ") + name + QStringLiteral(" ON ") + table + QLatin1Char('(') + list + QLatin1Char(')');
}

// Reads a row of sp_helpconstraint or of sp_helpindex, told apart by the column index_description.
// Returns null for a kind not managed here and for names the engine cannot write, so the caller
// has to test the result; a malformed key list raises 18903 instead.
DB_TableAccessoryPtr modAlterDB3::ParseServerConstraint(const QString& tableName, const rt::CollectionPtr& row)
{
    auto accessory = DB_TableAccessory::create();
    accessory->tblName = tableName;
    const bool indexRow = alterRowHas(row, "index_description");
    QString description = alterRowText(row, "index_description");
    if (Proc::IsBlank(rt::Variant(description)))
        description = alterRowText(row, "Constraint_Type");
    accessory->Name = alterRowText(row, "Constraint_Name");
    if (Proc::IsBlank(rt::Variant(accessory->Name)))
        accessory->Name = alterRowText(row, "index_Name");

    // The server writes the kind first: a constraint type begins with it, an index description lists
    // its kind words before "located on". A check on a column named UniqueRef is no unique key.
    if (indexRow) {
        // The primary key is looked for before unique, because the index behind a primary key
        // carries both words: "clustered, unique, primary key located on PRIMARY" has to come out
        // as PRIMARY KEY.
        const QStringList words = alterIndexWords(description);
        if (words.contains(QLatin1String("primary key")))
            accessory->actype = QStringLiteral("PRIMARY KEY");
        else if (words.contains(QLatin1String("unique")))
            accessory->actype = QStringLiteral("UNIQUE INDEX");
        else if (words.contains(QLatin1String("statistics")))
            accessory->actype = QStringLiteral("STATISTICS");
        else
            accessory->actype = QStringLiteral("INDEX");
    } else if (alterStartsWithWords(description, "PRIMARY KEY")) {
        accessory->actype = QStringLiteral("PRIMARY KEY");
    } else if (alterStartsWithWords(description, "UNIQUE")) {
        accessory->actype = QStringLiteral("UNIQUE");
    } else if (alterStartsWithWords(description, "DEFAULT")) {
        accessory->actype = QStringLiteral("DEFAULT");
    } else {
        return nullptr;  // a foreign key, a check or another kind the engine does not manage
    }
    // "nonclustered" contains "clustered", so the test is for the negative forms. A text with
    // neither form, such as that of a default, comes out as clustered, which has no effect there
    // because AccessoryDDL writes no statement for a default.
    accessory->isClustered = !description.contains(QLatin1String("nonclustered"), Qt::CaseInsensitive) &&
                             !description.contains(QLatin1String("non-clustered"), Qt::CaseInsensitive);

    QStringList columns;
    // For a default the server puts the column into the type text and the value into the key
    // column: "DEFAULT on column City" gives City, and Constraint_keys holds the expression. It
    // must not go through the key list reader, which expects names.
    if (alterSame(accessory->actype, "DEFAULT")) {
        OP_Parse parser;
        parser.Initialise(description);
        parser.NextItem(QStringLiteral("DEFAULT"));
        parser.NextItem(QStringLiteral("ON"));
        parser.NextItem(QStringLiteral("COLUMN"));
        QString column;
        if (parser.NextStrItem(column))
            columns << column;
        accessory->Expression = alterRowText(row, "Constraint_keys");
    } else {
        // Constraint rows carry their columns in Constraint_keys, index rows in index_keys.
        QString keyText;
        if (alterRowHas(row, "Constraint_keys"))
            keyText = alterRowText(row, "Constraint_keys");
        else if (alterRowHas(row, "index_keys"))
            keyText = alterRowText(row, "index_keys");
        alterReadKeyList(tableName, keyText, columns);
    }

    // Names from the catalogue go into statements later: one that is not a plain name is reported and
    // the accessory left out. An index named with "{" is read: the run drops it where it must (in
    // brackets) and never makes it again.
    const bool dropOnly = indexRow && !alterSame(accessory->actype, "PRIMARY KEY") && SqlNames::IsDropOnlyName(accessory->Name);
    // The longer limit is needed for names the engine made itself: "PK_" before a table name of 64
    // characters already makes 67, more than MaxNameLength.
    if (!dropOnly && !SqlNames::IsValidName(accessory->Name, SqlNames::MaxWrittenLength)) {
        modSchemasmith::DiscardMessage(QStringLiteral("Table ") + tableName + QStringLiteral(": the server's ") +
                                       accessory->actype + QStringLiteral(" ") + accessory->Name +
                                       QStringLiteral(" has a name the structure engine cannot use; it was left out"));
        return nullptr;
    }
    // One unusable column leaves out the whole accessory. Dropping just the column would leave a
    // narrower key, which AccessoryMatchesKey could take for a different one.
    for (const QString& c : columns) {
        if (!SqlNames::IsValidName(c)) {
            modSchemasmith::DiscardMessage(QStringLiteral("Table ") + tableName + QStringLiteral(": the server's ") +
                                           accessory->actype + QStringLiteral(" ") + accessory->Name +
                                           QStringLiteral(" has a column name the structure engine cannot use (") + c +
                                           QStringLiteral("); it was left out"));
            return nullptr;
        }
        alterAddColumn(accessory->Fields, c);
    }
    return accessory;
}

// Returns the table's constraints followed by its indexes, keyed by name where the name is free.
// The constraints have to be read first: the index list repeats the ones behind primary keys and
// unique constraints, and these are recognised by names already collected.
rt::CollectionPtr modAlterDB3::ReadServerConstraints(const QString& tableName)
{
    SqlNames::CheckName(tableName, QStringLiteral("Invalid table name"));
    auto db = alterDatabase("ReadServerConstraints");
    auto result = rt::Collection::create();

    auto rs = db->OpenRecordset(QStringLiteral("sp_helpconstraint ") + tableName, dao::dbOpenSnapshot);
    // The first result of sp_helpconstraint names the object only.
    if (!rt::tryRun([&] { rs->columnIndex(QStringLiteral("constraint_type")); }))
        rt::tryRun([&] { rs->NextRecordset(); });
    // Constraints left out, whose indexes (of the same name) are left with them.
    QSet<QString> leftOut;
    // MoveFirst raises on an empty recordset, as in DAO; tryRun turns that into false, and the
    // method goes on to the indexes.
    const bool haveRows = rt::tryRun([&] { rs->MoveFirst(); });
    if (haveRows) {
        for (; !rs->Eof(); rs->MoveNext()) {
            SchemaRunSupport::CheckEvents();
            const rt::CollectionPtr row = SchemaRunSupport::RowOf(*rs);
            const auto accessory = ParseServerConstraint(tableName, row);
            if (!accessory) {
                // The name is taken from the row, as there is no accessory to ask. It is kept in
                // lower case, like the lookup in the index loop, so a difference in case does not
                // bring the index back.
                leftOut.insert(alterRowText(row, "Constraint_Name").toLower());
                continue;
            }
            // A second entry of the same name is added without a key: walking the collection still
            // meets it, but a lookup by name finds the first.
            if (result->Exists(accessory->Name))
                result->Add(rt::Variant(accessory));
            else
                result->Add(rt::Variant(accessory), accessory->Name);
        }
        rs->Close();
    }

    // A table without indexes answers sp_helpindex with no rows, or with no result at all.
    std::shared_ptr<dao::Recordset> indexes;
    // Opening and the first move share one tryRun, since a failure of either is taken to mean that
    // there are no indexes. The constraints read so far are then the result.
    if (!rt::tryRun([&] {
            indexes = db->OpenRecordset(QStringLiteral("sp_helpindex ") + tableName, dao::dbOpenSnapshot);
            indexes->MoveFirst();
        }))
        return result;
    for (; !indexes->Eof(); indexes->MoveNext()) {
        SchemaRunSupport::CheckEvents();
        const auto accessory = ParseServerConstraint(tableName, SchemaRunSupport::RowOf(*indexes));
        // An index that backs a primary key or unique constraint is there under the constraint's name.
        if (accessory && !result->Exists(accessory->Name) && !leftOut.contains(accessory->Name.toLower()))
            result->Add(rt::Variant(accessory), accessory->Name);
    }
    indexes->Close();
    return result;
}

// Tries the suggestion itself and then two-digit numbers after it: PK_Customer, PK_Customer01, up
// to PK_Customer99, then raises 18906. The name is looked up and not reserved, so the object
// should be created before the same suggestion is asked for again.
QString modAlterDB3::FreeObjectName(const QString& suggestion)
{
    auto db = alterDatabase("FreeObjectName");
    // Database files keep their object names in sqlite_master, the server in sysobjects.
    const QString catalogue = alterIsJet() ? QStringLiteral("sqlite_master") : QStringLiteral("sysobjects");
    // Proc::LookupValue runs its enquiry through this. No row gives Null, which the loop below
    // reads as a free name; a row gives the 1 that was asked for.
    const auto readFirst = [&](const QString& sql) -> rt::Variant {
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const rt::Variant v = rs->Eof() ? rt::Variant::null() : rs->value(0);
        rs->Close();
        return v;
    };
    for (int i = 0; i < kAlterFreeNameTries; ++i) {
        const QString candidate = i == 0 ? suggestion : suggestion + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        const rt::Variant found = Proc::LookupValue(readFirst, QStringLiteral("1"), catalogue,
                                                    QStringLiteral("name=") + OP_Lib::OP_WrapForSQL(10, rt::Variant(candidate)));
        if (found.isNull())
            return candidate;
    }
    rt::raise(18906, alterSource(),
              QStringLiteral("Cannot find suitable database name for suggested name ") + suggestion +
                  QStringLiteral(" - all names starting with it are taken"));
}

// ---- Reverse engineering -----------------------------------------------------------------------------

namespace {

// Object and field names are compared and stored as values in these statements, so they go in as
// text literals and not in the quoted form SqlNames gives a name.
QString alterLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

// The designer tables may hold a field's type in Type, in DataType or in both, and may lack
// IsSystem, so such columns are asked for before they are read or written.
bool alterHasColumn(const dao::Recordset& rs, const char* column) { return rs.Fields()->Exists(QLatin1String(column)); }

}  // namespace

// Takes the path from the first linked table: a Connect of ";DATABASE=C:\Data\Shop.mdb" gives
// "C:\Data\Shop.mdb". Everything after the word is returned, so DATABASE= has to be the last
// entry. A session without such a link raises 18905.
QString modAlterDB3::BackEndPath()
{
    auto db = alterDatabase("BackEndPath");
    const auto tables = db->TableDefs();
    for (int i = 0; i < tables->Count(); ++i) {
        const QString connect = tables->Item(i)->Connect();
        const qsizetype at = connect.indexOf(QLatin1String("DATABASE="), 0, Qt::CaseInsensitive);
        // 9 is the length of "DATABASE=".
        if (at >= 0)
            return connect.mid(at + 9);
    }
    rt::raise(18905, alterSource(), QStringLiteral("Cannot connect to database"));
}

// Case does not matter. Prefixes cover the tables of Jet, SQLite and the engine, while the
// designer's tables are matched by their full names: ZuRez_Old is left out, but a table
// SetFieldsOld is still analysed.
bool modAlterDB3::IsProgramTable(const QString& tableName)
{
    static const char* const designer[] = {"SetEntities", "SetFields", "SetMapping", "SysFields"};
    if (tableName.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive) ||
        tableName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
        tableName.startsWith(QLatin1String("ZuRez_"), Qt::CaseInsensitive) || alterSame(tableName, "Paste Errors"))
        return true;
    for (const char* name : designer)
        if (alterSame(tableName, name))
            return true;
    return false;
}

void modAlterDB3::ReverseEngineerSchema()
{
    // For a kind that is neither, such as Oracle, nothing is read and the designer tables stay as
    // they are.
    if (alterIsServer())
        ReverseEngineerServer();
    else if (alterIsJet())
        ReverseEngineerAccess();
    SchemaRunSupport::Status(QString(), false);
}

void modAlterDB3::RefreshFieldDefinition(const dao::Recordset& rs) { RefreshFieldDefinition(SchemaRunSupport::EditedRowOf(rs)); }

// Brings the dictionary in memory in line with one row of ZuRez_Fields, creating the session's
// dictionary if there is none. The row has to hold a Field entry, which names the definition.
void modAlterDB3::RefreshFieldDefinition(const rt::CollectionPtr& row)
{
    const QString name = row->Item(QStringLiteral("Field")).toString();
    QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    if (!dictionary) {
        dictionary = QX_Fields::create();
        QX_LibGlobals::setQX_Fields(dictionary);
    }
    // A field already known is filled again in place and not replaced, so code that holds a
    // pointer to it sees the new values.
    QX_FieldPtr field = dictionary->item(name);
    if (!field) {
        field = QX_Field::create();
        field->setName(name);
        dictionary->Add(field, name);
    }
    field->Initialise(row, 1);
    field->Initialise(row, 2);
}

// Two databases are at work: the back end is read for its tables, columns and indexes, and the
// ZuRez_ tables are read and written through the session's database. Each table goes through its
// object row, its columns and its unique keys, in that order.
void modAlterDB3::ReverseEngineerAccess()
{
    InitTypeTables();
    auto db = alterDatabase("ReverseEngineerAccess");
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modAlterDB3::ReverseEngineerAccess"));
    const QString path = BackEndPath();
    auto backEnd = dao::DBEngine::instance().OpenDatabase(path);
    // Closes the back end also when an error leaves the method halfway; an error of Close itself
    // is swallowed, as it must not leave the guard's destructor.
    auto closeBackEnd = qScopeGuard([&] { rt::tryRun([&] { backEnd->Close(); }); });

    const auto tables = backEnd->TableDefs();
    for (int t = 0; t < tables->Count(); ++t) {
        const auto td = tables->Item(t);
        const QString name = td->Name();
        if ((td->Attributes() & dao::dbSystemObject) != 0 || IsProgramTable(name))
            continue;
        const QString literal = alterLiteral(name);
        {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE dbObject=") + literal, dao::dbOpenDynaset);
            // A system object keeps the row the program gave it.
            const bool system = !rs->Eof() && alterHasColumn(*rs, "IsSystem") &&
                                rt::Nz(rs->value(QStringLiteral("IsSystem")), rt::Variant(0)).toDouble() != 0;
            // Left before anything has been written for this table, so the columns and keys of a
            // system object stay untouched as well.
            if (system) {
                rs->Close();
                continue;
            }
            SchemaRunSupport::Status(QStringLiteral("Analysing table ") + name, true);
            // The row is added before the column rows that refer to it. Its field list and keys
            // are known only after the columns have been read, so it is opened again for them at
            // the end of the loop.
            if (rs->Eof()) {
                rs->AddNew();
                rs->setValue(QStringLiteral("dbObject"), rt::Variant(name));
                rs->setValue(QStringLiteral("Class"), rt::Variant(QStringLiteral("Table")));
                rs->setValue(QStringLiteral("TBDeleted"), rt::Variant(0));
                rs->Update();
            }
            rs->Close();
        }

        // Mark the known columns.
        auto known = rt::Collection::create();
        {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields ") + QStringLiteral("WHERE dbObject=") +
                                            literal + QStringLiteral(" ORDER BY Seq_No"),
                                        dao::dbOpenDynaset);
            // Each known column is marked with -1 and numbered anew in its present order: three
            // rows get 100, 200 and 300. The marks are cleared one by one as the columns turn up
            // in the table.
            for (int position = 1; !rs->Eof(); rs->MoveNext(), ++position) {
                const QString field = rs->value(QStringLiteral("Field")).toString();
                if (!known->Exists(field))
                    known->Add(rt::Variant(field), field);
                rs->Edit();
                rs->setValue(QStringLiteral("TBDeleted"), rt::Variant(-1));
                rs->setValue(QStringLiteral("Seq_No"), rt::Variant(position * 100));
                rs->Update();
                SchemaRunSupport::CheckEvents();
            }
            rs->Close();
        }

        const auto fields = td->Fields();
        for (int f = 0; f < fields->Count(); ++f) {
            SchemaRunSupport::CheckEvents();
            const auto& column = fields->Item(f);
            const QString field = column->Name();
            const int type = column->Type();
            const int size = column->Size();
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field=") + alterLiteral(field), dao::dbOpenDynaset);
            if (rs->Eof()) {
                rs->AddNew();
                rs->setValue(QStringLiteral("Field"), rt::Variant(field));
                rs->setValue(QStringLiteral("Field_Name"), rt::Variant(field));
                if (alterHasColumn(*rs, "Type"))
                    rs->setValue(QStringLiteral("Type"), rt::Variant(type));
                if (alterHasColumn(*rs, "DataType"))
                    rs->setValue(QStringLiteral("DataType"), rt::Variant(type));
                rs->setValue(QStringLiteral("Visible"), rt::Variant(true));
                // A column named like its table, and each text (10) or date (8) column, starts as
                // an entity. This is set for new dictionary rows alone, so a later change in the
                // designer is kept.
                const bool entity = field.compare(name, Qt::CaseInsensitive) == 0 || type == 10 || type == 8;
                rs->setValue(QStringLiteral("IsEntity"), rt::Variant(entity));
                if (type == 10)
                    rs->setValue(QStringLiteral("Width"), rt::Variant(size));
            } else {
                rs->Edit();
                // DataType is preferred where the table has both columns.
                const char* typeColumn = alterHasColumn(*rs, "DataType") ? "DataType" : "Type";
                const rt::Variant stored = rs->value(QLatin1String(typeColumn));
                const int storedType = stored.isNull() || stored.isEmpty() ? 0 : stored.toInt();
                // A missing width counts as 0, so a text field without one takes the column's
                // size. A stored 50 against a column of 80 becomes 80, while a stored 100 stays.
                const double width = rt::Nz(rs->value(QStringLiteral("Width")), rt::Variant(0)).toDouble();
                // A width is widened, never narrowed.
                if (storedType == 10 && width < size)
                    rs->setValue(QStringLiteral("Width"), rt::Variant(size));
            }
            // Has to stand before Close, because the definition is filled from this recordset's
            // row.
            RefreshFieldDefinition(*rs);
            rs->Update();
            rs->Close();
            if (!known->Exists(field)) {
                // A new column is numbered by its place in the table, so the third column gets
                // 300.
                service->Execute(QStringLiteral("INSERT INTO ZuRez_dbObjects_Fields (dbObject, Field, Seq_No) VALUES ( ") + literal +
                                 QStringLiteral(", ") + alterLiteral(field) + QStringLiteral(", ") + QString::number((f + 1) * 100) +
                                 QLatin1Char(')'));
                known->Add(rt::Variant(field), field);
            }
            // Runs for known and new columns alike: it clears the mark on the known ones and gives
            // the new ones the value their INSERT leaves out.
            service->Execute(QStringLiteral("UPDATE ZuRez_dbObjects_Fields SET TBDeleted = 0 ") + QStringLiteral("WHERE dbObject = ") +
                             literal + QStringLiteral("  AND Field = ") + alterLiteral(field));
        }
        // What still carries -1 was not met among the table's columns. This has to follow the
        // loop, or it would delete columns not yet reached.
        db->Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects_Fields WHERE TBDeleted = -1 AND dbObject=") + literal);

        // Read back from the table after the deletion, so the list follows Seq_No and holds the
        // new columns in their places.
        QStringList fieldsList;
        {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields ") + QStringLiteral("WHERE dbObject=") +
                                            literal + QStringLiteral(" ORDER BY Seq_No"),
                                        dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext())
                fieldsList << rs->value(QStringLiteral("Field")).toString();
            rs->Close();
        }
        // Each unique key goes in brackets with a blank after it: "(CustId) (Email, City) ".
        QString keys;
        const auto indexes = td->Indexes();
        for (int i = 0; i < indexes->Count(); ++i) {
            const auto& index = indexes->Item(i);
            // An index that is neither unique nor primary does not identify a row, so it gives no
            // key.
            if (!index->Unique() && !index->Primary())
                continue;
            SchemaRunSupport::CheckEvents();
            QStringList columns;
            for (int c = 0; c < index->Fields()->Count(); ++c)
                columns << index->Fields()->Item(c)->Name();
            keys += QLatin1Char('(') + SqlNames::TokenList(columns) + QStringLiteral(") ");
        }
        {
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE dbObject=") + literal, dao::dbOpenDynaset);
            if (rs->Eof()) {
                rs->AddNew();
                rs->setValue(QStringLiteral("dbObject"), rt::Variant(name));
            } else {
                rs->Edit();
            }
            rs->setValue(QStringLiteral("fieldsList"), rt::Variant(SqlNames::TokenList(fieldsList)));
            // A table without a unique index keeps the keys its row already had, for instance
            // those entered by hand.
            if (!Proc::IsBlank(rt::Variant(keys)))
                rs->setValue(QStringLiteral("Uids"), rt::Variant(keys));
            rs->setValue(QStringLiteral("Class"), rt::Variant(QStringLiteral("Table")));
            rs->setValue(QStringLiteral("TBDeleted"), rt::Variant(0));
            rs->Update();
            rs->Close();
        }
    }

    const auto queries = backEnd->QueryDefs();
    for (int q = 0; q < queries->Count(); ++q)
        SchemaRunSupport::Status(QStringLiteral("Analysing view ") + queries->Item(q)->Name(), true);
    SchemaRunSupport::Status(QStringLiteral("Refreshing list of db objects"), false);
    // Opened after the loop, so the engine loads the object rows as they were just written.
    QX_Lib::RecordsetPtr objects = db->OpenRecordset(QStringLiteral("SELECT * FROM ZuRez_dbObjects"), dao::dbOpenSnapshot);
    QX_Lib::QX_LoadDBobjects(objects);
}

// ---- Reverse engineering of a server -----------------------------------------------------------------

namespace {

QString alterCrLf() { return QStringLiteral("\r\n"); }

// The server's objects of the dbo schema: TEMP_ tables (the underscore taken as itself) and the
// server's own objects left out. The lines are joined by CR LF; objectName, when given, narrows the
// list to that object and keeps TEMP_ tables.
QString alterServerObjectsSql(const QString* objectName)
{
    QStringList lines;
    lines << QStringLiteral("select table_type , table_name AS dbObject from INFORMATION_SCHEMA.Tables ")
          << QStringLiteral("where TABLE_SCHEMA='dbo' ");
    // In LIKE a bare underscore stands for any character, so 'TEMP_%' would also leave out a table
    // named TEMPERATURE.
    if (!objectName)
        lines << QStringLiteral("and   not Table_name like 'TEMP[_]%' ");
    lines << QStringLiteral("and   not Table_Name in ('sysdiagrams', 'dtproperties') ")
          << QStringLiteral("and   not Table_Name in (select o.name from sys.objects o join sys.schemas s on s.schema_id = o.schema_id "
                            "where s.name = 'dbo' and o.is_ms_shipped = 1) ");
    if (objectName)
        lines << QStringLiteral("and   table_Name = ") + alterLiteral(*objectName) + QLatin1Char(' ');
    lines << QStringLiteral("order by table_type");
    return lines.join(alterCrLf());
}

// Turns the catalogue's words into the Class values of the designer tables; ViewReviewPass selects
// its rows by Class='View'. Any other type is passed on unchanged.
QString alterClassOf(const QString& tableType)
{
    if (alterSame(tableType, "BASE TABLE"))
        return QStringLiteral("Table");
    if (alterSame(tableType, "VIEW"))
        return QStringLiteral("View");
    return tableType;
}

// The class of the object from its own catalogue row; raises the data access error "No current
// record" when the catalogue does not list it.
QString alterServerClassOf(dao::Database& db, const QString& objectName)
{
    auto rs = db.OpenRecordset(alterServerObjectsSql(&objectName), dao::dbOpenSnapshot);
    const QString kind = alterClassOf(rt::Nz(rs->value(QStringLiteral("table_type"))).toString());
    rs->Close();
    return kind;
}

// The server path reads through these snapshots and writes through separate statements, with each
// snapshot closed before the next write.
std::shared_ptr<dao::Recordset> alterSnapshot(dao::Database& db, const QString& sql)
{
    return db.OpenRecordset(sql, dao::dbOpenSnapshot);
}

// The width the dictionary takes for a server column: the catalogue's length, 32000 for a column
// of unlimited length (max, reported as -1); Null for a column without a length.
rt::Variant alterServerWidth(const rt::Variant& width)
{
    if (width.isNull() || width.isEmpty())
        return rt::Variant::null();
    const double w = width.toDouble();
    // The column enquiry already cuts lengths above 32000, but -1 passes its comparison, so the
    // negative case has to be caught here.
    return rt::Variant(w < 0 || w > 32000 ? 32000 : int(w));
}

}  // namespace

// Brings the designer tables in line with the server in three steps: mark the objects that are not
// system objects, analyse each object found, delete what is still marked. The names are read into
// a list first, so the catalogue's recordset is closed before the writing starts.
void modAlterDB3::ReverseEngineerServer()
{
    InitTypeTables();
    auto db = alterDatabase("ReverseEngineerServer");
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modAlterDB3::ReverseEngineerServer"));
    QStringList objects;
    {
        auto rs = alterSnapshot(*db, alterServerObjectsSql(nullptr));
        for (; !rs->Eof(); rs->MoveNext())
            objects << rt::Nz(rs->value(QStringLiteral("dbObject"))).toString();
        rs->Close();
    }
    // AnalyseServerObject sets the mark back to 0, so an object gone from the server is the one
    // that keeps it.
    service->Execute(QStringLiteral("UPDATE ZuRez_DBObjects SET TBDeleted = 1 WHERE IsSystem=0"));
    for (const QString& name : objects)
        AnalyseServerObject(name);
    // An error in one of the objects leaves the method before this line, so nothing is deleted
    // after a run that stopped halfway.
    service->Execute(QStringLiteral("DELETE FROM ZuRez_DbObjects WHERE IsSystem=0 AND TBDELETED<>0"));
}

void modAlterDB3::AnalyseServerObject(const QString& objectName)
{
    auto db = alterDatabase("AnalyseServerObject");
    auto service = QX_LibGlobals::DB_Database();
    if (!service)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modAlterDB3::AnalyseServerObject"));
    // Lets a single object be analysed without a full run before it; in a full run the tables are
    // already filled.
    if (ServerTypeCount() == 0)
        InitTypeTables();
    SchemaRunSupport::Status(QStringLiteral("Analysing object ") + objectName, true);
    const QString literal = alterLiteral(objectName);
    // Asked before the first write: an object the catalogue does not list raises here, and the
    // designer tables stay as they were.
    const QString kind = alterServerClassOf(*db, objectName);

    // The object's row; one added here gets the object's keys at the end.
    bool added = false;
    {
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE dbObject=") + literal);
        added = rs->Eof();
        rs->Close();
    }
    // "AutoDetect" just holds the place until the real field list is written at the end.
    if (added)
        db->Execute(QStringLiteral("INSERT INTO ZuRez_dbObjects (dbObject, fieldsList, Class, TBDeleted) VALUES (?, ?, ?, ?)"),
                    {rt::Variant(objectName), rt::Variant(QStringLiteral("AutoDetect")), rt::Variant(kind), rt::Variant(0)});

    // The server's columns.
    struct ServerColumn {
        QString name;
        QString type;
        // Null for a column without a length, which keeps a width already stored from being
        // changed.
        rt::Variant width;
    };
    // Read completely before the loop, which opens and writes other tables for each column.
    QVector<ServerColumn> columns;
    {
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT column_name as field, data_type , ordinal_position * 10 as seq_no, "
                                                    "CASE WHEN CHARACTER_MAXIMUM_LENGTH >32000 THEN 32000 ELSE CHARACTER_MAXIMUM_LENGTH END as width ") +
                                          QStringLiteral("FROM INFORMATION_SCHEMA.Columns WHERE Table_name = ") + literal);
        for (; !rs->Eof(); rs->MoveNext())
            columns.push_back({rt::Nz(rs->value(QStringLiteral("field"))).toString(),
                               rt::Nz(rs->value(QStringLiteral("data_type"))).toString(),
                               alterServerWidth(rs->value(QStringLiteral("width")))});
        rs->Close();
    }

    // Mark the known columns, numbered anew by hundreds in their order.
    auto known = rt::Collection::create();
    {
        // The names are collected first because the updates change Seq_No, the very column that
        // orders the enquiry.
        QStringList fields;
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields ") + QStringLiteral("WHERE dbObject=") + literal +
                                          QStringLiteral(" ORDER BY Seq_No"));
        for (; !rs->Eof(); rs->MoveNext())
            fields << rt::Nz(rs->value(QStringLiteral("Field"))).toString();
        rs->Close();
        for (int i = 0; i < fields.size(); ++i) {
            if (!known->Exists(fields[i]))
                known->Add(rt::Variant(fields[i]), fields[i]);
            // -1 marks the row until its column is found on the server. The third row gets Seq_No
            // 300 whatever it had before.
            db->Execute(QStringLiteral("UPDATE ZuRez_dbObjects_Fields SET TBDeleted = -1, Seq_No = ? WHERE dbObject = ? AND Field = ?"),
                        {rt::Variant((i + 1) * 100), rt::Variant(objectName), rt::Variant(fields[i])});
            SchemaRunSupport::CheckEvents();
        }
    }

    for (int position = 0; position < columns.size(); ++position) {
        SchemaRunSupport::CheckEvents();
        const ServerColumn& column = columns[position];
        const QString fieldLiteral = alterLiteral(column.name);
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT * FROM ZuRez_Fields WHERE Field=") + fieldLiteral);
        // The row's values as they are written, for the in-memory definition.
        auto row = rt::Collection::create();
        // A reference into the open recordset, so both branches copy what they need into row
        // before they close rs.
        const auto& names = rs->Fields();
        const bool hasType = alterHasColumn(*rs, "Type");
        const bool hasDataType = alterHasColumn(*rs, "DataType");
        if (rs->Eof()) {
            // A new field starts with a Null for each column of ZuRez_Fields, so its row has the
            // same shape as one read from the table.
            for (int i = 0; i < names->Count(); ++i)
                if (!row->Exists(names->Item(i)->Name()))
                    row->Add(rt::Variant::null(), names->Item(i)->Name());
            // The key is already there with its Null, so the old entry is removed before the value
            // is added under it.
            const auto set = [&](const char* key, const rt::Variant& v) {
                const QString k = QLatin1String(key);
                if (row->Exists(k))
                    row->Remove(rt::Variant(k));
                row->Add(v, k);
            };
            // The two lists go in step: the n-th value belongs to the n-th column, and one marker
            // is made for each column. A column added to one list has to be added to the other,
            // and to row through set.
            QStringList written{QStringLiteral("Field"), QStringLiteral("Field_Name")};
            dao::Params values{rt::Variant(column.name), rt::Variant(column.name)};
            set("Field", rt::Variant(column.name));
            set("Field_Name", rt::Variant(column.name));
            // A server type without a code leaves the new field with its two names; type,
            // visibility and width are not written.
            if (const auto code = ServerTypeCode(column.type)) {
                if (hasType) {
                    written << QStringLiteral("Type");
                    values << rt::Variant(*code);
                    set("Type", rt::Variant(*code));
                }
                if (hasDataType) {
                    written << QStringLiteral("DataType");
                    values << rt::Variant(*code);
                    set("DataType", rt::Variant(*code));
                }
                written << QStringLiteral("Visible");
                values << rt::Variant(1);
                set("Visible", rt::Variant(1));
                if (*code == 10) {
                    written << QStringLiteral("Width");
                    values << column.width;
                    set("Width", column.width);
                }
            }
            rs->Close();
            QStringList markers;
            for (int i = 0; i < written.size(); ++i)
                markers << QStringLiteral("?");
            RefreshFieldDefinition(row);
            db->Execute(QStringLiteral("INSERT INTO ZuRez_Fields (") + written.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        values);
        } else {
            const int type = DesignerRow::TypeOf(*rs);
            const double width = rt::Nz(rs->value(QStringLiteral("Width")), rt::Variant(0)).toDouble();
            // Copied by position while the recordset is open; should a name occur twice, the first
            // value stays.
            for (int i = 0; i < names->Count(); ++i)
                if (!row->Exists(names->Item(i)->Name()))
                    row->Add(rs->value(i), names->Item(i)->Name());
            rs->Close();
            // A width is widened, never narrowed.
            const bool widen = type == 10 && !column.width.isNull() && width < column.width.toDouble();
            // The copy gets the new width as well, so the definition in memory agrees with the
            // table: a stored 50 against 80 on the server becomes 80 in both, and a column of
            // unlimited length gives 32000.
            if (widen) {
                row->Remove(rt::Variant(QStringLiteral("Width")));
                row->Add(column.width, QStringLiteral("Width"));
            }
            RefreshFieldDefinition(row);
            if (widen)
                db->Execute(QStringLiteral("UPDATE ZuRez_Fields SET Width = ? WHERE Field = ?"), {column.width, rt::Variant(column.name)});
        }
        // A column new to this object is numbered by its place among the columns read: the second
        // gets 200.
        if (!known->Exists(column.name)) {
            service->Execute(QStringLiteral("INSERT INTO ZuRez_dbObjects_Fields (dbObject, Field, Seq_No) VALUES ( ") + literal +
                             QStringLiteral(", ") + fieldLiteral + QStringLiteral(", ") + QString::number((position + 1) * 100) +
                             QLatin1Char(')'));
            known->Add(rt::Variant(column.name), column.name);
        }
        // Clears the mark of a known column and sets the value for one just inserted, whose INSERT
        // names no TBDeleted.
        service->Execute(QStringLiteral("UPDATE ZuRez_dbObjects_Fields SET TBDeleted = 0 ") + QStringLiteral("WHERE dbObject = ") + literal +
                         QStringLiteral("  AND Field = ") + fieldLiteral);
    }
    // Has to follow the loop: by now the rows still marked are columns the server no longer has.
    service->Execute(QStringLiteral("DELETE FROM ZuRez_dbObjects_Fields WHERE dbObject=") + literal + QStringLiteral(" AND TBDeleted<>0"));

    // Read back in Seq_No order, so the list keeps the order of the designer table and not that of
    // the server.
    QStringList fieldsList;
    {
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT * FROM ZuRez_dbObjects_Fields ") + QStringLiteral("WHERE dbObject=") + literal +
                                          QStringLiteral(" ORDER BY Seq_No"));
        for (; !rs->Eof(); rs->MoveNext())
            fieldsList << rt::Nz(rs->value(QStringLiteral("Field"))).toString();
        rs->Close();
    }

    // The unique keys, the primary key first.
    QString keys;
    {
        // Sorting by type is enough to bring the primary key first, since "PRIMARY KEY" comes
        // before "UNIQUE" in the alphabet.
        QStringList constraints;
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT CONSTRAINT_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS ") +
                                          QStringLiteral("WHERE Table_name = ") + literal +
                                          QStringLiteral(" AND Constraint_Type IN ('PRIMARY KEY', 'UNIQUE') ") + QStringLiteral(" ORDER BY Constraint_Type"));
        for (; !rs->Eof(); rs->MoveNext())
            constraints << rt::Nz(rs->value(QStringLiteral("CONSTRAINT_NAME"))).toString();
        rs->Close();
        for (const QString& constraint : constraints) {
            SchemaRunSupport::CheckEvents();
            QStringList keyColumns;
            // ORDINAL_POSITION keeps the columns in the order of the key, so a key on Email and
            // City gives "(Email, City) ".
            auto kc = alterSnapshot(*db, QStringLiteral("SELECT column_name as field FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE ") +
                                              QStringLiteral(" WHERE Constraint_Name = ") + alterLiteral(constraint) +
                                              QStringLiteral(" ORDER BY ORDINAL_POSITION"));
            for (; !kc->Eof(); kc->MoveNext())
                keyColumns << rt::Nz(kc->value(QStringLiteral("field"))).toString();
            kc->Close();
            keys += QLatin1Char('(') + SqlNames::TokenList(keyColumns) + QStringLiteral(") ");
        }
    }

    const QString kindNow = alterServerClassOf(*db, objectName);
    // Looked up again and not concluded from added: if the row has gone in the meantime, an UPDATE
    // would match nothing and the object would be lost, so it is inserted whole.
    bool present = false;
    {
        auto rs = alterSnapshot(*db, QStringLiteral("SELECT * FROM ZuRez_dbObjects WHERE dbObject=") + literal);
        present = !rs->Eof();
        rs->Close();
    }
    const QString list = SqlNames::TokenList(fieldsList);
    if (!present) {
        db->Execute(QStringLiteral("INSERT INTO ZuRez_dbObjects (dbObject, fieldsList, Class, TBDeleted, Uids) VALUES (?, ?, ?, ?, ?)"),
                    {rt::Variant(objectName), rt::Variant(list), rt::Variant(kindNow), rt::Variant(0), rt::Variant(keys)});
    } else if (added) {
        // The row was inserted above without keys, so they are filled in together with the list
        // that replaces "AutoDetect".
        db->Execute(QStringLiteral("UPDATE ZuRez_dbObjects SET fieldsList = ?, Class = ?, TBDeleted = 0, Uids = ? WHERE dbObject = ?"),
                    {rt::Variant(list), rt::Variant(kindNow), rt::Variant(keys), rt::Variant(objectName)});
    } else {
        // A row that was there before keeps its keys.
        db->Execute(QStringLiteral("UPDATE ZuRez_dbObjects SET fieldsList = ?, Class = ?, TBDeleted = 0 WHERE dbObject = ?"),
                    {rt::Variant(list), rt::Variant(kindNow), rt::Variant(objectName)});
    }
}
