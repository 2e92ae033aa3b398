#include "framework/enquiry/modSelections.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modOPLib.h"
#include "framework/core/KGUI_ParamPrompting.h"
#include "framework/db/modDBParameters.h"
#include "framework/enquiry/KGUI_EnquiryData.h"
#include "framework/views/KGUI_Layouts.h"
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
        if (field->dataType() != 10 || !field->Selectable() || !field->WithLike())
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

rt::ObjectPtr modSelections::AutoCompleteList(const QX_FieldPtr& field, const QString& text,
                                              const OP_DescriptionPtr& listDescription, const OP_ExpressionsPtr& fieldsList)
{
    const QString source = QStringLiteral("modSelections.AutoCompleteList");
    if (!field)
        rt::raise(rt::errObjectNotSet, source);
    const OP_VariablePtr v = selectionsDetail::boundVariable(field);

    OP_DescriptionPtr desc;
    if (!listDescription) {
        OP_ExpressionsPtr data = OP_Expressions::create();
        OP_ExpressionsPtr context = selectionsDetail::contextFilters(field);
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
        if (Proc::IsBlank(field->codeTable())) {
            if (field->WithLike()) {
                selectionsDetail::removeItemsOn(fixed, v->Name());
                fixed->Add(modOPLib::OP_FormFixedItem(v, modOPLib::OP_FormConstantNew(field, rt::Variant(text))), v->Name());
            }
        } else {
            const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
            const QX_FieldPtr nameField =
                dictionary ? dictionary->item(field->Name() + QStringLiteral("_Name")) : nullptr;
            if (nameField && nameField->WithLike() && !field->WithLike()) {
                const OP_VariablePtr nameVar = selectionsDetail::boundVariable(nameField);
                selectionsDetail::removeItemsOn(fixed, nameVar->Name());
                selectionsDetail::removeItemsOn(fixed, v->Name());
                fixed->Add(modOPLib::OP_FormFixedItem(nameVar, modOPLib::OP_FormConstantNew(nameField, rt::Variant(text))),
                           nameVar->Name());
            }
        }
    }

    // The sort of the value list's saved layout, else the field ascending.
    rt::CollectionPtr sortFields;
    bool ascending = false;
    TemplateSort(KGUI_Layouts::AutoCompleteName(desc), sortFields, ascending);
    QStringList parts;
    const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
    for (int i = 1; sortFields && i <= sortFields->Count(); ++i) {
        const QString name = sortFields->Item(rt::Variant(i)).toString();
        if (dictionary && dictionary->item(name))
            parts << name + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    if (parts.isEmpty())
        parts << field->Name() + QStringLiteral(" ASC");
    auto parser = OP_Parse::create();
    parser->Initialise(parts.join(QLatin1Char(',')));
    OP_ExpressionPtr clause;
    if (parser->SortClause(clause) && clause && clause->Arguments()) {
        if (desc->position(OP_Description::SortPos))
            desc->Sort()->Append(clause->Arguments(), false);
        else
            desc->setSort(clause->Arguments());
    }

    desc->setFixed(fixed);
    OP_ExpressionsPtr columns = OP_Expressions::create();
    auto records = KGUI_EnquiryData::GetRecordSet(desc, columns);
    if (fieldsList && columns)
        fieldsList->Append(columns, false);
    return std::dynamic_pointer_cast<rt::Object>(records);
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
