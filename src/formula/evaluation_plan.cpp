/*
 * Reads a Polish text into a plan without running it, and decides whether the plan may be carried
 * out in memory. planFormula keeps a stack of operands; each operator takes the top two and leaves
 * its result in their place, while steps records the reading order. The flag plain starts true and
 * is only ever cleared, by anything that breaks the tree, by a formula that is too long, or
 * finally by the delay rings that ringMemoryOf sizes. A plan that is not plain is still complete
 * up to where the formula stops, so it can be run file by file.
 */
#include "formula/evaluation_plan.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/paths.h"
#include "formula/evaluate.h"
#include "formula/operands.h"
#include "formula/polish.h"
#include "wav/wave_file.h"

namespace wexlo {

std::string operationOutput(const RunContext& context, const std::string& channelTag, std::size_t k, bool last) {
    return last ? channelFileFor(context.fields.outputPath, channelTag)
                : context.temporaryPath("$temp_" + std::to_string(k) + ".wav");
}

// In double, over the float positions the log shows, as the bar has always computed it.
void setStepProgressEnd(RunProgress& progress, std::size_t k, int operatorCount) {
    // The share is k/operatorCount of what remains, not of the whole. From 0 to 100 with four
    // operations, and the start moved up after each, the ends are 25, 62.5, 90.625 and 100.
    const double start = progress.channelProgressStart;
    progress.stepProgressEnd = static_cast<float>(start + (static_cast<double>(progress.channelProgressEnd) - start) *
                                                              static_cast<int>(k) / operatorCount);
}

RingMemory ringMemoryOf(const EvaluationPlan& plan) {
    // What the formula reads: every file operand that is no result of the plan.
    std::set<std::string> files;
    // The set makes a file that is named several times be opened once. Results are left out
    // because they are files the plan has yet to write.
    for (const PlannedOperation& operation : plan.operations) {
        const PlannedOperand& left = operation.left;
        const PlannedOperand& right = operation.right;
        if (!left.result && left.path) files.insert(*left.path);
        if (operation.info->right == OperandKind::File && !right.result && right.path) files.insert(*right.path);
    }
    std::uint32_t rate = 0;
    std::uint64_t count = 0;
    for (const std::string& path : files) {
        WaveFile file;
        // A file that cannot be opened adds nothing to the rate or the length.
        if (!file.OpenInput(path)) continue;
        rate = std::max(rate, file.SampleRate());
        count = std::max(count, file.SampleCount64());
    }
    RingMemory memory;
    for (const PlannedOperation& operation : plan.operations) {
        if (!operation.info->delayRing) continue;
        // The ring's slots, rounded up; a ring that reaches past the file keeps one block.
        const double slots = std::ceil(static_cast<double>(rate) * static_cast<double>(operation.number) / 1000.0);
        // The negated comparison also sends a NaN to the one-block case. The cast is reached only
        // for values from 1 up to below the sample count, so it cannot overflow.
        const std::uint64_t kept = !(slots < static_cast<double>(count)) ? kBlockSamples
                                   : slots < 1.0                         ? 1
                                                                         : static_cast<std::uint64_t>(slots);
        const std::uint64_t bytes = kept * sizeof(float);
        memory.total += bytes;
        memory.largest = std::max(memory.largest, bytes);
    }
    return memory;
}

EvaluationPlan planFormula(const RunContext& context, const std::string& polish, int operatorCount,
                           const std::string& channelTag, const ChannelOutcomes* outcomes, std::uint64_t memoryBudget) {
    std::optional<ChannelOutcomes> seen;  // the "from before this run" lines already planned
    // A private copy, so that planning can mark channels as announced without touching the run's
    // own outcomes.
    if (outcomes != nullptr) seen = *outcomes;
    EvaluationPlan plan;
    std::vector<PlannedOperand> stack;
    std::vector<std::string> linesBefore;
    std::vector<std::size_t> announces;
    std::vector<bool> used;
    bool lastDone = false;
    bool plain = true;  // may still be carried out in memory

    for (PolishToken& token : readPolish(polish)) {
        if (!token.isOperator()) {
            // The text is copied here because the token's own string is moved onto the stack
            // below.
            plan.steps.push_back({PlanStep::Kind::Operand, token.text, 0, nullptr, {}});
            // Anything read after the operatorCount-th operation rules out memory, for operands
            // here and for operators below.
            if (lastDone) plain = false;
            if (seen && plain) {
                const PrimedOperandCheck check = checkPrimedOperand(context.fields, token.text, *seen);
                if (!check.usable) plain = false;
                if (check.announces) {
                    // Lines wait here until the next operation is planned, which takes them all.
                    // Marking the channel in the copy lets later checks see that its line is
                    // already planned.
                    linesBefore.push_back(*check.line);
                    announces.push_back(*check.announces);
                    seen->announced[*check.announces] = true;
                }
            }
            // Only names can stand for files; a number goes on the stack without a path.
            auto path = token.isName() ? operandFile(token.text, context) : std::nullopt;
            stack.push_back({std::move(token.text), std::move(path), std::nullopt});
            continue;
        }
        const OperatorInfo* info = token.info;
        if (lastDone) plain = false;
        if (stack.size() < 2) {
            // The rest of the formula cannot be trusted: it is abandoned.
            plan.steps.push_back(
                {PlanStep::Kind::Error, "Wrong formula: " + formulaForMessage(polish + " "), 0, info, {}});
            break;
        }

        PlannedOperation operation;
        operation.info = info;
        operation.left = stack[stack.size() - 2];
        operation.right = stack.back();
        const bool rightIsFile = info->right == OperandKind::File;
        const PlannedOperand* noFile = nullptr;
        // Left is tried first, so when both operands lack a file the message names the left one.
        for (const PlannedOperand* operand : {&operation.left, &operation.right}) {
            const bool isFileOperand = operand == &operation.left || rightIsFile;
            if (isFileOperand && (!operand->path || operand->path->empty())) {
                noFile = operand;
                break;
            }
            // A result taken as a number or a cut-off is made and never read.
            if (!isFileOperand && operand->result) plain = false;
            if (operand->result) used[*operand->result] = true;
        }
        if (noFile != nullptr) {
            plan.steps.push_back(
                {PlanStep::Kind::LogLine, "Operand \"" + noFile->text + "\" names no file", 0, nullptr, noFile->text});
            break;
        }

        const std::size_t k = plan.operations.size() + 1;
        if (k > kMostOperationsInMemory) plain = false;
        // Compared for equality: with an operatorCount of 2, a third operation is not last and
        // gets a temporary file again, while lastDone stays true.
        const bool last = k == static_cast<std::size_t>(operatorCount);
        lastDone = lastDone || last;
        operation.output = operationOutput(context, channelTag, k, last);
        if (info->right == OperandKind::Number) operation.number = parseFormulaNumber(operation.right.text);
        // The exchange empties the list, so each line is handed to one operation only.
        operation.linesBefore = std::exchange(linesBefore, {});
        operation.announces = std::exchange(announces, {});

        // The left operand's slot becomes the result and keeps its text. In "a b op c op" the
        // first operation leaves result 0 under the text "a", and the second takes it with c and
        // marks used[0].
        PlannedOperand& result = stack[stack.size() - 2];
        result.path = operation.output;
        result.result = k - 1;
        stack.pop_back();
        plan.steps.push_back({PlanStep::Kind::Operation, {}, k - 1, info, {}});
        plan.operations.push_back(std::move(operation));
        // Grows together with the operations, so a result's index is valid in both.
        used.push_back(false);
    }
    plan.remaining = std::move(stack);
    const bool failed = !plan.steps.empty() && (plan.steps.back().kind == PlanStep::Kind::Error ||
                                                plan.steps.back().kind == PlanStep::Kind::LogLine);
    plain = plain && !failed && lastDone;
    if (plain) {
        // No operation reads the final result, so it is marked by hand. The list is not empty
        // here, since lastDone needs at least one operation.
        used.back() = true;
        for (bool isUsed : used) plain = plain && isUsed;
    }
    // Sizing opens the input files, so it is left for last and done only for plans that have
    // passed the other tests.
    if (plain && memoryBudget != kNoMemoryBudget) {
        const RingMemory rings = ringMemoryOf(plan);
        // Rings of 30, 40 and 50 MiB total 120; without the largest, 70 remain, which is over a
        // budget of 64 MiB.
        plain = rings.total - rings.largest <= memoryBudget;
    }
    plan.inMemory = plain;
    return plan;
}

std::optional<EvaluationPlan> planEvaluation(const RunContext& context, const std::string& polish, int operatorCount,
                                             const std::string& channelTag, const ChannelOutcomes* outcomes,
                                             std::uint64_t memoryBudget) {
    EvaluationPlan plan = planFormula(context, polish, operatorCount, channelTag, outcomes, memoryBudget);
    // The steps are dropped along with the plan, so a caller that needs the reason a formula stops
    // must use planFormula.
    if (!plan.inMemory) return std::nullopt;
    return plan;
}

}  // namespace wexlo
