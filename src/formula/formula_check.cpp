#include "formula/formula_check.h"

#include <vector>

#include "formula/evaluate.h"
#include "formula/evaluation_plan.h"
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

std::string namesNothing(const std::string& operand) {
    return "\"" + operand + "\" names nothing (the names are " + operandNames() + ")";
}

class NoLog : public RunLog {
public:
    void appendLine(const std::string&) override {}
    void setProgressRange() override {}
    void setProgress(int) override {}
};

class NoCommands : public CommandRunner {
public:
    CommandResult run(const std::string&) override { return {}; }
};

// The operands as the check quotes them: a result as the text it stands for
// ("FR+FL"). Each result is quoted at most once by the operation that takes
// it, so its text is moved there, and a long formula is quoted in linear memory.
class Quotes {
public:
    explicit Quotes(const EvaluationPlan& plan) : plan_(plan) {}

    std::string of(const PlannedOperand& operand) {
        if (!operand.result) return operand.text;
        while (texts_.size() <= *operand.result) {
            const PlannedOperation& operation = plan_.operations[texts_.size()];
            std::string text = take(operation.left);
            text += operation.info->symbol;
            text += take(operation.right);
            texts_.push_back(std::move(text));
        }
        return texts_[*operand.result];
    }

private:
    std::string take(const PlannedOperand& operand) {
        return operand.result ? std::move(texts_[*operand.result]) : operand.text;
    }

    const EvaluationPlan& plan_;
    std::vector<std::string> texts_;
};

// A run context in which every name that stands for a file has one: any
// non-empty path will do, as only whether a name stands for a file matters.
struct NamesOnly {
    NamesOnly() { fields.inputFL = fields.inputFR = fields.outputPath = "x"; }
    ProjectState state;
    WindowFields fields;
    NoLog log;
    Silent silent;
    NoCommands commands;
    const RunContext context{state, fields, log, silent, commands};
};

// Reads the plan the run would carry out, with names instead of files.
std::string stackProblem(const std::string& polish, int operatorCount) {
    const NamesOnly names;
    const EvaluationPlan plan = planFormula(names.context, polish, operatorCount, "", nullptr, kNoMemoryBudget);
    Quotes quotes(plan);
    for (const PlanStep& step : plan.steps) {
        switch (step.kind) {
            case PlanStep::Kind::Operand: break;
            case PlanStep::Kind::Error:
                return std::string("The operator ") + step.info->symbol + " has nothing to work on";
            case PlanStep::Kind::LogLine: return namesNothing(step.operand);
            case PlanStep::Kind::Operation: {
                const PlannedOperation& operation = plan.operations[step.operation];
                // A low-pass hands its operand to SoX as the cut-off, which must be a number too.
                if (operation.info->right != OperandKind::File && !startsNumber(operation.right.text[0])) {
                    return std::string("The operator ") + operation.info->symbol + " needs a number after it, not \"" +
                           quotes.of(operation.right) + "\"";
                }
                break;
            }
        }
    }
    const std::vector<PlannedOperand>& remaining = plan.remaining;
    if (remaining.size() > 1) {
        return "\"" + quotes.of(remaining[remaining.size() - 2]) + "\" and \"" + quotes.of(remaining.back()) +
               "\" have no operator between them";
    }
    if (remaining.size() == 1 && !remaining.back().path) return namesNothing(remaining.back().text);
    return {};
}

// Without an operator the run evaluates nothing: it copies the file of a
// lone operand written bare ("FL"), looked up as written, and makes no
// channel file for anything else ("(FL)", "()").
std::string loneOperandProblem(const std::string& formula, const std::string& polish) {
    if (formula + " " != polish) return "A formula without an operator is one operand alone, as in FL";
    if (!operandFile(formula, NamesOnly().context)) return namesNothing(formula);
    return {};
}

}  // namespace

FormulaCheck checkFormula(const std::string& formula) {
    FormulaCheck check;
    if (formula.empty()) return check;
    Silent silent;
    const PolishForm form = convertToPolish(silent, formula);
    check.polish = form.polish;
    check.operatorCount = form.operatorCount;
    check.problem = parenthesisProblem(formula);
    if (check.problem.empty()) check.problem = characterProblem(formula);
    if (check.problem.empty()) check.problem = stackProblem(check.polish, form.operatorCount);
    if (check.problem.empty() && check.operatorCount == 0) check.problem = loneOperandProblem(formula, check.polish);
    return check;
}

}  // namespace wexlo
