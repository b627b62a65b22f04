#include "formula/formula_check.h"

#include <vector>

#include "formula/evaluate.h"
#include "formula/operands.h"
#include "formula/operator_table.h"
#include "formula/polish.h"

namespace wexlo {
namespace {

// Takes the conversion's own parenthesis reports; the check words its own.
class Silent : public UserMessages {
public:
    void showError(const std::string&) override {}
    void showFileError(const FileError&) override {}
    std::optional<std::string> pickOpenFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> pickSaveFile(const FileDialogOptions&) override { return std::nullopt; }
};

std::string position(std::size_t at) { return " at position " + std::to_string(at + 1); }

std::string parenthesisProblem(const std::string& formula) {
    int open = 0;
    std::size_t firstOpen = 0;
    for (std::size_t at = 0; at < formula.size(); ++at) {
        if (formula[at] == '(') {
            if (open++ == 0) firstOpen = at;
        } else if (formula[at] == ')') {
            if (--open < 0) return "Extra closing parenthesis" + position(at);
        }
    }
    if (open > 0) return "Unclosed parenthesis" + position(firstOpen);
    return {};
}

// The evaluation reads a number only up to its first comma or second full
// stop ("0,5" is 0), and SoX refuses such a cut-off, so a number that is not
// read whole is a fault.
std::string numberProblem(const std::string& number, std::size_t at) {
    const std::size_t read = formulaNumberLength(number);
    if (read == number.size()) return {};
    std::string problem = "The number \"" + number + "\"" + position(at) + " is not read whole: ";
    std::string withStops = number;
    for (char& c : withStops) c = c == ',' ? '.' : c;
    if (withStops != number && formulaNumberLength(withStops) == withStops.size()) {
        return problem + "write decimals with a full stop, as in " + withStops;
    }
    if (read == 0) return problem + "a number needs a digit";
    return problem + "write digits with at most one full stop";
}

// A character between operands that is no operator still becomes an
// operator token in the conversion (a blank after "+" does), and the channel
// then never reaches its last step. Numbers must be read whole.
std::string characterProblem(const std::string& formula) {
    for (std::size_t at = 0; at < formula.size(); ++at) {
        const char c = formula[at];
        if (startsName(c) || startsNumber(c)) {
            const std::size_t end = operandEnd(formula, at);
            if (startsNumber(c)) {
                if (auto problem = numberProblem(formula.substr(at, end - at), at); !problem.empty()) return problem;
            }
            at = end - 1;
        } else if (c != '(' && c != ')' && findOperator(c) == nullptr) {
            const std::string shown = c == ' ' ? std::string("blank") : "\"" + std::string(1, c) + "\"";
            return "Unexpected " + shown + position(at) + ": operators are " + operatorSymbols();
        }
    }
    return {};
}

struct Operand {
    std::string text;
    bool file;  // names a file: an input, a channel file, or an operator's result
};

std::string namesNothing(const Operand& operand) {
    return "\"" + operand.text + "\" names nothing (the names are " + operandNames() + ")";
}

// Walks the Polish text as the evaluation does, with names instead of files.
std::string stackProblem(const std::string& polish) {
    // Any non-empty path will do: only whether a name stands for a file matters.
    WindowFields fields;
    fields.inputFL = fields.inputFR = fields.outputPath = "x";
    std::vector<Operand> stack;
    for (const PolishToken& token : readPolish(polish)) {
        if (!token.isOperator()) {
            stack.push_back({token.text, token.isName() && operandFile(token.text, fields).has_value()});
            continue;
        }
        const OperatorInfo* info = token.info;
        const char c = info->symbol;
        const std::string symbol(1, c);
        if (stack.size() < 2) return "The operator " + symbol + " has nothing to work on";
        const Operand right = stack.back();
        stack.pop_back();
        Operand& left = stack.back();
        if (!left.file) return namesNothing(left);
        if (info->right == OperandKind::File && !right.file) return namesNothing(right);
        if (info->right == OperandKind::Number && !startsNumber(right.text[0])) {
            return "The operator " + symbol + " needs a number after it, not \"" + right.text + "\"";
        }
        left = {left.text + symbol + right.text, true};
    }
    if (stack.size() > 1) {
        return "\"" + stack[stack.size() - 2].text + "\" and \"" + stack.back().text +
               "\" have no operator between them";
    }
    if (stack.size() == 1 && !stack.back().file) return namesNothing(stack.back());
    return {};
}

}  // namespace

FormulaCheck checkFormula(const std::string& formula) {
    FormulaCheck check;
    if (formula.empty()) return check;
    Silent silent;
    const PolishForm form = convertToPolish(silent, formula);
    check.polish = form.polish;
    check.operatorCount = static_cast<int>(form.operatorCount);
    check.problem = parenthesisProblem(formula);
    if (check.problem.empty()) check.problem = characterProblem(formula);
    if (check.problem.empty()) check.problem = stackProblem(check.polish);
    return check;
}

}  // namespace wexlo
