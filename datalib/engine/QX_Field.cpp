/*
 * Turns one row of columns into the members of a field and exposes those members by name at run
 * time. Initialise checks the row and hands it to one of two passes. The first converts plain
 * cells, the second parses expression texts and picks the totalling method from the type and
 * entity flag the first one stored, so pass 1 has to run before pass 2 on the same row. Errors of
 * the second pass also quote the name set by the first. The member table at the end reaches the
 * same state through the public getters and setters.
 */
#include "datalib/engine/QX_Field.h"
#include "common/Proc.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/RuntimeError.h"

namespace {
// The source given with each error raised here, so failures in the private helpers are also
// reported under the public entry point.
const QString kSource = QStringLiteral("QX_Field::Initialise");

bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }

// A Boolean column; a Null cell reads as False.
bool boolColumn(const rt::Collection& attribs, const QString& column)
{
    // Item is called without an Exists test, so the column has to be in the row; only its value
    // may be missing.
    rt::Variant v = attribs.Item(column);
    return v.isNull() || v.isEmpty() ? false : v.toBool();
}
}  // namespace

void QX_Field::Initialise(const rt::CollectionPtr& attribs, int passNo)
{
    // Checked before the dispatch because pass 1 takes the row by reference and the pointer is
    // dereferenced in the call.
    if (!attribs)
        rt::raise(rt::errObjectNotSet, kSource);
    // Only 2 selects the second pass; any other number, such as 0 or 3, runs the first.
    if (passNo == 2)
        initialisePass2(attribs);
    else
        initialisePass1(*attribs);
}

void QX_Field::initialisePass1(const rt::Collection& a)
{
    name_ = a.Item(QStringLiteral("Field")).toString();
    caption_ = rt::Nz(a.Item(QStringLiteral("Field_Name"))).toString();
    // DataType wins when the row has both columns; Type is read only in its absence, and is then
    // required.
    rt::Variant type = a.Exists(QStringLiteral("DataType")) ? a.Item(QStringLiteral("DataType"))
                                                              : a.Item(QStringLiteral("Type"));
    dataType_ = type.isNull() || type.isEmpty() ? 0 : type.toInt();
    if (a.Exists(QStringLiteral("subType")))
        subType_ = rt::Nz(a.Item(QStringLiteral("subType"))).toString();
    // An existing column decides by number, so -1 and 1 both give true and 0 gives false. A Null
    // cell also gives false and doesn't fall back to the type rule, which applies only when the
    // row has no such column.
    if (a.Exists(QStringLiteral("RangeAble"))) {
        rt::Variant r = a.Item(QStringLiteral("RangeAble"));
        rangeAble_ = !(r.isNull() || r.isEmpty()) && r.toDouble() != 0;
    } else {
        rangeAble_ = dataType_ != 10;
    }
    isEntity_ = boolColumn(a, QStringLiteral("IsEntity"));
    visible_ = boolColumn(a, QStringLiteral("Visible"));
    withLike_ = boolColumn(a, QStringLiteral("WithLike"));
    freeForm_ = boolColumn(a, QStringLiteral("FreeForm"));
    selectable_ = boolColumn(a, QStringLiteral("Selectable"));
    insCaption_ = boolColumn(a, QStringLiteral("InsCaption"));
    showNull_ = boolColumn(a, QStringLiteral("ShowNull"));
    rt::Variant w = a.Item(QStringLiteral("width"));
    // The default of 4 replaces a missing value only; a stored 0 stays 0.
    width_ = w.isNull() || w.isEmpty() ? 4 : w.toInt();
    rt::Variant code = a.Item(QStringLiteral("codeTable"));
    // An empty cell is turned into Null, so readers of codeTable_ meet one form of no value after
    // this pass.
    codeTable_ = code.isEmpty() ? rt::Variant::null() : code;
    rt::Variant fmt = a.Item(QStringLiteral("Format"));
    // A blank cell leaves format_ as it was instead of clearing it.
    if (!blank(fmt))
        format_ = fmt.toString();
    // The flag is assigned after the conversion, so a cell that fails to convert leaves the
    // earlier value in place, as does a row without the column.
    rt::tryRun([&] {
        if (a.Exists(QStringLiteral("IsCapital"))) {
            rt::Variant c = a.Item(QStringLiteral("IsCapital"));
            isCapital_ = !(c.isNull() || c.isEmpty()) && c.toBool();
        }
    });
}

