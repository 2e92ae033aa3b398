// What the benchmarks of the mapped data load share: the text-file record source over a delimited
// file with a heading line, and the texts of a collection (the source's headings).
#pragma once

#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "import/RS_Files.h"
#include "platform/runtime/Collection.h"
#include <QStringList>
#include <memory>

namespace benchmapped {

// The source expression of a comma-delimited file: the file, and the options comma (row 2), first row
// headings and '"' as the text qualifier.
inline OP_ExpressionsPtr sourceExpression(const QString& csv)
{
    auto names = OP_Expressions::create();
    names->Add(OP_Constant::create(rt::Variant(csv)));
    auto spec = OP_FileSpec::create();
    spec->Initialise(names);
    auto fixed = OP_Expressions::create();
    fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable("TxtDelimiter"), OP_Lib::OP_FormConstant(2, 4)), "TxtDelimiter");
    fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable("firstRowHeadings"), OP_Lib::OP_FormConstant(true, 1)), "firstRowHeadings");
    fixed->Add(OP_Lib::OP_FormFixedItem(OP_Lib::OP_FormVariable("TxtQualifier"), OP_Lib::OP_FormConstant("\"", 10)), "TxtQualifier");
    OP_ExpressionsPtr expr = OP_Expressions::create();
    expr->Add(spec);
    expr->Add(OP_Lib::OP_FormList(fixed));
    return expr;
}

// The text-file record source over that file.
inline std::shared_ptr<Zant_Import::RS_Files> source(const QString& csv)
{
    OP_ExpressionsPtr expr = sourceExpression(csv);
    auto rs = Zant_Import::RS_Files::create();
    rs->OpenSource(expr);
    return rs;
}

inline QStringList texts(const rt::CollectionPtr& items)
{
    QStringList out;
    for (int i = 1; items && i <= items->Count(); ++i)
        out << items->Item(rt::Variant(i)).toString();
    return out;
}

}  // namespace benchmapped
