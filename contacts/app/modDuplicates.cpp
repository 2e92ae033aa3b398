/*
 * Keeps the fields by which an entity's records are matched for duplicates and builds the list
 * that brings such records together. Each half has a prompt step, which sends ExecPromptParam with
 * a default DuplField item, and a working step, which takes the answered fixed items back. The
 * setup half reads and writes IncInUID in SetFields. The listing half changes the caller's
 * description and hands it on as text to cmdListView. Between two listings the choice lives in the
 * parameter LastDeduplication, which ShowDuplicates writes and ShowDuplicatesParam reads.
 */
#include "contacts/app/modDuplicates.h"

#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Operator.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

// Without a registered command handler the command is dropped silently, so callers can't tell from
// here whether anything ran.
void duplSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

// The member name only completes the source text of error 18100; the result is never null.
std::shared_ptr<dao::Database> duplDatabase(const QString& member)
{
    const auto db = QX_LibGlobals::QX_DB();
    if (!db)
        rt::raise(18100, QStringLiteral("clsOperations::") + member, QStringLiteral("No database open"));
    return db;
}

// The item of the normalised fixed items that sets DuplField, or nothing.
OP_OperationPtr duplItem(const OP_ExpressionsPtr& Fixed)
{
    if (!Fixed || Fixed->Count() == 0)
        return nullptr;
    // Normalising comes first because the loop relies on one shape: an operation whose first
    // argument is the variable and whose second is its value.
    const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(Fixed);
    for (const OP_ExpressionPtr& item : *normal) {
        const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
        // At least two arguments are demanded here, so duplList can read item(2) of the result
        // without a check of its own.
        const auto var = op && op->Arguments() && op->Arguments()->Count() >= 2 ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                                                                                 : nullptr;
        if (var && RecordValues::same(var->Name(), QStringLiteral("DuplField")))
            return op;
    }
    return nullptr;
}

// The value of a DuplField item as a list: a single constant becomes a list of one.
OP_ListPtr duplList(const OP_OperationPtr& item, int error, const QString& where)
{
    const OP_ExpressionPtr value = item->Arguments()->item(2);
    // The constant is copied before it goes into the new list, so the caller's item keeps its own
    // expression. A value that is already a list is returned as it is, not copied.
    if (std::dynamic_pointer_cast<OP_Constant>(value))
        return OP_Lib::OP_FormList(OP_Lib::OP_FormExpressions(value->Copy()));
    if (auto list = std::dynamic_pointer_cast<OP_List>(value))
        return list;
    rt::raise(error, where, QStringLiteral("Expected list of fields"));
}

// The list shows the fields it is sorted by, so that the records that share their values are seen to
// stand together: a field it does not show yet is added before the others, in the order of the sort
// (after the record itself in a "Details" item, else at the head of the data).
void duplShowSortFields(const OP_DescriptionPtr& desc, const QStringList& fields)
{
    const OP_ExpressionsPtr data = desc->Data();
    if (!data)
        return;
    // In a "Details" item the arguments start with the function's own name and then the record, so
    // a count of 2 is the least that has a place behind the record.
    const OP_ExpressionPtr first = data->Count() >= 1 ? data->item(1) : nullptr;
    const bool details = first && RecordValues::same(OP_Lib::OP_FunctionName(first), QStringLiteral("Details")) &&
                         first->Arguments() && first->Arguments()->Count() >= 2;
    const OP_ExpressionsPtr target = details ? first->Arguments() : data;
    // Names are compared in lower case, and a field added below joins this list too, so a field
    // named twice in the sort is added once.
    QStringList shown;
    for (const OP_ExpressionPtr& item : *target)
        if (const OP_VariablePtr v = item ? OP_Lib::OP_GetVariable(item) : nullptr)
            shown << v->Name().toLower();
    QVector<OP_ExpressionPtr> items = target->items();
    // The zero-based insert position moves on with each added field, which keeps the sort order.
    // With data Name, Phone and sort fields Town, Phone, Region, Town goes in at 0 and Region at
    // 1, while Phone stays where it is: Town, Region, Name, Phone.
    qsizetype at = details ? 2 : 0;
    for (const QString& field : fields)
        if (!shown.contains(field.toLower())) {
            shown << field.toLower();
            items.insert(at++, OP_Lib::OP_FormVariable(field));
        }
    // Fields are only ever added, so an equal count means that nothing changed and the data can
    // stay untouched.
    if (items.size() == target->Count())
        return;
    // The collection is emptied and refilled in place, because the description, or its Details
    // item, holds this very object; a new collection would not reach it. The items survive the
    // removal in the copied vector.
    while (target->Count() > 0)
        target->Remove(1);
    for (const OP_ExpressionPtr& item : items)
        target->AddFast(item);
}

}  // namespace

