/*
 * Holds a collection of file expressions plus three plain texts. create gives a new object an
 * empty collection, which Copy and Initialise replace with a deep copy, so specs made this way
 * share no file nodes. The member table extends the base node's contract with the texts and
 * Initialise for calls by name.
 */
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_Expressions.h"

OP_FileSpecPtr OP_FileSpec::create()
{
    auto f = std::make_shared<OP_FileSpec>();
    // Copy, Equals and toString use files_ without a null check, so it must be set before the
    // object is handed out.
    f->files_ = OP_Expressions::create();
    return f;
}

void OP_FileSpec::Initialise(const OP_ExpressionsPtr& fileList)
{
    files_ = fileList ? fileList->Copy() : OP_Expressions::create();
}

OP_ExpressionPtr OP_FileSpec::Copy() const
{
    auto f = create();
    f->files_ = files_->Copy();
    f->fileType_ = fileType_;
    f->pattern_ = pattern_;
    f->path_ = path_;
    return f;
}

// Only the file lists are compared; pattern, fileType and path play no part.
bool OP_FileSpec::Equals(const OP_ExpressionPtr& ex) const { return ex && files_->Equals(ex->Arguments()); }

QString OP_FileSpec::toString() const { return QLatin1Char('(') + files_->toString() + QLatin1Char(')'); }

const rt::MemberTable* OP_FileSpec::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t(OP_Expression::contractTable());
        using F = OP_FileSpec;
        t.property<F>("pattern", [](F& s) { return rt::Variant(s.pattern()); },
                      [](F& s, const rt::Variant& v) { s.setPattern(v.toString()); });
        t.property<F>("fileType", [](F& s) { return rt::Variant(s.fileType()); },
                      [](F& s, const rt::Variant& v) { s.setFileType(v.toString()); });
        t.property<F>("path", [](F& s) { return rt::Variant(s.path()); },
                      [](F& s, const rt::Variant& v) { s.setPath(v.toString()); });
        t.method<F>("Initialise", [](F& s, rt::Args& a) {
            s.Initialise(a.value(0).as<OP_Expressions>());
            return rt::Variant();
        });
        return t;
    }();
    return &table;
}
