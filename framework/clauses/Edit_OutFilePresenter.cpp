/*
 * Turns a typed file name into a file spec, adding the extension of the parameter's pattern when
 * the name has none. The parameter has to be written before DataSelected is read, because it
 * supplies that extension.
 */
#include "framework/clauses/Edit_OutFilePresenter.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Parameter.h"
#include "platform/runtime/RuntimeError.h"

namespace {

// A missing parameter, a missing property and a null or empty value all give an empty string.
QString outFileProperty(const OP_ParameterPtr& p, const char* name)
{
    const rt::CollectionPtr& props = p ? p->Properties() : nullptr;
    const QString key = QLatin1String(name);
    if (!props || !props->Exists(key))
        return QString();
    const rt::Variant v = props->Item(rt::Variant(key));
    return v.isNull() || v.isEmpty() ? QString() : v.toString();
}

}  // namespace

void Edit_OutFilePresenter::setDataDisplayed(const OP_ExpressionPtr& value)
{
    if (const auto parameter = std::dynamic_pointer_cast<OP_Parameter>(value)) {
        label_ = outFileProperty(parameter, "FileType");
        extension_ = Proc::GetExtension(outFileProperty(parameter, "Pattern"));
    }
    Changed.raise();
}

void Edit_OutFilePresenter::setDataSelected(const OP_ExpressionPtr& value)
{
    // Only a parameter has an effect; other expressions leave the typed name alone.
    if (std::dynamic_pointer_cast<OP_Parameter>(value))
        setDataDisplayed(value);
}

OP_ExpressionPtr Edit_OutFilePresenter::DataSelected()
{
    // With extension_ "txt", "report" becomes "report.txt" and "report.csv" stays. A blank name
    // gives a constant without a value, still wrapped in a spec.
    OP_ConstantPtr name;
    if (!Proc::GetExtension(fileName_).isEmpty())
        name = OP_Constant::create(rt::Variant(fileName_));
    else if (!Proc::IsBlank(rt::Variant(fileName_)))
        name = OP_Constant::create(rt::Variant(fileName_ + QLatin1Char('.') + extension_));
    else
        name = OP_Constant::create();
    auto files = OP_Expressions::create();
    files->Add(name);
    auto spec = OP_FileSpec::create();
    spec->Initialise(files);
    return spec;
}
