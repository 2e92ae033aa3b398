/*
 * Translates a statement of the old dialect into SQLite's in a single walk over the tokens,
 * writing output while reading. There is no syntax tree: an operand is known by the offset where
 * its text begins in the output plus a guess at its type, and an operator that SQLite treats
 * differently replaces the text from that offset on. Clauses are read by one loop, which calls the
 * expression parser, which calls the loop again for each bracket. Tokens, position and output are
 * shared by all steps, and a trial that fails restores both position and output. Most grammar
 * errors are passed through for SQLite to report.
 */
#include "platform/dao/JetSqlRewriter.h"

#include "platform/dao/JetDate.h"
#include "platform/dao/JetLexer.h"
#include "platform/runtime/RuntimeError.h"

#include <cstring>

namespace dao {

namespace {

using Token = JetLexer::Token;
using Kind = JetLexer::Kind;

// What the rewriter knows about the value of an operand: enough to keep plain SQL where it gives
// the old engine's answer and to call a function where it does not.
enum class Val : unsigned char {
    Other,    // unknown: a column, a parameter, a function of unknown type
    Numeric,  // certainly a number (arithmetic, numeric functions)
    NumLit,   // a number written in the statement (or True/False)
    StrLit,   // one string literal
    StrExpr,  // a text computed in the statement (&, text functions)
    DateLit,  // a #date# literal
    // Counts as a number for + and -, but not as a literal that keeps a concatenation from being
    // Null.
    NullLit,
    Bool,     // a comparison or a logical operation
};

// Null is included because plain + and - in SQLite already give Null for it. Bool is left out, so
// a condition used in a sum goes through the call.
bool isNumeric(Val v)
{
    return v == Val::Numeric || v == Val::NumLit || v == Val::NullLit;
}

// Jet precedence, loosest first.
enum Prec : int {
    PrecOr = 1,
    PrecAnd = 2,
    PrecNot = 3,
    PrecCompare = 4,
    PrecConcat = 5,
    PrecAdd = 6,
    PrecMod = 7,
    PrecIntDiv = 8,
    PrecMul = 9,
    PrecUnary = 10,
    PrecPow = 11,
};

// How expr treats an operator, not which one it is: And, Or, Xor, Eqv and Imp share Logic, and the
// six comparisons share Compare.
enum class Bin { None, Logic, Compare, Is, Like, In, Between, Concat, Add, Sub, Mod, IntDiv, Mul, Div, Pow };

// Doubles quotes inside the name, so a"b becomes "a""b" and cannot end the identifier early.
QString quoteName(const QString& name)
{
    QString s;
    s.reserve(name.size() + 2);
    s += u'"';
    for (QChar c : name) {
        s += c;
        if (c == u'"')
            s += u'"';
    }
    s += u'"';
    return s;
}

// The same doubling for a text literal: it's becomes 'it''s'.
QString quoteString(const QString& value)
{
    QString s;
    s.reserve(value.size() + 2);
    s += u'\'';
    for (QChar c : value) {
        s += c;
        if (c == u'\'')
            s += u'\'';
    }
    s += u'\'';
    return s;
}

// Functions whose result is always a number or always a text, by lower-case name.
bool nameIn(const QString& lower, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (lower == QLatin1String(n))
            return true;
    return false;
}

// Judges by name alone. A function not listed gives Other, the cautious answer: Len(x) + 1 stays
// plain SQL, while F(x) + 1 turns into a JetAdd call.
Val functionResult(const QString& lower)
{
    if (nameIn(lower, {"count", "sum", "avg", "clng", "cint", "cdbl", "csng", "ccur", "round", "abs",
                       "sgn", "val", "len", "instr", "year", "month", "day", "hour", "minute", "second", "weekday",
                       "datediff", "datepart", "stdev", "stdevp", "var", "varp", "isnull"}))
        return Val::Numeric;
    if (nameIn(lower, {"left", "right", "mid", "ucase", "lcase", "trim", "ltrim", "rtrim", "format", "cstr", "space"}))
        return Val::StrExpr;
    return Val::Other;
}

}  // namespace

// Offsets held by a caller stay valid because the parsing of a later operand changes only text at
// or after that operand's own start. A new step that edits earlier text would break the offsets of
// the callers above it.
class JetSqlRewriter::Parser {
public:
    // Keeps a view and two references, so source, tokens and result must outlive the parser. The
    // token list must end with its End token.
    Parser(QStringView src, const QVector<Token>& toks, Result& res) : src_(src), toks_(toks), res_(res)
    {
        out_.reserve(src.size() + src.size() / 2 + 16);
    }

    void run()
    {
        sequence(true, false);
        res_.sql = std::move(out_);
    }

private:
    struct Operand {
        // An offset rather than a copy of the text, since the text may still be rewritten in
        // place.
        int start = 0;  // where the operand's text (with its leading blanks) begins in out_
        Val kind = Val::Other;
        // Brackets do not pass this on, so ("a*") is of kind StrLit but has no token here.
        int strTok = -1;  // the String token when the operand is exactly one literal
    };

    QStringView src_;
    const QVector<Token>& toks_;
    Result& res_;
    QString out_;
    // Index of the token to be read next; it stops at the End token and never passes it.
    int pos_ = 0;

