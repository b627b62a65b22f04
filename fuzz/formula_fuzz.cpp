// Feeds arbitrary text to the formula path: the Polish conversion, the plan of
// the Polish text it gives, and the formula check, and holds the three to
// each other. The same bytes taken as a Polish text are planned too, since
// the plan must survive any text. Plans are made without outcomes, with every
// channel still to come, and with a mix of made, failed and pending channels,
// over an output folder where one primed operand's file exists. Also built
// without libFuzzer by the seed regression test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "formula/evaluation_plan.h"
#include "formula/formula_check.h"
#include "formula/operands.h"
#include "formula/operator_table.h"
#include "formula/polish.h"
#include "project/channels.h"
#include "temp_dir.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class CountingMessages : public wexlo::UserMessages {
public:
    void showError(const std::string&) override { ++errors; }
    void showFileError(const wexlo::FileError&) override { std::abort(); }
    std::optional<std::string> pickOpenFile(const wexlo::FileDialogOptions&) override { std::abort(); }
    std::optional<std::string> pickSaveFile(const wexlo::FileDialogOptions&) override { std::abort(); }
    int errors = 0;
};

// Planning logs nothing and starts nothing.
class NoLog : public wexlo::RunLog {
public:
    void appendLine(const std::string&) override { std::abort(); }
    void setProgressRange() override { std::abort(); }
    void setProgress(int) override { std::abort(); }
};

class NoCommands : public wexlo::CommandRunner {
public:
    wexlo::CommandResult run(const std::string&) override { std::abort(); }
};

// The output path, in a folder that holds the file FC' names, so that
// "from before this run" is planned too.
const std::string& OutputPath() {
    static const wexlo::testing::TempDir folder;
    static const std::string path = [] {
        std::ofstream(folder.file("movie_FC.wav")).put('\0');
        return folder.file("movie.wav");
    }();
    return path;
}

std::size_t OperatorTokens(const std::string& polish) {
    std::size_t count = 0;
    for (const wexlo::PolishToken& token : wexlo::readPolish(polish)) count += token.isOperator() ? 1 : 0;
    return count;
}

bool Failed(const wexlo::EvaluationPlan& plan) {
    return !plan.steps.empty() && (plan.steps.back().kind == wexlo::PlanStep::Kind::Error ||
                                   plan.steps.back().kind == wexlo::PlanStep::Kind::LogLine);
}

// What holds for the plan of any Polish text.
void CheckShape(const wexlo::EvaluationPlan& plan, const std::string& polish, int operatorCount) {
    Require(plan.operations.size() <= OperatorTokens(polish));
    std::size_t operationSteps = 0;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const wexlo::PlanStep& step = plan.steps[i];
        const bool failure = step.kind == wexlo::PlanStep::Kind::Error || step.kind == wexlo::PlanStep::Kind::LogLine;
        // A failure ends the steps.
        Require(!failure || i + 1 == plan.steps.size());
        if (step.kind == wexlo::PlanStep::Kind::Error) Require(step.info != nullptr);
        if (step.kind == wexlo::PlanStep::Kind::Operation) Require(step.operation == operationSteps++);
    }
    Require(operationSteps == plan.operations.size());
    for (std::size_t k = 0; k < plan.operations.size(); ++k) {
        const wexlo::PlannedOperation& operation = plan.operations[k];
        Require(operation.info != nullptr && !operation.output.empty());
        Require(operation.linesBefore.size() == operation.announces.size());
        for (const wexlo::PlannedOperand* operand : {&operation.left, &operation.right}) {
            Require(!operand->text.empty());
            // Only an earlier operation's result can be taken.
            if (operand->result) Require(*operand->result < k);
        }
    }
    for (const wexlo::PlannedOperand& operand : plan.remaining) {
        Require(!operand.text.empty());
        if (operand.result) Require(*operand.result < plan.operations.size());
    }
    if (plan.inMemory) {
        Require(!Failed(plan) && !plan.operations.empty());
        Require(plan.operations.size() <= wexlo::kMostOperationsInMemory);
        Require(plan.operations.size() == static_cast<std::size_t>(operatorCount));
    }
}

