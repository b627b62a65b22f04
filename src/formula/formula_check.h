#pragma once
// Checks one formula the way the run will read it, without touching a file:
// its Polish form and operator count, or the first thing wrong with it.

#include <string>

namespace wexlo {

struct FormulaCheck {
    std::string polish;     // as the run converts it
    int operatorCount = 0;  // operators the run will carry out
    std::string problem;    // empty when the formula can be evaluated

    bool ok() const { return problem.empty(); }
};

// An empty formula is fine: its channel is simply not made.
FormulaCheck checkFormula(const std::string& formula);

}  // namespace wexlo
