#include "report/set_sums.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "report/magnitudes.h"

namespace wexlo {

void PeakSums::add(const float* values, std::size_t count) {
    std::uint32_t largest = 0;
    std::uint64_t blockClipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t magnitude = magnitudeBits(values[i]);
        largest = std::max(largest, magnitude);
        blockClipped += magnitude >= kFullScaleBits ? 1u : 0u;
    }
    peak = std::max(peak, std::bit_cast<float>(largest));
    clipped += blockClipped;
}

// Four partial sums, each over every fourth sample: the additions no longer
// wait on each other, and the compiler can pair them in vector registers.
void FoldDownSums::add(const std::array<const float*, 6>& c, const float* left, const float* right,
                       std::size_t count) {
    double blockDifference[kPartials] = {};
    double blockSource[kPartials] = {};
    const auto term = [&](std::size_t i, std::size_t k) {
        const double centre = kGain * c[2][i];
        const double lo = c[0][i] + centre + kGain * c[4][i];
        const double ro = c[1][i] + centre + kGain * c[5][i];
        const double l = left[i];
        const double r = right[i];
        blockDifference[k] += (lo - l) * (lo - l) + (ro - r) * (ro - r);
        blockSource[k] += l * l + r * r;
    };
    std::size_t i = 0;
    for (; i + kPartials <= count; i += kPartials) {
        for (std::size_t k = 0; k < kPartials; ++k) term(i + k, k);
    }
    for (; i < count; ++i) term(i, 0);
    difference += (blockDifference[0] + blockDifference[1]) + (blockDifference[2] + blockDifference[3]);
    source += (blockSource[0] + blockSource[1]) + (blockSource[2] + blockSource[3]);
}

std::optional<double> FoldDownSums::errorDb() const {
    if (source <= 0.0) return std::nullopt;
    return 10.0 * std::log10(difference / source);
}

void CorrelationSums::add(const float* first, const float* second, std::size_t count) {
    double sx[kPartials] = {}, sy[kPartials] = {}, sxx[kPartials] = {}, syy[kPartials] = {}, sxy[kPartials] = {};
    const auto term = [&](std::size_t i, std::size_t k) {
        const double a = first[i];
        const double b = second[i];
        sx[k] += a;
        sy[k] += b;
        sxx[k] += a * a;
        syy[k] += b * b;
        sxy[k] += a * b;
    };
    std::size_t i = 0;
    for (; i + kPartials <= count; i += kPartials) {
        for (std::size_t k = 0; k < kPartials; ++k) term(i + k, k);
    }
    for (; i < count; ++i) term(i, 0);
    const auto total = [](const double* v) { return (v[0] + v[1]) + (v[2] + v[3]); };
    n += static_cast<double>(count);
    x += total(sx);
    y += total(sy);
    xx += total(sxx);
    yy += total(syy);
    xy += total(sxy);
}

std::optional<double> CorrelationSums::coefficient() const {
    if (n <= 0.0) return std::nullopt;
    const double varianceX = xx - x * x / n;
    const double varianceY = yy - y * y / n;
    // Rounding can leave a tiny positive variance for a constant channel.
    if (varianceX <= 1e-12 * xx || varianceY <= 1e-12 * yy || varianceX <= 0.0 || varianceY <= 0.0) {
        return std::nullopt;
    }
    const double r = (xy - x * y / n) / std::sqrt(varianceX * varianceY);
    return std::clamp(r, -1.0, 1.0);
}

}  // namespace wexlo
