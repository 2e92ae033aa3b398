/*
 * Gathers the operations on enquiry expressions: reading texts into nodes, forming nodes,
 * intersecting and testing restrictions, filling parameters, naming output columns, and giving SQL
 * and captions. A description holds four lists: data, fixed, break-by and sort. A restriction in
 * the fixed list is an equality with its variable as argument 1 and its values as argument 2,
 * counted from 1. Some functions return copies and others the very nodes they were given, so check
 * which before changing a result. The dictionary, SQL renderer and database come from
 * QX_LibGlobals, and the expander has to be installed through setExpandDesc() before the functions
 * that need it are called.
 */
#include "datalib/expr/modOPLib.h"
#include "common/Proc.h"
#include "datalib/engine/DB_IDatabase.h"
#include "datalib/engine/DB_Query.h"
#include "datalib/engine/QX_Command.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_Parse.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/RuntimeError.h"
#include <algorithm>

namespace modOPLib {

namespace {
const QString kEndExpected = QStringLiteral("End of statement expected");

bool blank(const rt::Variant& v) { return Proc::IsBlank(v, Proc::Flavour::DataLibrary); }
bool blankText(const QString& s) { return blank(rt::Variant(s)); }
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

template <class T>
std::shared_ptr<T> as(const OP_ExpressionPtr& ex)
{
    return std::dynamic_pointer_cast<T>(ex);
}

// The items of a node: a list's own collection; a single node as a new one-item collection.
OP_ExpressionsPtr itemsOf(const OP_ExpressionPtr& node)
{
    // A list hands out its own collection, not a copy, so adding to the result would change the
    // list. A null node gives an empty collection.
    if (auto list = as<OP_List>(node))
        return list->Arguments();
    auto items = OP_Expressions::create();
    if (node)
        items->AddFast(node);
    return items;
}

// The operation of a fixed item, its variable and its value side.
OP_ExpressionPtr argument(const OP_ExpressionPtr& ex, int i)
{
    // A null expression, or one without arguments, gives null, so calls can be chained without
    // testing each step.
    auto args = ex ? ex->Arguments() : nullptr;
    return args ? args->item(i) : nullptr;
}
OP_ExpressionPtr valueSide(const OP_ExpressionPtr& item) { return argument(item, 2); }

[[noreturn]] void typeMismatch(const char* source) { rt::raise(rt::errTypeMismatch, QLatin1String(source)); }

// A marker pair held by a constant, or nothing.
OP_PairPtr markerOf(const OP_ExpressionPtr& ex)
{
    // OP_FormConstantBlank() and OP_FormConstantNonBlank() build such constants; ordinary values
    // give null here.
    auto c = as<OP_Constant>(ex);
    if (!c || !c->Value().isObject() || c->Value().isNothing())
        return nullptr;
    return std::dynamic_pointer_cast<OP_Pair>(c->Value().toObject());
}

// Value comparison of the library; no answer against Null or objects that are not the same.
std::optional<int> valueCompare(const rt::Variant& a, const rt::Variant& b) { return OP_Values::compare(a, b); }
bool lessOrEqual(const rt::Variant& a, const rt::Variant& b)
{
    // No answer from the comparison counts as false, so a value that cannot be compared with a
    // bound is outside the range.
    auto c = valueCompare(a, b);
    return c && *c <= 0;
}

// Reads a member of a late-bound object (a data member or a record set).
rt::Variant member(const rt::ObjectPtr& obj, const char* name)
{
    return rt::CallByName(obj, QLatin1String(name), rt::CallType::Get);
}

QX_FieldPtr fieldOfMember(const rt::ObjectPtr& dm)
{
    if (!dm)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_DataMemberToVar"));
    // The member is read by name, so dm can be an object of any class that publishes "Field". A
    // missing field is a null answer, whereas a missing dm is an error.
    const rt::Variant f = member(dm, "Field");
    return f.isObject() ? f.as<QX_Field>() : nullptr;
}

OP_IToString& sqlRenderer(const char* source)
{
    auto renderer = QX_LibGlobals::QX_GetSQLObj();
    if (!renderer)
        rt::raise(rt::errObjectNotSet, QLatin1String(source));
    return *renderer;
}

ExpandDescFunction& expander()
{
    // A local static is made on first use, so setExpandDesc() may run during the start-up of
    // another unit. One function serves the whole process.
    static ExpandDescFunction fn;
    return fn;
}

void expand(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_ExpressionsPtr& breakByVars,
            OP_DescriptionPtr& expanded, const char* source)
{
    // The error carries the public caller's name, which is why source is passed down.
    if (!expander())
        rt::raise(rt::errObjectNotSet, QLatin1String(source));
    expander()(desc, outputList, breakByVars, expanded);
}
}  // namespace

void setExpandDesc(ExpandDescFunction fn) { expander() = std::move(fn); }

// ==== Reading texts ==================================================================================

OP_ExpressionPtr OP_ReadDescription(const QString& formula)
{
    OP_Parse parser;
    parser.Initialise(formula);
    OP_ExpressionPtr result;
    // The whole text must be taken up: anything left after the description is reported as a syntax
    // error.
    if (!parser.Description(result) || !parser.NextItem(QString()))
        parser.ReportSyntaxError(kEndExpected);
    if (as<OP_Description>(result))
        return result;
    // Bare data: a list gives its items; a single expression stands as the one data item, so that
    // "get a+b" is one column and not the operands a and b.
    OP_ExpressionsPtr data;
    if (as<OP_List>(result)) {
        data = result->Arguments();
    } else {
        data = OP_Expressions::create();
        data->AddFast(result);
    }
    // The null lists become empty ones in OP_FormDescription(), so a bare formula still yields a
    // description with all four lists.
    return OP_FormDescription(data, nullptr, nullptr, nullptr);
}

namespace {

OP_ExpressionPtr opLibReadExpression(OP_Parse& parser, bool whole)
{
    OP_ExpressionPtr result;
    // A description is tried first and must reach the end of the text whatever whole says. The
    // flag matters for a plain expression, which may otherwise stop before the end.
    if (parser.Description(result)) {
        if (!parser.NextItem(QString()))
            parser.ReportSyntaxError(kEndExpected);
        return result;
    }
    if (!parser.Expression(result) || (whole && !parser.NextItem(QString())))
        parser.ReportSyntaxError(kEndExpected);
    return result;
}

}  // namespace

OP_ExpressionPtr OP_ReadExpression(const QString& formula)
{
    OP_Parse parser;
    parser.Initialise(formula);
    return opLibReadExpression(parser, false);
}

OP_ExpressionPtr OP_ReadWholeExpression(const QString& formula, int* faultAt)
{
    // Declared outside the try block so that its position can still be read in the handler.
    OP_Parse parser;
    parser.Initialise(formula);
    try {
        return opLibReadExpression(parser, true);
    } catch (...) {
        if (faultAt) {
            // The parser's position counts from 1 and the text from 0. For "a   )" with position
            // 2, at starts as 1, skips three blanks and stops at 4, the bracket. A fault at the
            // end of the text gives the text's length.
            int at = std::clamp(parser.pos() - 1, 0, int(formula.size()));
            while (at < formula.size() && formula[at] == QLatin1Char(' '))
                ++at;
            *faultAt = at;
        }
        // Passes the same exception on; the handler adds no more than the position.
        throw;
    }
}

// ==== Forming nodes ==================================================================================

OP_VariablePtr OP_FormVariable(const QString& varName)
{
    auto v = OP_Variable::create(varName);
    // No dictionary, or a name it does not hold, is no error: the variable is returned with
    // nothing but its name.
    auto fields = QX_LibGlobals::QX_Fields();
    if (auto f = fields ? fields->item(varName) : nullptr) {
        v->setField(f);
        v->setFormat(f->Format());
        v->setAggrMethod(f->AggrMethod());
    }
    return v;
}

namespace {

// A constant of the value converted to the type (the value as it is when it does not convert).
OP_ConstantPtr typedConstant(const rt::Variant& Value, int dataType)
{
    // The constant starts with the raw value, so a conversion that throws before setValue() leaves
    // it in place.
    auto c = OP_Constant::create(Value);
    // Blank values and negative types are not converted; callers pass -1 when there is no type to
    // apply.
    if (blank(Value) || dataType < 0)
        return c;
    rt::tryRun([&] {
        switch (dataType) {
        case 1: c->setValue(Value.toBool()); break;
        case 3: c->setValue(Value.toInt()); break;
        case 4: c->setValue(Value.toLong()); break;
        case 6: c->setValue(Value.toSingle()); break;
        case 8:
        case 22: c->setValue(rt::Variant(Value.toDate())); break;
        case 10: c->setValue(Value.toString()); break;
        // Type codes without a case of their own are converted to double.
        default: c->setValue(Value.toDouble()); break;
        }
    });
    return c;
}

}  // namespace

OP_ConstantPtr OP_FormConstant(const rt::Variant& Value, int dataType)
{
    auto c = typedConstant(Value, dataType);
    if (blank(Value) || dataType < 0)
        return c;
    // The field made here carries just the type. Blank or untyped constants have returned above
    // without one.
    auto fld = QX_Field::create();
    fld->setDataType(std::int16_t(dataType));
    c->setFld(fld);
    return c;
}

OP_ConstantPtr OP_FormConstantNew(const QX_FieldPtr& fld, const rt::Variant& Value)
{
    // The field given is the constant's: no field of its own is made for the type (a marking of many
    // rows forms a constant per row).
    auto c = typedConstant(Value, fld ? fld->dataType() : -1);
    c->setFld(fld);
    return c;
}

OP_ConstantPtr OP_FormConstantBlank(const QX_FieldPtr& fld)
{
    // A blank is held as an empty pair object and not as an empty text, with the field beside it.
    return OP_Constant::create(rt::Variant(OP_Pair::create()), fld);
}

OP_ConstantPtr OP_FormConstantNonBlank(const QX_FieldPtr& fld)
{
    // This text is what OP_IsValueNonBlank() looks for, in any letter case.
    return OP_Constant::create(rt::Variant(OP_Pair::create(QString(), QStringLiteral("Nonblank"))), fld);
}

OP_RangePtr OP_FormRange(const rt::Variant& Low, const rt::Variant& High)
{
    // The bounds keep their values unconverted and have no field. A blank bound is an open end to
    // CompareRangeBounds() and IsConstantInRange().
    return OP_Range::create(OP_FormConstant(Low, -1), OP_FormConstant(High, -1));
}

OP_ListPtr OP_FormList(const OP_ExpressionsPtr& Data) { return OP_List::create(Data); }

OP_OperationPtr OP_FormFixedItem(const OP_VariablePtr& var, const OP_ExpressionPtr& Values)
{
    // The value side must be a constant, list, range or parameter. A null value side fails here
    // too and is named "Nothing" in the message.
    if (!as<OP_Constant>(Values) && !as<OP_List>(Values) && !as<OP_Range>(Values) && !as<OP_Parameter>(Values)) {
        const QString kind = Values ? Values->className() : QStringLiteral("Nothing");
        rt::raise(12334, QStringLiteral("OP_FormFixedItem"),
                  QStringLiteral("Internal software error (OP_FormFixedItem): wrong type of values (") + kind
                      + QStringLiteral(") specified to restrict field ") + (var ? var->Name() : QString()));
    }
    if (!var)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_FormFixedItem"));
    // Works on a copy, because SetConstantFields() writes the variable's field into the constants
    // and the caller's nodes must keep theirs.
    auto values = Values->Copy();
    SetConstantFields(values, var->Field());
    return OP_Operation::create(OP_Equals, {var->Copy(), values});
}

void SetConstantFields(const OP_ExpressionPtr& expr, const QX_FieldPtr& fld)
{
    if (auto c = as<OP_Constant>(expr)) {
        c->setFld(fld);
        return;
    }
    // Walks down through lists and range bounds, so that nested constants get the same field. A
    // null expression is passed over.
    if (auto args = expr ? expr->Arguments() : nullptr)
        for (const auto& a : *args)
            SetConstantFields(a, fld);
}

OP_ExpressionsPtr OP_FormExpressions(const OP_ExpressionPtr& ex)
{
    auto list = OP_Expressions::create();
    // The item is a copy filed under its own text; a null expression gives an empty collection.
    if (ex)
        list->Add(ex->Copy(), ex->toString());
    return list;
}

OP_DescriptionPtr OP_FormDescription(const OP_ExpressionsPtr& Data, const OP_ExpressionsPtr& Fixed,
                                     const OP_ExpressionsPtr& BreakBy, const OP_ExpressionsPtr& Sort)
{
    // The lists are copied, and a null list becomes an empty one, so readers of the result can
    // loop over its lists without testing them.
    auto copyOf = [](const OP_ExpressionsPtr& l) { return l ? l->Copy() : OP_Expressions::create(); };
    auto d = OP_Description::create();
    d->setData(copyOf(Data));
    d->setFixed(copyOf(Fixed));
    d->setBreakBy(copyOf(BreakBy));
    d->setSort(copyOf(Sort));
    return d;
}

OP_VariablePtr OP_DataMemberToVar(const rt::ObjectPtr& dm)
{
    const QX_FieldPtr field = fieldOfMember(dm);
    const QString name = member(dm, "Name").toString();
    // The dictionary name is preferred for the variable, while the member's own name becomes the
    // column: a member C_1 bound to the field Customer gives Customer with DBName C_1.
    auto v = OP_Variable::create(field ? field->Name() : name);
    v->setField(field);
    v->setDBName(name);
    return v;
}

OP_OperationPtr OP_DataMemberToFixedItem(const rt::ObjectPtr& dm)
{
    auto var = OP_DataMemberToVar(dm);
    // The value is taken as delivered, without conversion to the field's type.
    auto value = OP_Constant::create(member(dm, "Value"), fieldOfMember(dm));
    return OP_Operation::create(OP_Equals, {var, value});
}

// ==== Text and SQL ===================================================================================

QString OP_GetString(const OP_ExpressionPtr& ex) { return ex ? ex->toString() : QString(); }

QString OP_GetSQL(const OP_ExpressionPtr& ex) { return sqlRenderer("OP_GetSQL").toString(ex); }

QString OP_WrapForSQL(int dataType, const rt::Variant& Value)
{
    OP_IToString& renderer = sqlRenderer("OP_WrapForSQL");
    auto c = OP_FormConstant(Value, dataType);
    // Tells whether the value may be written by the rule of its own type. If not, a value that is
    // not blank is written as text.
    bool ownRule = false;
    switch (dataType) {
    case 1: case 3: case 4: case 5: case 6: case 7:
    case 8: case 22: case 25:
        // These types are written bare (numbers, Booleans) or inside date delimiters: a value that
        // did not convert stays text and must not be written as it stands.
        ownRule = !c->Value().isString() && !c->Value().isObject();
        break;
    case 10:
        ownRule = true;
        break;
    default:
        break;
    }
    if (!ownRule && !blank(Value))
        c = OP_FormConstant(Value.isObject() ? rt::Variant(OP_Values::plainText(Value)) : Value, 10);
    return renderer.toString(c);
}

QString OP_DataMemberToSQL(const rt::ObjectPtr& dm)
{
    const QX_FieldPtr field = fieldOfMember(dm);
    if (!field)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_DataMemberToSQL"));
    return OP_WrapForSQL(field->dataType(), member(dm, "Value"));
}

rt::Variant QXLookup(const QString& Field, const QString& Domain, const QString& criteria)
{
    // Criteria that begin with the word (after leading blanks, in any case) follow one blank.
    const bool plain = blankText(criteria) || same(criteria.trimmed().left(5), "WHERE");
    const QString separator = plain ? QStringLiteral(" ") : QStringLiteral(" where ");
    auto query = DB_Query::create();
    query->setSql(QStringLiteral("SELECT ") + Field + QStringLiteral(" FROM ") + Domain + separator + criteria);
    auto db = QX_LibGlobals::DB_Database();
    if (!db)
        rt::raise(rt::errObjectNotSet, QStringLiteral("QXLookup"));
    rt::ObjectPtr rs = db->OpenRecordSet(query, QStringLiteral("QX_RecordSet"));
    // A missing record set and one without rows give the same Null, so the caller cannot tell them
    // apart.
    if (!rs)
        return rt::Variant::null();
    // The record set is read through its published members: EOF, then the first member of Fields.
    if (member(rs, "EOF").toBool())
        return rt::Variant::null();
    const rt::Variant fields = member(rs, "Fields");
    // The first member may be a field object, whose Value is then read, or already the value
    // itself.
    const rt::Variant first = fields.isObject() ? fields.toObject()->item(rt::Variant(1)) : rt::Variant();
    if (first.isObject() && !first.isNothing())
        return member(first.toObject(), "Value");
    return first;
}

// ==== Command parameters =============================================================================

OP_ExpressionsPtr OP_GetParameters(const QString& FunctionName, const QString& commandLine)
{
    const QString source = QStringLiteral("OP_GetParameters");
    auto commands = QX_LibGlobals::QX_Commands();
    rt::ObjectPtr command;
    // An empty name is not looked up but treated as not found, which raises 9200.
    if (commands && !FunctionName.isEmpty() && commands->Exists(FunctionName))
        command = commands->Item(rt::Variant(FunctionName)).toObject();
    if (!command)
        rt::raise(9200, source, QStringLiteral("Command ") + FunctionName + QStringLiteral(" not found"));

    auto parser = OP_Parse::create();
    parser->Initialise(commandLine);
    auto result = OP_Expressions::create();
    rt::CollectionPtr typeList;
    // The library's own command class gives its list directly; another kind of command object is
    // asked for the member by name.
    if (auto definition = std::dynamic_pointer_cast<QX_Command>(command)) {
        typeList = definition->ParmTypes;
    } else {
        const rt::Variant types = member(command, "ParmTypes");
        typeList = types.isObject() ? types.as<rt::Collection>() : nullptr;
    }
    if (!typeList)
        return result;
    int i = 0;
    for (const rt::Variant& type : *typeList) {
        const QString rule = type.toString();
        // The first blank rule ends the list, even if further rules follow it.
        if (blankText(rule))
            break;
        ++i;
        // One empty slot, passed by reference for the rule to put its node in.
        rt::Args args{rt::Variant()};
        bool parsed = false;
        int failure = 0;
        try {
            // The rule's text is the name of a parser method, called by name. Successive rules
            // share one parser, so each goes on where the one before stopped.
            parsed = rt::CallByNameRef(parser, rule.trimmed(), rt::CallType::Method, args).toBool();
        } catch (const rt::RuntimeError& e) {
            // The number is kept so that the error can be raised again with the parameter's
            // position. Exceptions of other types pass through.
            failure = e.number();
        }
        // Rules that read against a field take it first and give their node second.
        const rt::Variant node = args.size() > 1 ? args[1] : args[0];
        auto ex = node.isObject() ? node.as<OP_Expression>() : nullptr;
        if (!parsed || !ex) {
            // Without an error number the parameter counts as missing and raises 13000. Otherwise
            // the rule's own number is raised, with the text read so far.
            if (failure <= 0)
                rt::raise(13000, source,
                          QStringLiteral(" Parameter ") + QString::number(i) + QStringLiteral(" not specified"));
            rt::raise(failure, source,
                      QStringLiteral(" Error parsing parameter ") + QString::number(i) + QStringLiteral(" after ")
                          + commandLine.left(parser->pos()));
        }
        result->AddFast(ex);
        // The separator may be ";" or "," and may be left out; at most one is taken.
        if (!parser->NextItem(QStringLiteral(";")))
            parser->NextItem(QStringLiteral(","));
    }
    return result;
}

// ==== Fixed clauses, values and parameters ===========================================================

OP_ExpressionsPtr OP_NormaliseFixed(const OP_ExpressionsPtr& Fixed, const OP_ExpressionsPtr& Ref)
{
    (void)Ref;
    auto result = OP_Expressions::create();
    if (!Fixed)
        return result;
    auto work = Fixed->Copy();
    for (const auto& item : *work) {
        // Items that are not operations, such as a parameter standing alone, are left out of the
        // result.
        auto op = as<OP_Operation>(item);
        if (!op)
            continue;
        // A restriction can only be an equality; another operator is an internal error.
        if (op->Operator() != OP_Equals)
            rt::raise(12223, QStringLiteral("OP_NormaliseFixed"),
                      QStringLiteral("Internal Error (1) in OP_NormaliseFixed"));
        // The variable's text is the key, so two restrictions on one variable meet here.
        const QString key = OP_Expression::textOf(argument(op, 1));
        auto earlier = result->item(key);
        if (!earlier) {
            result->Add(op, key);
            continue;
        }
        // Restrictions on the same variable must both hold, so their values are intersected: {1,
        // 2, 3} and {2, 3, 4} leave {2, 3}. With nothing in common the item stays with an empty
        // list, which OP_IsFixedValid() refuses.
        auto overlap = OP_OverlapValues(valueSide(op), valueSide(earlier));
        auto merged = OP_Operation::create(OP_Equals, {argument(op, 1), overlap});
        result->Remove(key);
        result->Add(merged, key);
    }
    return result;
}

OP_DescriptionPtr NormaliseDescription(const OP_DescriptionPtr& desc)
{
    if (!desc)
        return nullptr;
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    // A description without a fixed list is left without one; the copy keeps the caller's
    // description unchanged.
    if (copy->position(OP_Description::FixedPos))
        copy->setFixed(OP_NormaliseFixed(copy->Fixed()));
    auto breakBy = OP_Expressions::create();
    breakBy->Append(copy->BreakBy(), true);
    copy->setBreakBy(breakBy);
    return copy;
}

bool OP_IsFixedValid(const OP_ExpressionsPtr& Fixed)
{
    // No restrictions at all are valid.
    if (!Fixed)
        return true;
    for (const auto& item : *Fixed) {
        auto args = item ? item->Arguments() : nullptr;
        if (!args || args->Count() < 2)
            return false;
        auto side = args->item(2);
        if (auto list = as<OP_List>(side)) {
            // An empty list means that merged restrictions had no value in common, so nothing
            // could match.
            if (list->Arguments()->Count() < 1)
                return false;
        } else if (!as<OP_Range>(side) && !as<OP_Constant>(side) && !as<OP_Parameter>(side)) {
            return false;
        }
    }
    return true;
}

namespace {
// An end of a range is open when its value is blank.
bool boundOpen(const OP_ExpressionPtr& bound) { return OP_Values::isBlank(OP_GetValue(bound)); }

OP_ExpressionPtr lowOf(const OP_ExpressionPtr& range) { return argument(range, 1); }
OP_ExpressionPtr highOf(const OP_ExpressionPtr& range) { return argument(range, 2); }
}  // namespace

int CompareRangeBounds(const OP_ExpressionPtr& x, const OP_ExpressionPtr& y, bool isLow)
{
    const bool xOpen = boundOpen(x);
    const bool yOpen = boundOpen(y);
    // An open low end lies below every value and an open high end above every value. Against a
    // bound of 5, an open x gives -1 as a low bound and 1 as a high bound.
    if (xOpen && yOpen)
        return 0;
    if (xOpen)
        return isLow ? -1 : 1;
    if (yOpen)
        return isLow ? 1 : -1;
    auto c = valueCompare(OP_GetValue(x), OP_GetValue(y));
    // Bounds that cannot be compared count as equal.
    if (!c || *c == 0)
        return 0;
    return *c < 0 ? -1 : 1;
}

bool IsConstantInRange(const OP_ExpressionPtr& c, const OP_ExpressionPtr& r)
{
    const rt::Variant value = OP_GetValue(c);
    // A blank lies in no range, not even one open at both ends.
    if (OP_Values::isBlank(value))
        return false;
    const bool lowOpen = boundOpen(lowOf(r));
    const bool highOpen = boundOpen(highOf(r));
    // An open end is unbounded: a range open at both ends holds every value.
    if (!lowOpen && !lessOrEqual(OP_GetValue(lowOf(r)), value))
        return false;
    if (!highOpen && !lessOrEqual(value, OP_GetValue(highOf(r))))
        return false;
    return true;
}

OP_ExpressionPtr OP_OverlapValues(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    // A parameter not yet filled restricts nothing, so the other side is returned as it stands,
    // not wrapped in a list.
    if (as<OP_Parameter>(a))
        return b;
    if (as<OP_Parameter>(b))
        return a;
    const auto itemsA = itemsOf(a);
    const auto itemsB = itemsOf(b);
    // In the cases below the result is a list, even for one value or none. {1, 5..10} with {1..7}
    // gives {1, 5..7}.
    auto result = OP_Expressions::create();
    for (const auto& x : *itemsA) {
        if (as<OP_Constant>(x)) {
            for (const auto& y : *itemsB) {
                const bool match = (as<OP_Constant>(y) && x->Equals(y)) || (as<OP_Range>(y) && IsConstantInRange(x, y));
                if (match) {
                    result->AddFast(x);
                    // One match is enough; going on could add the same constant again for a second
                    // item that holds it.
                    break;
                }
            }
        } else if (as<OP_Range>(x)) {
            // Every item of the other side contributes its part, so that the values common to both
            // restrictions are all kept.
            for (const auto& y : *itemsB) {
                if (as<OP_Constant>(y)) {
                    if (IsConstantInRange(y, x))
                        result->AddFast(y);
                } else if (as<OP_Range>(y)) {
                    // Takes the higher low end and the lower high end. For 1..10 and 5..20 the
                    // comparisons give -1 and -1, so low is 5 and high is 10.
                    auto low = CompareRangeBounds(lowOf(x), lowOf(y), true) >= 0 ? lowOf(x) : lowOf(y);
                    auto high = CompareRangeBounds(highOf(x), highOf(y), false) < 0 ? highOf(x) : highOf(y);
                    // With an end still open there are no two values to compare, and the part is
                    // kept as a range.
                    bool below = boundOpen(low) || boundOpen(high);
                    if (!below) {
                        auto c = valueCompare(OP_GetValue(low), OP_GetValue(high));
                        below = c && *c < 0;
                    }
                    // Ranges that touch leave one constant: 1..5 and 5..9 give low 5 and high 5,
                    // hence 5. Ranges apart, such as 1..3 and 5..9, give low 5 and high 3 and add
                    // nothing.
                    if (below)
                        result->AddFast(OP_Range::create(low, high));
                    else if (low && low->Equals(high))
                        result->AddFast(low->Copy());
                }
            }
        } else {
            // Only constants and ranges can be intersected; another kind of node on the first side
            // is an internal error.
            rt::raise(12233, QStringLiteral("OP_OverlapValues"),
                      QStringLiteral("OP_OverlapValues: Internal software error"));
        }
    }
    return OP_List::create(result);
}

bool OP_ListOfValuesContains(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    // A list gives its own items and a single node a collection of one, so both sides are handled
    // alike.
    auto listItems = [](const OP_ExpressionPtr& side) {
        return as<OP_List>(side) ? side->Arguments() : OP_FormExpressions(side);
    };
    const auto itemsA = listItems(a);
    const auto itemsB = listItems(b);
    // Asks whether every item of b is covered by one item of a. An empty b is contained in
    // anything, and 1..10 is not covered by 1..5 and 5..10 taken together.
    for (const auto& y : *itemsB) {
        bool covered = false;
        if (as<OP_Constant>(y)) {
            for (const auto& x : *itemsA) {
                if ((as<OP_Constant>(x) && x->Equals(y)) || (as<OP_Range>(x) && IsConstantInRange(y, x))) {
                    covered = true;
                    break;
                }
            }
        } else if (as<OP_Range>(y)) {
            for (const auto& x : *itemsA) {
                if (as<OP_Constant>(x)) {
                    auto low = lowOf(y), high = highOf(y);
                    // A constant covers a range when both ends equal it, as with 5..5 and 5.
                    covered = low && high && low->Equals(x) && high->Equals(x);
                } else if (as<OP_Range>(x)) {
                    // The range of a must reach at least as far at both ends: 3..7 lies in 1..10
                    // because the comparisons give 1 and -1.
                    covered = CompareRangeBounds(lowOf(y), lowOf(x), true) >= 0
                              && CompareRangeBounds(highOf(y), highOf(x), false) <= 0;
                }
                if (covered)
                    break;
            }
        }
        // An item that is neither a constant nor a range remains uncovered, so the answer is
        // false.
        if (!covered)
            return false;
    }
    return true;
}

bool OP_IsConstantInList(const OP_ExpressionPtr& a, const OP_ExpressionPtr& b)
{
    // The arguments of b are searched, so a node without arguments contains nothing.
    auto items = b ? b->Arguments() : nullptr;
    if (!items)
        return false;
    const rt::Variant value = OP_GetValue(a);
    for (const auto& item : *items) {
        if (auto c = as<OP_Constant>(item)) {
            // Constants are matched by value; a comparison without an answer, as against Null, is
            // no match.
            auto cmp = valueCompare(c->Value(), value);
            if (cmp && *cmp == 0)
                return true;
        } else if (as<OP_Range>(item) && IsConstantInRange(a, item)) {
            return true;
        }
    }
    return false;
}

rt::Variant OP_GetValue(const OP_ExpressionPtr& X)
{
    if (auto c = as<OP_Constant>(X))
        return c->Value();
    // A list of one item stands for that item, which must then be a constant or a type mismatch is
    // raised. Longer lists, ranges and parameters give Null.
    if (auto list = as<OP_List>(X); list && list->Arguments()->Count() == 1) {
        auto c = as<OP_Constant>(list->Arguments()->item(1));
        if (!c)
            typeMismatch("OP_GetValue");
        return c->Value();
    }
    return rt::Variant::null();
}

rt::Variant OP_GetSoleValue(const OP_ExpressionPtr& ex)
{
    // Unlike OP_GetValue(), this gives Null and raises nothing when the one item is not a
    // constant.
    OP_ExpressionPtr node = ex;
    if (auto list = as<OP_List>(ex); list && list->Arguments()->Count() == 1)
        node = list->Arguments()->item(1);
    auto c = as<OP_Constant>(node);
    // The nonblank marker stands for many values, so it has no sole value.
    if (!c || OP_IsValueNonBlank(c))
        return rt::Variant::null();
    return c->Value();
}

bool OP_IsSoleValue(const OP_ExpressionPtr& ex)
{
    if (as<OP_Constant>(ex))
        return !OP_IsValueNonBlank(ex);
    // Unwraps lists of one item to any depth, whereas OP_GetSoleValue() unwraps one level.
    if (auto list = as<OP_List>(ex); list && list->Arguments()->Count() == 1)
        return OP_IsSoleValue(list->Arguments()->item(1));
    return false;
}

rt::Variant OP_GetSoleValueFromFixed(const OP_ExpressionPtr& ex)
{
    auto args = ex ? ex->Arguments() : nullptr;
    // An item without a value side gives an empty Variant, while a value side without a sole value
    // gives Null.
    if (!args || args->Count() < 2)
        return rt::Variant();
    return OP_GetSoleValue(args->item(2));
}

bool OP_IsValueBlank(const OP_ExpressionPtr& cn)
{
    auto c = as<OP_Constant>(cn);
    return c && OP_Values::isBlank(c->Value());
}

bool OP_IsValueNonBlank(const OP_ExpressionPtr& cn)
{
    auto pair = markerOf(cn);
    return pair && same(OP_Values::plainText(pair->Value()), "NonBlank");
}

rt::CollectionPtr OP_AddValuesFromFixed(rt::CollectionPtr& Values, const OP_ExpressionsPtr& Fixed)
{
    // Values is taken by reference, so a collection made here reaches the caller through the
    // argument as well as the return value.
    if (!Values)
        Values = rt::Collection::create();
    if (!Fixed)
        return Values;
    for (const auto& item : *Fixed) {
        auto var = as<OP_Variable>(argument(item, 1));
        if (!var)
            typeMismatch("OP_AddValuesFromFixed");
        const rt::Variant value = OP_GetSoleValue(valueSide(item));
        // Items restricted to several values, a range, a parameter or the nonblank marker have no
        // sole value and leave no entry.
        if (!value.isNull())
            Values->Add(value, var->Name());
    }
    return Values;
}

bool OP_HasParameter2(const OP_ExpressionPtr& ex)
{
    if (!ex)
        return false;
    if (as<OP_Parameter>(ex))
        return true;
    // Searches the whole tree and stops at the first parameter found, so a parameter inside a list
    // or a range counts too.
    if (auto args = ex->Arguments())
        for (const auto& a : *args)
            if (OP_HasParameter2(a))
                return true;
    return false;
}

namespace {
// The name a parameter on a variable is filled from: its "Reference" entry, else the variable's Name.
QString parameterSourceName(const OP_ParameterPtr& param, const OP_VariablePtr& var)
{
    const auto& props = param->Properties();
    // A "Reference" property redirects the parameter to another name. It may be held as a pair,
    // whose value is the name, or as plain text.
    if (props && props->Exists(QStringLiteral("Reference"))) {
        const rt::Variant ref = props->Item(QStringLiteral("Reference"));
        if (auto pair = ref.isObject() ? ref.as<OP_Pair>() : nullptr)
            return OP_Values::plainText(pair->Value());
        return ref.toString();
    }
    return var ? var->Name() : QString();
}

bool fieldSetHolds(const QX_RelatedPtr& related, const QString& owner, const QString& name)
{
    // A missing relation, or an owner it does not know, counts as not held.
    auto set = related ? related->item(owner) : nullptr;
    return set && set->item(name) != nullptr;
}
}  // namespace

bool OP_HasParameters(OP_DescriptionPtr& desc, const OP_DescriptionPtr& desc2, const OP_ExpressionsPtr& Fixed,
                      bool& inData, bool& inFixed, bool& inBreakBy)
{
    // The second and third flags keep this false to the end; parameters left unfilled in the first
    // pass set inFixed.
    inData = false;
    inFixed = false;
    inBreakBy = false;
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_HasParameters"));
    // The lists are normalised first, so there is one item for each variable and look-ups by name
    // find the merged restriction.
    auto D = OP_NormaliseFixed(desc->Fixed());
    auto G = OP_NormaliseFixed(Fixed);
    auto O = OP_NormaliseFixed(desc2 ? desc2->Fixed() : nullptr);

    for (const auto& item : *D) {
        auto param = as<OP_Parameter>(valueSide(item));
        if (!param)
            continue;
        const QString name = parameterSourceName(param, as<OP_Variable>(argument(item, 1)));
        // Fixed is asked before desc2: with Region as a parameter, Region = 5 in Fixed and Region
        // = 7 in desc2, the value becomes 5. With neither, the parameter stays and inFixed is set.
        if (auto given = G->item(name))
            item->Arguments()->Replace(2, valueSide(given));
        else if (auto other = O->item(name))
            item->Arguments()->Replace(2, valueSide(other));
        else
            inFixed = true;
    }
    bool answer = inFixed;

    OP_ParameterPtr context;
    // Searches the original list, because OP_NormaliseFixed() has dropped from D the items that
    // are not operations, and the context parameter is one of those.
    for (const auto& item : *desc->Fixed())
        if ((context = as<OP_Parameter>(item)))
            break;
    if (context) {
        // From here G holds the restrictions of both sources, with those of Fixed first.
        G->Append(O, false);
        D = OP_NormaliseFixed(D);
        // The first property of the context parameter names the entity; without one, or if the
        // dictionary does not know it, nothing is added.
        const auto& props = context->Properties();
        const QString entityName =
            props && props->Count() > 0 ? OP_Values::plainText(props->Item(rt::Variant(1))) : QString();
        auto fields = QX_LibGlobals::QX_Fields();
        auto entity = fields && !entityName.isEmpty() ? fields->item(entityName) : nullptr;
        if (entity) {
            if (auto given = G->item(entity->Name())) {
                // Zero means not found, since positions count from 1. A restriction on the entity
                // itself replaces the one in D or is added.
                int at = 0;
                for (int i = 1; i <= D->Count() && !at; ++i)
                    if (same(OP_Expression::textOf(argument(D->item(i), 1)), entity->Name()))
                        at = i;
                if (at)
                    D->Replace(at, given);
                else
                    D->AddFast(given);
            } else {
                // Without a restriction on the entity, those on its related fields are taken over
                // instead.
                auto parents = QX_LibGlobals::QX_Parents();
                auto children = QX_LibGlobals::QX_Children();
                for (const auto& item : *G) {
                    auto var = as<OP_Variable>(argument(item, 1));
                    if (!var || as<OP_Parameter>(valueSide(item)))
                        continue;
                    const QString name = var->Name();
                    if (!fieldSetHolds(parents, entity->Name(), name) && !fieldSetHolds(children, entity->Name(), name))
                        continue;
                    // A restriction that the description already has on this variable is kept in
                    // preference to the given one.
                    if (D->ContainsKey(name))
                        continue;
                    bool implied = false;
                    for (const auto& held : *D) {
                        auto heldVar = as<OP_Variable>(argument(held, 1));
                        // Skips a restriction whose variable is a parent of one already held: with
                        // City held and Region among its parents, Region is not added.
                        if (as<OP_Operation>(held) && heldVar && fieldSetHolds(parents, heldVar->Name(), name)) {
                            implied = true;
                            break;
                        }
                    }
                    // Filed under its name, so that the ContainsKey() test sees it for the items
                    // that follow.
                    if (!implied)
                        D->Add(item, name);
                }
            }
        }
        // The answer is worked out again over the finished list, nested parameters included;
        // inFixed keeps what the first pass found.
        answer = OP_HasParameter2(OP_List::create(D));
    }
    // The caller's pointer is given a new description with the filled restrictions; the other
    // three lists carry over.
    desc = OP_FormDescription(desc->Data(), D, desc->BreakBy(), desc->Sort());
    return answer;
}

OP_DescriptionPtr OP_RemoveParameters(const OP_DescriptionPtr& desc)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_RemoveParameters"));
    auto fixed = OP_NormaliseFixed(desc->Fixed());
    // Runs from the end, so that a removal does not shift the items still to be visited.
    for (int i = fixed->Count(); i >= 1; --i)
        if (as<OP_Parameter>(valueSide(fixed->item(i))))
            fixed->Remove(i);
    return OP_FormDescription(desc->Data(), fixed, desc->BreakBy(), desc->Sort());
}

