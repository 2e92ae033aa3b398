/*
 * Turns the attribute texts of a database object into its columns and unique keys, and decides
 * which names may be written into SQL. Initialise() fills fields_ either from the live database
 * through autoDetect() or by parsing the field list, then parseUids() fills uids_, and last the
 * two are checked against each other. The name has to be set before Initialise(), because it goes
 * into the probe query and into each column's compute expression. An object marked temporary
 * remembers the database service, through which dropTemporary() later drops it.
 */
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"
#include <utility>

namespace {
const QString kSource = QStringLiteral("DB_Object::Initialise");

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// An attribute read as text. A Lenient collection answers a missing item with Empty; a Strict one
// fails, and that failure is reported as a missing attribute.
struct AttributeRead {
    QString text;
    QString failure;  // empty when the read succeeded
};
// Hands a failure back as text instead of throwing, so that Initialise() can name both the object
// and the attribute in its own error. A Null or Empty value is a successful read of an empty text.
AttributeRead readAttribute(const rt::Collection& attributes, const QString& key)
{
    AttributeRead r;
    if (attributes.policy() == rt::Collection::Policy::Strict && !attributes.Exists(key)) {
        r.failure = QStringLiteral("Attribute not found in the data model");
        return r;
    }
    try {
        const rt::Variant v = attributes.Item(key);
        r.text = v.isNull() || v.isEmpty() ? QString() : v.toString();
    } catch (const rt::RuntimeError& e) {
        r.failure = e.description().isEmpty() ? QStringLiteral("Error %1").arg(e.number()) : e.description();
    }
    return r;
}

// Text width of a text column: its size, or 10000 for an unsized one.
std::int16_t textWidth(int size) { return std::int16_t(size > 0 && size < 10000 ? size : 10000); }
}  // namespace

DB_Object::DB_Object() : fields_(OP_Expressions::create()), uids_(rt::Collection::create()) {}

DB_Object::~DB_Object() = default;

// The name prefix counts in any letter case and wins even when the IsSystem attribute was 0 or
// absent.
bool DB_Object::IsSystem() const { return isSystem_ || name_.startsWith(QLatin1String("ZuRez_"), Qt::CaseInsensitive); }

// The limit counts UTF-16 units, not characters: a letter outside the Basic Multilingual Plane
// uses two of the 128.
bool DB_Object::isSafeName(const QString& name) { return name.size() <= 128 && safeNameCharacters(name); }

// Letters and digits of any script pass, as do "_", "$", "#" and inner blanks. "Order Items" is
// accepted; " Orders", "a.b" and "a]b" are refused, so quotes, brackets, dots and semicolons
// cannot reach SQL through a checked name.
bool DB_Object::safeNameCharacters(const QString& name)
{
    if (name.isEmpty() || name.front() == QLatin1Char(' ') || name.back() == QLatin1Char(' '))
        return false;
    // Read by code point: a letter outside the Basic Multilingual Plane is one character, and a
    // combining mark (the vowel signs of Devanagari and Thai, a decomposed accent) belongs to the letter
    // or digit it follows, so a name may hold marks but never begin with one or put one after a blank.
    bool afterLetter = false;
    for (const char32_t c : QStringView(name).toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            afterLetter = true;
            continue;
        }
        if (QChar::isMark(c)) {
            if (!afterLetter)
                return false;
            // afterLetter stays true, so several marks may follow one letter.
            continue;
        }
        if (c != U'_' && c != U'$' && c != U'#' && c != U' ')
            return false;
        afterLetter = false;
    }
    return true;
}

// Needed beside the character check because some characters count as letters or marks yet draw
// nothing, such as the filler U+3164 or the variation selector U+FE0F. An empty name passes here;
// safeNameCharacters() is what refuses it.
bool DB_Object::isVisibleName(const QString& name)
{
    // Unicode's Default_Ignorable_Code_Point ranges (DerivedCoreProperties), then the fillers that
    // are not among them.
    static constexpr std::pair<char32_t, char32_t> invisible[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}, {0x2800, 0x2800},
    };
    for (const char32_t c : QStringView(name).toUcs4())
        for (const auto& [first, last] : invisible)
            if (c >= first && c <= last)
                return false;
    return true;
}

// maxLength can only tighten the limit of isSafeName(): with maxLength 200, a name of 150 units
// still fails.
bool DB_Object::isUsableName(const QString& name, int maxLength)
{
    return name.size() <= maxLength && isSafeName(name) && isVisibleName(name);
}

