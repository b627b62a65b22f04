#pragma once
// The per-bin decision of the separation: from smoothed short-time auto- and
// cross-spectra of the two channels, how much of each channel's bin is direct
// sound, and how much of the direct sound is the centre.
//
// Model (primary-ambient, per bin): L = P + A_L, R = a P + A_R, with A_L and A_R
// uncorrelated with each other and with P, and of equal power. Its covariance is
// sP * v v^T + sA * I, so the ambient power sA is the smaller eigenvalue of
//     [ rLL   |rLR| ]
//     [ |rLR|  rRR  ]
// and the direct power in each channel is r - sA. The masks are the Wiener
// gains of the direct parts; the centre takes the part that both channels share
// in phase (the smaller of the two direct amplitudes).

namespace wexlo::separation {

struct BinStatistics {
    double leftPower = 0;   // rLL
    double rightPower = 0;  // rRR
    double crossReal = 0;   // Re rLR
    double crossImag = 0;   // Im rLR
};

struct BinMasks {
    float directLeft = 0;   // gain on the left bin that gives its direct sound
    float directRight = 0;  // the same for the right
    float centre = 0;       // share of the mean of the two direct parts that is centre
};

BinMasks MasksOf(const BinStatistics& s);

}  // namespace wexlo::separation