// Returns null when the column is absent or blank, and a list, possibly empty, when a clause was
// parsed. The caller relies on this difference to leave its members alone when the row says
// nothing. A bad clause raises the caller's error number with the field name added to the message.
OP_ExpressionsPtr QX_Field::readBreakByColumn(const rt::Collection& a, const QString& column, int errorNumber,
                                              const QString& message) const
{
    if (!a.Exists(column))
        return nullptr;
    rt::Variant text = a.Item(column);
    if (blank(text))
        return nullptr;
    OP_Parse parser;
    parser.Initialise(text.toString());
    OP_ExpressionPtr clause;
    bool ok = false;
    // A runtime error of the parser is treated like a false result, so both end in the same error
    // naming the field.
    try {
        ok = parser.BreakByClause(clause);
    } catch (const rt::RuntimeError&) {
        ok = false;
    }
    if (!ok || !clause)
        rt::raise(errorNumber, kSource, message + name_);
    // The clause has to use up the whole text: anything left after it is an error, even when the
    // clause itself parsed well.
    if (!parser.NextItem(QString()))
        rt::raise(errorNumber, kSource, message + name_ + QStringLiteral(" end of text not found where expected"));
    // A clause without arguments becomes an empty list, since null already means that no clause
    // was given.
    auto items = clause->Arguments();
    return items ? items : OP_Expressions::create();
}

void QX_Field::initialisePass2(const rt::CollectionPtr& attribs)
{
    const rt::Collection& a = *attribs;
    rt::Variant f = a.Item(QStringLiteral("formula"));
    if (!blank(f))
        formula_ = modOPLib::OP_ReadExpression(f.toString());

    // The default depends on the type only for fields without a formula. For example, a non-entity
    // field of type 4 gets SUM, while the same field with type 10, or with the entity flag set,
    // gets NONE. With a formula, aggrMethod_ is left as it stands.
    if (!formula_) {
        // Texts, dates, times and Booleans are not summed; neither are long texts (12) and date-times
        // (25), whose sums mean nothing either.
        const bool none = isEntity_ || dataType_ == 10 || dataType_ == 8 || dataType_ == 22 || dataType_ == 1 ||
                          dataType_ == 12 || dataType_ == 25;
        aggrMethod_ = none ? QStringLiteral("NONE") : QStringLiteral("SUM");
    }
    // Runs after the default so that a non-blank cell overrides it, for formula fields too.
    if (a.Exists(QStringLiteral("AggrMethod"))) {
        rt::Variant m = a.Item(QStringLiteral("AggrMethod"));
        if (!blank(m))
            aggrMethod_ = m.toString();
    }

    // Has to come before BreakBy: this assignment replaces the whole list, and would drop the
    // break-down fields appended below if it ran later.
    if (auto n = readBreakByColumn(a, QStringLiteral("NoTTLBy"), 9889, QStringLiteral("Invalid NoTTLBy for field ")))
        noTTLBy_ = n;
    if (auto b = readBreakByColumn(a, QStringLiteral("BreakBy"), 9890, QStringLiteral("Invalid BreakBy for field "))) {
        breakBy_ = b;
        // Append needs a list to work on, and a row may give BreakBy without NoTTLBy.
        if (!noTTLBy_)
            noTTLBy_ = OP_Expressions::create();
        noTTLBy_->Append(b, true);
    }

    // Stored last, so when a text above fails to parse, attributes_ still holds the columns of the
    // previous successful load.
    attributes_ = rt::Collection::copyOf(a, rt::Collection::Policy::Lenient);
}