OP_DescriptionPtr OP_FormAvailable(const OP_DescriptionPtr& op, const rt::CollectionPtr& Parameters)
{
    // No parameter collection gives a null description, whereas an empty collection gives one
    // without restrictions or break-by items.
    if (!Parameters)
        return nullptr;
    if (!op)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_FormAvailable"));
    auto fixed = OP_Expressions::create();
    for (const auto& item : *op->Fixed()) {
        auto var = as<OP_Variable>(argument(item, 1));
        if (!var)
            typeMismatch("OP_FormAvailable");
        // Restrictions and break-by variables are kept if the collection holds them; data and sort
        // pass through unchanged.
        if (Parameters->Exists(var->toString()))
            fixed->AddFast(item);
    }
    auto breakBy = OP_Expressions::create();
    for (const auto& item : *op->BreakBy()) {
        auto var = as<OP_Variable>(item);
        if (!var)
            typeMismatch("OP_FormAvailable");
        if (Parameters->Exists(var->Name()))
            breakBy->AddFast(var);
    }
    return OP_FormDescription(op->Data(), fixed, breakBy, op->Sort());
}

// ==== Variables, column names, captions and rewrites =================================================

void OP_GetListOfVariables(const OP_ExpressionPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll, bool ExpandVars)
{
    if (!expr || !Vars)
        return;
    if (auto v = as<OP_Variable>(expr)) {
        // With refAll the nodes themselves are collected, repeats included, so a caller can write
        // to them. Otherwise copies are collected, keyed by their text.
        if (refAll) {
            // A formula is entered when the variable has neither a computing SQL nor a column
            // name; with either, the variable itself is collected.
            if (ExpandVars && v->expr() && blankText(v->ComputeExpr()) && blank(v->DBName()))
                OP_GetListOfVariables(v->expr(), Vars, refAll, ExpandVars);
            else
                Vars->AddFast(v);
        } else {
            Vars->Add(v->Copy(), v->toString());
        }
        return;
    }
    auto args = expr->Arguments();
    if (!args)
        return;
    if (auto op = as<OP_Operation>(expr)) {
        const QString name = op->FunctionName();
        if (same(name, "Details")) {
            // Starts at 2 to pass over the function's name, and leaves the formulas of the
            // variables below unopened.
            for (int i = 2; i <= args->Count(); ++i)
                OP_GetListOfVariables(args->item(i), Vars, refAll, false);
            return;
        }
        if (same(name, "share")) {
            // Just the shared expression is searched; the variables of the "by" clause in argument
            // 3 are not collected.
            OP_GetListOfVariables(args->item(2), Vars, refAll, false);
            return;
        }
    }
    // Loops over a copy of the items, so the loop is not upset if Vars is the collection being
    // read.
    const auto items = args->items();
    for (const auto& a : items)
        OP_GetListOfVariables(a, Vars, refAll, ExpandVars);
}