std::vector<wexlo::EvaluationPlan> PlanEveryWay(const std::string& polish, int operatorCount) {
    wexlo::ProjectState state;
    wexlo::WindowFields fields;
    fields.outputPath = OutputPath();
    const std::string folder = std::filesystem::path(fields.outputPath).parent_path().string();
    fields.inputFL = folder + "/l.wav";
    fields.inputFR = folder + "/r.wav";
    NoLog log;
    CountingMessages messages;
    NoCommands commands;
    const wexlo::RunContext context{state, fields, log, messages, commands};

    using State = wexlo::ChannelOutcomes::State;
    const wexlo::ChannelOutcomes pending;
    wexlo::ChannelOutcomes mixed;
    mixed.state = {State::Made, State::Failed, State::NotYet, State::Made, State::Failed, State::NotYet};
    mixed.announced[5] = true;

    std::vector<wexlo::EvaluationPlan> plans;
    for (const wexlo::ChannelOutcomes* outcomes : {static_cast<const wexlo::ChannelOutcomes*>(nullptr), &pending,
                                                   static_cast<const wexlo::ChannelOutcomes*>(&mixed)}) {
        plans.push_back(wexlo::planFormula(context, polish, operatorCount, "_FL", outcomes));
        CheckShape(plans.back(), polish, operatorCount);
        // A plan that may go in memory is offered as such, and only then.
        Require(wexlo::planEvaluation(context, polish, operatorCount, "_FL", outcomes).has_value() ==
                plans.back().inMemory);
    }
    Require(messages.errors == 0);
    return plans;
}

void FormulaPath(const std::string& formula) {
    CountingMessages messages;
    const wexlo::PolishForm form = wexlo::convertToPolish(messages, formula);
    Require(form.balanced == (messages.errors == 0));
    Require(static_cast<std::size_t>(form.operatorCount) >= OperatorTokens(form.polish));
    const std::vector<wexlo::EvaluationPlan> plans = PlanEveryWay(form.polish, form.operatorCount);

    const wexlo::FormulaCheck check = wexlo::checkFormula(formula);
    if (formula.empty()) {
        Require(check.ok() && check.polish.empty());
        return;
    }
    Require(check.polish == form.polish);
    Require(check.operatorCount == form.operatorCount);
    // The check's parenthesis fault is the conversion's.
    const std::string& problem = check.problem;
    const bool parenthesisFault =
        problem.rfind("Extra closing parenthesis", 0) == 0 || problem.rfind("Unclosed parenthesis", 0) == 0;
    Require(parenthesisFault == !form.balanced);
    if (!check.ok()) return;

    // A formula the check passes runs to its channel file: every operator is
    // carried out and one operand is left, the channel file.
    Require(form.balanced);
    Require(OperatorTokens(form.polish) == static_cast<std::size_t>(form.operatorCount));
    Require(wexlo::formulaNeedsFiles(formula) == wexlo::anyOperationNeedsFiles(form.polish));
    const wexlo::EvaluationPlan& plan = plans.front();
    if (form.operatorCount == 0) {
        // Nothing is evaluated: the channel file is a copy of the operand's file.
        Require(formula + " " == form.polish);
        wexlo::ProjectState state;
        wexlo::WindowFields fields;
        fields.inputFL = fields.inputFR = fields.outputPath = "x";
        NoLog log;
        NoCommands commands;
        Require(wexlo::operandFile(formula, {state, fields, log, messages, commands}).has_value());
        return;
    }
    Require(!Failed(plan));
    Require(plan.operations.size() == static_cast<std::size_t>(form.operatorCount));
    // What is no file is a number: a factor, a time, or the cut-off SoX is handed.
    for (const wexlo::PlannedOperation& operation : plan.operations) {
        if (operation.info->right == wexlo::OperandKind::File) continue;
        Require(!operation.right.result && wexlo::startsNumber(operation.right.text[0]));
    }
    Require(plan.remaining.size() == 1 && plan.remaining.front().path == plan.operations.back().output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FormulaPath(text);
    // The bytes as a Polish text, with the operator count a conversion would give.
    PlanEveryWay(text, static_cast<int>(OperatorTokens(text)));
    return 0;
}