    const Token& cur() const { return toks_[pos_]; }
    const Token& peek(int n = 1) const
    {
        // Looking past the end gives the End token again, so callers can look several tokens ahead
        // without a check.
        const int i = pos_ + n;
        return toks_[i < toks_.size() ? i : toks_.size() - 1];
    }
    void advance()
    {
        if (cur().kind != Kind::End)
            ++pos_;
    }

    // ---- Output ---------------------------------------------------------------------------------
    void append(QStringView s)
    {
        // Never let two tokens join into a comment opener.
        if (!out_.isEmpty() && !s.isEmpty()) {
            // The source 5--2 is written as 5- -2; joined, the two signs would hide the rest of
            // the line from SQLite.
            const QChar a = out_.back(), b = s.front();
            if ((a == u'-' && b == u'-') || (a == u'/' && b == u'*'))
                out_ += u' ';
        }
        out_ += s;
    }
    void append(QLatin1String s)
    {
        if (!out_.isEmpty() && s.size()) {
            // This overload needs the same guard: -True is written as "- -1".
            const QChar a = out_.back(), b = QLatin1Char(s.front());
            if ((a == u'-' && b == u'-') || (a == u'/' && b == u'*'))
                out_ += u' ';
        }
        out_ += s;
    }
    // Copies the source's own spacing. A token skipped with advance alone loses its blanks too.
    void emitBlanks(const Token& t) { out_ += src_.mid(t.wsStart, t.start - t.wsStart); }
    QStringView text(const Token& t) const { return src_.mid(t.start, t.length); }

    // Writes a token as SQLite reads it: names quoted, strings single-quoted, dates canonical.
    void write(const Token& t)
    {
        // The blanks go out first and separately, so the token text that follows can be replaced
        // without touching the spacing.
        emitBlanks(t);
        switch (t.kind) {
        case Kind::Word:
            // Relies on the order of the Keyword enum: words SQLite reserves stand at its end. A
            // column called Limit is written as "Limit".
            if (t.code >= JetLexer::KwQuoteFirst)
                append(quoteName(text(t).toString()));
            else
                append(text(t));
            break;
        case Kind::Name:
            append(quoteName(JetLexer::nameValue(src_, t)));
            break;
        case Kind::String:
            // Single-quoted strings are escaped alike in both dialects and are copied.
            // Double-quoted ones must be converted, because SQLite reads double quotes as a name.
            if (src_[t.start] == u'\'')
                append(text(t));
            else
                append(quoteString(JetLexer::stringValue(src_, t)));
            break;
        case Kind::Date:
            append(dateLiteral(t));
            break;
        default:
            append(text(t));
            break;
        }
    }
    void writeAndAdvance()
    {
        write(cur());
        advance();
    }

    // Reads ambiguous dates month first and writes the canonical text as a string literal, so
    // comparisons with stored dates work on equal forms. Text that does not parse raises 3075.
    QString dateLiteral(const Token& t) const
    {
        QStringView inside = src_.mid(t.start + 1, t.length - 2);
        const auto parts = JetDate::parse(inside, JetDate::Order::MonthFirst);
        if (!parts)
            rt::raise(3075, QStringLiteral("JetSqlRewriter::rewrite"),
                      QStringLiteral("Syntax error in date in query expression '%1'.").arg(text(t).toString()));
        return u'\'' + JetDate::toCanonical(*parts) + u'\'';
    }

    // The operand text from start to end, without its leading blanks, and those blanks.
    QString operandText(int start, int end) const { return out_.mid(start, end - start).trimmed(); }
    QString leadingBlanks(int start) const
    {
        int i = start;
        while (i < out_.size() && out_[i].isSpace())
            ++i;
        return out_.mid(start, i - start);
    }
    // Lets a caller see an empty argument as an unchanged output size, and avoids double spaces
    // after inserted words.
    void trimBlanksAt(int pos)
    {
        int i = pos;
        while (i < out_.size() && out_[i].isSpace())
            ++i;
        out_.remove(pos, i - pos);
    }
    // Replaces out_ from start on with text, keeping the blanks that stood before it.
    void replaceFrom(int start, const QString& text)
    {
        // Must be read before truncate, which removes these blanks together with the old text.
        const QString blanks = leadingBlanks(start);
        out_.truncate(start);
        out_ += blanks;
        append(text);
    }

    // Makes a text comparison ignore case as the old engine did, on the operand [o.start, end).
    void collate(const Operand& o, int end)
    {
        // One explicit collation is enough for a comparison, so name = "Bob" becomes name = 'Bob'
        // COLLATE NOCASE. Operands of other kinds are left alone, which keeps numbers and dates
        // free of it and leaves columns to their own collation.
        if (o.kind == Val::StrLit) {
            out_.insert(end, QLatin1String(" COLLATE NOCASE"));
        } else if (o.kind == Val::StrExpr) {
            // Computed text needs brackets because COLLATE binds tighter than || in SQLite. The
            // end is inserted first; adding the opening bracket before it would shift the end
            // offset by one.
            out_.insert(end, QLatin1String(") COLLATE NOCASE"));
            int i = o.start;
            while (i < out_.size() && out_[i].isSpace())
                ++i;
            out_.insert(i, u'(');
        }
    }

