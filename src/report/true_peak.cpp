#include "report/true_peak.h"

#include <algorithm>
#include <cmath>

namespace wexlo {

namespace {

constexpr std::size_t kHistory = TruePeak::kTaps - 1;
// Outputs of one run: the run is skipped when no output in it can reach the peak so far.
constexpr std::size_t kRun = 64;

// The largest sum of tap magnitudes over the phases: no output of the filter
// exceeds this times the largest input magnitude under its taps.
float largestGain() {
    float gain = 0.0f;
    for (const auto& phase : TruePeak::kCoefficients) {
        float sum = 0.0f;
        for (float c : phase) sum += std::fabs(c);
        gain = std::max(gain, sum);
    }
    return gain;
}

const float kGain = largestGain();

}  // namespace

// BS.1770-4, Annex 2, Table 1: the 48 coefficients, phase by phase.
const std::array<std::array<float, TruePeak::kTaps>, TruePeak::kPhases> TruePeak::kCoefficients{{
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
     0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
     0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
     0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
     0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
}};

TruePeak::TruePeak() : window_(kHistory, 0.0f) {}

void TruePeak::add(const float* values, std::size_t count) {
    if (count == 0) return;
    window_.resize(kHistory + count);
    std::copy(values, values + count, window_.begin() + kHistory);
    for (std::size_t start = 0; start < count; start += kRun) {
        const std::size_t n = std::min(kRun, count - start);
        const float* window = window_.data() + start;
        float largest = 0.0f;
        for (std::size_t i = 0; i < n + kHistory; ++i) largest = std::max(largest, std::fabs(window[i]));
        // Neither a sample nor an output of this run can pass the peak so far:
        // the result is the same without computing them.
        if (largest * kGain <= peak_) continue;
        peak_ = std::max(peak_, largest);
        addRun(window, n);
    }
    std::copy(window_.end() - kHistory, window_.end(), window_.begin());
    window_.resize(kHistory);
}

// Output k of a phase is the sum over the taps j of c[j] * x[k - j]; with the
// history in front, x[k - j] is window[k + kHistory - j].
void TruePeak::addRun(const float* window, std::size_t count) {
    float output[kRun];
    for (const auto& phase : kCoefficients) {
        std::fill(output, output + count, 0.0f);
        for (std::size_t j = 0; j < kTaps; ++j) {
            const float c = phase[j];
            const float* x = window + kHistory - j;
            for (std::size_t k = 0; k < count; ++k) output[k] += c * x[k];
        }
        float largest = 0.0f;
        for (std::size_t k = 0; k < count; ++k) largest = std::max(largest, std::fabs(output[k]));
        peak_ = std::max(peak_, largest);
    }
}

}  // namespace wexlo
