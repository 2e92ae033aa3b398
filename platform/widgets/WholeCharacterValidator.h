// The validator of a line editor with a length limit. The editor cuts what is typed, pasted or set
// by UTF-16 units, so a character outside the Basic Multilingual Plane (an emoji) that stands across
// the limit would leave its first half alone in the editor: such a half goes, and the character is
// left out whole.
#pragma once

#include <QValidator>

class WholeCharacterValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