void modDuplicates::SetupDuplicatesParam(const QString& entName, const QString& MnuItem)
{
    // MnuItem is pasted into the command text in front of a comma and a bracketed list, so a name
    // with such characters would change how the command is read.
    if (!DB_Object::isPlainName(MnuItem))
        rt::raise(5, QStringLiteral("clsOperations::SetupDuplicatesParam"), QStringLiteral("Invalid procedure call or argument"));
    const auto db = duplDatabase(QStringLiteral("SetupDuplicatesParam"));
    const auto rows = db->OpenRecordset(QStringLiteral("SELECT Field FROM SetFields WHERE Entity=? AND IncInUID<>0 ORDER BY Seq_No"),
                                        dao::Params{rt::Variant(entName)}, dao::dbOpenSnapshot);
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr dupl = fields ? fields->item(QStringLiteral("DuplField")) : nullptr;
    auto list = OP_Expressions::create();
    // Each stored field name becomes a constant of the field DuplField; constants are also the
    // only elements that ShowDuplicates accepts.
    for (; !rows->Eof(); rows->MoveNext())
        list->Add(OP_Lib::OP_FormConstantNew(dupl, rows->value(0)));
    rows->Close();
    const QString defaultText = list->Count() > 0 ? QStringLiteral("DuplField=(") + list->toString() + QLatin1Char(')')
                                                  : QStringLiteral("DuplField=?");
    // With no matching fields stored and a menu row MnuX, the parameter sent is "MnuX,
    // (DuplField=?)".
    duplSend(QStringLiteral("ExecPromptParam"), MnuItem + QStringLiteral(", (") + defaultText + QLatin1Char(')'));
}

void modDuplicates::SetupDuplicatesEntry(const QString& entName, const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::SetupDuplicatesEntry");
    const OP_OperationPtr item = duplItem(Fixed);
    if (!item)
        rt::raise(9433, where, QStringLiteral("Parameter 'DuplField' not specified where expected"));
    // One row per chosen field, as the fields' enquiry lists them.
    QStringList chosen;
    const OP_ExpressionsPtr elements = duplList(item, 19435, where)->Arguments();
    // An element may be a bare variable, taken by its name, or something else, taken by its value.
    // Blank names and repeats that differ only in case are left out, so the user's message names
    // each field once.
    for (const OP_ExpressionPtr& element : *elements) {
        const auto var = std::dynamic_pointer_cast<OP_Variable>(element);
        const QString name = var ? var->Name() : OP_Lib::OP_GetValue(element).toString();
        if (!name.trimmed().isEmpty() && !chosen.contains(name, Qt::CaseInsensitive))
            chosen << name;
    }

    const auto db = duplDatabase(QStringLiteral("SetupDuplicatesEntry"));
    const auto fields = QX_LibGlobals::QX_Fields();
    QStringList captions;
    // Clearing and setting belong in one transaction: a failure between them would otherwise leave
    // the entity with no matching fields or only some of them.
    db->BeginTrans();
    try {
        // All marks of the entity go first, so a field that was dropped from the choice loses its
        // mark. An empty choice therefore leaves the entity with none.
        db->Execute(QStringLiteral("UPDATE SetFields SET IncInUID=0 WHERE Entity=?"), dao::Params{rt::Variant(entName)}, dao::dbFailOnError);
        for (const QString& name : chosen) {
            db->Execute(QStringLiteral("UPDATE SetFields SET IncInUID=-1 WHERE Entity=? AND Field=?"),
                        dao::Params{rt::Variant(entName), rt::Variant(name)}, dao::dbFailOnError);
            const QX_FieldPtr f = fields ? fields->item(name) : nullptr;
            // A field that the library doesn't know, or whose caption is blank, appears in the
            // message under its plain name.
            captions << (f && !f->Caption().trimmed().isEmpty() ? f->Caption() : name);
        }
        db->CommitTrans();
    } catch (...) {
        // The rollback's own failure is swallowed so that the caller gets the error that caused
        // it.
        rt::tryRun([&] { db->Rollback(); });
        throw;
    }
    // Sent after the commit, so the user is told of the new fields only once they are stored.
    duplSend(QStringLiteral("cmdAlert"),
             QX_Lib2::TranslateString(QStringLiteral("The new records that you key in manually will be matched to the database by these fields: ")) +
                 QStringLiteral("\r\n") + captions.join(QStringLiteral(", ")) + QStringLiteral("\r\n") +
                 QX_Lib2::TranslateString(QStringLiteral("They will also be used to match the data you load to the existing records")));
}

