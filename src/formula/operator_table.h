#pragma once
// Every fact about the seven formula operators in one table: the symbol, its
// weight in the Polish conversion, what its right operand is, and the
// operation that carries it out. The conversion and the evaluation both read
// it; a new operator is one row here and one file in ops/.

#include <string>

#include "ops/stream_frame.h"
#include "project/run_context.h"

namespace wexlo {

// What the right operand of an operator stands for (the left is always a file).
enum class OperandKind {
    File,    // another file: "+", "-"
    Number,  // a number from the formula: "*", "^", "@", "&"
    Text,    // passed on as written: "~" hands its cut-off to SoX
};

struct OperatorStep {
    const std::string& input;        // the left operand's file
    const std::string* secondInput;  // the right operand's file, for File operators
    const std::string& rightText;    // the right operand as written
    float number;                    // the right operand's value, for Number operators
    const std::string& output;
};

struct OperatorInfo {
    char symbol;
    int weight;  // added to the nesting level in the Polish conversion
    OperandKind right;
    bool (*run)(RunContext& context, const OperatorStep& step);
    // The same operation as a job that can run beside others without files
    // between them; nullptr when the operation needs files (SoX's low-pass).
    StreamJob (*job)(const OperatorStep& step);
};

// The row of `symbol`, nullptr for a character that is no operator.
const OperatorInfo* findOperator(char symbol);

// Names end at an operator or a parenthesis.
bool endsOperand(char c);

}  // namespace wexlo
