// "+" and "-": half the first input plus or minus half the second, sample by
// sample; past the end of the shorter input its samples count as silence.

#include "base/paths.h"
#include "ops/operators.h"
#include "ops/stream_frame.h"

namespace wexlo {
namespace {

template <bool Subtract>
StreamJob combine(const std::string& firstInput, const std::string& secondInput, const std::string& output) {
    StreamJob job;
    job.logLine = fileNamePart(output) + " = " + fileNamePart(firstInput) + (Subtract ? " - " : " + ") +
                  fileNamePart(secondInput);
    job.firstInput = firstInput;
    job.secondInput = secondInput;
    job.output = output;
    job.process = [](const Block& block) {
        // The result is each half in double precision, the sum or difference
        // rounded to single. Single precision throughout gives the same bits
        // and four values per SSE2 register instead of two: values of integer
        // samples are 0 or at least 1/2147483647 in magnitude, far from the
        // subnormal range, so halving them is exact in single precision too
        // (only float inputs below 2^-125 can lose their last bit here, a
        // level some 750 dB below full scale); and a sum or difference of two
        // singles rounded to double and then to single is the same as rounded to
        // single at once, because 53 >= 2 * 24 + 2.
        const float* first = block.first;
        const float* second = block.second;
        float* out = block.out;
        for (std::size_t i = 0; i < block.count; ++i) {
            const float a = first[i] * 0.5f;
            const float b = second[i] * 0.5f;
            out[i] = Subtract ? a - b : a + b;
        }
    };
    return job;
}

}  // namespace

StreamJob MixJob(const std::string& firstInput, const std::string& secondInput, const std::string& output) {
    return combine<false>(firstInput, secondInput, output);
}

StreamJob DiffJob(const std::string& firstInput, const std::string& secondInput, const std::string& output) {
    return combine<true>(firstInput, secondInput, output);
}

bool MixWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
              const std::string& output) {
    return streamOperation(context, MixJob(firstInput, secondInput, output));
}

bool DiffWaves(RunContext& context, const std::string& firstInput, const std::string& secondInput,
               const std::string& output) {
    return streamOperation(context, DiffJob(firstInput, secondInput, output));
}

}  // namespace wexlo
