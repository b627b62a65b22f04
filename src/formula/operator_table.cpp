/*
 * Holds the operator rows and the scanners that read formulas against them. The lookups and
 * scanners take their symbols from the rows, so a new row is recognised by them at once. A formula
 * as written is cut into operands by operandEnd, while a Polish text is cut at blanks by
 * readPolish, so each text needs its own scanner.
 */
#include "formula/operator_table.h"

#include <algorithm>
#include <array>

#include "ops/low_pass.h"
#include "ops/operators.h"

namespace wexlo {
namespace {

// Echo and reverb return at this fraction of the level they left with.
constexpr float kDecay = 0.8f;

// A row gives its operation as a run on files and, except for ~, also as a job; both must pass on
// the same arguments. The operand kind has to agree with the field the lambdas use: secondInput
// may be dereferenced only in File rows, as the evaluation leaves it null for the others.
constexpr std::array<OperatorInfo, 7> kOperators{{
    {'+', 4, OperandKind::File, false,
     [](RunContext& c, const OperatorStep& s) { return MixWaves(c, s.input, *s.secondInput, s.output); },
     [](const OperatorStep& s) { return MixJob(s.input, *s.secondInput, s.output); }, "FL+FR: the two files mixed"},
    {'-', 4, OperandKind::File, false,
     [](RunContext& c, const OperatorStep& s) { return DiffWaves(c, s.input, *s.secondInput, s.output); },
     [](const OperatorStep& s) { return DiffJob(s.input, *s.secondInput, s.output); },
     "FL-FR: the second file taken from the first"},
    {'*', 5, OperandKind::Number, false,
     [](RunContext& c, const OperatorStep& s) { return ScaleVolume(c, s.input, s.output, s.number); },
     [](const OperatorStep& s) { return VolumeJob(s.input, s.output, s.number); },
     "FL*0.7: the file at 0.7 times its level"},
    {'~', 5, OperandKind::Text, false,
     [](RunContext& c, const OperatorStep& s) { return LowPassWave(c, s.input, s.output, s.rightText); }, nullptr,
     "FC'~120: SoX low-pass at 120 Hz (SoX must be set below)"},
    {'^', 5, OperandKind::Number, true,
     [](RunContext& c, const OperatorStep& s) { return DelayWave(c, s.input, s.output, s.number); },
     [](const OperatorStep& s) { return DelayJob(s.input, s.output, s.number); },
     "FL^20: the file delayed by 20 milliseconds"},
    {'@', 5, OperandKind::Number, true,
     [](RunContext& c, const OperatorStep& s) { return EchoWave(c, s.input, s.output, s.number, kDecay); },
     [](const OperatorStep& s) { return EchoJob(s.input, s.output, s.number, kDecay); },
     "FL@100: the file with an echo"},
    {'&', 5, OperandKind::Number, true,
     [](RunContext& c, const OperatorStep& s) { return ReverbWave(c, s.input, s.output, s.number, kDecay); },
     [](const OperatorStep& s) { return ReverbJob(s.input, s.output, s.number, kDecay); },
     "FL&50: the file with reverb"},
}};

}  // namespace

std::span<const OperatorInfo> operatorRows() { return kOperators; }

std::string operatorSymbols() {
    std::string symbols;
    for (const OperatorInfo& info : kOperators) {
        if (!symbols.empty()) symbols += ' ';
        symbols += info.symbol;
    }
    return symbols;
}

const OperatorInfo* findOperator(char symbol) {
    for (const OperatorInfo& info : kOperators) {
        if (info.symbol == symbol) return &info;
    }
    return nullptr;
}

// Blanks, digits and commas do not end a name, so in "FL 2+FR" the first name is "FL 2".
bool endsOperand(char c) { return c == '(' || c == ')' || findOperator(c) != nullptr; }

// Needs an index at which an operand starts. Names and numbers end differently: "FL20" is one
// name, but in "20FL" the number ends at index 2, before the F. The result is at least at + 1, so
// callers that resume at end - 1 still advance.
std::size_t operandEnd(const std::string& formula, std::size_t at) {
    std::size_t end = at + 1;
    if (startsName(formula[at])) {
        while (end < formula.size() && !endsOperand(formula[end])) ++end;
    } else {
        while (end < formula.size() && startsNumber(formula[end])) ++end;
    }
    return end;
}

std::vector<PolishToken> readPolish(const std::string& polish) {
    std::vector<PolishToken> tokens;
    for (std::size_t at = 0; at < polish.size(); ++at) {
        const char c = polish[at];
        if (startsNumber(c) || startsName(c)) {
            // The last operand may have no blank after it; find then gives npos, which min turns
            // into the text's length.
            const std::size_t end = std::min(polish.find(' ', at), polish.size());
            tokens.push_back({polish.substr(at, end - at), nullptr});
            at = end;
        } else if (const OperatorInfo* info = findOperator(c)) {
            tokens.push_back({{}, info});
        }
    }
    return tokens;
}

bool anyOperationNeedsFiles(const std::string& polish) {
    for (const PolishToken& token : readPolish(polish)) {
        if (token.isOperator() && needsFiles(*token.info)) return true;
    }
    return false;
}

bool formulaNeedsFiles(const std::string& formula) {
    for (std::size_t at = 0; at < formula.size(); ++at) {
        const char c = formula[at];
        if (startsNumber(c) || startsName(c)) {
            // The loop's own ++at then lands just after the operand: in "FL~120" at becomes 1,
            // then 2, where ~ is found and the answer is true.
            at = operandEnd(formula, at) - 1;
        } else if (const OperatorInfo* info = findOperator(c); info != nullptr && needsFiles(*info)) {
            return true;
        }
    }
    return false;
}

}  // namespace wexlo