    // ---- Classification ---------------------------------------------------------------------------
    bool isExpressionWord(const Token& t, int index) const
    {
        // Separates words that can occur inside an expression from words that start or belong to a
        // clause. The clause loop and primary both depend on this answer, so a new keyword has to
        // be placed here deliberately.
        if (t.kind != Kind::Word)
            return false;
        switch (t.code) {
        case JetLexer::KwNone:
        case JetLexer::KwAnd:
        case JetLexer::KwOr:
        case JetLexer::KwXor:
        case JetLexer::KwEqv:
        case JetLexer::KwImp:
        case JetLexer::KwNot:
        case JetLexer::KwLike:
        case JetLexer::KwIs:
        case JetLexer::KwIn:
        case JetLexer::KwBetween:
        case JetLexer::KwMod:
        case JetLexer::KwNull:
        case JetLexer::KwTrue:
        case JetLexer::KwFalse:
        case JetLexer::KwExists:
            return true;
        case JetLexer::KwLeft:
        case JetLexer::KwRight:
            // Left(...) and Right(...) are the text functions.
            return index + 1 < toks_.size() && toks_[index + 1].kind == Kind::LParen;
        default:
            // Words reserved only by SQLite are ordinary names in the old dialect, so they may be
            // operands.
            return t.code >= JetLexer::KwQuoteFirst;
        }
    }
    bool isClauseWord(int index) const
    {
        const Token& t = toks_[index];
        return t.kind == Kind::Word && !isExpressionWord(t, index);
    }

    // Only looks at the current token and consumes nothing. prec is meaningful only when the
    // result is not None.
    Bin binary(int& prec) const
    {
        const Token& t = cur();
        if (t.kind == Kind::Op) {
            switch (t.code) {
            case JetLexer::Eq:
            case JetLexer::Ne:
            case JetLexer::Lt:
            case JetLexer::Gt:
            case JetLexer::Le:
            case JetLexer::Ge: prec = PrecCompare; return Bin::Compare;
            case JetLexer::Amp: prec = PrecConcat; return Bin::Concat;
            case JetLexer::Plus: prec = PrecAdd; return Bin::Add;
            case JetLexer::Minus: prec = PrecAdd; return Bin::Sub;
            case JetLexer::Backslash: prec = PrecIntDiv; return Bin::IntDiv;
            case JetLexer::Star: prec = PrecMul; return Bin::Mul;
            case JetLexer::Slash: prec = PrecMul; return Bin::Div;
            case JetLexer::Caret: prec = PrecPow; return Bin::Pow;
            default: return Bin::None;
            }
        }
        if (t.kind != Kind::Word)
            return Bin::None;
        switch (t.code) {
        case JetLexer::KwOr:
        case JetLexer::KwXor:
        case JetLexer::KwEqv:
        case JetLexer::KwImp: prec = PrecOr; return Bin::Logic;
        case JetLexer::KwAnd: prec = PrecAnd; return Bin::Logic;
        case JetLexer::KwIs: prec = PrecCompare; return Bin::Is;
        case JetLexer::KwLike: prec = PrecCompare; return Bin::Like;
        case JetLexer::KwIn: prec = PrecCompare; return Bin::In;
        case JetLexer::KwBetween: prec = PrecCompare; return Bin::Between;
        case JetLexer::KwMod: prec = PrecMod; return Bin::Mod;
        // Not is a binary operator only in front of Like, In or Between. Elsewhere it is a prefix,
        // handled in unary.
        case JetLexer::KwNot: {
            const Token& n = peek();
            prec = PrecCompare;
            if (n.isKeyword(JetLexer::KwLike))
                return Bin::Like;
            if (n.isKeyword(JetLexer::KwIn))
                return Bin::In;
            if (n.isKeyword(JetLexer::KwBetween))
                return Bin::Between;
            return Bin::None;
        }
        default: return Bin::None;
        }
    }

    // ---- Expressions ------------------------------------------------------------------------------
    // Nesting deeper than this is refused as the old engine refused it, before the stack runs out.
    static constexpr int kMaxDepth = 400;
    // Counts a level for as long as the object lives, so each way out of the function gives it
    // back. A bracket costs two levels, one in parens and one in expr: a number inside 199 plain
    // brackets passes, one inside 200 is refused.
    struct Nesting {
        explicit Nesting(int& depth) : depth_(depth)
        {
            if (++depth_ > kMaxDepth)
                rt::raise(3360, QStringLiteral("JetSqlRewriter::rewrite"), QStringLiteral("Query is too complex."));
        }
        ~Nesting() { --depth_; }
        int& depth_;
    };
    int depth_ = 0;

