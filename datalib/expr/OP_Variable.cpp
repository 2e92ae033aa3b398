/*
 * Implements a variable node: binding it to the dictionary, copying, comparing, printing and
 * reaching its members by name at run time. Field() finds the dictionary field by name and keeps
 * it, and AggrMethod() draws on that bound field, so plain reading can fill the mutable members of
 * a const node. Printing follows OP_PrintModes: the caption, the bare name, or the name with its
 * attributes in a WITH list.
 */
#include "datalib/expr/OP_Variable.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Values.h"

namespace {
bool blank(const QString& s) { return Proc::IsBlank(rt::Variant(s), Proc::Flavour::DataLibrary); }
QString quoted(const QString& s) { return Proc::Quote(s, QStringLiteral("\"")); }
}  // namespace

const rt::CollectionPtr& OP_Variable::AggrMethods() const
{
    // The collection made here is kept, so pairs added through the returned pointer stay with the
    // variable.
    if (!aggrMethods_)
        aggrMethods_ = rt::Collection::create(rt::Collection::Policy::Lenient);
    return aggrMethods_;
}

QString OP_Variable::AggrMethod() const
{
    // The bound field is asked without a look-up. A blank method on an unbound variable therefore
    // stays blank until Field() has been read; once taken from the field, the value is stored as
    // the variable's own.
    if (blank(aggrMethod_) && field_)
        aggrMethod_ = field_->AggrMethod();
    return aggrMethod_;
}

QX_FieldPtr OP_Variable::Field() const
{
    // A look-up that finds nothing leaves the pointer null, so the next call asks the dictionary
    // again.
    if (!field_) {
        if (auto fields = QX_LibGlobals::QX_Fields())
            field_ = fields->item(name_);
    }
    return field_;
}

OP_ExpressionPtr OP_Variable::Copy() const
{
    auto v = create(name_);
    v->foldedName_ = foldedName_;
    v->folded_ = folded_;
    v->dbName_ = dbName_;
    v->computeExpr_ = computeExpr_;
    v->format_ = format_;
    v->caption_ = caption_;
    v->reference_ = reference_;
    v->field_ = field_;
    // The formula gets its own copy, so rewriting it leaves the source alone; the field and the
    // reference are shared pointers to the same objects.
    v->expr_ = expr_ ? expr_->Copy() : nullptr;
    // Reading through AggrMethod() also settles a blank method from the bound field, in the source
    // as well as in the copy.
    v->aggrMethod_ = AggrMethod();
    if (aggrMethods_ && aggrMethods_->Count()) {
        auto pairs = rt::Collection::create(rt::Collection::Policy::Lenient);
        for (const auto& item : *aggrMethods_) {
            // The collection is new but its pairs are shared. An item that is not an OP_Pair is
            // carried over under an empty key.
            auto pair = item.isObject() ? std::dynamic_pointer_cast<OP_Pair>(item.toObject()) : nullptr;
            pairs->Add(item, pair ? pair->Name() : QString());
        }
        v->aggrMethods_ = pairs;
    }
    return v;
}

bool OP_Variable::Equals(const OP_ExpressionPtr& ex) const
{
    auto other = std::dynamic_pointer_cast<OP_Variable>(ex);
    if (!other)
        return false;
    // Two plain variables are equal by name in any letter case; caption, format and column name do
    // not count.
    if (!expr_ && !other->expr_)
        return name_.compare(other->name_, Qt::CaseInsensitive) == 0;
    // With formulas on both sides the names are ignored: A defined as x+y equals B defined as x+y.
    // A formula on one side alone makes them unequal.
    if (expr_ && other->expr_)
        return expr_->Equals(other->expr_);
    return false;
}

void OP_Variable::printTo(QString& out) const
{
    // Without a print mode a variable is its name: no text of its own to build.
    if (!OP_PrintModes::captionMode() && !OP_PrintModes::fullDetailsMode())
        out += name_;
    else
        out += toString();
}