// Judges the composed form of the name, so "e" followed by U+0301 counts as one unit, not two.
// Form is tested before length, so a name with both faults reports Form. Only maxLength limits the
// length here, not the 128 of isSafeName().
DB_Object::NameFault DB_Object::nameFault(const QString& name, int maxLength)
{
    const QString composed = lookAlikeKey(name);
    if (!safeNameCharacters(composed) || !isVisibleName(composed))
        return NameFault::Form;
    return composed.size() > maxLength ? NameFault::Length : NameFault::None;
}

// Canonical composition gives "e" plus U+0301 the same key as the single letter U+00E9. Letter
// case is kept.
QString DB_Object::lookAlikeKey(const QString& name) { return name.normalized(QString::NormalizationForm_C); }

// Plain means ASCII letters, digits and "_", not starting with a digit: "Sales_2" is plain,
// "2Sales" and "Order Items" are not.
bool DB_Object::isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!letter(name.front().unicode()))
        return false;
    for (QChar c : name)
        if (!letter(c.unicode()) && !(c.unicode() >= u'0' && c.unicode() <= u'9'))
            return false;
    return true;
}

// Orders becomes "Orders" in double quotes for ORACLE and [Orders] otherwise. The database type is
// read on each call, so the result must not be kept across a change of type. Only the closing
// quote of the current dialect is refused.
QString DB_Object::quotedName(const QString& name)
{
    const bool oracle = QX_LibGlobals::DB_DatabaseType().compare(QStringLiteral("ORACLE"), Qt::CaseInsensitive) == 0;
    const QChar open = oracle ? QLatin1Char('"') : QLatin1Char('[');
    const QChar close = oracle ? QLatin1Char('"') : QLatin1Char(']');
    // The file dialect has no escape for its closing bracket: a name holding the closing quote is refused.
    if (name.contains(close))
        rt::raise(rt::errInvalidCall, QStringLiteral("DB_Object::quotedName"),
                  QStringLiteral("Invalid name for a database object: ") + name);
    return open + name + close;
}

// Because isSafeName() admits neither kind of quote, the refusal inside quotedName() cannot arise
// from here. Orders is returned as it stands, while Order Items comes back quoted.
QString DB_Object::sqlName(const QString& name)
{
    if (!isSafeName(name))
        rt::raise(rt::errInvalidCall, QStringLiteral("DB_Object::sqlName"),
                  QStringLiteral("Invalid name for a database object: ") + name);
    return isPlainName(name) ? name : quotedName(name);
}