    // Reads one operand, then takes operators as long as they bind at least as tightly as minPrec.
    // Right operands are read with prec + 1, so equal operators group from the left: a - b - c
    // becomes JetSub(JetSub(a, b), c). In 1 + 2 * 3 the right side of + is read at level 7 and
    // takes the multiplication of level 9 with it.
    Operand expr(int minPrec)
    {
        const Nesting nesting(depth_);
        Operand left = unary();
        while (true) {
            int prec = 0;
            const Bin b = binary(prec);
            // A looser operator is left unread for the caller's loop, which owns the operand it
            // applies to.
            if (b == Bin::None || prec < minPrec)
                break;
            switch (b) {
            case Bin::Logic:
                writeAndAdvance();
                expr(prec + 1);
                left.kind = Val::Bool;
                break;
            case Bin::Compare: {
                // Has to run before the operator is written, while the output still ends with the
                // left operand.
                collate(left, out_.size());
                writeAndAdvance();
                Operand r = expr(prec + 1);
                collate(r, out_.size());
                left.kind = Val::Bool;
                break;
            }
            case Bin::Is:
                writeAndAdvance();
                // The Not of "Is Not" follows its operator, so binary cannot see it and it is
                // consumed here.
                if (cur().isKeyword(JetLexer::KwNot))
                    writeAndAdvance();
                expr(prec + 1);
                left.kind = Val::Bool;
                break;
            case Bin::Like:
                like(left);
                break;
            case Bin::In:
                if (cur().isKeyword(JetLexer::KwNot))
                    writeAndAdvance();
                writeAndAdvance();
                // Reads the bracketed list or sub-query as one unit; operators after it belong to
                // this loop.
                primary();
                left.kind = Val::Bool;
                break;
            case Bin::Between: {
                if (cur().isKeyword(JetLexer::KwNot))
                    writeAndAdvance();
                writeAndAdvance();
                // Reading above the level of And makes this stop at the And that separates the
                // bounds, which would otherwise be taken as a logical operator.
                Operand lo = expr(prec + 1);
                // SQLite treats Between as two comparisons, so each bound carries its own
                // collation.
                collate(lo, out_.size());
                if (cur().isKeyword(JetLexer::KwAnd)) {
                    writeAndAdvance();
                    Operand hi = expr(prec + 1);
                    collate(hi, out_.size());
                }
                left.kind = Val::Bool;
                break;
            }
            case Bin::Concat:
                concat(left);
                break;
            case Bin::Add:
            case Bin::Sub:
                addSub(left, b == Bin::Add, prec);
                break;
            case Bin::Mod:
                callOperator(left, "JetMod", prec);
                break;
            case Bin::IntDiv:
                callOperator(left, "JetIntDiv", prec);
                break;
            case Bin::Pow:
                callOperator(left, "JetPow", prec);
                break;
            case Bin::Mul:
                writeAndAdvance();
                expr(prec + 1);
                left.kind = Val::Numeric;
                break;
            case Bin::Div:
                // The old "/" always divides as floating point; SQLite divides integers as integers.
                append(QLatin1String("*1.0"));
                // 7 / 2 is written as 7*1.0 / 2 and gives 3.5. The factor belongs on the left
                // operand because * and / group from the left.
                writeAndAdvance();
                expr(prec + 1);
                left.kind = Val::Numeric;
                break;
            case Bin::None:
                break;
            }
        }
        return left;
    }

    // Handles the prefixes Not, - and +, then the operand itself. The start is taken before the
    // sign is written, so a later replacement includes the sign.
    Operand unary()
    {
        Operand o;
        o.start = out_.size();
        const Token& t = cur();
        if (t.isKeyword(JetLexer::KwNot)) {
            writeAndAdvance();
            // Takes comparisons along but stops at And: Not a = b And c means (Not a = b) And c.
            expr(PrecCompare);
            o.kind = Val::Bool;
            return o;
        }
        if (t.isOp(JetLexer::Minus) || t.isOp(JetLexer::Plus)) {
            writeAndAdvance();
            // Power binds tighter than the sign, so -2 ^ 2 becomes -JetPow(2, 2), which is minus
            // four. Multiplication is left to the caller.
            Operand inner = expr(PrecPow);
            // A signed literal still counts as a literal, which lets concat use -5 without a Null
            // check.
            o.kind = inner.kind == Val::NumLit ? Val::NumLit : Val::Numeric;
            return o;
        }
        Operand p = primary();
        p.start = o.start;
        return p;
    }

