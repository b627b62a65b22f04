#include "report/set_sums.h"

#include <algorithm>
#include <cmath>

namespace wexlo {

void PeakSums::add(const float* values, std::size_t count) {
    float blockPeak = 0.0f;
    std::uint64_t blockClipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(values[i]);
        blockPeak = std::max(blockPeak, magnitude);
        blockClipped += magnitude >= 1.0f ? 1u : 0u;
    }
    peak = std::max(peak, blockPeak);
    clipped += blockClipped;
}

void FoldDownSums::add(const std::array<const float*, 6>& c, const float* left, const float* right,
                       std::size_t count) {
    double blockDifference = 0.0;
    double blockSource = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double centre = kGain * c[2][i];
        const double lo = c[0][i] + centre + kGain * c[4][i];
        const double ro = c[1][i] + centre + kGain * c[5][i];
        const double l = left[i];
        const double r = right[i];
        blockDifference += (lo - l) * (lo - l) + (ro - r) * (ro - r);
        blockSource += l * l + r * r;
    }
    difference += blockDifference;
    source += blockSource;
}

std::optional<double> FoldDownSums::errorDb() const {
    if (source <= 0.0) return std::nullopt;
    return 10.0 * std::log10(difference / source);
}

void CorrelationSums::add(const float* first, const float* second, std::size_t count) {
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double a = first[i];
        const double b = second[i];
        sx += a;
        sy += b;
        sxx += a * a;
        syy += b * b;
        sxy += a * b;
    }
    n += static_cast<double>(count);
    x += sx;
    y += sy;
    xx += sxx;
    yy += syy;
    xy += sxy;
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
