/*
 * Turns a statement into a flat list of tokens in one pass from left to right, without changing
 * the text. A token holds offsets into the source and a small code, so the source has to stay
 * alive and unchanged while its tokens are in use. The first character picks the branch that finds
 * the token's end, and words are then looked up in a keyword table built on first use. Unquoted
 * text is cut out later, on demand, from the same source and token. A quote, bracket or date that
 * is never closed raises an error, while an unknown character simply becomes an operator token.
 */
#include "platform/dao/JetLexer.h"

#include "platform/runtime/RuntimeError.h"

#include <vector>
#include <cstring>

namespace dao {

namespace {

struct KeywordEntry {
    const char* text;
    JetLexer::Keyword id;
};

// The buckets hold pointers into entries of the same object, so entries must not grow after
// construction and the table must not be copied.
struct KeywordTable {
    std::vector<KeywordEntry> entries{
        {"ALL", JetLexer::KwAll},           {"ALTER", JetLexer::KwAlter},
        {"AND", JetLexer::KwAnd},           {"AS", JetLexer::KwAs},
        {"ASC", JetLexer::KwAsc},           {"BETWEEN", JetLexer::KwBetween},
        {"BY", JetLexer::KwBy},             {"CREATE", JetLexer::KwCreate},
        {"CROSS", JetLexer::KwCross},       {"DELETE", JetLexer::KwDelete},
        {"DESC", JetLexer::KwDesc},         {"DISTINCT", JetLexer::KwDistinct},
        {"DISTINCTROW", JetLexer::KwDistinctRow}, {"DROP", JetLexer::KwDrop},
        {"EQV", JetLexer::KwEqv},           {"EXISTS", JetLexer::KwExists},
        {"FALSE", JetLexer::KwFalse},       {"FROM", JetLexer::KwFrom},
        {"FULL", JetLexer::KwFull},         {"GROUP", JetLexer::KwGroup},
        {"HAVING", JetLexer::KwHaving},     {"IMP", JetLexer::KwImp},
        {"IN", JetLexer::KwIn},             {"INDEX", JetLexer::KwIndex},
        {"INNER", JetLexer::KwInner},       {"INSERT", JetLexer::KwInsert},
        {"INTO", JetLexer::KwInto},         {"IS", JetLexer::KwIs},
        {"JOIN", JetLexer::KwJoin},         {"LEFT", JetLexer::KwLeft},
        {"LIKE", JetLexer::KwLike},         {"MOD", JetLexer::KwMod},
        {"NOT", JetLexer::KwNot},           {"NULL", JetLexer::KwNull},
        {"ON", JetLexer::KwOn},             {"OPTION", JetLexer::KwOption},
        {"OR", JetLexer::KwOr},             {"ORDER", JetLexer::KwOrder},
        {"OUTER", JetLexer::KwOuter},       {"OWNERACCESS", JetLexer::KwOwnerAccess},
        {"PARAMETERS", JetLexer::KwParameters}, {"PERCENT", JetLexer::KwPercent},
        {"PIVOT", JetLexer::KwPivot},       {"RIGHT", JetLexer::KwRight},
        {"SELECT", JetLexer::KwSelect},     {"SET", JetLexer::KwSet},
        {"TABLE", JetLexer::KwTable},       {"TOP", JetLexer::KwTop},
        {"TRANSFORM", JetLexer::KwTransform}, {"TRUE", JetLexer::KwTrue},
        {"UNION", JetLexer::KwUnion},       {"UPDATE", JetLexer::KwUpdate},
        {"VALUES", JetLexer::KwValues},     {"VIEW", JetLexer::KwView},
        {"WHERE", JetLexer::KwWhere},       {"WITH", JetLexer::KwWith},
        {"XOR", JetLexer::KwXor},
        {"CASE", JetLexer::KwCase},         {"COLLATE", JetLexer::KwCollate},
        {"DEFERRABLE", JetLexer::KwDeferrable}, {"ELSE", JetLexer::KwElse},
        {"ESCAPE", JetLexer::KwEscape},     {"INDEXED", JetLexer::KwIndexed},
        {"ISNULL", JetLexer::KwIsNullWord}, {"LIMIT", JetLexer::KwLimit},
        {"NOTHING", JetLexer::KwNothing},   {"NOTNULL", JetLexer::KwNotNull},
        {"RETURNING", JetLexer::KwReturning}, {"THEN", JetLexer::KwThen},
        {"USING", JetLexer::KwUsing},       {"WHEN", JetLexer::KwWhen},
    };
    // Buckets by length and first letter: a word is compared with one or two entries at most.
    std::vector<const KeywordEntry*> buckets[16][26];
    KeywordTable()
    {
        // Each text must start with A to Z and be at most 15 characters long, or the indexes leave
        // the array. SELECT, for example, lands in buckets[6][18].
        for (const KeywordEntry& e : entries)
            buckets[std::strlen(e.text)][e.text[0] - 'A'].push_back(&e);
    }
};

const KeywordTable& keywordTable()
{
    // Built on the first call and shared from then on; being const, it can be read from several
    // threads.
    static const KeywordTable table;
    return table;
}

bool isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || (u >= 0x80 && c.isLetter());
}

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           (u >= 0x80 && c.isLetterOrNumber());
}