    // Reads one operand. On a token that cannot start one it writes nothing and leaves the
    // position alone, and callers detect a missing operand by just that.
    Operand primary()
    {
        Operand o;
        o.start = out_.size();
        const Token& t = cur();
        switch (t.kind) {
        case Kind::Number:
            writeAndAdvance();
            o.kind = Val::NumLit;
            return o;
        case Kind::String:
            // Must be noted before advancing, which moves pos_ to the next token.
            o.strTok = pos_;
            writeAndAdvance();
            o.kind = Val::StrLit;
            return o;
        case Kind::Date:
            writeAndAdvance();
            o.kind = Val::DateLit;
            return o;
        case Kind::Param:
            writeAndAdvance();
            return o;
        case Kind::Name:
            qualifiedName();
            return o;
        case Kind::LParen:
            o.kind = parens();
            return o;
        case Kind::Op:
            if (t.code == JetLexer::Star)  // Count(*) and the like
                writeAndAdvance();
            return o;
        case Kind::Word:
            break;
        default:
            return o;
        }
        switch (t.code) {
        case JetLexer::KwNull:
            writeAndAdvance();
            o.kind = Val::NullLit;
            return o;
        case JetLexer::KwTrue:
        case JetLexer::KwFalse:
            emitBlanks(t);
            // Written as numbers with the old engine's values, where True is -1 and not SQLite's
            // 1.
            append(t.code == JetLexer::KwTrue ? QLatin1String("-1") : QLatin1String("0"));
            advance();
            o.kind = Val::NumLit;
            return o;
        case JetLexer::KwExists:
            writeAndAdvance();
            // The sub-query in brackets is read as an ordinary operand.
            primary();
            o.kind = Val::Bool;
            return o;
        default:
            break;
        }
        // Lets through plain names, words that only SQLite reserves, and Left or Right before a
        // bracket.
        if (!isExpressionWord(t, pos_) || (t.code != JetLexer::KwNone && t.code < JetLexer::KwQuoteFirst &&
                                           t.code != JetLexer::KwLeft && t.code != JetLexer::KwRight))
            return o;  // a clause word or an operator: not an operand
        // A table name with a column list, as in INSERT INTO t (a, b), also takes this way; its
        // list is read like arguments.
        if (peek().kind == Kind::LParen)
            o.kind = functionCall();
        else
            qualifiedName();
        return o;
    }

    // name[.name...][.*]
    void qualifiedName()
    {
        // After a dot any word is accepted as part of the name, keyword or not: t.Limit is one
        // name and comes out as t."Limit".
        writeAndAdvance();
        while (cur().kind == Kind::Dot &&
               (peek().kind == Kind::Word || peek().kind == Kind::Name || peek().isOp(JetLexer::Star))) {
            writeAndAdvance();
            writeAndAdvance();
        }
    }

    // ( ... ): a sub-query, a list or a bracketed expression.
    Val parens()
    {
        // The brackets recurse through sequence, so they need a depth count of their own.
        const Nesting nesting(depth_);
        writeAndAdvance();
        // The inner kind is handed outward, so (1 + 2) + 3 is still seen as numeric and stays
        // plain SQL.
        const Val k = sequence(false, true);
        if (cur().kind == Kind::RParen)
            writeAndAdvance();
        return k;
    }

    // Tries the inline forms of IIf and Nz first. When one reports false it has restored position
    // and output, and the call is written under its own name like the others. Both inline forms
    // have kind Other, as their type depends on the arguments.
    Val functionCall()
    {
        const Token& name = cur();
        const QString lower = text(name).toString().toLower();
        if (lower == QLatin1String("iif") && iifAsCase())
            return Val::Other;
        if (lower == QLatin1String("nz") && nzAsIfNull())
            return Val::Other;
        if (lower == QLatin1String("left") || lower == QLatin1String("right")) {
            // LEFT and RIGHT are join words to SQLite: call the functions by quoted name.
            emitBlanks(name);
            append(quoteName(text(name).toString()));
            advance();
        } else {
            writeAndAdvance();
        }
        parens();
        return functionResult(lower);
    }

    // IIf(c, a, b) becomes CASE WHEN c THEN a ELSE b END: only the branch taken is evaluated.
    bool iifAsCase()
    {
        // Saved so that a call with the wrong number of arguments, or an empty one, can be undone
        // completely.
        const int savedPos = pos_;
        const int savedOut = out_.size();
        emitBlanks(cur());
        advance();  // IIf
        advance();  // (
        append(QLatin1String("CASE WHEN "));
        const char* joins[] = {" THEN ", " ELSE ", " END"};
        for (const char* join : joins) {
            // Each round reads one argument and then writes the word that follows it. IIf(a = 1,
            // "x", "y") gives CASE WHEN a = 1 THEN 'x' ELSE 'y' END.
            const int argStart = out_.size();
            expr(0);
            trimBlanksAt(argStart);
            const bool last = std::strcmp(join, " END") == 0;
            // An argument is accepted only if it wrote something and the right separator follows:
            // a comma twice, then the closing bracket.
            if (out_.size() == argStart || cur().kind != (last ? Kind::RParen : Kind::Comma)) {
                pos_ = savedPos;
                out_.truncate(savedOut);
                return false;
            }
            // Skips the comma or bracket without writing it, since the CASE form has no use for
            // it.
            advance();
            append(QLatin1String(join));
        }
        return true;
    }

    // Nz(x) is x or "" in a query; Nz(x, y) is x or y.
    bool nzAsIfNull()
    {
        const int savedPos = pos_;
        const int savedOut = out_.size();
        emitBlanks(cur());
        advance();  // Nz
        advance();  // (
        append(QLatin1String("IFNULL("));
        const int argStart = out_.size();
        expr(0);
        // An empty argument wrote nothing; it ends in the restore below.
        bool ok = out_.size() != argStart;
        if (ok && cur().kind == Kind::RParen) {
            advance();
            append(QLatin1String(", '')"));
            return true;
        }
        if (ok && cur().kind == Kind::Comma) {
            writeAndAdvance();
            const int secondStart = out_.size();
            expr(0);
            if (out_.size() != secondStart && cur().kind == Kind::RParen) {
                writeAndAdvance();
                return true;
            }
        }
        // Reached with an empty argument or with more than two; the call is then written unchanged
        // by functionCall.
        pos_ = savedPos;
        out_.truncate(savedOut);
        return false;
    }

