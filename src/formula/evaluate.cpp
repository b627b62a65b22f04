/*
 * Evaluates one channel's Polish text by planning it in full and then carrying the plan out,
 * either in memory or file by file. evaluatePolish and evaluateFileByFile differ only in the mode
 * they pass to carryOut, which makes the choice. The number helpers are also used during planning,
 * to read the right operand of Number operators.
 */
#include "formula/evaluate.h"

#include <charconv>

#include "formula/evaluation_plan.h"
#include "formula/memory_evaluation.h"
#include "formula/operands.h"

namespace wexlo {
// Leading digits with at most one full stop; anything else ends the number.
std::size_t formulaNumberLength(const std::string& text) {
    // "12.5dB" gives 4 and ".5" gives 2; "." and "-3" give 0, since a sign is not accepted.
    std::size_t end = 0;
    bool seenStop = false;
    bool seenDigit = false;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
        } else if (c == '.' && !seenStop) {
            seenStop = true;
        } else {
            break;
        }
    }
    return seenDigit ? end : 0;
}

// A text without a digit is 0. Independent of the process locale.
float parseFormulaNumber(const std::string& text) {
    const std::size_t end = formulaNumberLength(text);
    if (end == 0) return 0.0f;
    double value = 0.0;
    // Read as double and then narrowed; reading straight into a float could round differently in
    // the last bit.
    std::from_chars(text.data(), text.data() + end, value);
    return static_cast<float>(value);
}

namespace {

// Carries the plan out one operation after another, each writing its own
// file; primed operands are checked against the run as they are read.
bool carryOutFileByFile(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes) {
    RunProgress& progress = context.progress;
    bool channelFileMade = false;
    for (const PlanStep& step : plan.steps) {
        // A stop step comes after the operations planned ahead of it, so those have already run
        // and written their files when the error is shown or logged.
        switch (step.kind) {
            case PlanStep::Kind::Operand:
                if (outcomes != nullptr && !primedOperandUsable(context, step.text, *outcomes)) return false;
                continue;
            case PlanStep::Kind::Error: context.messages.showError(step.text); return false;
            case PlanStep::Kind::LogLine: context.log.appendLine(step.text); return false;
            case PlanStep::Kind::Operation: break;
        }
        if (context.cancelled()) return false;
        const PlannedOperation& operation = plan.operations[step.operation];
        // Plan indices start at 0, while the progress and the operator count start at 1.
        const std::size_t k = step.operation + 1;
        setStepProgressEnd(progress, k, operatorCount);
        const PlannedOperand& right = operation.right;
        // The left path can be dereferenced because planFormula adds an Operation step only when
        // the left operand has a path.
        if (!operation.info->run(context, {*operation.left.path, right.path ? &*right.path : nullptr, right.text,
                                           operation.number, operation.output})) {
            return false;  // the operation has said why
        }
        // Only the operatorCount-th operation writes the channel file. Steps after it are still
        // carried out, and a failure there makes the whole call return false.
        if (k == static_cast<std::size_t>(operatorCount)) channelFileMade = true;
        // The next step's share is measured from here, so this must follow the operation.
        progress.channelProgressStart = progress.stepProgressEnd;
    }
    return channelFileMade;
}

}  // namespace

bool carryOut(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes,
              Execution mode) {
    // Both conditions are needed: the mode asks for memory, and the plan decides whether that is
    // possible.
    if (mode == Execution::InMemory && plan.inMemory) return evaluateInMemory(context, plan, operatorCount, outcomes);
    return carryOutFileByFile(context, plan, operatorCount, outcomes);
}

bool evaluatePolish(RunContext& context, const std::string& polish, int operatorCount, const std::string& channelTag,
                    ChannelOutcomes* outcomes) {
    const EvaluationPlan plan = planFormula(context, polish, operatorCount, channelTag, outcomes);
    return carryOut(context, plan, operatorCount, outcomes,
                    context.fileByFile ? Execution::FileByFile : Execution::InMemory);
}

bool evaluateFileByFile(RunContext& context, const std::string& polish, int operatorCount,
                        const std::string& channelTag, ChannelOutcomes* outcomes) {
    const EvaluationPlan plan = planFormula(context, polish, operatorCount, channelTag, outcomes);
    // The plan's inMemory flag has no effect in this mode.
    return carryOut(context, plan, operatorCount, outcomes, Execution::FileByFile);
}

}  // namespace wexlo
