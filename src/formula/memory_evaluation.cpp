#include "formula/memory_evaluation.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "formula/operands.h"
#include "ops/stream_graph.h"

namespace wexlo {
namespace {

// Says in the log what the file-by-file evaluation says around each operation,
// in its order: the lines before it, its own line, and the progress position
// it ends at. An operation is started, then ended, one after the other.
class StepLog {
public:
    StepLog(RunContext& context, const EvaluationPlan& plan, const std::vector<std::string>& lines, int operatorCount,
            ChannelOutcomes* outcomes)
        : context_(context), plan_(plan), lines_(lines), operatorCount_(operatorCount), outcomes_(outcomes) {}

    std::size_t ended() const { return ended_; }

    // Ends every operation before `i` and starts `i`; `streaming` when `i` has
    // opened its files and begun its blocks (the progress range is set then).
    void startThrough(std::size_t i, bool streaming = false) {
        while (ended_ < i) {
            start(ended_);
            end(ended_);
        }
        start(i);
        if (streaming) setRange(i);
    }

    void endThrough(std::size_t i) {
        startThrough(i);
        end(i);
    }

private:
    void start(std::size_t i) {
        if (started_ > i) return;
        const PlannedOperation& operation = plan_.operations[i];
        for (const std::string& line : operation.linesBefore) context_.log.appendLine(line);
        if (outcomes_ != nullptr) {
            for (std::size_t channel : operation.announces) outcomes_->announced[channel] = true;
        }
        setStepProgressEnd(context_.progress, i + 1, operatorCount_);
        // An operation that runs on files of its own (SoX) logs its line itself.
        if (operation.info->job != nullptr) context_.log.appendLine(lines_[i]);
        started_ = i + 1;
    }

    void setRange(std::size_t i) {
        if (ranged_ > i || plan_.operations[i].info->job == nullptr) return;
        context_.log.setProgressRange();
        ranged_ = i + 1;
    }

    void end(std::size_t i) {
        if (plan_.operations[i].info->job != nullptr) {
            setRange(i);
            context_.log.setProgress(static_cast<int>(context_.progress.stepProgressEnd));
        }
        context_.progress.channelProgressStart = context_.progress.stepProgressEnd;
        ended_ = i + 1;
    }

    RunContext& context_;
    const EvaluationPlan& plan_;
    const std::vector<std::string>& lines_;
    int operatorCount_;
    ChannelOutcomes* outcomes_;
    std::size_t started_ = 0;
    std::size_t ranged_ = 0;
    std::size_t ended_ = 0;
};

OperatorStep stepOf(const PlannedOperation& operation) {
    const bool fileRight = operation.info->right == OperandKind::File;
    return {*operation.left.path, fileRight ? &*operation.right.path : nullptr, operation.right.text, operation.number,
            operation.output};
}

class MemoryEvaluation {
public:
    MemoryEvaluation(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes)
        : context_(context),
          plan_(plan),
          jobs_(plan.operations.size()),
          lines_(plan.operations.size()),
          onFile_(plan.operations.size(), false),
          steps_(context, plan, lines_, operatorCount, outcomes) {
        for (std::size_t i = 0; i < plan.operations.size(); ++i) {
            const PlannedOperation& operation = plan.operations[i];
            if (operation.info->job == nullptr) continue;
            jobs_[i] = operation.info->job(stepOf(operation));
            lines_[i] = jobs_[i].logLine;
        }
    }

    bool run() {
        const std::size_t count = plan_.operations.size();
        for (std::size_t i = 0; i < count; ++i) {
            const PlannedOperation& operation = plan_.operations[i];
            if (operation.info->job != nullptr) continue;
            // The part of the formula below it becomes the file it reads.
            if (const auto& input = operation.left.result; input && !onFile_[*input]) {
                if (!writeResult(*input)) return false;
            }
            if (context_.cancelled()) return false;
            steps_.startThrough(i);
            if (!operation.info->run(context_, stepOf(operation))) return false;
            steps_.endThrough(i);
            onFile_[i] = true;
        }
        return onFile_[count - 1] || writeResult(count - 1);
    }

private:
    // Carries out operation `root` and every operation below it that has no
    // file yet, together, and writes its result to its output file.
    bool writeResult(std::size_t root) {
        StreamGraph graph;
        std::vector<std::size_t> operationOfJob;
        std::function<StreamGraph::Node(const PlannedOperand&)> add = [&](const PlannedOperand& operand) {
            if (!operand.result || onFile_[*operand.result]) return graph.addFile(*operand.path);
            const std::size_t i = *operand.result;
            const PlannedOperation& operation = plan_.operations[i];
            const StreamGraph::Node first = add(operation.left);
            std::optional<StreamGraph::Node> second;
            if (operation.info->right == OperandKind::File) second = add(operation.right);
            operationOfJob.push_back(i);
            return graph.addJob(std::move(jobs_[i]), first, second);
        };
        add(PlannedOperand{{}, plan_.operations[root].output, root});

        const std::size_t from = steps_.ended();
        const std::size_t spread = root - from;
        graph.beforeFailureOf = [&](std::size_t job, bool streaming) {
            steps_.startThrough(operationOfJob[job], streaming);
        };
        graph.progress = [&](double share) {
            const auto due = from + static_cast<std::size_t>(share * static_cast<double>(spread));
            if (due > steps_.ended()) steps_.startThrough(std::min(due, root));
        };
        steps_.startThrough(from);
        if (!graph.run(context_, plan_.operations[root].output)) return false;
        steps_.endThrough(root);
        onFile_[root] = true;
        return true;
    }

    RunContext& context_;
    const EvaluationPlan& plan_;
    std::vector<StreamJob> jobs_;
    std::vector<std::string> lines_;
    std::vector<bool> onFile_;  // operations whose result is in their output file
    StepLog steps_;
};

}  // namespace

bool evaluateInMemory(RunContext& context, const EvaluationPlan& plan, int operatorCount, ChannelOutcomes* outcomes) {
    if (plan.operations.empty()) return false;
    MemoryEvaluation evaluation(context, plan, operatorCount, outcomes);
    return evaluation.run();
}

}  // namespace wexlo
