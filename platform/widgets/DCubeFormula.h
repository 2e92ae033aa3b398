// The caller's formula behind a calculated data field: the names of the cube fields it reads and its
// value from theirs. The cube gives it one value per operand, in the order of Operands(); an operand
// that has no value in a cell makes the cell empty without asking the formula.
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

class DCubeFormula {
public:
    virtual ~DCubeFormula() = default;
    virtual QStringList Operands() const = 0;
    // No value (or a value that is not finite, such as a division by zero) leaves the cell empty.
    virtual std::optional<double> Evaluate(const std::vector<double>& operands) const = 0;
};
