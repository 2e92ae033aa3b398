// Operator codes of an OP_Operation and the parser's precedence levels.
#pragma once

enum OP_Operator : int {
    OP_Or = 1,
    OP_And = 2,
    OP_Plus = 3,
    OP_Minus = 4,      // one operand: a negation inside an OP_Plus
    OP_Multiply = 5,
    OP_Divide = 6,     // one operand: an inversion inside an OP_Multiply
    OP_Function = 7,   // first argument: the variable named after the function
    OP_Equals = 16,
    OP_GreaterEquals = 18,
    OP_LessEquals = 19,
    OP_NotEquals = 20,
};

enum Expr_Level : int {
    L_Multiplications = 1,
    L_Additions = 2,
    L_Compare = 3,
    L_And = 4,
    L_Or = 5,
};