void OP_GetListOfVariablesM(const OP_ExpressionsPtr& expr, const OP_ExpressionsPtr& Vars, bool refAll, bool ExpandVars)
{
    if (!expr)
        return;
    const auto items = expr->items();
    for (const auto& e : items)
        OP_GetListOfVariables(e, Vars, refAll, ExpandVars);
}

OP_VariablePtr OP_GetVariable(const OP_ExpressionPtr& X) { return as<OP_Variable>(X); }

QString OP_FunctionName(const OP_ExpressionPtr& ex)
{
    auto op = as<OP_Operation>(ex);
    return op ? op->FunctionName() : QString();
}

namespace {
// The register of column names of the current extraction, made on first use.
rt::CollectionPtr namesRegister()
{
    auto resources = QX_LibGlobals::QX_Resources();
    // The register lives in the global resources, so column names stay distinct across
    // descriptions for as long as those resources are kept.
    if (!resources) {
        resources = rt::Collection::create();
        QX_LibGlobals::setQX_Resources(resources);
    }
    const QString key = QStringLiteral("Names");
    if (resources->Exists(key)) {
        const rt::Variant names = resources->Item(rt::Variant(key));
        if (auto c = names.isObject() ? names.as<rt::Collection>() : nullptr)
            return c;
        // An entry under this key that is not a collection is dropped and replaced by a new
        // register.
        resources->Remove(rt::Variant(key));
    }
    auto names = rt::Collection::create(rt::Collection::Policy::Lenient);
    resources->Add(rt::Variant(names), key);
    return names;
}
}  // namespace