void DB_Object::Initialise(const rt::CollectionPtr& attributes)
{
    auto tracer = QX_Lib::EnterTracer(QStringLiteral("DB_Object"), QStringLiteral("Initialise"), name_);
    fields_ = OP_Expressions::create();
    uids_ = rt::Collection::create();
    if (!attributes)
        return;

    // Without the attribute isSystem_ keeps its earlier value; Null, Empty and 0 set it to false.
    if (attributes->Exists(QStringLiteral("IsSystem")))
        rt::tryRun([&] {
            const rt::Variant v = attributes->Item(QStringLiteral("IsSystem"));
            isSystem_ = !v.isNull() && !v.isEmpty() && v.toLong() != 0;
        });

    const AttributeRead fieldsList = readAttribute(*attributes, QStringLiteral("fieldsList"));
    const AttributeRead uids = readAttribute(*attributes, QStringLiteral("Uids"));
    // Both attributes are read before either failure is reported, and fieldsList is reported
    // first. failed is a reference, so comparing its address tells which attribute it is.
    const AttributeRead& failed = !fieldsList.failure.isEmpty() ? fieldsList : uids;
    if (!failed.failure.isEmpty()) {
        const QString attribute = &failed == &fieldsList ? QStringLiteral("fieldsList") : QStringLiteral("Uids");
        rt::raise(13444, kSource,
                  QStringLiteral("Error initialising object ") + name_ + QLatin1Char('(') + failed.failure +
                      QStringLiteral("), processing attribute ") + attribute);
    }
    // The name goes into SQL (the columns' ComputeExpr, the column probe of AutoDetect).
    if (!isSafeName(name_))
        rt::raise(13444, kSource,
                  QStringLiteral("Error initialising object ") + name_ +
                      QStringLiteral("(Invalid name for a database object)"));

    // A blank list leaves fields_ empty, and a key that names a variable then fails the check at
    // the end.
    if (!blank(fieldsList.text)) {
        OP_Parse parser;
        parser.Initialise(fieldsList.text);
        if (parser.NextItem(QStringLiteral("AutoDetect"))) {
            if (tracer)
                tracer->setAction(QStringLiteral("Detecting fields of ") + name_);
            autoDetect();
        } else {
            // The parser's own errors (a syntax error, a name missing from the dictionary) pass on.
            OP_ExpressionPtr list;
            const bool ok = parser.ListOfExpr(list) && list && parser.NextItem(QString());
            if (!ok)
                rt::raise(13444, kSource, QStringLiteral("Incorrect format of field list for ") + name_);
            modOPLib::OP_GetListOfVariablesM(list->Arguments(), fields_, false, false);
        }
    }

    if (!blank(uids.text))
        parseUids(uids.text);

    for (const OP_ExpressionPtr& item : *fields_) {
        auto var = std::dynamic_pointer_cast<OP_Variable>(item);
        if (!var)
            continue;
        // sqlName() would refuse the name too, but its error would not say which object's field
        // list is wrong.
        if (!isSafeName(var->Name()))
            rt::raise(13444, kSource, QStringLiteral("Incorrect format of field list for ") + name_);
        // For the object Orders and the field Order Date this gives Orders.[Order Date], or double
        // quotes in place of the brackets for ORACLE.
        var->setComputeExpr(sqlName(name_) + QLatin1Char('.') + sqlName(var->Name()));
    }

    // A key may hold whole expressions, so the variables inside them are collected and each is
    // looked up among the fields. With the fields ID and Name, the keys "(ID)(Code)" raise an
    // error about Code.
    for (const rt::Variant& keyItem : *uids_) {
        auto key = keyItem.as<OP_Expressions>();
        if (!key)
            continue;
        auto vars = OP_Expressions::create();
        modOPLib::OP_GetListOfVariablesM(key, vars, true, false);
        for (const OP_ExpressionPtr& item : *vars) {
            auto var = std::dynamic_pointer_cast<OP_Variable>(item);
            if (var && !fields_->ContainsKey(var->Name()))
                rt::raise(9561, kSource,
                          QStringLiteral("Description of DB_Object ") + name_ + QStringLiteral(" contains Uid ") +
                              var->Name() + QStringLiteral(" which is not found in the fields list"));
        }
    }
}

// Reads the columns from the database itself, adds them to fields_ in the order the record set
// gives them, and enters unknown ones in the field dictionary.
void DB_Object::autoDetect()
{
    const dao::DatabasePtr db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kSource);
    // The condition is never true, so the query describes its columns but returns no rows. The
    // name is quoted even when plain.
    dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT * FROM ") + quotedName(name_) + QStringLiteral(" WHERE 1=2"),
                          dao::dbOpenSnapshot);
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    QX_DependsCache::feedText(QStringLiteral("detected ") + name_);
    for (const dao::FieldPtr& column : *rs->Fields()) {
        const QString name = column->Name();
        const int type = column->Type();
        // The columns read here shape the dictionary as its rows do.
        QX_DependsCache::feedText(name + QLatin1Char(' ') + QString::number(type) + QLatin1Char(' ') +
                                  QString::number(column->Size()));
        QX_FieldPtr field = dictionary ? dictionary->item(name) : nullptr;
        // An unknown column is described from the database: its name serves as caption, a text
        // column of size 50 gets width 50, and a column of another type gets 20. Each of the three
        // registers is optional and skipped when null.
        if (!field) {
            field = QX_Field::create();
            field->setName(name);
            field->setCaption(name);
            field->setDataType(std::int16_t(type));
            field->setVisible(true);
            field->setWidth(type == dao::dbText ? textWidth(column->Size()) : std::int16_t(20));
            if (dictionary)
                dictionary->Add(field, name);
            if (auto depends = QX_LibGlobals::QX_Depends())
                depends->AddNew(name);
            if (auto parents = QX_LibGlobals::QX_Parents())
                parents->AddNew(name);
        } else if (field->dataType() == dao::dbText && type == dao::dbText) {
            // A known text field is only ever narrowed: a column of size 50 takes a width of 80
            // down to 50, while one of size 100 leaves it at 80.
            const std::int16_t width = textWidth(column->Size());
            if (width < field->width())
                field->setWidth(width);
        }
        // The column name is also the key under which the check of the Uids finds the field.
        fields_->Add(modOPLib::OP_FormVariable(name), name);
    }
    rt::tryRun([&] { rs->Close(); });
}

