#include "formula/evaluate.h"

#include <charconv>
#include <optional>
#include <vector>

#include "base/paths.h"
#include "formula/evaluation_plan.h"
#include "formula/memory_evaluation.h"
#include "formula/operands.h"
#include "formula/operator_table.h"
#include "formula/polish.h"

namespace wexlo {
namespace {

struct Entry {
    std::string text;
    std::optional<std::string> path;  // none for numbers and unknown names
};

}  // namespace

// Leading digits with at most one full stop; anything else ends the number.
std::size_t formulaNumberLength(const std::string& text) {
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
    std::from_chars(text.data(), text.data() + end, value);
    return static_cast<float>(value);
}

bool evaluatePolish(RunContext& context, const std::string& polish, float operatorCount,
                    const std::string& channelTag, ChannelOutcomes* outcomes) {
    if (!context.fileByFile) {
        if (auto plan = planEvaluation(context, polish, operatorCount, channelTag, outcomes)) {
            return evaluateInMemory(context, *plan, operatorCount, outcomes);
        }
    }
    return evaluateFileByFile(context, polish, operatorCount, channelTag, outcomes);
}

bool evaluateFileByFile(RunContext& context, const std::string& polish, float operatorCount,
                        const std::string& channelTag, ChannelOutcomes* outcomes) {
    ProjectState& state = context.state;
    const WindowFields& fields = context.fields;
    const std::string text = polish + " ";
    std::vector<Entry> stack;
    int k = 0;
    bool channelFileMade = false;

    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (startsNumber(c) || startsName(c)) {
            const std::size_t end = text.find(' ', at);
            std::string token = text.substr(at, end - at);
            if (outcomes != nullptr && !primedOperandUsable(context, token, *outcomes)) return false;
            auto path = startsName(c) ? operandFile(token, fields) : std::nullopt;
            stack.push_back({std::move(token), std::move(path)});
            at = end;
            continue;
        }
        const OperatorInfo* info = findOperator(c);
        if (info == nullptr) continue;  // blanks, and tokens of characters outside the formula alphabet

        if (stack.size() < 2) {
            // The rest of the formula cannot be trusted: abandon it.
            context.messages.showError("Wrong formula: " + formulaForMessage(text));
            return false;
        }
        const Entry& left = stack[stack.size() - 2];
        const Entry& right = stack.back();
        for (const Entry* operand : {&left, &right}) {
            const bool isFileOperand = operand == &left || info->right == OperandKind::File;
            if (isFileOperand && (!operand->path || operand->path->empty())) {
                context.log.appendLine("Operand \"" + operand->text + "\" names no file");
                return false;
            }
        }

        if (context.cancelled()) return false;
        ++k;
        const double start = state.channelProgressStart;
        state.stepProgressEnd =
            static_cast<float>(start + (static_cast<double>(state.channelProgressEnd) - start) * k / operatorCount);
        const bool last = static_cast<float>(k) == operatorCount;
        const std::string output = last ? stripExtension(fields.outputPath) + channelTag + ".wav"
                                        : context.temporaryPath("$temp_" + std::to_string(k) + ".wav");

        const float number = info->right == OperandKind::Number ? parseFormulaNumber(right.text) : 0.0f;
        const bool done = info->run(context, {*left.path, right.path ? &*right.path : nullptr, right.text, number, output});
        if (!done) return false;  // the operation has said why

        if (last) channelFileMade = true;
        else stack[stack.size() - 2].path = output;
        state.channelProgressStart = state.stepProgressEnd;
        stack.pop_back();
    }
    return channelFileMade;
}

}  // namespace wexlo
