// Splits SQL of the "ACCESS" dialect into tokens: names, [bracketed names], strings in single or
// double quotes, numbers, #date# literals, parameters, operators and punctuation.
#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

namespace dao {

class JetLexer {
public:
    enum class Kind : unsigned char {
        End,        // after the last token
        Word,       // a plain name or keyword (keyword tells which)
        Name,       // [bracketed] or `quoted` name
        String,     // '...' or "..."
        Number,
        Date,       // #...#
        Param,      // ?, ?1, :name, @name, $name
        Op,         // op tells which
        LParen,
        RParen,
        Comma,
        Dot,
        Semicolon,
    };
    enum Op : unsigned char {
        OpNone, Plus, Minus, Star, Slash, Backslash, Caret, Amp, Eq, Ne, Lt, Gt, Le, Ge, OpOther
    };
    // Words that mean something to the rewriter. Words SQLite reserves but the old dialect does not
    // (KwQuote...) are written back as quoted names.
    enum Keyword : unsigned char {
        KwNone,
        KwAll, KwAlter, KwAnd, KwAs, KwAsc, KwBetween, KwBy, KwCreate, KwCross, KwDelete, KwDesc, KwDistinct,
        KwDistinctRow, KwDrop, KwEqv, KwExists, KwFalse, KwFrom, KwFull, KwGroup, KwHaving, KwImp, KwIn, KwIndex,
        KwInner, KwInsert, KwInto, KwIs, KwJoin, KwLeft, KwLike, KwMod, KwNot, KwNull, KwOn, KwOption, KwOr,
        KwOrder, KwOuter, KwOwnerAccess, KwParameters, KwPercent, KwPivot, KwRight, KwSelect, KwSet, KwTable,
        KwTop, KwTransform, KwTrue, KwUnion, KwUpdate, KwValues, KwView, KwWhere, KwWith, KwXor,
        KwQuoteFirst,  // from here on: names that SQLite would read as keywords
        KwCase = KwQuoteFirst, KwCollate, KwDeferrable, KwElse, KwEscape, KwIndexed, KwIsNullWord, KwLimit,
        KwNothing, KwNotNull, KwReturning, KwThen, KwUsing, KwWhen,
    };

    struct Token {
        Kind kind = Kind::End;
        unsigned char code = 0;  // Op for Kind::Op, Keyword for Kind::Word
        int wsStart = 0;         // where the blanks before the token begin
        int start = 0;
        int length = 0;
        int end() const { return start + length; }
        bool isKeyword(Keyword k) const { return kind == Kind::Word && code == k; }
        bool isOp(Op o) const { return kind == Kind::Op && code == o; }
    };

    // The tokens of sql, ending with one Kind::End token. An unterminated string, name or date
    // raises 3075 as the old engine did.
    static QVector<Token> tokenize(QStringView sql);

    // The text of a String token without its quotes, doubled quotes made single.
    static QString stringValue(QStringView sql, const Token& t);
    // The text of a Name token without its brackets or back quotes.
    static QString nameValue(QStringView sql, const Token& t);
    static Keyword keywordOf(QStringView word);
};

}  // namespace dao