    // a [NOT] LIKE pattern: a literal pattern is translated in place; any other pattern, or one that
    // SQLite's LIKE cannot express, goes to JetLike(a, pattern).
    void like(Operand& left)
    {
        // Marks the end of the left operand, before Not and Like are written after it.
        const int opStart = out_.size();
        const bool negated = cur().isKeyword(JetLexer::KwNot);
        if (negated)
            writeAndAdvance();
        writeAndAdvance();
        const int rightStart = out_.size();
        const Operand r = expr(PrecCompare + 1);
        // Both tests are needed: a literal in brackets has kind StrLit but no token to translate,
        // so it goes to the call.
        if (r.kind == Val::StrLit && r.strTok >= 0) {
            const Token& lit = toks_[r.strTok];
            QString pattern;
            bool escaped = false;
            if (JetSqlRewriter::toSqliteLike(JetLexer::stringValue(src_, lit), pattern, escaped)) {
                // Drops only the pattern; the left operand and [NOT] LIKE stay as written. a Like
                // "x*" becomes a LIKE 'x%'.
                out_.truncate(rightStart);
                emitBlanks(lit);
                append(quoteString(pattern));
                if (escaped)
                    append(QLatin1String(" ESCAPE '\\'"));
                left.kind = Val::Bool;
                return;
            }
        }
        // The operator already written is covered by the replacement, so the Not has to be put in
        // again: a Not Like b becomes NOT JetLike(a, b).
        QString call = negated ? QStringLiteral("NOT JetLike(") : QStringLiteral("JetLike(");
        call += operandText(left.start, opStart);
        call += QLatin1String(", ");
        call += operandText(rightStart, out_.size());
        call += u')';
        replaceFrom(left.start, call);
        left.kind = Val::Bool;
    }

    // a & b & ...: Null counts as "", and the result is Null only when every operand is Null.
    void concat(Operand& left)
    {
        // Collects the whole chain before writing, because one literal anywhere in it decides the
        // form for all operands.
        QVector<Operand> ops{left};
        int prec = 0;
        while (binary(prec) == Bin::Concat) {
            advance();  // the & itself is not written
            // With no operator written between them, each operand's text ends exactly where the
            // next one starts.
            ops.push_back(expr(PrecConcat + 1));
        }
        bool anyLiteral = false;
        for (const Operand& o : ops)
            anyLiteral = anyLiteral || o.kind == Val::StrLit || o.kind == Val::NumLit || o.kind == Val::DateLit;
        QString result;
        if (anyLiteral) {
            // A literal is never Null, so neither is the result: plain || will do.
            for (int i = 0; i < ops.size(); ++i) {
                // The last operand has no successor and ends with the output. a & "-" & b becomes
                // IFNULL(a, '') || '-' || IFNULL(b, '').
                const int end = i + 1 < ops.size() ? ops[i + 1].start : out_.size();
                if (i)
                    result += QLatin1String(" || ");
                const QString p = operandText(ops[i].start, end);
                const Val k = ops[i].kind;
                if (k == Val::StrLit || k == Val::NumLit || k == Val::DateLit)
                    result += p;
                else
                    result += QLatin1String("IFNULL(") + p + QLatin1String(", '')");
            }
        } else {
            // Without a literal the result may be Null, which || with IFNULL could not give, so a
            // & b becomes JetConcat(a, b).
            result = QStringLiteral("JetConcat(");
            for (int i = 0; i < ops.size(); ++i) {
                const int end = i + 1 < ops.size() ? ops[i + 1].start : out_.size();
                if (i)
                    result += QLatin1String(", ");
                result += operandText(ops[i].start, end);
            }
            result += u')';
        }
        // The result is built completely before this cuts away the text it was taken from.
        replaceFrom(left.start, result);
        left.kind = Val::StrExpr;
        left.strTok = -1;
    }

    // a + b and a - b: plain SQL between numbers; otherwise JetAdd/JetSub, which also join texts and
    // count with dates as the old engine did.
    void addSub(Operand& left, bool add, int prec)
    {
        const int opStart = out_.size();
        // Written straight away, since it is correct when both sides prove numeric; otherwise the
        // replacement below covers it.
        writeAndAdvance();
        const int rightStart = out_.size();
        const Operand r = expr(prec + 1);
        if (isNumeric(left.kind) && isNumeric(r.kind)) {
            left.kind = Val::Numeric;
            return;
        }
        // [Due] + 7 becomes JetAdd("Due", 7), because a column could hold a text or a date.
        QString call = add ? QStringLiteral("JetAdd(") : QStringLiteral("JetSub(");
        call += operandText(left.start, opStart);
        call += QLatin1String(", ");
        call += operandText(rightStart, out_.size());
        call += u')';
        replaceFrom(left.start, call);
        // The call may return a number, a text or a date, so a following + has to become a call as
        // well.
        left.kind = Val::Other;
        left.strTok = -1;
    }

