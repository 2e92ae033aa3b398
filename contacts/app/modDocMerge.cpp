/*
 * Fills a Word template with data of the selected records and saves a new document with one letter
 * per record. MailMerge turns the template's field instructions into a list of DocMergeField, runs
 * one enquiry for all merge expressions and one for each table field, and gives DocMergeXml a set
 * of fills per record. Fields, headings, tables and fills are tied together by the field's index
 * in that list, so the list must keep the order of the instructions. Table rows find their record
 * by the text of the entity's value. The fields are checked before the first enquiry runs.
 */
#include "contacts/app/modDocMerge.h"

#include "common/Proc.h"
#include "contacts/app/DocMergeXml.h"
#include "contacts/app/LibraryState.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_ITracer.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/office/DocxFieldCode.h"
#include "platform/office/DocxPackage.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <map>

namespace Clientbook {

namespace {

const QString kDocMergeClass = QStringLiteral("Clientbook.clsOperations");
const QString kDocMergeSource = QStringLiteral("clsOperations::MailMerge");

// The action names the field or enquiry in work. Without a tracer the call does nothing.
void docMergeAction(const std::shared_ptr<QX_ITracer>& tracer, const QString& text)
{
    if (tracer)
        tracer->setAction(text);
}

// One field of the template as the merge reads it.
struct DocMergeField {
    // Other marks a field type the merge does not handle. It stays in the list so that the
    // positions of the fields after it remain right.
    enum Kind { Merge, Entity, Table, Other } kind = Other;
    // Supplies the argument read as the merge expression and, through shape, the final form of the
    // value put in its place.
    office::DocxFieldCode code;
    OP_ExpressionPtr expression;  // Merge
    OP_DescriptionPtr enquiry;    // Table
};

// Only the length of type is used, so the upper-cased type also fits an instruction in lower case:
// "table get (X)" with "TABLE" gives "get (X)".
QString docMergeRest(const QString& instruction, const QString& type)
{
    return instruction.trimmed().mid(type.size()).trimmed();
}

// Both a parse error and a result of another type give null, so the caller can raise the error
// number that fits the field being read.
template <class T>
std::shared_ptr<T> docMergeParse(const std::function<OP_ExpressionPtr()>& read)
{
    std::shared_ptr<T> parsed;
    rt::tryRun([&] { parsed = std::dynamic_pointer_cast<T>(read()); });
    return parsed;
}

// The column of the record set that delivers the expression: by its text as a name, else by the
// output list's position.
QX_DataMemberPtr docMergeColumn(const std::shared_ptr<QX_IRecordset>& rows, const OP_ExpressionsPtr& outputs, const QString& text)
{
    const auto members = rows->Fields();
    if (!members)
        return nullptr;
    // The lookup by name comes first; an expression whose column has a different name is left to
    // the comparison with the output list.
    if (const QX_DataMemberPtr named = members->item(text))
        return named;
    // Item i of the output list stands for column i, both counted from 1. The loop stops at the
    // shorter of the two, and the first match wins.
    if (outputs)
        for (int i = 1; i <= outputs->Count() && i <= members->Count(); ++i)
            if (OP_Expression::textOf(outputs->item(i)).compare(text, Qt::CaseInsensitive) == 0)
                return members->item(i);
    return nullptr;
}

// The text a letter shows for a value. A missing column or a member without a value gives an empty
// text, so one gap does not stop the merge.
QString docMergeText(const QX_DataMemberPtr& m)
{
    if (!m)
        return QString();
    const rt::Variant v = m->Value();
    if (!RecordValues::hasValue(v))
        return QString();
    QString text;
    // A failed conversion leaves the text empty, and the plain text of the value is used instead,
    // just as when the conversion itself gives nothing.
    rt::tryRun([&] {
        const auto convert = QX_LibGlobals::QX_Convert();
        text = convert ? convert->toString(m->Field(), v, true) : RecordValues::text(v);
    });
    return text.isEmpty() ? RecordValues::text(v) : text;
}

// The heading of a table column: the dictionary's caption, or the expression's own text when it is
// no known field or its caption is blank.
QString docMergeCaption(const OP_ExpressionPtr& e)
{
    const QString text = OP_Expression::textOf(e);
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr f = fields ? fields->item(text) : nullptr;
    return f && !f->Caption().trimmed().isEmpty() ? f->Caption() : text;
}

// Runs an enquiry and returns its rows. The outputs list is made anew here and filled by the
// extraction; docMergeColumn needs it together with the rows, so the two must stay paired.
std::shared_ptr<QX_IRecordset> docMergeRows(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputs)
{
    outputs = OP_Expressions::create();
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), outputs, found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    if (!rows)
        rt::raise(rt::errObjectNotSet, kDocMergeSource, QStringLiteral("No database open"));
    // An error here is not passed on: callers loop until Eof, and an empty record set then simply
    // gives no rows.
    rt::tryRun([&] { rows->MoveFirst(); });
    return rows;
}

// Copies item by item, so that a description can be given conditions without sharing the caller's
// expressions. Null gives an empty list.
OP_ExpressionsPtr docMergeCopy(const OP_ExpressionsPtr& items)
{
    auto copy = OP_Expressions::create();
    if (items)
        for (const OP_ExpressionPtr& item : *items)
            copy->Add(item->Copy());
    return copy;
}

}  // namespace

