// The SQL renderer of expressions: the text of a select item, a condition, a join condition or a
// literal in the dialect of the open database. The database class holds one and installs itself as
// the engine's SQL renderer; nested parts go through that installed renderer (this one when none is
// installed), so a renderer put in front sees every node.
#pragma once

#include "datalib/expr/OP_IToString.h"
#include "platform/runtime/Variant.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class DB_Dialect;
class DB_IConnectionState;

class DB_SQLRenderer : public OP_IToString {
public:
    // A renderer of one dialect.
    explicit DB_SQLRenderer(const DB_Dialect& dialect, bool isInternational = false);
    // A renderer that follows its database: the dialect and the national texts are read from it at
    // every call (the database's kind changes when it is opened again).
    explicit DB_SQLRenderer(std::weak_ptr<DB_IConnectionState> connection);

    const DB_Dialect& dialect() const { return *dialect_; }
    void setDialect(const DB_Dialect& dialect) { dialect_ = &dialect; }
    // Texts are written as national texts (N'...') on dialects that have them.
    bool IsInternational() const { return international_; }
    void setInternational(bool v) { international_ = v; }

    // Traced as clsDatabase::OP_IToString_toString with the expression's own text.
    QString toString(const OP_ExpressionPtr& ex) override;

    // The text of an operator code between operands; empty for codes without one.
    static QString strOperator(int op);
    // The literal of a value read for a field of type dataType; a blank value gives "NULL".
    QString literal(int dataType, const rt::Variant& value) const;

private:
    static constexpr int kValuesPerList = 1000;
    static constexpr int kTermsPerOr = 64;

    QString render(const OP_ExpressionPtr& ex);
    QString nested(const OP_ExpressionPtr& ex);
    QString variable(const OP_Variable& var);
    QString operation(const OP_Operation& op);
    QString operands(const OP_Operation& op);
    // One term per value, joined by OR; a long list's plain values of one type are one term over a
    // work table of the values (DB_KeyTables), or, without one, lists of at most a thousand values.
    QString listMatch(const OP_Operation& op);
    // The terms of the long runs of plain values of one type; the values they cover leave values.
    QStringList valueSetTerms(const QString& column, QVector<OP_ExpressionPtr>& values);
    static QString anyOf(const QStringList& terms);
    QString constantTerm(const QString& column, const OP_ConstantPtr& c);
    QString rangeTerm(const QString& column, const OP_Range& r);
    QString likeTerm(const QString& column, const QString& rendering) const;
    QString constant(const OP_Constant& c) const;
    QString textLiteral(const QString& text) const;
    QString dateLiteral(const QString& form, const rt::Variant& value) const;

    void follow();

    const DB_Dialect* dialect_;
    bool international_;
    std::weak_ptr<DB_IConnectionState> connection_;
};