void modDuplicates::ShowDuplicatesParam()
{
    // The stored text is a whole DuplField item, as ShowDuplicates wrote it, and goes into the
    // prompt unchanged. Before the first listing there is none, and the prompt opens without a
    // default.
    const rt::Variant last = modGlobals::GetParameter(QStringLiteral("LastDeduplication"));
    QString text = last.isNull() || last.isEmpty() ? QString() : last.toString();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("DuplField=?");
    duplSend(QStringLiteral("ExecPromptParam"), QStringLiteral("MnuListDuplContacts, (") + text + QLatin1Char(')'));
}

void modDuplicates::ShowDuplicates(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& Fixed)
{
    const QString where = QStringLiteral("clsOperations::ShowDuplicates");
    if (!desc)
        rt::raise(rt::errObjectNotSet, where, QStringLiteral("No enquiry"));
    const OP_OperationPtr item = duplItem(Fixed);
    if (!item)
        rt::raise(19433, where, QStringLiteral("Parameter 'DuplField' not specified where expected"));
    const OP_ListPtr list = duplList(item, 19435, where);
    const auto fields = QX_LibGlobals::QX_Fields();
    auto sort = OP_Expressions::create();
    QStringList sortFields;
    const OP_ExpressionsPtr elements = list->Arguments();
    // The whole list is checked before the description is touched, so an error for a later element
    // leaves the caller's sort and data as they were.
    for (const OP_ExpressionPtr& element : *elements) {
        if (!std::dynamic_pointer_cast<OP_Constant>(element))
            rt::raise(9434, where, QStringLiteral("Expected OP_Constant-s"));
        const QString name = OP_Lib::OP_GetValue(element).toString();
        const QX_FieldPtr f = fields ? fields->item(name) : nullptr;
        if (!f)
            rt::raise(19436, where, QStringLiteral("Unknown field ") + name);
        // The sort takes the name from the field's definition, not the spelling in the choice. ASC
        // is the function's first argument and the field its second.
        sort->Add(OP_Operation::create(OP_Function, {OP_Lib::OP_FormVariable(QStringLiteral("ASC")), OP_Lib::OP_FormVariable(f->Name())}));
        sortFields << f->Name();
    }
    desc->setSort(sort);
    duplShowSortFields(desc, sortFields);
    // The list is wrapped as the default of a prompt, so the next run asks again with this choice
    // filled in instead of applying it unasked.
    modGlobals::SetParameter(QStringLiteral("LastDeduplication"), QStringLiteral("DuplField=?(MN Default=") + list->toString() + QLatin1Char(')'));
    // Fixed can't be null here, since duplItem finds no item in a null collection and the error
    // above has then been raised.
    duplSend(QStringLiteral("cmdListView"), desc->toString() + QStringLiteral(", (") + Fixed->toString() + QLatin1Char(')'));
}

}  // namespace Clientbook
