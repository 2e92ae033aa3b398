/*
 * Recognises a handful of table and index statements by reading them strictly from left to right;
 * nothing is carried out here. jetDdlTokens cuts the text into a flat list, JetDdlReader walks
 * that list with one position that moves forward, and JetDdl::parse asks it for keyword after
 * keyword, filling a JetDdl as names, types and column lists go by. There is no stepping back:
 * once a branch is entered, a token that does not fit ends the reading with a fresh JetDdl, whose
 * kind is None.
 */
#include "platform/dao/JetDdl.h"

#include <QVector>

namespace dao {

namespace {

struct JetDdlToken {
    enum Type { Word, Name, Number, Punct, End } type = End;
    QString text;
};

// Words, [bracketed] and `quoted` names, numbers and single punctuation marks; anything that cannot
// stand in these statements (a string, a comment) ends the list as an unreadable token.
QVector<JetDdlToken> jetDdlTokens(const QString& sql)
{
    QVector<JetDdlToken> out;
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        const QChar c = sql[i];
        // Semicolons are skipped like blanks, so a closing ";" does not stop atEnd() from finding
        // the End token.
        if (c.isSpace() || c == QLatin1Char(';')) {
            ++i;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('`') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int end = int(sql.indexOf(close, i + 1));
            // The one-token list replaces whatever was gathered so far. Its mark is neither DROP
            // nor ALTER, the first words parse asks for, so the whole statement ends as
            // Kind::None. A double quote lands here even when it is closed.
            if (end < 0 || c == QLatin1Char('"'))
                return {{JetDdlToken::Punct, QStringLiteral("\"")}};
            out.push_back({JetDdlToken::Name, sql.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            out.push_back({JetDdlToken::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) {
            int j = i + 1;
            while (j < n && sql[j].isDigit())
                ++j;
            out.push_back({JetDdlToken::Number, sql.mid(i, j - i)});
            i = j;
        } else {
            if (c == QLatin1Char('\'') || c == QLatin1Char('-') || c == QLatin1Char('/'))
                return {{JetDdlToken::Punct, QString(c)}};
            out.push_back({JetDdlToken::Punct, QString(c)});
            ++i;
        }
    }
    out.push_back({JetDdlToken::End, QString()});
    return out;
}

// A cursor over the tokens. No matcher accepts End, so pos_ cannot run off the list. When nameList
// or columnType fails half way, the tokens already read stay consumed, so the caller has to give
// up rather than try another form.
class JetDdlReader {
public:
    explicit JetDdlReader(const QString& sql) : toks_(jetDdlTokens(sql)) {}

    // Matches bare words in any case and steps past them; on a mismatch pos_ stays put, which lets
    // parse try one keyword after another. A bracketed [Column] is a Name token and so is not
    // taken for the keyword.
    bool word(const char* w)
    {
        if (at().type == JetDdlToken::Word && at().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool punct(char p)
    {
        if (at().type == JetDdlToken::Punct && at().text == QLatin1Char(p)) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Bare words pass too, keywords included, so optional keywords must be tested before this is
    // called. A blank name such as [ ] is consumed but returns false.
    bool name(QString& out)
    {
        if (at().type != JetDdlToken::Word && at().type != JetDdlToken::Name)
            return false;
        out = at().text;
        ++pos_;
        return !out.trimmed().isEmpty();
    }
    bool number(QString& out)
    {
        if (at().type != JetDdlToken::Number)
            return false;
        out = at().text;
        ++pos_;
        return true;
    }
    bool atEnd() const { return toks_[pos_].type == JetDdlToken::End; }
    bool atWord(const char* w) const
    {
        return at().type == JetDdlToken::Word && at().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // "(a, b)": the names.
    bool nameList(QStringList& out)
    {
        if (!punct('('))
            return false;
        // At least one name is needed: "()" fails on the first name, "(a,)" on the one after the
        // comma.
        do {
            QString n;
            if (!name(n))
                return false;
            out << n;
        } while (punct(','));
        return punct(')');
    }
    // A column's type and nullability: words, an optional "(n)" or "(n, m)", then NULL or NOT NULL.
    bool columnType(JetDdl& ddl)
    {
        QStringList words;
        // A type may have several words, so they are collected up to NOT or NULL: "double
        // precision NOT NULL" gives "double precision".
        while (at().type == JetDdlToken::Word && !atWord("NOT") && !atWord("NULL"))
            words << toks_[pos_++].text;
        if (words.isEmpty())
            return false;
        QString type = words.join(QLatin1Char(' '));
        if (punct('(')) {
            QString size, scale;
            if (!number(size))
                return false;
            // The size is put together again with fixed spacing, so "decimal(10,2)" becomes
            // "decimal (10, 2)" however it was typed.
            type += QStringLiteral(" (") + size;
            if (punct(',')) {
                if (!number(scale))
                    return false;
                type += QStringLiteral(", ") + scale;
            }
            if (!punct(')'))
                return false;
            type += QLatin1Char(')');
        }
        ddl.typeText = type;
        if (word("NOT")) {
            if (!word("NULL"))
                return false;
            ddl.notNull = true;
        } else {
            // The result is ignored because NULL may be left out; notNull stays false either way.
            word("NULL");
        }
        return true;
    }

private:
    const JetDdlToken& at() const { return toks_[pos_]; }

    QVector<JetDdlToken> toks_;
    int pos_ = 0;
};

}  // namespace

JetDdl JetDdl::parse(const QString& sql)
{
    JetDdl ddl;
    JetDdlReader r(sql);
    // Tokens left over after a complete form reject the statement. A new JetDdl is returned then,
    // so that the fields already filled in ddl do not reach the caller beside Kind::None.
    const auto finish = [&](Kind kind) {
        if (!r.atEnd())
            return JetDdl();
        ddl.kind = kind;
        return ddl;
    };
    if (r.word("DROP")) {
        if (!r.word("INDEX") || !r.name(ddl.name) || !r.word("ON") || !r.name(ddl.table))
            return JetDdl();
        return finish(Kind::DropIndexOn);
    }
    if (!r.word("ALTER") || !r.word("TABLE") || !r.name(ddl.table))
        return JetDdl();
    if (r.word("ADD")) {
        if (r.word("CONSTRAINT")) {
            if (!r.name(ddl.name))
                return JetDdl();
            if (r.word("PRIMARY")) {
                if (!r.word("KEY") || !r.nameList(ddl.columns))
                    return JetDdl();
                return finish(Kind::AddPrimaryKey);
            }
            if (!r.word("UNIQUE") || !r.nameList(ddl.columns))
                return JetDdl();
            return finish(Kind::AddUnique);
        }
        // COLUMN may be left out. CONSTRAINT has to be tested earlier, since name() would accept
        // it as the column's name.
        r.word("COLUMN");
        if (!r.name(ddl.name) || !r.columnType(ddl))
            return JetDdl();
        return finish(Kind::AddColumn);
    }
    if (r.word("ALTER")) {
        r.word("COLUMN");
        if (!r.name(ddl.name) || !r.columnType(ddl))
            return JetDdl();
        return finish(Kind::AlterColumn);
    }
    if (r.word("DROP")) {
        if (r.word("CONSTRAINT")) {
            if (!r.name(ddl.name))
                return JetDdl();
            return finish(Kind::DropConstraint);
        }
        r.word("COLUMN");
        if (!r.name(ddl.name))
            return JetDdl();
        return finish(Kind::DropColumn);
    }
    return JetDdl();
}

}  // namespace dao
