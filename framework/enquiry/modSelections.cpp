#include "framework/enquiry/modSelections.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/FrameworkState.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/db/modDBParameters.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/enquiry/KGUI_ValueListStatement.h"
#include "framework/views/KGUI_Layouts.h"
#include "platform/dao/DaoConstants.h"
#include "platform/dao/Database.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/zant_gui/KGUI_Interface.h"
#include <algorithm>
#include <cmath>

namespace selectionsDetail {

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The variable a fixed item stands on, or nothing.
OP_VariablePtr itemVariable(const OP_ExpressionPtr& item)
{
    const OP_ExpressionsPtr args = item ? item->Arguments() : nullptr;
    return args && args->Count() >= 1 ? modOPLib::OP_GetVariable(args->item(1)) : nullptr;
}

// Removes the items of a fixed clause that stand on the named variable.
void removeItemsOn(const OP_ExpressionsPtr& fixed, const QString& name)
{
    for (int i = fixed->Count(); i >= 1; --i)
        if (const auto v = itemVariable(fixed->item(i)); v && sameText(v->Name(), name))
            fixed->Remove(i);
}

OP_VariablePtr boundVariable(const QX_FieldPtr& field)
{
    OP_VariablePtr v = modOPLib::OP_FormVariable(field->Name());
    if (!v->Field())
        v->setField(field);
    return v;
}

// The filters of the current enquiry on fields the given field belongs to.
OP_ExpressionsPtr contextFilters(const QX_FieldPtr& field)
{
    auto filters = OP_Expressions::create();
    const OP_DescriptionPtr current = KGUI_Interface::instance().CurrentDesc();
    if (!current || !current->position(OP_Description::FixedPos))
        return filters;
    const QX_RelatedPtr parents = QX_LibGlobals::QX_Parents();
    const QX_FieldsPtr own = parents ? parents->item(field->Name()) : nullptr;
    if (!own)
        return filters;
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(current->Fixed());
    for (const OP_ExpressionPtr& item : *fixed) {
        const OP_VariablePtr v = itemVariable(item);
        if (v && own->item(v->Name()))
            filters->AddFast(item->Copy());
    }
    return filters;
}

// Kept lists beyond this number are all dropped (context filters and given lists vary).
constexpr int kMaxKept = 64;
const QChar kKeySeparator(0x1f);

// The user's filter restricts every extraction: a kept list belongs to the filter it was made under.
QString userFilterText()
{
    const auto filter = std::dynamic_pointer_cast<OP_Expressions>(modGlobals::GetGlobalObject(QStringLiteral("userFilter")));
    return filter && filter->Count() > 0 ? filter->toString() : QString();
}

// The field a typed pattern filters: the field itself, the name field of a coded field, or nothing.
QX_FieldPtr patternField(const QX_FieldPtr& field)
{
    if (Proc::IsBlank(field->codeTable()))
        return field->WithLike() ? field : nullptr;
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr nameField = dictionary ? dictionary->item(field->Name() + QStringLiteral("_Name")) : nullptr;
    return nameField && nameField->WithLike() && !field->WithLike() ? nameField : nullptr;
}

// The value list for the field: the given description (a copy) or the suggested one in the context,
// without parameters, its fixed clause normalised and, when the text holds "*", filtered by it.
OP_DescriptionPtr valueList(const QX_FieldPtr& field, const QString& text, const OP_DescriptionPtr& listDescription,
                            OP_ExpressionsPtr context)
{
    const QString source = QStringLiteral("modSelections.AutoCompleteList");
    const OP_VariablePtr v = boundVariable(field);
    OP_DescriptionPtr desc;
    if (!listDescription) {
        OP_ExpressionsPtr data = OP_Expressions::create();
        if (!context)
            context = OP_Expressions::create();
        desc = std::dynamic_pointer_cast<OP_Description>(KGUI_ParamPrompting::SuggestValues(field->Name(), data, context, 1));
        if (!desc)
            rt::raise(rt::errObjectNotSet, source, QStringLiteral("No value list for ") + field->Name());
    } else {
        desc = std::static_pointer_cast<OP_Description>(listDescription->Copy());
    }

    desc = modOPLib::OP_RemoveParameters(desc);
    const OP_ExpressionsPtr fixed = modOPLib::OP_NormaliseFixed(
        desc->position(OP_Description::FixedPos) ? desc->Fixed() : OP_Expressions::create());

    // What the user typed, as a pattern on the field or on the name field of a coded field.
    if (text.contains(QLatin1Char('*'))) {
        if (const QX_FieldPtr on = patternField(field)) {
            const OP_VariablePtr onVar = on == field ? v : boundVariable(on);
            removeItemsOn(fixed, onVar->Name());
            if (on != field)
                removeItemsOn(fixed, v->Name());
            fixed->Add(modOPLib::OP_FormFixedItem(onVar, modOPLib::OP_FormConstantNew(on, rt::Variant(text))), onVar->Name());
        }
    }
    desc->setFixed(fixed);
    return desc;
}

// The sort of the value list's saved layout ("name ASC" or "name DESC" for each of its fields in the
// dictionary), else the field ascending.
QString sortText(const QX_FieldPtr& field, const QStringList& sortFields, bool ascending)
{
    QStringList parts;
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    for (const QString& name : sortFields)
        if (dictionary && dictionary->item(name))
            parts << name + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    if (parts.isEmpty())
        parts << field->Name() + QStringLiteral(" ASC");
    return parts.join(QLatin1Char(','));
}

// The sort becomes the description's sort clause, or is appended to the one it has.
void applySort(const OP_DescriptionPtr& desc, const QString& sort)
{
    auto parser = OP_Parse::create();
    parser->Initialise(sort);
    OP_ExpressionPtr clause;
    if (parser->SortClause(clause) && clause && clause->Arguments()) {
        if (desc->position(OP_Description::SortPos))
            desc->Sort()->Append(clause->Arguments(), false);
        else
            desc->setSort(clause->Arguments());
    }
}

}  // namespace selectionsDetail