// The table is built on the first call and shared by all fields, which is why its functions
// capture nothing and take the field as an argument. The returned pointer refers to a static and
// stays valid after the field is gone.
const rt::MemberTable* QX_Field::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using F = QX_Field;
        t.property<F>("Field_Id", [](F& s) { return rt::Variant(s.Field_Id()); },
                      [](F& s, const rt::Variant& v) { s.setField_Id(v.toInt()); });
        t.property<F>("Entity_Id", [](F& s) { return rt::Variant(s.Entity_Id()); },
                      [](F& s, const rt::Variant& v) { s.setEntity_Id(v.toInt()); });
        t.property<F>("Name", [](F& s) { return rt::Variant(s.Name()); },
                      [](F& s, const rt::Variant& v) { s.setName(v.toString()); });
        t.property<F>("Caption", [](F& s) { return rt::Variant(s.Caption()); },
                      [](F& s, const rt::Variant& v) { s.setCaption(v.toString()); });
        t.property<F>("dataType", [](F& s) { return rt::Variant(s.dataType()); },
                      [](F& s, const rt::Variant& v) { s.setDataType(v.toInt()); });
        t.property<F>("subType", [](F& s) { return rt::Variant(s.subType()); },
                      [](F& s, const rt::Variant& v) { s.setSubType(v.toString()); });
        // A field without a formula yields the runtime's Nothing rather than a variant around a
        // null pointer; the other object members below do the same.
        t.property<F>("formula",
                      [](F& s) { return s.formula() ? rt::Variant(s.formula()) : rt::Variant::nothing(); },
                      [](F& s, const rt::Variant& v) { s.setFormula(v.as<OP_Expression>()); });
        t.property<F>("Format", [](F& s) { return rt::Variant(s.Format()); },
                      [](F& s, const rt::Variant& v) { s.setFormat(v.toString()); });
        t.property<F>("AggrMethod", [](F& s) { return rt::Variant(s.AggrMethod()); },
                      [](F& s, const rt::Variant& v) { s.setAggrMethod(v.toString()); });
        t.property<F>("IsEntity", [](F& s) { return rt::Variant(s.IsEntity()); },
                      [](F& s, const rt::Variant& v) { s.setIsEntity(v.toBool()); });
        t.property<F>("IsCapital", [](F& s) { return rt::Variant(s.IsCapital()); },
                      [](F& s, const rt::Variant& v) { s.setIsCapital(v.toBool()); });
        t.property<F>("width", [](F& s) { return rt::Variant(s.width()); },
                      [](F& s, const rt::Variant& v) { s.setWidth(v.toInt()); });
        t.property<F>("Visible", [](F& s) { return rt::Variant(s.Visible()); },
                      [](F& s, const rt::Variant& v) { s.setVisible(v.toBool()); });
        // Passed through as a variant without conversion, so a Null code table stays Null for the
        // caller.
        t.property<F>("codeTable", [](F& s) { return s.codeTable(); },
                      [](F& s, const rt::Variant& v) { s.setCodeTable(v); });
        t.property<F>("WithLike", [](F& s) { return rt::Variant(s.WithLike()); },
                      [](F& s, const rt::Variant& v) { s.setWithLike(v.toBool()); });
        t.property<F>("FreeForm", [](F& s) { return rt::Variant(s.FreeForm()); },
                      [](F& s, const rt::Variant& v) { s.setFreeForm(v.toBool()); });
        t.property<F>("Selectable", [](F& s) { return rt::Variant(s.Selectable()); },
                      [](F& s, const rt::Variant& v) { s.setSelectable(v.toBool()); });
        t.property<F>("InsCaption", [](F& s) { return rt::Variant(s.InsCaption()); },
                      [](F& s, const rt::Variant& v) { s.setInsCaption(v.toBool()); });
        t.property<F>("RangeAble", [](F& s) { return rt::Variant(s.RangeAble()); },
                      [](F& s, const rt::Variant& v) { s.setRangeAble(v.toBool()); });
        t.property<F>("ShowNull", [](F& s) { return rt::Variant(s.ShowNull()); },
                      [](F& s, const rt::Variant& v) { s.setShowNull(v.toBool()); });
        t.property<F>("attributes",
                      [](F& s) { return s.attributes() ? rt::Variant(s.attributes()) : rt::Variant::nothing(); },
                      [](F& s, const rt::Variant& v) { s.setAttributes(v.as<rt::Collection>()); });
        // The pass number is optional for callers by name: with the row alone, pass 1 runs.
        t.method<F>("Initialise", [](F& s, rt::Args& a) {
            s.Initialise(a.value(0).as<rt::Collection>(), a.size() > 1 ? int(a[1].toLong()) : 1);
            return rt::Variant();
        });
        t.property<F>("NoTTLBy",
                      [](F& s) { return s.NoTTLBy() ? rt::Variant(s.NoTTLBy()) : rt::Variant::nothing(); },
                      [](F& s, const rt::Variant& v) { s.setNoTTLBy(v.as<OP_Expressions>()); });
        // Setting this replaces the break-down list only. Unlike pass 2, it doesn't add the fields
        // to NoTTLBy, so a caller who wants both has to set both.
        t.property<F>("BreakBy",
                      [](F& s) { return s.BreakBy() ? rt::Variant(s.BreakBy()) : rt::Variant::nothing(); },
                      [](F& s, const rt::Variant& v) { s.setBreakBy(v.as<OP_Expressions>()); });
        return t;
    }();
    return &table;
}