void OP_AssignFieldNames(const OP_DescriptionPtr& desc, bool numbered)
{
    if (!desc)
        return;
    auto outputs = OP_Expressions::create();
    // Collects the nodes themselves, so the column names set below land in the description.
    OP_GetListOfVariablesM(desc->BreakBy(), outputs, true, false);
    // Positions 1 to n are break-by variables, those after n come from the data.
    const int n = outputs->Count();
    OP_GetListOfVariablesM(desc->Data(), outputs, true, false);

    auto names = namesRegister();
    // Names already given are registered before new ones are made, so that a new name cannot clash
    // with a column further down the list.
    for (const auto& ex : *outputs) {
        auto v = as<OP_Variable>(ex);
        if (v && !blank(v->DBName()))
            names->Add(v->DBName(), OP_Values::plainText(v->DBName()));
    }
    auto breakBy = desc->BreakBy();
    for (int i = 1; i <= outputs->Count(); ++i) {
        auto v = as<OP_Variable>(outputs->item(i));
        if (!v)
            continue;
        // A plain data variable that repeats a break-by variable takes its column name. The
        // break-by variables come first in this loop, so theirs is already set.
        if (i > n && !v->expr() && blank(v->DBName())) {
            if (auto b = as<OP_Variable>(breakBy->item(v->Name())))
                v->setDBName(b->DBName());
        }
        if (blank(v->DBName())) {
            // For Sales the numbered names run Sales_1, Sales_2 and so on; otherwise Sales is
            // tried first, then Sales_1.
            QString candidate = numbered ? v->Name() + QStringLiteral("_1") : v->Name();
            for (int k = numbered ? 2 : 1; names->Exists(candidate); ++k)
                candidate = v->Name() + QLatin1Char('_') + QString::number(k);
            names->Add(rt::Variant(candidate), candidate);
            v->setDBName(candidate);
        }
        // From here the variable is computed by reading its column, so an earlier ComputeExpr is
        // replaced.
        v->setComputeExpr(OP_Values::plainText(v->DBName()));
    }

    auto keyed = OP_Expressions::create();
    for (const auto& ex : *outputs)
        if (ex)
            keyed->Add(ex, ex->toString());
    // Sort variables are separate nodes, so they are given the column name of the output variable
    // with the same name. A sort variable that is not among the outputs is left alone.
    auto takeName = [&](const OP_ExpressionPtr& item) {
        auto v = as<OP_Variable>(item);
        auto out = v ? as<OP_Variable>(keyed->item(v->Name())) : nullptr;
        if (out)
            v->setDBName(out->DBName());
    };
    for (const auto& item : *desc->Sort()) {
        // A sort item is a variable or a direction call ("x DESC") over one.
        if (auto op = as<OP_Operation>(item); op && op->Operator() == OP_Function)
            takeName(argument(op, 2));
        else
            takeName(item);
    }
}