int modSelections::ModeOf(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s.isEmpty() || selectionsDetail::sameText(s, QStringLiteral("False")) || selectionsDetail::sameText(s, QStringLiteral("No")))
        return Off;
    if (selectionsDetail::sameText(s, QStringLiteral("Always")))
        return Always;
    if (selectionsDetail::sameText(s, QStringLiteral("Individual")))
        return Individual;
    bool ok = false;
    const double n = s.toDouble(&ok);
    if (!ok || !std::isfinite(n) || std::fabs(n) > 1e6)
        return Off;
    return 10 + int(std::lround(n));
}

bool modSelections::AutoCompleteMode(const QX_FieldPtr& field, const QString& text)
{
    try {
        if (mode_ == Unknown)
            mode_ = ModeOf(modDBParameters::GetParameter(QStringLiteral("AutoComplete")));
        if (!field || mode_ == Off)
            return false;
        // A text field completes its own values; a coded field (a product, a customer) completes the
        // names the user types, through its name field.
        const bool ownText = field->dataType() == 10 && field->WithLike();
        const QX_FieldPtr names = ownText ? nullptr : selectionsDetail::patternField(field);
        if (!field->Selectable() || !(ownText || (names && names->dataType() == 10)))
            return false;
        if (text.contains(QLatin1Char('*')))
            return false;
        if (mode_ == Always)
            return true;
        long minimum = 0;
        if (mode_ == Individual) {
            const rt::CollectionPtr attributes = field->attributes();
            const QString key = QStringLiteral("AutoCompletePos");
            if (attributes && attributes->Exists(key)) {
                bool ok = false;
                const double n = attributes->Item(rt::Variant(key)).toString().trimmed().toDouble(&ok);
                minimum = ok && std::isfinite(n) ? long(std::lround(std::clamp(n, -1e6, 1e6))) : 0;
            }
        } else {
            minimum = mode_ - 10;
        }
        return minimum > 0 && text.size() >= minimum;
    } catch (...) {
        return false;
    }
}

modSelections::modSelections() = default;

modSelections::~modSelections() = default;

void modSelections::ResetMode()
{
    mode_ = Unknown;
    dropKept();
}

QStringList modSelections::keptSql() const
{
    QStringList out;
    for (const auto& statement : statements_)
        if (statement)
            out << statement->sql();
    return out;
}

void modSelections::dropKept()
{
    lists_.clear();
    statements_.clear();
}

