#include "report/set_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/vector_clones.h"

namespace wexlo {

namespace {

// Eight frames at a time, lane k summing frames k, k + 8, ...: the additions
// no longer wait on each other, and the compiler vectorises them, which it
// may not do with a plain loop's reordered sums.
constexpr std::size_t kPartials = 8;
using Doubles = double __attribute__((vector_size(kPartials * sizeof(double))));
using Floats = float __attribute__((vector_size(kPartials * sizeof(float))));

// The next eight frames at `at`, of `left` frames in all; past them, silence,
// which adds nothing to any sum. (Through a reference: a vector this wide as
// a return value would depend on the machine's calling convention.)
void load(Doubles& out, const float* at, std::size_t left) {
    Floats values{};
    if (left >= kPartials) {
        std::memcpy(&values, at, sizeof values);
    } else {
        std::memcpy(&values, at, left * sizeof(float));
    }
    out = __builtin_convertvector(values, Doubles);
}

double total(const Doubles& partials) {
    return ((partials[0] + partials[4]) + (partials[2] + partials[6])) +
           ((partials[1] + partials[5]) + (partials[3] + partials[7]));
}

}  // namespace

WEXLO_VECTOR_CLONES void FoldDownSums::addSide(const float* front, const float* centre, const float* surround,
                                               const float* original, std::size_t count) {
    Doubles blockDifference{}, blockSource{};
    for (std::size_t i = 0; i < count; i += kPartials) {
        Doubles f, c, s, l;
        load(f, front + i, count - i), load(c, centre + i, count - i), load(s, surround + i, count - i);
        load(l, original + i, count - i);
        const Doubles folded = f + kGain * c + kGain * s;
        blockDifference += (folded - l) * (folded - l);
        blockSource += l * l;
    }
    difference += total(blockDifference);
    source += total(blockSource);
}

std::optional<double> FoldDownSums::errorDb() const {
    if (source <= 0.0) return std::nullopt;
    return 10.0 * std::log10(difference / source);
}

WEXLO_VECTOR_CLONES void CorrelationSums::add(const float* first, const float* second, std::size_t count) {
    Doubles sx{}, sy{}, sxx{}, syy{}, sxy{};
    for (std::size_t i = 0; i < count; i += kPartials) {
        Doubles a, b;
        load(a, first + i, count - i), load(b, second + i, count - i);
        sx += a;
        sy += b;
        sxx += a * a;
        syy += b * b;
        sxy += a * b;
    }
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
