#include "contacts/records/QX_Import2.h"

#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "platform/dao/Database.h"
#include "platform/dao/Field.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/TableDef.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kImport2 = QStringLiteral("QX_Import2");
constexpr int kImport2DateType = 8;  // the database's date and time type
constexpr int kImport2TextType = 10;  // the database's and the dictionary's text type
constexpr int kImport2MemoType = 12;
constexpr int kImport2BadValue = 18600;  // the converter's "Invalid value in field ..."

// A text whose first character is neither a blank nor '*' is neither blank nor the blank marker:
// read values are mostly such texts, answered without the general test's trimmed copies.
bool import2Blank(const rt::Variant& v)
{
    if (const QString* s = std::get_if<QString>(&v.raw()))
        if (!s->isEmpty() && s->front() != u' ' && s->front() != u'*')
            return false;
    return Proc::IsBlank(v, Proc::Flavour::Contacts);
}

QString import2Text(const rt::Variant& v)
{
    if (const QString* s = std::get_if<QString>(&v.raw()))
        return *s;
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

// The table's own name when the database has a table of that name (without regard to case).
QString import2TableName(dao::Database& db, const QString& name)
{
    const auto tables = db.TableDefs();
    for (int i = 0; tables && i < tables->Count(); ++i)
        if (tables->Item(i)->Name().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return tables->Item(i)->Name();
    rt::raise(3078, kImport2 + QStringLiteral("::Prepare"), QStringLiteral("Staging table ") + name + QStringLiteral(" not found"));
}

// True when the application's converter gives a non-blank text of this field back as it stands
// (trimmed unless free-form): a text field that is not capitalised, not a time and has no code table.
bool import2PlainTextField(const QX_Field& f)
{
    if (f.dataType() != kImport2TextType || f.IsCapital() || f.subType().compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return false;
    const rt::Variant& codes = f.codeTable();
    if (codes.isNumber())
        return false;
    if (const QString* text = std::get_if<QString>(&codes.raw()))
        if (!text->isEmpty() && text->front() != u' ' && text->front() != u'*')
            return false;
    return Proc::IsBlank(codes);
}

}  // namespace

QX_Import2::QX_Import2() = default;
QX_Import2::~QX_Import2() = default;

void QX_Import2::Initialise(const QString& tblName, const QString& mapName)
{
    tableName_ = tblName;
    mapName_ = mapName;
}

void QX_Import2::addMapped(const QString& name)
{
    if (!MappedFields.contains(name))
        MappedFields << name;
}

void QX_Import2::Prepare(const QStringList& headers)
{
    if (import2Blank(rt::Variant(tableName_)) || import2Blank(rt::Variant(mapName_)))
        rt::raise(8333, QStringLiteral("QX_Import2::Prepare"),
                  QStringLiteral("tblName or mapName is blank when calling Prepare, need to call Initialise first"));
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(rt::errObjectNotSet, kImport2 + QStringLiteral("::Prepare"), QStringLiteral("No database open"));

    // The name goes into the statement only as the name of an existing table, bracketed.
    const QString table = import2TableName(*db, tableName_);
    rs_ = db->OpenRecordset(QStringLiteral("SELECT * FROM [") + table + QStringLiteral("] WHERE 1=2"), dao::dbOpenDynaset);
    columns_.clear();
    columnNames_.clear();
    MappedFields.clear();
    headings_ = headers;
    const auto fields = rs_->Fields();
    // Rows are only appended: one statement, prepared once and run with each row's values bound.
    QStringList names, markers;
    for (int i = 0; i < fields->Count(); ++i) {
        Column c;
        c.type = fields->Item(i)->Type();
        c.size = fields->Item(i)->Size();
        columns_.push_back(c);
        columnNames_ << fields->Item(i)->Name();
        names << QStringLiteral("[") + QString(fields->Item(i)->Name()).replace(QStringLiteral("]"), QStringLiteral("]]")) + QStringLiteral("]");
        markers << QStringLiteral("?");
    }
    insertSql_ = QStringLiteral("INSERT INTO [") + table + QStringLiteral("] (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                 markers.join(QStringLiteral(", ")) + QStringLiteral(")");

    const auto map = db->OpenRecordset(
        QStringLiteral("SELECT ExtField, Entity + '_' + Field AS FieldName, Field, DefValue FROM SetMapping "
                       "WHERE Map=? AND Field IS NOT NULL AND Entity IS NOT NULL"),
        dao::Params{rt::Variant(mapName_)}, dao::dbOpenSnapshot);
    const auto dictionary = QX_LibGlobals::QX_Fields();
    for (; !map->Eof(); map->MoveNext()) {
        const QString fieldName = import2Text(map->value(QStringLiteral("FieldName")));
        for (int i = 0; i < fields->Count(); ++i) {
            if (fields->Item(i)->Name().compare(fieldName, Qt::CaseInsensitive) != 0)
                continue;
            Column& c = columns_[size_t(i)];
            c.ExtField = import2Text(map->value(QStringLiteral("ExtField")));
            c.FieldName = fieldName;
            c.DefValue = import2Text(map->value(QStringLiteral("DefValue")));
            c.field = dictionary ? dictionary->item(import2Text(map->value(QStringLiteral("Field")))) : nullptr;
            c.hasDefault = !import2Blank(rt::Variant(c.DefValue));
            c.plainText = c.field && (c.type == kImport2TextType || c.type == kImport2MemoType) && import2PlainTextField(*c.field);
            c.freeForm = c.field && c.field->FreeForm();
            c.fed = !import2Blank(rt::Variant(c.ExtField)) || c.hasDefault;
            if (!import2Blank(rt::Variant(c.DefValue)))
                addMapped(fields->Item(i)->Name());
            break;
        }
    }

    // Each heading feeds the first column whose external heading it is; of equal headings the later wins.
    for (int h = 0; h < headers.size(); ++h)
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].fed && !columns_[i].ExtField.isEmpty() &&
                columns_[i].ExtField.compare(headers[h], Qt::CaseInsensitive) == 0) {
                columns_[i].source = h + 1;
                addMapped(fields->Item(int(i))->Name());
                break;
            }
}