QString OP_GetCaption(const OP_ExpressionPtr& ex)
{
    // The scope object keeps caption mode on for this call and ends it on each way out, an
    // exception included.
    OP_PrintModes::CaptionScope scope;
    try {
        return ex ? ex->toString() : QString();
    } catch (const std::exception&) {
        // A caption is for display, so a standard exception while building it gives an empty text
        // instead of an error.
        return QString();
    }
}

QString OP_GetCaptionM(const OP_ExpressionsPtr& expr)
{
    QString out;
    if (!expr)
        return out;
    for (const auto& item : *expr) {
        // The comma depends on the text so far, so blank captions at the start do not leave a
        // leading separator.
        if (!blankText(out))
            out += QStringLiteral(", ");
        out += OP_GetCaption(item);
    }
    return out;
}

QString OP_GetFullDetails(const OP_ExpressionPtr& ex)
{
    // Full details mode makes variables print their WITH lists; as with captions, a standard
    // exception yields an empty text.
    OP_PrintModes::FullDetailsScope scope;
    try {
        return ex ? ex->toString() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

QString OP_GetFullDetailsM(const OP_ExpressionsPtr& ex)
{
    OP_PrintModes::FullDetailsScope scope;
    try {
        return ex ? ex->toString() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

OP_ExpressionsPtr OP_GetFieldsList(const OP_DescriptionPtr& expr)
{
    auto result = OP_Expressions::create();
    if (!expr)
        return result;
    for (const auto& item : *expr->Data()) {
        // A nested description is replaced by its own fields, to any depth. The items are the
        // original nodes, not copies.
        if (auto nested = as<OP_Description>(item))
            result->Append(OP_GetFieldsList(nested), false);
        else
            result->AddFast(item);
    }
    return result;
}

OP_DescriptionPtr OP_GridDesc(const OP_DescriptionPtr& ReqDesc)
{
    if (!ReqDesc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_GridDesc"));
    auto data = OP_Expressions::create();
    // The break-by variables become the first columns, filed under their text so that the data
    // loop can find them.
    OP_GetListOfVariablesM(ReqDesc->BreakBy(), data, false, false);
    for (const auto& item : *ReqDesc->BreakBy())
        if (item)
            data->Add(item, item->toString());
    for (const auto& item : *ReqDesc->Data()) {
        auto v = as<OP_Variable>(item);
        // A data variable already shown as a break-by column is left out, so the column does not
        // appear twice.
        if (v && data->ContainsKey(v->Name()))
            continue;
        data->AddFast(item);
    }
    return OP_FormDescription(data, ReqDesc->Fixed(), ReqDesc->BreakBy(), ReqDesc->Sort());
}

OP_DescriptionPtr OP_ExpandDetails(const OP_DescriptionPtr& desc)
{
    if (!desc)
        return desc;
    auto data = desc->Data();
    // The rewrite applies when a Details call is the one data item; otherwise the same pointer
    // comes back, not a copy.
    if (data->Count() != 1 || !same(OP_FunctionName(data->item(1)), "Details"))
        return desc;
    auto call = data->item(1)->Arguments();
    auto items = OP_Expressions::create();
    // Argument 1 is the name and 2 the variable, so the items begin at 3. Data "v Details (a, b)"
    // broken by c becomes data a and b broken by c and v.
    for (int i = 3; i <= call->Count(); ++i)
        items->AddFast(call->item(i));
    auto breakBy = OP_Expressions::create();
    OP_GetListOfVariablesM(desc->BreakBy(), breakBy, false, false);
    if (auto v = call->item(2))
        breakBy->Add(v, v->toString());
    return OP_FormDescription(items, desc->Fixed(), breakBy, desc->Sort());
}

OP_DescriptionPtr OP_ExpandDesc2(const OP_DescriptionPtr& desc, const rt::CollectionPtr& positions)
{
    if (!desc)
        rt::raise(rt::errObjectNotSet, QStringLiteral("OP_ExpandDesc2"));
    auto data = desc->Data();
    if (data->Count() < 1)
        rt::raise(rt::errSubscript, QStringLiteral("OP_ExpandDesc2"));
    auto first = data->item(1);
    // The form of the first data item decides which of the rewrites applies. A nested description
    // gives its data in place of the outer data, and its restrictions and break-by items join the
    // outer ones.
    if (auto nested = as<OP_Description>(first)) {
        auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
        copy->setData(nested->Data()->Copy());
        copy->Fixed()->Append(nested->Fixed()->Copy(), false);
        copy->BreakBy()->Append(nested->BreakBy()->Copy(), false);
        return copy;
    }
    if (auto v = as<OP_Variable>(first); v && v->expr()) {
        auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
        auto formula = v->expr();
        // A first variable with another kind of formula gives an unchanged copy, and no positions
        // are recorded.
        if (OP_FunctionName(formula) != QLatin1String("@"))
            return copy;
        // The arguments of an "@" call are its name, the variable and the fixed clause.
        auto atFixed = itemsOf(argument(formula, 3));
        auto newData = OP_Expressions::create();
        auto firstCopy = std::static_pointer_cast<OP_Variable>(v->Copy());
        // Without its formula the copy is read as a plain variable; the restriction it held moves
        // to the description.
        firstCopy->setExpr(nullptr);
        newData->AddFast(firstCopy);
        // Starts from the clause of the "@" and adds the description's own restrictions;
        // OP_NormaliseFixed() below intersects those on the same variable.
        auto merged = atFixed->Copy();
        merged->Append(desc->Fixed()->Copy(), false);
        if (positions)
            positions->Add(rt::Variant(1));
        for (int i = 2; i <= data->Count(); ++i) {
            auto later = as<OP_Variable>(data->item(i));
            if (!later)
                typeMismatch("OP_ExpandDesc2");
            // A variable without a formula has an empty function name and is passed over here as
            // well.
            if (OP_FunctionName(later->expr()) != QLatin1String("@"))
                continue;
            // Variables with the same fixed clause can share one description. If items 1 and 3
            // agree and 2 differs, the new data holds 1 and 3 and positions receives 1 and 3.
            if (!itemsOf(argument(later->expr(), 3))->Equals(atFixed))
                continue;
            auto laterCopy = std::static_pointer_cast<OP_Variable>(later->Copy());
            laterCopy->setExpr(nullptr);
            newData->AddFast(laterCopy);
            if (positions)
                positions->Add(rt::Variant(i));
        }
        copy->setData(newData);
        copy->setFixed(OP_NormaliseFixed(merged));
        return copy;
    }
    // Here the first item is plain, so the variables with formulas are dropped and the rest kept.
    auto kept = OP_Expressions::create();
    for (const auto& item : *data) {
        auto var = as<OP_Variable>(item);
        if (!(var && var->expr()))
            kept->AddFast(item);
    }
    // With nothing dropped the caller's own description is returned, not a copy.
    if (kept->Count() == data->Count())
        return desc;
    auto copy = std::static_pointer_cast<OP_Description>(desc->Copy());
    copy->setData(kept->Copy());
    return copy;
}

OP_ExpressionsPtr OP_SubList(const OP_ExpressionsPtr& expr, int posFrom, int posTo)
{
    auto result = OP_Expressions::create();
    if (!expr)
        return result;
    // The limits are cut to the list: 0 to 99 on three items gives items 1 to 3, and a start
    // beyond the end gives an empty list.
    for (int i = std::max(posFrom, 1); i <= std::min(posTo, expr->Count()); ++i)
        result->AddFast(expr->item(i));
    return result;
}

rt::Variant OP_Compute(const OP_ExpressionPtr& formula, const rt::CollectionPtr& Values)
{
    const QString source = QStringLiteral("OP_Compute");
    if (auto op = as<OP_Operation>(formula)) {
        const auto args = op->Arguments();
        switch (op->Operator()) {
        case OP_Plus: {
            // Starts from 0, as the product below starts from 1, so that any number of operands
            // can be folded in.
            rt::Variant sum(0);
            for (const auto& a : *args)
                sum = rt::add(sum, OP_Compute(a, Values));
            return sum;
        }
        case OP_Multiply: {
            rt::Variant product(1);
            for (const auto& a : *args)
                product = rt::multiply(product, OP_Compute(a, Values));
            return product;
        }
        case OP_Minus:
            // Minus negates its one operand, and Divide gives the reciprocal of its one operand:
            // 6/4 is computed as Multiply(6, Divide(4)), which is 6 * 0.25 = 1.5.
            return rt::negate(OP_Compute(args->item(1), Values));
        case OP_Divide: {
            // No value for a division by zero or by nothing: Null, which carries through the rest.
            const rt::Variant x = OP_Compute(args->item(1), Values);
            if (blank(x))
                return rt::Variant::null();
            auto zero = valueCompare(x, rt::Variant(0));
            if (zero && *zero == 0)
                return rt::Variant::null();
            return rt::divide(rt::Variant(1), x);
        }
        default:
            // Other operators, function calls among them, have no rule here and raise an error.
            rt::raise(12343, source,
                      QStringLiteral("Error computing ") + op->toString() + QStringLiteral(": operation not supported"));
        }
    }
    if (auto v = as<OP_Variable>(formula)) {
        rt::Variant value = rt::Variant::null();
        if (Values && Values->Exists(v->Name()))
            value = Values->Item(rt::Variant(v->Name()));
        // A name that is missing and one whose value is Null are treated alike: both raise 10201.
        if (value.isNull())
            rt::raise(10201, source,
                      QStringLiteral("Value for variable ") + v->Name() + QStringLiteral(" not specified"));
        return value;
    }
    // Reached by nodes that are neither operations nor variables, and by a null formula, which the
    // message calls "Nothing".
    rt::raise(12343, source,
              QStringLiteral("Error computing ") + OP_Expression::textOf(formula) + QStringLiteral(": ")
                  + (formula ? formula->className() : QStringLiteral("Nothing")) + QStringLiteral(" not supported"));
}

void OP_ValidateExpression(const OP_ExpressionPtr& expr)
{
    auto vars = OP_Expressions::create();
    // Collects the expression's own variable nodes, so the fields set below stay bound in the
    // expression after the check.
    OP_GetListOfVariables(expr, vars, true, false);
    auto fields = QX_LibGlobals::QX_Fields();
    for (const auto& item : *vars) {
        auto v = as<OP_Variable>(item);
        auto f = fields ? fields->item(v->Name()) : nullptr;
        // The name "share" is let through without a field; any other unknown name is an error, as
        // is every other name when there is no dictionary.
        if (!f && !same(v->Name(), "share"))
            rt::raise(13333, QStringLiteral("OP_ValidateExpression"),
                      QStringLiteral("Error in OP_Expression ") + OP_Expression::textOf(expr) + QStringLiteral(": field ")
                          + v->Name() + QStringLiteral(" unknown"));
        v->setField(f);
    }
}

OP_ExpressionsPtr OP_GetNoTTLbyList(const OP_DescriptionPtr& desc)
{
    auto result = OP_Expressions::create();
    if (!desc)
        return result;
    OP_ExpressionsPtr outputList;
    OP_ExpressionsPtr expandedBreakBy;
    OP_DescriptionPtr expanded;
    // The expander fills the three results, and the output list is what the candidates are drawn
    // from.
    expand(desc, outputList, expandedBreakBy, expanded, "OP_GetNoTTLbyList");

    auto candidates = OP_Expressions::create();
    // Collected twice, first as they stand and then with formulas opened, so that both a computed
    // variable and the variables inside its formula are examined.
    OP_GetListOfVariablesM(outputList, candidates, true, false);
    OP_GetListOfVariablesM(outputList, candidates, true, true);

    auto inExpansionBreakBy = [&](const QString& name) {
        if (!expandedBreakBy)
            return false;
        for (const auto& b : *expandedBreakBy) {
            auto v = as<OP_Variable>(b);
            if (v && v->Name().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    auto holds = [](const OP_ExpressionsPtr& list, const QString& name) {
        if (!list)
            return false;
        for (const auto& item : *list)
            if (OP_Expression::textOf(item).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };

    for (const auto& bItem : *desc->BreakBy()) {
        auto b = as<OP_Variable>(bItem);
        if (!b)
            continue;
        for (const auto& wItem : *candidates) {
            auto w = as<OP_Variable>(wItem);
            // Field() binds the dictionary field if need be, which lets AggrMethod() below take
            // the field's method when the variable has none.
            auto f = w ? w->Field() : nullptr;
            if (!f || inExpansionBreakBy(w->Name()))
                continue;
            if (same(w->AggrMethod(), "NONE")) {
                // One variable with the method NONE brings in the whole break-by list, whichever b
                // is being looked at.
                for (const auto& all : *desc->BreakBy())
                    if (all)
                        result->Add(all, all->toString());
            } else if (holds(f->BreakBy(), b->Name()) || holds(f->NoTTLBy(), b->Name())) {
                // Otherwise b is added when the candidate's field names it in its BreakBy or
                // NoTTLBy list.
                result->Add(b->Copy(), b->Name());
            }
        }
    }
    return result;
}

OP_ExpressionsPtr OP_DescriptionOutputVariables(const OP_DescriptionPtr& desc)
{
    auto all = OP_Expressions::create();
    if (!desc)
        return all;
    for (const auto& item : *desc->BreakBy())
        if (item)
            all->Add(item, item->toString());
    // Items 1 to n are the break-by part; the repeats looked for below are data items after n.
    const int n = all->Count();
    for (const auto& item : *desc->Data()) {
        // Nested descriptions are flattened to their own outputs and lists to their items, so the
        // result is one level deep.
        if (auto nested = as<OP_Description>(item))
            all->Append(OP_DescriptionOutputVariables(nested), false);
        else if (as<OP_List>(item))
            all->Append(item->Arguments(), false);
        else
            all->AddFast(item);
    }

    // A repeat has the same name and either no formula on both sides or equal formulas. The same
    // name with a different formula is another output and stays.
    auto repeatsBreakBy = [&](const OP_VariablePtr& v) {
        for (int i = 1; i <= n; ++i) {
            auto b = as<OP_Variable>(all->item(i));
            if (!b || b->Name().compare(v->Name(), Qt::CaseInsensitive) != 0)
                continue;
            if (!b->expr() && !v->expr())
                return true;
            if (b->expr() && v->expr() && b->expr()->Equals(v->expr()))
                return true;
        }
        return false;
    };
    auto result = OP_Expressions::create();
    for (int i = 1; i <= all->Count(); ++i) {
        auto item = all->item(i);
        auto v = as<OP_Variable>(item);
        if (!v) {
            result->AddFast(item);
            continue;
        }
        if (i > n && repeatsBreakBy(v))
            continue;
        // Variables are filed under their column names, so look-ups by column need the DBName to
        // have been set beforehand. Other items carry no key.
        result->Add(v, OP_Values::plainText(v->DBName()));
    }
    return result;
}

void ExpandDescOutput(const OP_DescriptionPtr& desc, OP_ExpressionsPtr& outputList, OP_DescriptionPtr& expanded)
{
    // The expander also returns the break-by variables, which this caller does not pass on.
    OP_ExpressionsPtr breakByVars;
    expand(desc, outputList, breakByVars, expanded, "ExpandDescOutput");
}

}  // namespace modOPLib
