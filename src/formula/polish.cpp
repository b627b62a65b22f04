#include "formula/polish.h"

#include <climits>
#include <vector>

#include "formula/operator_table.h"

namespace wexlo {
namespace {

struct PendingOperator {
    char symbol;
    int weight;
};

}  // namespace

std::string formulaForMessage(const std::string& formula) {
    constexpr std::size_t kShown = 200;
    if (formula.size() <= kShown) return formula;
    std::size_t cut = kShown;
    // Never between the bytes of one UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(formula[cut]) & 0xC0) == 0x80) --cut;
    return formula.substr(0, cut) + "... (" + std::to_string(formula.size()) + " characters)";
}

PolishForm convertToPolish(UserMessages& messages, const std::string& formula) {
    PolishForm form;
    bool& balanced = form.balanced;
    std::string& polish = form.polish;

    int level = 0;
    // Lower than any weight an operator can get, even at a negative level.
    int weight = INT_MIN;
    std::vector<PendingOperator> pending;

    const std::size_t length = formula.size();
    for (std::size_t at = 0; at < length; ++at) {
        const char c = formula[at];
        if (startsName(c) || startsNumber(c)) {
            const std::size_t end = operandEnd(formula, at);
            polish.append(formula, at, end - at).push_back(' ');
            at = end - 1;
        } else if (c == '(') {
            level += 10;
        } else if (c == ')') {
            level -= 10;
            if (level < 0) {
                messages.showError("More closing parenthesis in the formula " + formulaForMessage(formula));
                balanced = false;
            }
        } else {
            // One of the seven operators, or any other character, which becomes an
            // operator token of its own with the weight of the operator before it.
            if (const OperatorInfo* info = findOperator(c)) weight = level + info->weight;
            ++form.operatorCount;
            while (!pending.empty() && pending.back().weight >= weight) {
                polish.push_back(' ');
                polish.push_back(pending.back().symbol);
                pending.pop_back();
            }
            pending.push_back({c, weight});
        }
    }

    if (level >= 10) {
        messages.showError("Missing closing parenthesis in the formula " + formulaForMessage(formula));
        balanced = false;
    }
    while (!pending.empty()) {
        polish.push_back(' ');
        polish.push_back(pending.back().symbol);
        pending.pop_back();
    }
    return form;
}

}  // namespace wexlo
