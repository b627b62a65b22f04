#pragma once
// Every fact about the seven formula operators in one table: the symbol, its
// weight in the Polish conversion, what its right operand is, and the
// operation that carries it out. The conversion and the evaluation both read
// it; a new operator is one row here and one file in ops/.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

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
    // Holds a delay ring of its number in milliseconds, which the in-memory
    // evaluation counts against its memory budget.
    bool delayRing;
    bool (*run)(RunContext& context, const OperatorStep& step);
    // The same operation as a job that can run beside others without files
    // between them; nullptr when the operation needs files (SoX's low-pass).
    StreamJob (*job)(const OperatorStep& step);
    // An example and what it does, for the window's operator list.
    const char* example;
};

// Every row, in the order the window lists them.
std::span<const OperatorInfo> operatorRows();

// The operators' symbols in the table's order, blank between them ("+ - * ...").
std::string operatorSymbols();

// The row of `symbol`, nullptr for a character that is no operator.
const OperatorInfo* findOperator(char symbol);

// Whether the operation can only be carried out through files of its own
// (it has no job): such an operation starts an outside program.
inline bool needsFiles(const OperatorInfo& info) { return info.job == nullptr; }

// The character classes of a formula. An operand is a number (digits, full
// stops and commas) or a name (a letter or a prime, then anything up to an
// operator or a parenthesis); every other character is an operator token.
inline bool startsNumber(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }
inline bool startsName(char c) { return c == '\'' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool endsOperand(char c);

// Where the operand that starts at `at` of a formula ends (one past its last character).
std::size_t operandEnd(const std::string& formula, std::size_t at);

// One token of a Polish text: an operand as written, or an operator.
struct PolishToken {
    std::string text;                    // the operand; empty for an operator
    const OperatorInfo* info = nullptr;  // the operator; nullptr for an operand
    bool isOperator() const { return info != nullptr; }
    bool isName() const { return info == nullptr && startsName(text[0]); }
};

// The tokens of a Polish text, in order. An operand runs up to the next
// blank; blanks and characters that are no operator between operands are
// skipped, as the evaluation passes them by.
std::vector<PolishToken> readPolish(const std::string& polish);

// Whether a Polish text has an operation that needs files of its own.
bool anyOperationNeedsFiles(const std::string& polish);
// The same of a formula as written, before its conversion: whether the run
// will start an outside program for it.
bool formulaNeedsFiles(const std::string& formula);

}  // namespace wexlo
