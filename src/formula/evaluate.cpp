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
    std::vector<Entry> stack;
    std::size_t k = 0;
    bool channelFileMade = false;

    for (PolishToken& token : readPolish(polish)) {
        if (!token.isOperator()) {
            if (outcomes != nullptr && !primedOperandUsable(context, token.text, *outcomes)) return false;
            auto path = token.isName() ? operandFile(token.text, fields) : std::nullopt;
            stack.push_back({std::move(token.text), std::move(path)});
            continue;
        }
        const OperatorInfo* info = token.info;

        if (stack.size() < 2) {
            // The rest of the formula cannot be trusted: abandon it.
            context.messages.showError("Wrong formula: " + formulaForMessage(polish + " "));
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
        setStepProgressEnd(state, k, operatorCount);
        const bool last = static_cast<float>(k) == operatorCount;
        const std::string output = operationOutput(context, channelTag, k, last);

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