    // Mod, \ and ^ become calls: the old engine rounds the operands of Mod and \ to whole numbers
    // first, which SQLite's % and / do not do.
    void callOperator(Operand& left, const char* function, int prec)
    {
        const int opStart = out_.size();
        advance();
        const int rightStart = out_.size();
        expr(prec + 1);
        QString call = QLatin1String(function) + u'(';
        call += operandText(left.start, opStart);
        call += QLatin1String(", ");
        call += operandText(rightStart, out_.size());
        call += u')';
        replaceFrom(left.start, call);
        left.kind = Val::Numeric;
        left.strTok = -1;
    }

    // ---- Clauses ----------------------------------------------------------------------------------
    // Reads clauses and expressions up to the end of the statement (top) or up to the closing
    // bracket of the level (inParens). Gives the kind of the level's value when it is one expression.
    Val sequence(bool top, bool inParens)
    {
        int expressions = 0;
        // Cleared by anything other than an expression, such as a comma or a clause word, so a
        // list or sub-query never passes for a single value.
        bool plain = true;
        Val kind = Val::Other;
        // These states belong to one bracket level. A sub-query starts with fresh ones and cannot
        // disturb the clause around it.
        bool inSelectList = false;
        bool inSet = false;
        bool sawUnion = false;
        int selectOut = -1;
        QString topCount;
        int topOut = -1;
        int endOut = -1;  // where a top-level ";" was written

        while (true) {
            const Token& t = cur();
            if (t.kind == Kind::End)
                break;
            if (t.kind == Kind::RParen) {
                // Leaves the closing bracket for parens to write, so a LIMIT added at the end of
                // this level lands inside it.
                if (inParens)
                    break;
                writeAndAdvance();  // unbalanced: left for SQLite to report
                plain = false;
                continue;
            }
            if (t.kind == Kind::Comma || t.kind == Kind::Semicolon) {
                // Only the first semicolon counts, as a LIMIT has to go in front of it.
                if (t.kind == Kind::Semicolon && top && endOut < 0)
                    endOut = out_.size();
                writeAndAdvance();
                plain = false;
                continue;
            }
            if (t.kind == Kind::Word && isClauseWord(pos_)) {
                plain = false;
                switch (t.code) {
                case JetLexer::KwSelect:
                    // The blanks go first, so selectOut points at the word itself and CREATE TABLE
                    // can be inserted right there.
                    emitBlanks(t);
                    if (selectOut < 0)
                        selectOut = out_.size();
                    append(text(t));
                    advance();
                    inSelectList = true;
                    if (cur().isKeyword(JetLexer::KwDistinctRow))
                        advance();  // rows of one table are distinct anyway
                    else if (cur().isKeyword(JetLexer::KwDistinct) || cur().isKeyword(JetLexer::KwAll))
                        writeAndAdvance();
                    // The count is taken out here and comes back as LIMIT after ORDER BY: SELECT
                    // TOP 5 a FROM t becomes SELECT a FROM t LIMIT 5. TOP n PERCENT is not
                    // translated.
                    if (cur().isKeyword(JetLexer::KwTop) && peek().kind == Kind::Number &&
                        !peek(2).isKeyword(JetLexer::KwPercent)) {
                        topOut = out_.size();
                        topCount = text(peek()).toString();
                        advance();
                        advance();
                    }
                    continue;
                case JetLexer::KwInto:
                    // INSERT INTO fails this test, as no select list is open at that point, and is
                    // written unchanged.
                    if (inSelectList && top) {
                        selectInto();
                        continue;
                    }
                    break;
                case JetLexer::KwFrom:
                    // Conditions after FROM only filter or join rows, so they are not turned into
                    // -1 and 0.
                    inSelectList = false;
                    break;
                case JetLexer::KwDelete:
                    writeAndAdvance();
                    // DELETE * FROM and DELETE t.* FROM: SQLite deletes rows of one table, named after FROM.
                    if (cur().isOp(JetLexer::Star)) {
                        advance();
                    } else if ((cur().kind == Kind::Word || cur().kind == Kind::Name) && peek().kind == Kind::Dot &&
                               peek(2).isOp(JetLexer::Star)) {
                        advance();
                        advance();
                        advance();
                    }
                    continue;
                case JetLexer::KwSet:
                    inSet = true;
                    break;
                case JetLexer::KwWhere:
                    // After WHERE, name = value is a comparison again.
                    inSet = false;
                    break;
                case JetLexer::KwUnion:
                    sawUnion = true;
                    break;
                case JetLexer::KwWith:
                    if (peek().isKeyword(JetLexer::KwOwnerAccess) && peek(2).isKeyword(JetLexer::KwOption)) {
                        // Drops the three words WITH OWNERACCESS OPTION, which SQLite does not
                        // know.
                        advance();
                        advance();
                        advance();
                        continue;
                    }
                    break;
                default:
                    break;
                }
                writeAndAdvance();
                continue;
            }
            if (t.isOp(JetLexer::Star)) {  // SELECT *
                writeAndAdvance();
                plain = false;
                continue;
            }
            // Remembered to detect an expression that read nothing; without that check the loop
            // would never end on such a token.
            const int before = pos_;
            if (inSet && (t.kind == Kind::Word || t.kind == Kind::Name) && assignmentTarget()) {
                // column = value: an assignment, not a comparison
                const Operand value = expr(0);
                // SET done = a > 1 becomes SET done = -(a > 1), which stores the old engine's -1
                // for True.
                if (value.kind == Val::Bool)
                    asNumber(value);
                plain = false;
                continue;
            }
            const Operand o = expr(0);
            if (pos_ == before) {  // nothing an expression can start with: pass it on
                writeAndAdvance();
                plain = false;
                continue;
            }
            ++expressions;
            kind = o.kind;
            // SELECT a = 1 becomes SELECT -(a = 1); a following AS is read as the next clause
            // word.
            if (o.kind == Val::Bool && inSelectList)
                asNumber(o);
        }

        if (!topCount.isEmpty()) {
            if (sawUnion)  // TOP of one part of a UNION has no SQLite form: left for SQLite to refuse
                out_.insert(topOut, QStringLiteral(" TOP ") + topCount);
            else
                out_.insert(endOut >= 0 ? endOut : out_.size(), QStringLiteral(" LIMIT ") + topCount);
        }
        if (top && !res_.selectIntoTable.isEmpty() && selectOut >= 0) {
            // Taken after LIMIT is in place and before CREATE TABLE is inserted, so it is the
            // complete query on its own.
            res_.selectSql = out_.mid(selectOut).trimmed();
            QString target = quoteName(res_.selectIntoTable);
            if (!res_.inFile.isEmpty())
                target = quoteName(JetSqlRewriter::inSchema()) + u'.' + target;
            // SELECT a INTO b FROM t becomes CREATE TABLE "b" AS SELECT a FROM t.
            out_.insert(selectOut, QStringLiteral("CREATE TABLE ") + target + QStringLiteral(" AS "));
        }
        return plain && expressions == 1 ? kind : Val::Other;
    }