std::shared_ptr<KGUI_ValueListStatement> modSelections::keptStatement(const QX_FieldPtr& field, const QString& text,
                                                                      const OP_DescriptionPtr& listDescription)
{
    if (!KGUI_EnquiryData::UsesOwnSteps() || FrameworkState::instance().DebugQuery)
        return nullptr;
    const auto database = QX_LibGlobals::QX_DB();
    if (!database || !database->isOpen() || !database->Connect().isEmpty())
        return nullptr;
    if (keptGeneration_ != QX_LibGlobals::PlanGeneration() || lists_.size() > selectionsDetail::kMaxKept) {
        dropKept();
        keptGeneration_ = QX_LibGlobals::PlanGeneration();
    }

    // A typed filter is kept as a bound pattern only on a text field, and only for a text that is not
    // blank (a blank text, "**BLANK**" among them, asks for an empty field instead).
    const bool pattern = text.contains(QLatin1Char('*'));
    if (pattern) {
        const QX_FieldPtr on = selectionsDetail::patternField(field);
        if (on && (on->dataType() != 10 || Proc::IsBlank(rt::Variant(text))))
            return nullptr;
    }

    OP_ExpressionsPtr context;
    QString key = field->Name() + selectionsDetail::kKeySeparator + (pattern ? QLatin1Char('1') : QLatin1Char('0')) +
                  selectionsDetail::kKeySeparator;
    if (listDescription) {
        key += QLatin1Char('L') + listDescription->toString();
    } else {
        context = selectionsDetail::contextFilters(field);
        key += QLatin1Char('C') + context->toString();
    }
    key += selectionsDetail::kKeySeparator + selectionsDetail::userFilterText();

    auto list = lists_.find(key);
    if (list == lists_.end()) {
        const QString standIn = pattern ? KGUI_ValueListStatement::Marker() + QLatin1Char('*') : QString();
        const OP_DescriptionPtr desc = selectionsDetail::valueList(field, standIn, listDescription, context);
        list = lists_.insert(key, KeptList{desc, KGUI_Layouts::AutoCompleteName(desc)});
    }

    if (list->cannotKeep)
        return nullptr;
    const QString sort = sortText(field, list->layoutName);
    const QString statementKey = key + selectionsDetail::kKeySeparator + sort;
    if (const auto found = statements_.constFind(statementKey); found != statements_.constEnd())
        return *found;
    std::shared_ptr<KGUI_ValueListStatement> statement;
    try {
        const auto desc = std::static_pointer_cast<OP_Description>(list->description->Copy());
        selectionsDetail::applySort(desc, sort);
        statement = KGUI_ValueListStatement::Prepare(desc);
    } catch (const rt::RuntimeError&) {
        // Planned again by the call itself, which reports the failure.
        return nullptr;
    }
    if (!statement)
        list->cannotKeep = true;
    else
        statements_.insert(statementKey, statement);
    return statement;
}

rt::ObjectPtr modSelections::AutoCompleteList(const QX_FieldPtr& field, const QString& text,
                                              const OP_DescriptionPtr& listDescription, const OP_ExpressionsPtr& fieldsList)
{
    if (!field)
        rt::raise(rt::errObjectNotSet, QStringLiteral("modSelections.AutoCompleteList"));

    if (const auto statement = keptStatement(field, text, listDescription)) {
        try {
            return std::dynamic_pointer_cast<rt::Object>(statement->Open(text, fieldsList));
        } catch (const rt::RuntimeError& e) {
            // The user's stop ends the completion; any other failure plans afresh (the database may
            // have changed under the kept statement), and that road reports what still fails.
            if (e.number() == rt::errCancelled || e.number() == dao::errCancelled)
                rt::raise(rt::errCancelled, QStringLiteral("modSelections.AutoCompleteList"), QStringLiteral("Cancelled"));
            dropKept();
        }
    }

    const OP_ExpressionsPtr context = listDescription ? nullptr : selectionsDetail::contextFilters(field);
    const OP_DescriptionPtr desc = selectionsDetail::valueList(field, text, listDescription, context);
    selectionsDetail::applySort(desc, sortText(field, KGUI_Layouts::AutoCompleteName(desc)));
    OP_ExpressionsPtr columns = OP_Expressions::create();
    auto records = KGUI_EnquiryData::GetRecordSet(desc, columns);
    if (fieldsList && columns)
        fieldsList->Append(columns, false);
    return std::dynamic_pointer_cast<rt::Object>(records);
}

QString modSelections::sortText(const QX_FieldPtr& field, const QString& layoutName)
{
    // A saved layout changes only through the layouts' writers, which count their writes; another
    // profile database has layouts of its own.
    const std::shared_ptr<dao::Database> profile = KGUI_Layouts::ProfileDatabase();
    if (profile != layoutsDatabase_.lock() || KGUI_Layouts::WriteCount() != layoutWrites_) {
        layoutSorts_.clear();
        layoutsDatabase_ = profile;
        layoutWrites_ = KGUI_Layouts::WriteCount();
    }
    auto found = layoutSorts_.constFind(layoutName);
    if (found == layoutSorts_.constEnd()) {
        if (layoutSorts_.size() > selectionsDetail::kMaxKept)
            layoutSorts_.clear();
        rt::CollectionPtr sortFields;
        LayoutSort read;
        TemplateSort(layoutName, sortFields, read.ascending);
        for (int i = 1; sortFields && i <= sortFields->Count(); ++i)
            read.fields << sortFields->Item(rt::Variant(i)).toString();
        found = layoutSorts_.insert(layoutName, read);
    }
    return selectionsDetail::sortText(field, found->fields, found->ascending);
}

void modSelections::TemplateSort(const QString& name, rt::CollectionPtr& sortFields, bool& ascending)
{
    sortFields = rt::Collection::create();
    ascending = false;
    try {
        KGUI_Layouts layouts;
        if (!layouts.isOpen())
            return;
        const KGUI_Layouts::Settings s = layouts.Read(name);
        if (!s.found)
            return;
        for (const QString& f : s.sortFields)
            if (!Proc::IsBlank(rt::Variant(f)) && !sortFields->Exists(f))
                sortFields->Add(rt::Variant(f), f);
        ascending = s.ascending;
    } catch (...) {
    }
}