QString QX_Import2::HeadingOf(const QString& stagingColumn) const
{
    const qsizetype at = columnNames_.indexOf(stagingColumn, 0);
    const int source = at >= 0 ? columns_[size_t(at)].source : 0;
    return source > 0 ? headings_.value(source - 1) : QString();
}

QString QX_Import2::CaptionOf(const QString& stagingColumn) const
{
    const qsizetype at = columnNames_.indexOf(stagingColumn, 0);
    const std::shared_ptr<QX_Field> field = at >= 0 ? columns_[size_t(at)].field : nullptr;
    if (!field)
        return stagingColumn;
    return field->Caption().trimmed().isEmpty() ? field->Name() : field->Caption();
}

void QX_Import2::addBad(const Column& c, const QString& columnName, const QString& message)
{
    BadCols << c.source;
    BadFields << columnName;
    BadMsg << message;
    if (Identifying.contains(columnName, Qt::CaseInsensitive))
        Refused = true;
}

void QX_Import2::AddRecord(const QList<rt::Variant>& columns)
{
    BadCols.clear();
    BadFields.clear();
    BadMsg.clear();
    Refused = false;
    if (!rs_)
        rt::raise(rt::errObjectNotSet, kImport2 + QStringLiteral("::AddRecord"), QStringLiteral("Prepare was not called"));
    const auto convert = QX_LibGlobals::QX_Convert();
    dao::Params& row = row_;
    if (row.size() != qsizetype(columns_.size()))
        row = dao::Params(qsizetype(columns_.size()), rt::Variant::null());
    else
        for (rt::Variant& v : row)
            v = rt::Variant::null();
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (!c.fed)
            continue;
        QString text;
        if (c.source > 0 && c.source <= columns.size() && !import2Blank(columns[c.source - 1]))
            text = import2Text(columns[c.source - 1]);
        else if (c.hasDefault)
            text = c.DefValue;
        else
            continue;
        try {
            rt::Variant value = convert && c.plainText ? rt::Variant(c.freeForm ? std::move(text) : std::move(text).trimmed())
                                : convert && c.field ? convert->fromString(c.field, text)
                                                     : rt::Variant(text);
            // A text longer than the entity's column holds is not stored, not cut: a cut name could
            // match another record's.
            if (!dao::Field::Fits(c.type, c.size, value)) {
                addBad(c, columnNames_[qsizetype(i)],
                       QStringLiteral("a text of %1 characters does not fit the %2 characters the field holds; not stored")
                           .arg(value.toString().size())
                           .arg(c.size));
                continue;
            }
            row[qsizetype(i)] = std::move(value);
        } catch (const rt::RuntimeError& e) {
            // A text that is no date, refused by the store (type mismatch) or by the converter.
            const bool badDate = c.type == kImport2DateType && (e.number() == rt::errTypeMismatch || e.number() == kImport2BadValue);
            addBad(c, columnNames_[qsizetype(i)], badDate ? QStringLiteral("Invalid date or time format") : e.description());
        }
    }
    // Events and the stop button every few records: a record takes a few microseconds.
    if (rowsSeen_++ % 32 == 0)
        if (const auto app = QX_LibGlobals::QX_Application())
            app->CheckEvents();
    // Without the value that identifies it the record would be matched by the others alone (a blank
    // name made up as "unknown" and matched to another customer of that name): it is not written.
    if (Refused)
        return;
    try {
        QX_LibGlobals::QX_DB()->Execute(insertSql_, row);
    } catch (const rt::RuntimeError& e) {
        // The row is lost: counted and handed to the caller, which reports it.
        ++FailedRows;
        BadMsg << e.description();
        rt::raise(e.number(), kImport2 + QStringLiteral("::AddRecord"), e.description());
    }
}

}  // namespace Clientbook
