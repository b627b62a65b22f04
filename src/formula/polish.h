#pragma once
// Conversion of one formula to Polish (postfix) text.

#include <string>

#include "base/user_messages.h"

namespace wexlo {

struct PolishForm {
    std::string polish;
    int operatorCount = 0;  // operator tokens
    bool balanced = true;   // false when a parenthesis message was shown
};

// Parenthesis faults are shown through messages; the conversion always completes.
PolishForm convertToPolish(UserMessages& messages, const std::string& formula);

// A formula as a message quotes it: whole up to 200 characters, otherwise its
// first 200 and how long it is.
std::string formulaForMessage(const std::string& formula);

}  // namespace wexlo
