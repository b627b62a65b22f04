#pragma once
// The per-bin decision of the separation: from smoothed short-time auto- and
// cross-spectra of the two channels, the direct part of each channel's bin and
// the share of the direct sound that is the centre.
//
// Model (primary-ambient, per bin): x = [L, R] = u P + [A_L, A_R], with the
// ambience uncorrelated between the channels and with P, and of equal power sA
// in both. Its covariance R = [[a, c], [c*, b]] (a = rLL, b = rRR, c = rLR) is
// then sP u u^H + sA I: the ambient power is the smaller eigenvalue
//     l2 = (a + b) / 2 - D,   D = sqrt(((a - b) / 2)^2 + |c|^2),
// the direct power sP = l1 - l2 = 2 D, and u the principal eigenvector, whose
// projector is
//     u u^H = [[l1 - b, c], [c*, l1 - a]] / (2 D).
// The direct part is the principal component with a gain g of the ratio
// q = sP / sA:  [DL', DR'] = g u u^H x.  A projection (g = 1) puts a dominant
// source wholly into the direct part, and g = 0 leaves the whole bin to the
// ambience; either keeps the energy, as the two parts are then orthogonal. A
// Wiener gain q / (1 + q) would leave (1 - g) of every source in the ambience
// and lose 2 g (1 - g) of the bin's energy. So a steep gain,
//     g = q^8 / (q^8 + 1),
// is a projection from q = 1.5 on (g > 0.96), leaves a bin with q below 0.67
// to the ambience (g < 0.04), and loses energy only in between; uncorrelated
// input stays uncorrelated instead of turning into a phantom source. Over
// the smoothed spectra the decision changes slowly, so the steep gain does
// not flutter.
//
// The centre: a direct part panned with gains (cos t, sin t) shares
// min(cos t, sin t) in both channels. Placed on three speakers (the centre at
// +3 dB) that part alone would keep 1 - 2 sin t (cos t - sin t) of the source's
// energy (-1.3 dB at a fifth of the way to a side); the centre with the whole
// mid (cos t + sin t) / 2 keeps all of it but leaves the far side a copy in
// antiphase. Near the middle the centre takes
//     s = min + b |cos t - sin t| / 2,   b = (1 - (x / 0.75)^2)^2 for |x| < 0.75,
// of the panning index x = cos^2 t - sin^2 t (Avendano & Jot: a soft window
// of the index), and min alone further out. The antiphase copy stays below
// -22 dB of its source, and the energy within 0.5 dB out to x = 0.3 (a fifth
// of the way to a side); a source halfway to a side (x = 0.71) still keeps
// only -2.3 dB. All of it is weighted by how far the cross-spectrum agrees in phase (a primary
// out of phase between the channels is no centre).

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace wexlo::separation {

struct BinStatistics {
    float leftPower = 0;   // rLL
    float rightPower = 0;  // rRR
    float crossReal = 0;   // Re rLR
    float crossImag = 0;   // Im rLR
};

// The direct parts of a bin: DL' = leftGain L + cross R, DR' = conj(cross) L +
// rightGain R; the centre is centre (DL' + DR') / 2.
struct BinMasks {
    float leftGain = 0;
    float rightGain = 0;
    std::complex<float> cross = 0;
    float centre = 0;
};

// Half-width of the window over the panning index in which the centre takes
// more than the shared part.
inline constexpr float kCentreWindow = 0.75f;

// Written without branches, so that a loop over the bins runs in vector registers.
inline BinMasks MasksOf(const BinStatistics& s) {
    // The masks are ratios: the statistics are taken relative to a + b, so
    // that |c|^2 cannot overflow whatever the level. A bin that holds nothing
    // worth deciding about (below about -300 dB), or more than a float can,
    // is all ambience.
    constexpr float kSilent = 1e-30f;
    const float total = s.leftPower + s.rightPower;
    const bool usable = (total > kSilent) & (total <= std::numeric_limits<float>::max());
    const float inverse = 1.0f / (usable ? total : 1.0f);
    const float a = s.leftPower * inverse;
    const float b = s.rightPower * inverse;
    const float re = s.crossReal * inverse;
    const float im = s.crossImag * inverse;

    const float crossSquared = re * re + im * im;
    const float half = 0.5f * (a - b);
    const float d = std::sqrt(half * half + crossSquared);
    const float ambient = std::max(0.5f - d, 0.0f);  // (a + b) / 2 - d
    const float major = 0.5f + d;
    // A bin without direction is all ambience too.
    const bool decided = usable & (d > 1e-7f);
    const float twoDirect = 2.0f * d;
    const float twoD = decided ? twoDirect : 1.0f;
    // g = 1 / (1 + r^4) with r = 1 / q^2 = ambient^2 / (2 d)^2.
    const float r = ambient * ambient / (twoD * twoD);
    const float r2 = r * r;
    const float g = 1.0f / (1.0f + r2 * r2);
    const float scale = g / twoD;
    // Every mask is chosen at the end: an unusable bin may have left a value
    // that is not a number on the way.
    const float leftGain = scale * std::max(major - b, 0.0f);
    const float rightGain = scale * std::max(major - a, 0.0f);
    const float crossReal = scale * re;
    const float crossImag = scale * im;
    BinMasks m;
    m.leftGain = decided ? leftGain : 0.0f;
    m.rightGain = decided ? rightGain : 0.0f;
    m.cross = {decided ? crossReal : 0.0f, decided ? crossImag : 0.0f};

    // cos^2 t and sin^2 t of the principal direction; cos t + sin t >= 1.
    const float c2 = std::min(std::max((major - b) / twoD, 0.0f), 1.0f);
    const float c = std::sqrt(c2);
    const float sn = std::sqrt(1.0f - c2);
    const float x = (c2 - (1.0f - c2)) * (1.0f / kCentreWindow);
    const float near = std::max(1.0f - x * x, 0.0f);
    const float shared = (2.0f * std::min(c, sn) + near * near * std::fabs(c - sn)) / (c + sn);
    const float inPhase = re / std::max(std::sqrt(crossSquared), kSilent);
    const float centre = std::min(std::max(shared * inPhase, 0.0f), 1.0f);
    m.centre = decided & (re > 0) ? centre : 0.0f;
    return m;
}

}  // namespace wexlo::separation