    // A condition used as a value: True is -1 to the old engine, 1 to SQLite.
    void asNumber(const Operand& o)
    {
        // The text runs to the end of the output, so this must directly follow the parsing of the
        // operand. Negating maps 1 to -1 and leaves 0 and Null as they are.
        replaceFrom(o.start, QStringLiteral("-(") + operandText(o.start, out_.size()) + u')');
    }

    // At "name =" in a SET list: writes the name and the "=", leaving the value to the caller.
    bool assignmentTarget()
    {
        // Only looks ahead until the "=" is found, so a false answer leaves nothing to undo. The
        // caller has checked that the current token is a name, so the index stays within the list:
        // a Dot always has the End token or another one after it.
        int i = pos_ + 1;
        while (toks_[i].kind == Kind::Dot && (toks_[i + 1].kind == Kind::Word || toks_[i + 1].kind == Kind::Name))
            i += 2;
        if (!toks_[i].isOp(JetLexer::Eq))
            return false;
        qualifiedName();
        writeAndAdvance();
        return true;
    }

    // SELECT ... INTO name [IN "file"] FROM ...: the target is noted and the clause left out.
    void selectInto()
    {
        advance();  // INTO
        QString name;
        // Parts are joined with dots into one name, which is later quoted as a whole. The loop
        // stops after a part with no dot behind it, so the following FROM is not swallowed.
        while (cur().kind == Kind::Word || cur().kind == Kind::Name) {
            name += cur().kind == Kind::Name ? JetLexer::nameValue(src_, cur()) : text(cur()).toString();
            advance();
            if (cur().kind != Kind::Dot)
                break;
            name += u'.';
            advance();
        }
        res_.selectIntoTable = name;
        // IN counts as part of the target only when a string follows.
        if (cur().isKeyword(JetLexer::KwIn) && peek().kind == Kind::String) {
            advance();
            res_.inFile = JetLexer::stringValue(src_, cur());
            advance();
        }
    }
};

// Source, tokens and result live here for as long as the parser uses them. Unclosed literals,
// unreadable dates and too deep nesting raise an error, and then no result is returned.
JetSqlRewriter::Result JetSqlRewriter::rewrite(const QString& jetSql)
{
    Result res;
    const QVector<Token> toks = JetLexer::tokenize(jetSql);
    Parser parser(jetSql, toks, res);
    parser.run();
    return res;
}

// Schema name used for a SELECT INTO with a file; that database must be attached under this name
// when the statement runs.
QString JetSqlRewriter::inSchema()
{
    return QStringLiteral("jet_in");
}

// On false, out holds only the part translated so far and must not be used. On true with escaped
// set, the caller has to add ESCAPE '\', because SQLite's LIKE has no escape character by default.
bool JetSqlRewriter::toSqliteLike(const QString& jet, QString& out, bool& escaped)
{
    out.clear();
    out.reserve(jet.size() + 4);
    escaped = false;
    for (QChar c : jet) {
        switch (c.unicode()) {
        case u'*': out += u'%'; break;
        case u'?': out += u'_'; break;
        case u'#':
        // A digit sign or a character list has no counterpart in SQLite's LIKE.
        case u'[': return false;
        case u'%':
        case u'_':
        case u'\\':
            // These are ordinary characters in the old dialect: 50%* becomes 50\%%. The backslash
            // is doubled because it serves as the escape character.
            out += u'\\';
            out += c;
            escaped = true;
            break;
        default: out += c; break;
        }
    }
    return true;
}

}  // namespace dao
