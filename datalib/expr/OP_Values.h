// Value helpers shared by the expression nodes: the blank test and comparison of constant values
// (markers and other objects compare through their values), and the text forms that the parser reads
// back unchanged.
#pragma once

#include "platform/runtime/Variant.h"
#include <QString>
#include <optional>

namespace OP_Values {

// The system's blank test; an object counts through its value when it is a pair, else as not blank.
bool isBlank(const rt::Variant& value);
// Compares two constant values: pairs through their values, other objects only by identity (equal or
// no result), everything else as the system compares values (texts without regard to case).
std::optional<int> compare(const rt::Variant& a, const rt::Variant& b);
// A number in plain decimal notation (never an exponent), with the locale's decimal separator, written
// so that the constant reader reads back the same value.
QString numberText(double value);
// The plain text form of a value as a constant prints it (numbers through numberText).
QString plainText(const rt::Variant& value);
// Appends plainText(value) to out; whole numbers are written without a text of their own.
void appendPlainText(const rt::Variant& value, QString& out);
// Appends the locale's short date of a whole day; a pattern of numeric day, month and year fields
// and separators is written directly, any other through the locale.
void appendShortDate(rt::DateValue date, QString& out);
// Appends text in double quotes, a quote inside doubled (as Proc::Quote with a double quote).
void appendQuoted(const QString& text, QString& out);
// A name or value as a token: unchanged when the token reader reads it back whole, else quoted.
QString tokenText(const QString& text);

}  // namespace OP_Values
