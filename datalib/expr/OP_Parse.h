// The parser of the enquiry language: a recursive-descent reader over one text with one current
// position. Every grammar rule is a public operation (also callable by name), gives True with its node
// in result when it recognised its construct, and False - normally leaving the position where it was -
// when the construct is absent. A construct that is present but malformed raises error 12000.
#pragma once

#include "datalib/expr/OP_Types.h"
#include "platform/runtime/Object.h"
#include <QString>

class OP_Parse : public rt::Object {
public:
    OP_Parse();
    static OP_ParsePtr create() { return std::make_shared<OP_Parse>(); }

    // The whole text being parsed.
    const QString& expr() const { return expr_; }
    void setExpr(const QString& v)
    {
        expr_ = v;
        lastToken_ = {};
        ownedTokens_.clear();
        lastNameField_.reset();
    }
    // 1-based position of the next character to read.
    int pos() const { return pos_; }
    void setPos(int v) { pos_ = v; }
    // When not blank, syntax errors are reported as errors of this field.
    const QString& ErrField() const { return errField_; }
    void setErrField(const QString& v) { errField_ = v; }

    // The older function form: "Aggr" variable "by" clause, or a variable followed by a fixed clause.
    bool IsFunction(OP_ExpressionPtr& result);
    bool OutFile(OP_ExpressionPtr& result);
    bool SortClause(OP_ExpressionPtr& result);
    // An arithmetic expression at a level: 2 additions, 1 multiplications, 0 a primary.
    bool OP_Expression(int oplevel, OP_ExpressionPtr& result);
    bool ListOfExpr(OP_ExpressionPtr& result);
    bool ListOfDescExpr(OP_ExpressionPtr& result);
    // A whole enquiry: "get" data [@ fixed] [by break-by] [Sort [by] sort].
    bool Description(OP_ExpressionPtr& result);
    bool BreakByClause(OP_ExpressionPtr& result);
    bool FixedItem(OP_ExpressionPtr& result);
    // Starts over with formula at position 1.
    void Initialise(const QString& formula);
    bool ListOfValues(const QX_FieldPtr& fld, OP_ExpressionPtr& result);
    bool Range(const QX_FieldPtr& fld, OP_ExpressionPtr& result);
    // A typed literal read for fld, "?" for a parameter, or a blank / non-blank marker.
    bool Constant(const QX_FieldPtr& fld, OP_ExpressionPtr& result);
    bool DataClause(OP_ExpressionPtr& result);
    bool Expression(OP_ExpressionPtr& result);
    bool FixedClause(OP_ExpressionPtr& result);
    bool InFiles(OP_ExpressionPtr& result);
    // True when the word comes next, moving past it. A word ending in a letter or digit must end there
    // (not run on into a longer name); the empty word matches only the end of the text.
    bool NextItem(const QString& what);
    // The next character after blanks, folded to lower case for ASCII letters; a null character at the
    // end of the text. Lets a rule skip the keyword tests that cannot match.
    char16_t peekChar() const;
    // False only when a word beginning with c cannot come next (a character beyond ASCII may fold).
    static bool mayBegin(char16_t next, char16_t c) { return next == c || next >= 0x80; }
    // Reads the next token (default stop characters).
    bool NextStrItem(QString& item);
    // The same as a view, without a text of its own; it stays valid until the parser starts over.
    bool NextStrView(QStringView& item);
    bool text(OP_ExpressionPtr& result);
    bool Form(OP_ExpressionPtr& result);
    bool Variable(OP_ExpressionPtr& result);
    // Raises the syntax error 12000 for the message text.
    [[noreturn]] void ReportSyntaxError(const QString& text);

    QString className() const override { return QStringLiteral("OP_Parse"); }
    const rt::MemberTable* memberTable() const override;

    // While set, a variable followed by "@" is not read as a value-at call: in the data clause of an
    // enquiry written without brackets the "@" begins the enquiry's fixed clause. Brackets clear it.
    class ValueAtScope {
    public:
        ValueAtScope(OP_Parse& parser, bool noValueAt);
        ~ValueAtScope();
        ValueAtScope(const ValueAtScope&) = delete;
        ValueAtScope& operator=(const ValueAtScope&) = delete;

    private:
        OP_Parse& parser_;
        bool previous_;
    };
    bool valueAtCallsAllowed() const { return !noValueAt_; }
    // The function-call reader hands a variable it read but did not use to the primary that follows,
    // so that the same text is not read twice; var nothing tells that no variable begins at from.
    void keepVariable(int from, int to, const OP_ExpressionPtr& var);

    // Counts the nesting of brackets and calls so that a pathological text cannot exhaust the stack.
    class NestingGuard {
    public:
        explicit NestingGuard(OP_Parse& parser);
        ~NestingGuard();
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        OP_Parse& parser_;
    };

private:
    bool primary(OP_ExpressionPtr& result);
    // Reads a level-n expression; with required False an absent first operand gives False. An operand
    // that follows a sign (signed False) must begin with an operand, not with a sign of its own level:
    // "a - * b" is refused rather than read as "a - b".
    bool level(int oplevel, OP_ExpressionPtr& result, bool required, bool signed_ = true);
    bool readToken(QString& token, const QString& stops);
    bool readTokenView(QStringView& token, const QString& stops);
    bool parameterAttributes(const QX_FieldPtr& fld, const OP_ParameterPtr& param);
    bool numberConstant(const QX_FieldPtr& fld, const QString& sign, QStringView token, OP_ExpressionPtr& result);
    bool dateConstant(const QX_FieldPtr& fld, QStringView token, OP_ExpressionPtr& result);
    bool timeConstant(const QX_FieldPtr& fld, const QString& token, OP_ExpressionPtr& result);
    bool booleanConstant(const QX_FieldPtr& fld, const QString& token, OP_ExpressionPtr& result);
    // Reads "AM" or "PM" after a time: 0 none, 1 AM, 2 PM.
    int readMeridiem();
    bool atWordChar() const;
    // The number field that constants standing alone in an expression are read for.
    const QX_FieldPtr& genericNumber();

    QString expr_;
    int pos_ = 1;
    QString errField_;
    QX_FieldPtr genericNumber_;
    QChar decimalSeparator_ = QLatin1Char('.');
    bool noValueAt_ = false;
    int nesting_ = 0;
    struct KeptVariable {
        int from = 0;
        int to = 0;
        OP_ExpressionPtr node;
    } kept_;
    // The last token read: the alternatives of a primary all begin with the same token, which is read
    // from the text once and handed out again while the position and the stop characters are the same.
    struct LastToken {
        int from = 0;  // position before the read; 0 when there is none
        int to = 0;    // position after it
        bool found = false;
        int setId = -1;  // the stop set: 1 default, 2 constants, 3 global names, 0 the text in stops
        QString stops;
        QStringView token;
    } lastToken_;
    // Texts of quoted tokens whose doubled quotes were made single; token views point into them, so
    // they are kept until the parser starts over.
    QList<QString> ownedTokens_;
    // The dictionary entry named like the variable that Variable read last (nothing when none).
    QX_FieldPtr lastNameField_;
};
