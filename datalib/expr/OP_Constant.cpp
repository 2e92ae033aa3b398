/*
 * Copies, compares and prints a literal value, and opens it to access by name. Printing is a chain
 * of tests in which the first match ends the work: global reference, blank, held pair, the field's
 * type, then the value's own type, so the order of the tests decides the text. The caption mode is
 * read anew at each print, so one node can give two different texts.
 */
#include "datalib/expr/OP_Constant.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_IToString.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_PrintModes.h"
#include "datalib/expr/OP_Values.h"
#include "platform/runtime/Locale.h"
#include <cmath>

OP_ExpressionPtr OP_Constant::Copy() const
{
    auto c = create(value_, fld_);
    // create leaves the name empty; without this line the copy of a %%name%% constant would print
    // its present value instead of the reference.
    c->globalName_ = globalName_;
    return c;
}

bool OP_Constant::Equals(const OP_ExpressionPtr& ex) const
{
    auto other = std::dynamic_pointer_cast<OP_Constant>(ex);
    if (!other)
        return false;
    // Blankness is settled before compare is asked, so a blank never equals a non-blank. The field
    // and the global's name take no part in equality.
    if (OP_Values::isBlank(value_) != OP_Values::isBlank(other->value_))
        return false;
    auto c = OP_Values::compare(value_, other->value_);
    // An empty result from compare counts as unequal.
    return c && *c == 0;
}

QString OP_Constant::toString() const
{
    QString out;
    printTo(out);
    return out;
}

void OP_Constant::printTo(QString& out) const
{
    const bool caption = OP_PrintModes::captionMode();
    // In caption mode the reference is passed over and the value itself is printed.
    if (!globalName_.isEmpty() && !caption) {
        out += QLatin1String("%%");
        out += globalName_;
        out += QLatin1String("%%");
        return;
    }
    if (OP_Values::isBlank(value_)) {
        out += QLatin1String("Blank");
        return;
    }
    if (value_.isObject()) {
        // An object of another class falls through to the tests below.
        if (auto pair = std::dynamic_pointer_cast<OP_Pair>(value_.toObject())) {
            out += OP_Values::plainText(pair->Value());
            return;
        }
    }
    if (fld_ && fld_->dataType() == 22) {
        // A hidden field leaves out untouched, but in caption mode only; otherwise visibility is
        // not looked at.
        if (caption && !fld_->Visible())
            return;
        out += Proc::FormatDuration(value_, fld_->Format(), Proc::Flavour::DataLibrary);
        return;
    }
    if (fld_ && caption) {
        if (!fld_->Visible())
            return;
        if (auto renderer = QX_LibGlobals::QX_GetCaptionObj()) {
            // shared_from_this is const here, hence the cast. It needs a node owned by a
            // shared_ptr, as create makes it.
            out += renderer->toString(std::static_pointer_cast<OP_Expression>(
                std::const_pointer_cast<rt::Object>(shared_from_this())));
            return;
        }
    }
    if (fld_ && fld_->dataType() == 8 && value_.isDate()) {
        // A serial of 3 is a whole day and gets the short form; 3.5 carries a time and goes to
        // formatDate, and so does 0.
        const rt::DateValue d = value_.toDate();
        // A date with a time of day keeps it, so that the text reads back to the same value.
        if (d.serial == std::floor(d.serial) && d.serial != 0)
            OP_Values::appendShortDate(d, out);
        else
            out += rt::Locale::current().formatDate(d);
        return;
    }
    if (value_.isString()) {
        OP_Values::appendQuoted(std::get<QString>(value_.raw()), out);
        return;
    }
    if (value_.isBool()) {
        out += value_.toBool() ? QLatin1String("Yes") : QLatin1String("No");
        return;
    }
    OP_Values::appendPlainText(value_, out);
}

const rt::MemberTable* OP_Constant::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using C = OP_Constant;
        // Assigning by name goes through setValue, so it also drops the global's name.
        t.property<C>("Value", [](C& s) { return s.Value(); }, [](C& s, const rt::Variant& v) { s.setValue(v); });
        t.property<C>("fld", [](C& s) { return s.fld() ? rt::Variant(s.fld()) : rt::Variant::nothing(); },
                      [](C& s, const rt::Variant& v) { s.setFld(v.as<QX_Field>()); });
        return t;
    }();
    return &table;
}
