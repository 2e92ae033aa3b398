/*
 * Forwards a field-map launch by name to a component created at run time and carries the changed
 * by-reference arguments back to the caller. Late-bound calls enter through the member table,
 * which unpacks the argument list into typed locals, runs LaunchFieldMap on them and packs the
 * results again. Both steps convert objects with impExpArgumentAs, so an object argument of the
 * wrong kind is refused before anything is written back.
 */
#include "import/ImpExp.h"

#include "datalib/expr/OP_Expressions.h"
#include "platform/runtime/Components.h"
#include "platform/runtime/RuntimeError.h"

namespace Zant_Import {

namespace {

// An argument the callee may have replaced, as an object of the expected class (nothing stays
// nothing); another kind of value is a type mismatch, as an assignment to the typed variable was.
template <class T>
std::shared_ptr<T> impExpArgumentAs(const rt::Variant& value)
{
    if (value.isObject() && value.isNothing())
        return nullptr;
    auto object = value.isObject() ? value.as<T>() : nullptr;
    if (!object)
        rt::raise(rt::errTypeMismatch, QStringLiteral("ImpExp::LaunchFieldMap"));
    return object;
}

}  // namespace

void ImpExp::LaunchFieldMap(rt::CollectionPtr& Headings, OP_ExpressionsPtr& Optns, QString& SourceClass,
                            OP_ExpressionsPtr& params)
{
    rt::ObjectPtr target = rt::CreateObject(QStringLiteral("Clientbook.ImpExp"));
    rt::Args args{rt::Variant(Headings), rt::Variant(Optns), rt::Variant(SourceClass), rt::Variant(params)};
    rt::CallByNameRef(target, QStringLiteral("LaunchFieldMap"), rt::CallType::Method, args);
    // All three objects are converted before the first assignment, so a mismatch in the last one
    // does not leave the caller with a half replaced set.
    auto headings = impExpArgumentAs<rt::Collection>(args.value(0));
    auto optns = impExpArgumentAs<OP_Expressions>(args.value(1));
    auto parameters = impExpArgumentAs<OP_Expressions>(args.value(3));
    Headings = std::move(headings);
    Optns = std::move(optns);
    SourceClass = args.value(2).toString();
    params = std::move(parameters);
}

const rt::MemberTable* ImpExp::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        t.method<ImpExp>("LaunchFieldMap", [](ImpExp& s, rt::Args& a) {
            // Missing arguments are filled with nothing and not with an Empty Variant, because
            // impExpArgumentAs turns nothing into a null pointer but raises a type mismatch for a
            // value that is no object.
            while (a.size() < 4)
                a.push_back(rt::Variant::nothing());
            auto headings = impExpArgumentAs<rt::Collection>(a[0]);
            auto optns = impExpArgumentAs<OP_Expressions>(a[1]);
            QString sourceClass = a[2].toString();
            auto params = impExpArgumentAs<OP_Expressions>(a[3]);
            s.LaunchFieldMap(headings, optns, sourceClass, params);
            a[0] = rt::Variant(headings);
            a[1] = rt::Variant(optns);
            a[2] = rt::Variant(sourceClass);
            a[3] = rt::Variant(params);
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}

}  // namespace Zant_Import