// Reads bracketed keys that follow one another, with commas only inside the brackets: "(ID)(Code,
// Year)" gives two keys, of one and two expressions. The loop ends where no opening bracket
// follows, and "()" adds an empty key.
void DB_Object::parseUids(const QString& text)
{
    const QString message = QStringLiteral("Incorrect format of Uids for DB object ") + name_;
    OP_Parse parser;
    parser.Initialise(text);
    while (parser.NextItem(QStringLiteral("("))) {
        auto key = OP_Expressions::create();
        if (!parser.NextItem(QStringLiteral(")"))) {
            do {
                OP_ExpressionPtr item;
                bool read = false;
                // An expression failing with error 12000 is treated like one that could not be
                // read, so that the report below names this object.
                try {
                    read = parser.Expression(item) && item;
                } catch (const rt::RuntimeError& e) {
                    if (e.number() != 12000)
                        throw;  // a name missing from the dictionary says so itself
                }
                // ReportSyntaxError() has to raise here: item may be null, and the next statement
                // uses it.
                if (!read)
                    parser.ReportSyntaxError(message);
                key->Add(item, item->toString());
            } while (parser.NextItem(QStringLiteral(",")));
            if (!parser.NextItem(QStringLiteral(")")))
                parser.ReportSyntaxError(message);
        }
        uids_->Add(rt::Variant(key));
    }
}

// Captures the service and the application current at this moment, so the drop goes to that
// service even if the globals change later. The references are weak: they keep neither alive, and
// the drop is skipped once the service is gone.
void DB_Object::setTemporary(bool v)
{
    temporary_ = v;
    if (v) {
        dropService_ = QX_LibGlobals::DB_Database();
        dropApplication_ = QX_LibGlobals::QX_Application();
    } else {
        dropService_.reset();
        dropApplication_.reset();
    }
}

void DB_Object::copyForDrop(DB_Object& standIn) const
{
    standIn.name_ = name_;
    standIn.fields_ = fields_;
    standIn.uids_ = uids_;
    standIn.temporary_ = true;  // without a service: the stand-in's own release drops nothing
}

// Depends on dropService_ alone and does not test temporary_. As the function is noexcept, an
// exception leaving it would end the program, hence the catch-all around the whole body.
void DB_Object::dropTemporary(const DB_ObjectPtr& request, const QString& traceClass) noexcept
{
    try {
        const std::shared_ptr<DB_IDatabase> service = dropService_.lock();
        if (!service)
            return;
        // Declared outside the block below so that the trace object lives until the drop has run.
        std::shared_ptr<QX_ITracer> tracer;
        if (auto app = dropApplication_.lock()) {
            rt::tryRun([&] {
                auto args = rt::Collection::create();
                args->Add(rt::Variant(traceClass));
                args->Add(rt::Variant(QStringLiteral("Class_Terminate")));
                args->Add(rt::Variant(name_));
                args->Add(rt::Variant(true));
                tracer = std::dynamic_pointer_cast<QX_ITracer>(app->CreateObject(QStringLiteral("QX_ITracer"), args));
            });
        }
        // The class name "Nothing" is the service's request to drop the object.
        rt::tryRun([&] { service->toDBObject(request, QStringLiteral("Nothing"), QString()); });
    } catch (...) {
        // A release never fails.
    }
}

// Built once, on first use. DB_JoinInner and DB_FullJoin start their own tables from a copy of it,
// so a member added here appears in theirs too.
const rt::MemberTable* DB_Object::contractTable()
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using O = DB_Object;
        t.method<O>("Initialise", [](O& s, rt::Args& a) {
            // A call without an argument, or with Nothing, passes null. The call is virtual, so a
            // class that overrides Initialise() gets its own version run.
            s.Initialise(a.isEmpty() || a[0].isNothing() ? nullptr : a[0].as<rt::Collection>());
            return rt::Variant();
        });
        t.method<O>("OpenDb", [](O& s, rt::Args&) {
            s.OpenDb();
            return rt::Variant();
        });
        // A null collection is answered as Nothing, not as an object value holding a null pointer.
        t.property<O>("Fields", [](O& s) { return s.Fields() ? rt::Variant(s.Fields()) : rt::Variant::nothing(); },
                      [](O& s, const rt::Variant& v) { s.setFields(v.as<OP_Expressions>()); });
        t.property<O>("Name", [](O& s) { return rt::Variant(s.Name()); },
                      [](O& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<O>("Uids", [](O& s) { return rt::Variant(s.Uids()); },
                      [](O& s, const rt::Variant& v) { s.setUids(v.as<rt::Collection>()); });
        return t;
    }();
    return &table;
}
