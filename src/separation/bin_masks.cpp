#include "separation/bin_masks.h"

#include <algorithm>
#include <cmath>

namespace wexlo::separation {

BinMasks MasksOf(const BinStatistics& s) {
    BinMasks m;
    const double l = s.leftPower;
    const double r = s.rightPower;
    // Below this a bin holds nothing worth deciding about (about -600 dB).
    constexpr double kSilent = 1e-60;
    if (!(l + r > kSilent)) return m;
    const double crossSquared = s.crossReal * s.crossReal + s.crossImag * s.crossImag;
    const double difference = l - r;
    const double root = std::sqrt(difference * difference + 4.0 * crossSquared);
    // The smaller eigenvalue, kept within [0, min(l, r)] against rounding.
    const double ambient = std::clamp(0.5 * (l + r - root), 0.0, std::min(l, r));
    const double directLeftPower = l - ambient;
    const double directRightPower = r - ambient;
    if (l > kSilent) m.directLeft = static_cast<float>(directLeftPower / l);
    if (r > kSilent) m.directRight = static_cast<float>(directRightPower / r);

    // Centre: the direct amplitudes gL and gR share min(gL, gR); of their mean
    // (gL + gR) / 2 that is 2 min / (gL + gR). A primary out of phase between
    // the channels is no centre: weighted by how far the cross-spectrum agrees
    // in phase.
    const double gl = std::sqrt(directLeftPower);
    const double gr = std::sqrt(directRightPower);
    const double cross = std::sqrt(crossSquared);
    if (gl + gr > 0 && cross > 0 && s.crossReal > 0) {
        const double shared = 2.0 * std::min(gl, gr) / (gl + gr);
        const double inPhase = s.crossReal / cross;
        m.centre = static_cast<float>(std::clamp(shared * inPhase, 0.0, 1.0));
    }
    return m;
}

}  // namespace wexlo::separation