// Takes ASCII digits only, where QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Does not return, which lets tokenize call it in the middle of a scan. The word "bracket" selects
// error 3126; other words go into the text of error 3075.
[[noreturn]] void syntaxError(QStringView sql, int from, const char* what)
{
    // Quotes at most 100 characters, starting at the token that was left open.
    QString fragment = sql.mid(from, 100).toString();
    if (qstrcmp(what, "bracket") == 0)
        rt::raise(3126, QStringLiteral("JetSqlRewriter::rewrite"),
                  QStringLiteral("Invalid bracketing of name '%1'.").arg(fragment));
    rt::raise(3075, QStringLiteral("JetSqlRewriter::rewrite"),
              QStringLiteral("Syntax error in %1 in query expression '%2'.").arg(QLatin1String(what), fragment));
}

}  // namespace

JetLexer::Keyword JetLexer::keywordOf(QStringView word)
{
    // The upper limit keeps the word inside buf and the length inside the first index of the
    // buckets.
    if (word.size() < 2 || word.size() > 15)
        return KwNone;
    char buf[16];
    for (int i = 0; i < word.size(); ++i) {
        const char16_t u = word[i].unicode();
        // No keyword has a character outside ASCII, so such a word is a plain name.
        if (u >= 0x80)
            return KwNone;
        // Folds to upper case, the case of the table: 'a' is 97 and becomes 65, 'A'.
        buf[i] = char(u >= 'a' && u <= 'z' ? u - 32 : u);
    }
    // A word may begin with an underscore, which would give an index beyond the 26 letters.
    if (buf[0] < 'A' || buf[0] > 'Z')
        return KwNone;
    // Words in one bucket have the same length, so comparing that many bytes is a full match and
    // buf needs no terminator.
    for (const KeywordEntry* e : keywordTable().buckets[word.size()][buf[0] - 'A'])
        if (std::memcmp(e->text, buf, size_t(word.size())) == 0)
            return e->id;
    return KwNone;
}