QString OP_Variable::toString() const
{
    // Caption mode is tested first and so wins when both modes are on.
    if (OP_PrintModes::captionMode()) {
        if (!blank(caption_))
            return caption_;
        auto f = Field();
        return f ? f->Caption() : name_;
    }
    if (!OP_PrintModes::fullDetailsMode())
        return name_;

    // Attributes are gathered in a fixed order and joined at the end: two attributes P and Q on
    // Sales give "Sales WITH (P, Q)", none gives "Sales".
    QStringList attrs;
    if (expr_)
        attrs << QStringLiteral("Expr=") + quoted(expr_->toString());
    if (!blank(format_))
        attrs << QStringLiteral("Format=") + quoted(format_);
    // The field is printed when its name differs from the variable's, since an equal name would be
    // found again by Field(). Asking for it here can bind the field.
    if (auto f = Field(); f && f->Name().compare(name_, Qt::CaseInsensitive) != 0)
        attrs << QStringLiteral("Field=") + OP_Values::tokenText(f->Name());
    if (!blank(caption_))
        attrs << QStringLiteral("Caption=") + quoted(caption_);
    if (!blank(computeExpr_))
        attrs << QStringLiteral("ComputeExpr=") + quoted(computeExpr_);
    if (!OP_Values::isBlank(dbName_))
        attrs << QStringLiteral("DBName=") + OP_Values::tokenText(OP_Values::plainText(dbName_));
    // Comes after the Field() call above, so a method inherited from a field bound just now is
    // printed too.
    if (QString m = AggrMethod(); !blank(m))
        attrs << QStringLiteral("AggrMethod=") + OP_Values::tokenText(m);
    if (attrs.isEmpty())
        return name_;
    return name_ + QStringLiteral(" WITH (") + attrs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const rt::MemberTable* OP_Variable::memberTable() const
{
    // Built once, on the first call, on top of the base class's table, and shared by all
    // variables.
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using V = OP_Variable;
        t.property<V>("Name", [](V& s) { return rt::Variant(s.Name()); },
                      [](V& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<V>("DBName", [](V& s) { return s.DBName(); }, [](V& s, const rt::Variant& v) { s.setDBName(v); });
        t.property<V>("Reference",
                      [](V& s) { return s.Reference() ? rt::Variant(s.Reference()) : rt::Variant::nothing(); },
                      [](V& s, const rt::Variant& v) { s.setReference(v.toObject()); });
        t.property<V>("Caption", [](V& s) { return rt::Variant(s.Caption()); },
                      [](V& s, const rt::Variant& v) { s.setCaption(v.toString()); });
        t.property<V>("ComputeExpr", [](V& s) { return rt::Variant(s.ComputeExpr()); },
                      [](V& s, const rt::Variant& v) { s.setComputeExpr(v.toString()); });
        t.property<V>("Format", [](V& s) { return rt::Variant(s.Format()); },
                      [](V& s, const rt::Variant& v) { s.setFormat(v.toString()); });
        t.property<V>("AggrMethods", [](V& s) { return rt::Variant(s.AggrMethods()); },
                      [](V& s, const rt::Variant& v) { s.setAggrMethods(v.as<rt::Collection>()); });
        t.property<V>("expr", [](V& s) { return s.expr() ? rt::Variant(s.expr()) : rt::Variant::nothing(); },
                      [](V& s, const rt::Variant& v) { s.setExpr(v.as<OP_Expression>()); });
        t.property<V>("AggrMethod", [](V& s) { return rt::Variant(s.AggrMethod()); },
                      [](V& s, const rt::Variant& v) { s.setAggrMethod(v.toString()); });
        // Late-bound reading goes through Field() and so may bind the dictionary field; no field
        // is answered as Nothing.
        t.property<V>("Field", [](V& s) { auto f = s.Field(); return f ? rt::Variant(f) : rt::Variant::nothing(); },
                      [](V& s, const rt::Variant& v) { s.setField(v.as<QX_Field>()); });
        return t;
    }();
    return &table;
}
