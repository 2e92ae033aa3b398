// The text import's record source (Zant_Import.RS_Files) opened on a file as the exports write it:
// tab-delimited, texts in double quotes, the first row the headings.
#pragma once

#include "datalib/engine/QX_IRecordSource.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "platform/runtime/Components.h"

#include <memory>
#include <tuple>

namespace testsupport {

// Builds the source's opening expression by hand, a file spec followed by a list of named options,
// and returns the source already opened on it. The result is null when no such source can be had,
// so a caller checks it before use.
inline std::shared_ptr<QX_IRecordSource> OpenTextImport(const QString& file)
{
    // The cast gives null both when the registry returns no object and when the object is not a
    // QX_IRecordSource.
    const auto source = std::dynamic_pointer_cast<QX_IRecordSource>(rt::ComponentRegistry::instance().create(QStringLiteral("Zant_Import.RS_Files")));
    if (!source)
        return source;
    auto names = OP_Expressions::create();
    names->Add(OP_Constant::create(rt::Variant(file)));
    auto spec = OP_FileSpec::create();
    spec->Initialise(names);
    auto options = OP_Expressions::create();
    // Wrapping each value in rt::Variant gives the three tuples one type, without which the braced
    // list would not compile.
    for (const auto& [name, value, type] : {std::tuple{"TxtDelimiter", rt::Variant(1), 4}, std::tuple{"TxtQualifier", rt::Variant(QStringLiteral("\"")), 10},
                                            std::tuple{"firstRowHeadings", rt::Variant(true), 1}})
        options->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable(QLatin1String(name)), OP_Lib::OP_FormConstant(value, type)),
                     QLatin1String(name));
    OP_ExpressionsPtr expr = OP_Expressions::create();
    expr->Add(spec);
    expr->Add(OP_Lib::OP_FormList(options));
    source->OpenSource(expr);
    return source;
}

}  // namespace testsupport