// Tokens and the blanks before them cover the source without gaps: wsStart is where the previous
// token ended. For "a  =1" the "=" has wsStart 1, start 3 and length 1.
QVector<JetLexer::Token> JetLexer::tokenize(QStringView sql)
{
    QVector<Token> out;
    out.reserve(sql.size() / 4 + 4);
    const int n = int(sql.size());
    int i = 0;
    while (true) {
        Token t;
        t.wsStart = i;
        while (i < n && sql[i].isSpace())
            ++i;
        t.start = i;
        if (i >= n) {
            // The End token has length 0, and its wsStart marks the trailing blanks. Readers rely
            // on it being there, even for empty input.
            t.kind = Kind::End;
            out.push_back(t);
            return out;
        }
        const QChar c = sql[i];
        const char16_t u = c.unicode();
        if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            t.kind = Kind::Word;
            t.code = keywordOf(sql.mid(t.start, i - t.start));
        } else if (isDigit(c) || (u == u'.' && i + 1 < n && isDigit(sql[i + 1]))) {
            // For ".5" this loop reads nothing and the fraction below does the work. A dot without
            // a digit after it never gets here and becomes a Dot token.
            while (i < n && isDigit(sql[i]))
                ++i;
            if (i < n && sql[i] == u'.') {
                ++i;
                while (i < n && isDigit(sql[i]))
                    ++i;
            }
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                // Looks ahead with j, so that the "e" is taken only when digits follow. "1e5" is
                // one number, but "1e+" gives the number 1, the word e and a plus.
                int j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                    ++j;
                if (j < n && isDigit(sql[j])) {
                    i = j;
                    while (i < n && isDigit(sql[i]))
                        ++i;
                }
            }
            t.kind = Kind::Number;
        } else if (u == u'\'' || u == u'"') {
            ++i;
            while (true) {
                if (i >= n)
                    syntaxError(sql, t.start, "string");
                if (sql[i] == c) {
                    // A doubled quote stands for one quote inside the string and does not end it,
                    // so 'it''s' is a single token of length 7.
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            t.kind = Kind::String;
        } else if (u == u'[' || u == u'`') {
            // There is no escape for the closing sign: the first one ends the name.
            const char16_t close = u == u'[' ? u']' : u'`';
            ++i;
            while (i < n && sql[i] != close)
                ++i;
            if (i >= n)
                syntaxError(sql, t.start, "bracket");
            ++i;
            t.kind = Kind::Name;
        } else if (u == u'#') {
            // Only the closing # is looked for; whether the text is a date is checked when the
            // literal is rewritten.
            ++i;
            while (i < n && sql[i] != u'#')
                ++i;
            if (i >= n)
                syntaxError(sql, t.start, "date");
            ++i;
            t.kind = Kind::Date;
        } else if (u == u'?') {
            ++i;
            while (i < n && isDigit(sql[i]))
                ++i;
            t.kind = Kind::Param;
        } else if ((u == u':' || u == u'@' || u == u'$') && i + 1 < n && isWordStart(sql[i + 1])) {
            // The test above has seen a letter or underscore after the sign; a lone ":" or "@"
            // falls through to the operators.
            ++i;
            while (i < n && isWordChar(sql[i]))
                ++i;
            t.kind = Kind::Param;
        } else {
            // Steps over the character first, so in the switch sql[i] is already the next one and
            // two-character operators can test it.
            ++i;
            t.kind = Kind::Op;
            switch (u) {
            case u'(': t.kind = Kind::LParen; break;
            case u')': t.kind = Kind::RParen; break;
            case u',': t.kind = Kind::Comma; break;
            case u'.': t.kind = Kind::Dot; break;
            case u';': t.kind = Kind::Semicolon; break;
            case u'+': t.code = Plus; break;
            case u'-': t.code = Minus; break;
            case u'*': t.code = Star; break;
            case u'/': t.code = Slash; break;
            case u'\\': t.code = Backslash; break;
            case u'^': t.code = Caret; break;
            case u'&': t.code = Amp; break;
            case u'=': t.code = Eq; break;
            case u'<':
                if (i < n && sql[i] == u'>') {
                    // Both <> and != give Ne, so readers need to know only one code.
                    t.code = Ne;
                    ++i;
                } else if (i < n && sql[i] == u'=') {
                    t.code = Le;
                    ++i;
                } else {
                    t.code = Lt;
                }
                break;
            case u'>':
                if (i < n && sql[i] == u'=') {
                    t.code = Ge;
                    ++i;
                } else {
                    t.code = Gt;
                }
                break;
            case u'!':
                if (i < n && sql[i] == u'=') {
                    t.code = Ne;
                    ++i;
                } else {
                    t.code = OpOther;
                }
                break;
            // Nothing is refused here; an unknown character travels on as OpOther with its own
            // text.
            default: t.code = OpOther; break;
            }
        }
        t.length = i - t.start;
        out.push_back(t);
    }
}

// The token must be a String token made from this same sql. Only the quote that opened the string
// is undoubled: 'it''s' gives it's, while in "it's" the apostrophe is ordinary text.
QString JetLexer::stringValue(QStringView sql, const Token& t)
{
    const QChar q = sql[t.start];
    QStringView body = sql.mid(t.start + 1, t.length - 2);
    QString s;
    s.reserve(body.size());
    for (int i = 0; i < body.size(); ++i) {
        s += body[i];
        if (body[i] == q)
            ++i;  // the second of a doubled quote
    }
    return s;
}

// Brackets and back quotes are both one character wide, so the same cut serves both forms.
QString JetLexer::nameValue(QStringView sql, const Token& t)
{
    return sql.mid(t.start + 1, t.length - 2).toString();
}

}  // namespace dao
