// "+" and "-": half the first input plus or minus half the second, sample by
// sample; past the end of the shorter input its samples count as silence.

#include "formula/path_functions.h"
#include "ops/operators.h"
#include "ops/stream_frame.h"

namespace wexlo {
namespace {

template <bool Subtract>
bool combine(RunContext& context, const std::string& firstInput, const std::string& secondInput,
             const std::string& output) {
    StreamSpec spec;
    spec.logLine = fileNamePart(output) + " = " + fileNamePart(firstInput) + (Subtract ? " - " : " + ") +
                   fileNamePart(secondInput);
    spec.firstInput = firstInput;
    spec.secondInput = secondInput;
    spec.output = output;
    spec.process = [](const Block& block) {
        for (std::size_t i = 0; i < block.count; ++i) {
            // Each half in double precision, the result rounded to single.
            const double a = block.first[i] / 2.0;
            const double b = block.second[i] / 2.0;
            block.out[i] = static_cast<float>(Subtract ? a - b : a + b);
        }
    };
    return streamOperation(context, spec);
}

}  // namespace

bool MixWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
              const std::string& output) {
    return combine<false>(context, firstInput, secondInput, output);
}

bool DiffWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
               const std::string& output) {
    return combine<true>(context, firstInput, secondInput, output);
}

}  // namespace wexlo