QString modDocMerge::MailMerge(const OP_ExpressionsPtr& Fixed)
{
    const auto tracer = QX_Lib::EnterTracer(kDocMergeClass, QStringLiteral("MailMerge"), Fixed ? Fixed->toString() : QString());

    rt::FileDialogRequest request;
    request.title = QX_Lib2::TranslateString(QStringLiteral("Choose the mail merge template"));
    request.filter = QX_Lib2::TranslateString(QStringLiteral("Word documents (*.docx)|*.docx"));
    // The templates the program comes with.
    request.initialDir = LibraryState::instance().ApplicationFolder + QStringLiteral("/Templates");
    const QStringList chosen = rt::HostServices::fileDialog().choose(request);
    // No file chosen means the user cancelled, which is reported as 18000 before anything is read.
    if (chosen.isEmpty())
        rt::raise(18000, kDocMergeSource, QStringLiteral("Request cancelled"));
    // The template is loaded into this object; the merged text replaces its document part further
    // down and is saved under another name.
    office::DocxPackage package = office::DocxPackage::fromFile(chosen.first());
    DocMergeXml document;
    if (!document.read(package.part(QStringLiteral("word/document.xml"))))
        rt::raise(13242, kDocMergeSource, QStringLiteral("The template's document cannot be read"));

    // The fields: merge expressions, the last ENTITY and the tables.
    std::vector<DocMergeField> fields;
    QString entity;
    for (const QString& instruction : document.instructions()) {
        DocMergeField f;
        f.code = office::DocxFieldCode::parse(instruction);
        // The first word decides the kind, whatever its case and the blanks before it: "
        // mergefield Name" gives "MERGEFIELD".
        const QString type = instruction.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
        if (type == QLatin1String("MERGEFIELD")) {
            docMergeAction(tracer, QStringLiteral("Processing MERGEFIELD: ") + instruction);
            f.kind = DocMergeField::Merge;
            const QString text = f.code.argument;
            f.expression = docMergeParse<OP_Expression>([&] { return OP_Lib::OP_ReadExpression(text); });
            // A blank argument is refused even if the parser returned an expression for it.
            if (!f.expression || text.trimmed().isEmpty())
                rt::raise(13231, kDocMergeSource, QStringLiteral("Invalid field name or expression in Mail Merge field"));
        } else if (type == QLatin1String("ENTITY")) {
            docMergeAction(tracer, QStringLiteral("Processing ENTITY: ") + instruction);
            f.kind = DocMergeField::Entity;
            const QString rest = docMergeRest(instruction, type);
            // A name is a variable to the language only when the dictionary knows it.
            static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            const auto dictionary = QX_LibGlobals::QX_Fields();
            // This test has to come before the parse: an unknown plain name would not become a
            // variable there and would be reported as 13232 instead of 13233.
            if (plainName.match(rest).hasMatch() && !(dictionary && dictionary->item(rest)))
                rt::raise(13233, kDocMergeSource, rest + QStringLiteral(" is not a field"));
            const auto var = docMergeParse<OP_Variable>([&] { return OP_Lib::OP_ReadExpression(rest); });
            if (!var)
                rt::raise(13232, kDocMergeSource, QStringLiteral("ENTITY field must contain a valid entity name"));
            const QX_FieldPtr field = dictionary ? dictionary->item(var->Name()) : nullptr;
            if (!field)
                rt::raise(13233, kDocMergeSource, var->Name() + QStringLiteral(" is not a field"));
            // Both are needed: the dictionary must mark the field as an entity, and a database
            // object must exist for it.
            if (!field->IsEntity() || !RecordValues::dbObject(field->Name()))
                rt::raise(13234, kDocMergeSource, var->Name() + QStringLiteral(" is not an entity"));
            // The dictionary's spelling is kept, since the name goes into the enquiry text and the
            // column lookups. A later ENTITY field replaces an earlier one.
            entity = field->Name();
        } else if (type == QLatin1String("TABLE")) {
            docMergeAction(tracer, QStringLiteral("Processing TABLE: ") + instruction);
            f.kind = DocMergeField::Table;
            const QString rest = docMergeRest(instruction, type);
            if (rest.isEmpty())
                rt::raise(13242, kDocMergeSource, QStringLiteral("A valid enquiry is not found in the TABLE field"));
            f.enquiry = docMergeParse<OP_Description>([&] { return OP_Lib::OP_ReadDescription(rest); });
            if (!f.enquiry)
                rt::raise(13235, kDocMergeSource, QStringLiteral("TABLE field must contain a valid Details enquiry"));
            const OP_ExpressionsPtr data = f.enquiry->Data();
            // Exactly one data item is required because the columns of the table are later taken
            // from the arguments of item 1 alone.
            if (!data || data->Count() != 1)
                rt::raise(13236, kDocMergeSource, f.enquiry->toString() + QStringLiteral(" is not a Details enquiry"));
            if (OP_Lib::OP_FunctionName(data->item(1)).compare(QLatin1String("Details"), Qt::CaseInsensitive) != 0)
                rt::raise(13237, kDocMergeSource, f.enquiry->toString() + QStringLiteral(" is not a Details enquiry"));
        }
        // Each instruction adds an entry, whatever its type, so that index i here stays
        // instruction i when the fills are built.
        fields.push_back(f);
    }
    // The entity is what the records are read by and what links table rows to them, so no letter
    // can be made without it.
    if (entity.isEmpty())
        rt::raise(13237, kDocMergeSource, QStringLiteral("Template does not have ENTITY field"));

    // The records: the entity's details with the merge expressions in document order.
    QStringList expressions;
    // An expression used by several fields is asked for once; those fields later read the same
    // entry of Record::values, whose key is this text.
    for (const DocMergeField& f : fields)
        if (f.kind == DocMergeField::Merge && !expressions.contains(f.expression->toString()))
            expressions << f.expression->toString();
    // With the entity Customer and the expressions Name and City the text is "get (Customer
    // Details (Name, City)) @()". The empty "@()" is then replaced by a copy of the caller's
    // selection.
    auto dataDesc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(
        QStringLiteral("get (") + entity + QStringLiteral(" Details (") + expressions.join(QStringLiteral(", ")) + QStringLiteral(")) @()")));
    dataDesc->setFixed(docMergeCopy(Fixed));
    docMergeAction(tracer, QStringLiteral("Extracting ") + dataDesc->toString());
    OP_ExpressionsPtr outputs;
    const auto rows = docMergeRows(dataDesc, outputs);
    struct Record {
        QString key;
        std::map<QString, QString> values;
    };
    std::vector<Record> records;
    for (; !rows->Eof(); rows->MoveNext()) {
        Record r;
        // The key is made with RecordValues::text, as are the owners of the table rows below. Both
        // sides must use the same conversion, or the lookup by key finds no rows.
        r.key = RecordValues::text(docMergeColumn(rows, outputs, entity) ? docMergeColumn(rows, outputs, entity)->Value() : rt::Variant());
        for (const QString& e : expressions)
            r.values[e] = docMergeText(docMergeColumn(rows, outputs, e));
        records.push_back(r);
    }

    // Each table field's rows by the record they belong to.
    std::map<size_t, std::map<QString, QList<QStringList>>> tables;
    std::map<size_t, QStringList> headings;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != DocMergeField::Table)
            continue;
        docMergeAction(tracer, QStringLiteral(" Processing table field ") + fields[i].enquiry->toString());
        // Worked on as a copy, because its break-by list and conditions are changed here while the
        // field keeps the enquiry as the template gave it.
        auto desc = std::dynamic_pointer_cast<OP_Description>(fields[i].enquiry->Copy());
        auto breakBy = desc->BreakBy() ? desc->BreakBy() : OP_Expressions::create();
        bool hasEntity = false;
        for (const OP_ExpressionPtr& b : *breakBy)
            hasEntity = hasEntity || OP_Expression::textOf(b).compare(entity, Qt::CaseInsensitive) == 0;
        // Each table row has to carry the entity's value, or it could not be assigned to a letter.
        // For Customer, a break by (Product) becomes (Customer, Product); a list that already
        // names the entity is left alone.
        if (!hasEntity) {
            auto front = OP_Lib::OP_FormExpressions(OP_Lib::OP_FormVariable(entity));
            for (const OP_ExpressionPtr& b : *breakBy)
                front->Add(b->Copy());
            desc->setBreakBy(front);
        }
        // The template's own conditions come first and the caller's selection is added to them, so
        // neither replaces the other.
        auto fixed = docMergeCopy(desc->Fixed());
        if (Fixed)
            for (const OP_ExpressionPtr& item : *Fixed)
                fixed->Add(item->Copy());
        desc->setFixed(fixed);
        // The columns shown: the arguments of the Details call after its name and entity.
        QList<OP_ExpressionPtr> shown;
        const OP_ExpressionsPtr args = desc->Data()->item(1)->Arguments();
        // A call with no more than two arguments shows no columns, which leaves the heading and
        // the rows without cells.
        for (int a = 3; args && a <= args->Count(); ++a)
            shown << args->item(a);
        QStringList heading;
        for (const OP_ExpressionPtr& e : shown)
            heading << docMergeCaption(e);
        headings[i] = heading;
        OP_ExpressionsPtr tableOutputs;
        const auto tableRows = docMergeRows(desc, tableOutputs);
        for (; !tableRows->Eof(); tableRows->MoveNext()) {
            const QX_DataMemberPtr owner = docMergeColumn(tableRows, tableOutputs, entity);
            QStringList cells;
            for (const OP_ExpressionPtr& e : shown)
                cells << docMergeText(docMergeColumn(tableRows, tableOutputs, OP_Expression::textOf(e)));
            // The first row of an owner creates its list, later ones are appended in the order of
            // the record set: two rows of owner "12" give two entries under "12". Rows without an
            // owner column go under the empty key.
            tables[i][owner ? RecordValues::text(owner->Value()) : QString()] << cells;
        }
    }

    // One letter per record.
    std::vector<std::vector<DocMergeXml::Fill>> fills;
    for (const Record& r : records) {
        // One entry per field, matched by index. Entries of kind Other are not touched below and
        // keep the defaults of Fill.
        std::vector<DocMergeXml::Fill> fill(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const DocMergeField& f = fields[i];
            if (f.kind == DocMergeField::Merge) {
                fill[i].kind = DocMergeXml::Fill::Value;
                const auto found = r.values.find(f.expression->toString());
                // The value passes through the field code's shape even when it is empty, so
                // formatting is applied in one place.
                fill[i].text = f.code.shape(found == r.values.end() ? QString() : found->second);
            } else if (f.kind == DocMergeField::Table) {
                fill[i].kind = DocMergeXml::Fill::Table;
                // The heading is always the first row. A record with two table rows gets three in
                // all, a record with none gets the heading alone.
                fill[i].rows << headings[i];
                // A table whose enquiry found nothing has no entry yet; the index operator then
                // adds an empty map, and the search below finds no rows.
                const auto& byRecord = tables[i];
                const auto found = byRecord.find(r.key);
                if (found != byRecord.end())
                    fill[i].rows += found->second;
            } else if (f.kind == DocMergeField::Entity) {
                // The ENTITY field only tells the merge which records to read, so it leaves no
                // text in the letter.
                fill[i].kind = DocMergeXml::Fill::Remove;
            }
        }
        fills.push_back(std::move(fill));
    }
    docMergeAction(tracer, QStringLiteral("Executing merge"));
    package.setPart(QStringLiteral("word/document.xml"), document.merge(fills));

    QString tried;
    // The tried text is filled by the call and tells the user in the error message which folder
    // was meant.
    const QString folder = Proc::UserWorkFolder(&tried);
    if (folder.isEmpty())
        rt::raise(75, kDocMergeSource, QStringLiteral("The work folder cannot be used: ") + tried);
    // The milliseconds keep repeated merges of one template apart in the same folder.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // completeBaseName cuts only the last suffix: "Offer.v2.docx" gives "Merged-Offer.v2-", then
    // the stamp and ".docx".
    const QString out = folder + QStringLiteral("/Merged-") + QFileInfo(chosen.first()).completeBaseName() + QLatin1Char('-') + stamp +
                        QStringLiteral(".docx");
    package.save(out);
    // The document must be saved before this call, as the desktop is given only its path.
    Proc::OpenOnDesktop(out);
    return out;
}

}  // namespace Clientbook
