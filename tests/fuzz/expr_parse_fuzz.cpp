// libFuzzer target for the enquiry-language parser: reads the input with one of the grammar rules,
// then prints the tree in every print mode, copies and compares it, and reads the printed text again.
// Only crashes, hangs and sanitizer reports count; syntax errors are the expected answer to most input.
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IFunction.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/engine/modGlobals.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzFunction : public rt::Object, public QX_IFunction {
public:
    explicit FuzzFunction(QString name) : name_(std::move(name)) {}
    OP_ExpressionsPtr Expand(const OP_DescriptionPtr&, const OP_ExpressionsPtr&) override { return nullptr; }
    QString Name() const override { return name_; }

private:
    QString name_;
};

void setUpDictionary()
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    struct F { const char* name; int type; bool entity; const char* subType; } defs[] = {
        {"Sales", 7, false, ""}, {"Count", 4, false, ""}, {"Year", 4, false, ""}, {"Region", 10, true, ""},
        {"Name", 10, false, ""}, {"Date", 8, false, ""}, {"Customer", 10, true, ""}, {"Flag", 1, false, ""},
        {"T", 22, false, ""}, {"T12", 22, false, "12"}, {"Stamp", 25, false, ""}, {"Money", 5, false, ""},
        {"Memo", 12, false, ""}, {"Blob", 11, false, ""}, {"a", 6, false, ""}, {"b", 3, false, ""},
        {"Caf\u00e9", 10, false, ""},
    };
    auto fields = QX_LibGlobals::QX_Fields();
    for (const auto& d : defs) {
        auto f = QX_Field::create();
        f->setName(d.name);
        f->setCaption(d.name);
        f->setDataType(std::int16_t(d.type));
        f->setIsEntity(d.entity);
        f->setVisible(d.type != 3);
        f->setInsCaption(d.entity);
        f->setIsCapital(d.type == 12);
        f->setSubType(d.subType);
        fields->Add(f, d.name);
    }
    for (const char* fn : {"LastYear", "f"})
        QX_LibGlobals::OP_FunctionList()->Add(rt::Variant(std::make_shared<FuzzFunction>(fn)), fn);
    QX_LibGlobals2::QX_SetGlobal("userId", OP_Pair::create("userId", 42));
    QX_LibGlobals2::QX_SetGlobal("password", OP_Pair::create("password", "secret"));
}

// Prints in every mode; printing may fail only with the system's own errors (caption mode).
void printAll(const OP_ExpressionPtr& node)
{
    (void)node->toString();
    try {
        OP_PrintModes::CaptionScope caption;
        (void)node->toString();
    } catch (const rt::RuntimeError&) {
    }
    OP_PrintModes::FullDetailsScope full;
    (void)node->toString();
}

void exercise(const OP_ExpressionPtr& node)
{
    if (!node)
        return;
    printAll(node);
    OP_ExpressionPtr copy = node->Copy();
    if (!copy || !copy->Equals(node))
        abort();  // a copy must equal its original
    const QString printed = node->toString();
    try {
        OP_Parse again;
        again.Initialise(printed);
        OP_ExpressionPtr reread;
        if (again.Description(reread) || again.Expression(reread))
            printAll(reread);
    } catch (const rt::RuntimeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = [] {
        setUpDictionary();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const char* fieldNames[] = {"Sales", "Region", "Date", "Flag", "T", "T12", "Stamp", "Money", "Memo", "Blob", "b"};
    try {
        OP_Parse p;
        p.Initialise(text);
        OP_ExpressionPtr result;
        bool ok = false;
        switch (mode % 12) {
        case 0: ok = p.Description(result); break;
        case 1: ok = p.Expression(result); break;
        case 2: ok = p.FixedClause(result); break;
        case 3: ok = p.BreakByClause(result); break;
        case 4: ok = p.SortClause(result); break;
        case 5: ok = p.InFiles(result); break;
        case 6: ok = p.IsFunction(result); break;
        case 7:
        case 8: {
            auto fld = QX_LibGlobals::QX_Fields()->item(fieldNames[(mode / 12) % 11]);
            ok = mode % 12 == 7 ? p.ListOfValues(fld, result) : p.Constant(fld, result);
            break;
        }
        case 9: result = modOPLib::OP_ReadDescription(text); ok = true; break;
        case 10:
            if ((mode / 12) % 2 == 1) {
                // The whole text, as a typed calculation is read: a failure names a place within it.
                int faultAt = -1;
                try {
                    result = modOPLib::OP_ReadWholeExpression(text, &faultAt);
                } catch (...) {
                    if (faultAt < 0 || faultAt > text.size())
                        abort();
                    throw;
                }
            } else {
                result = modOPLib::OP_ReadExpression(text);
            }
            ok = true;
            break;
        default: {
            // A sequence of rules over one text, as command parameters are read; or of plain lists of
            // expressions, as saved totals are read back.
            const bool plainLists = (mode / 12) % 2 == 1;
            for (int i = 0; i < 4; ++i) {
                OP_ExpressionPtr r;
                if (plainLists ? p.ListOfExpr(r) : p.ListOfDescExpr(r))
                    exercise(r);
                if (!p.NextItem(QStringLiteral(";")))
                    break;
            }
            break;
        }
        }
        if (ok)
            exercise(result);
        (void)p.NextItem(QString());
    } catch (const rt::RuntimeError&) {
        // Syntax and constant errors are answers, not faults.
    }
    return 0;
}
