#pragma once
// The report's sums over pairs and groups of channels: the fold-down against
// the source and the sums behind the surround correlation.
// Sums are kept in double precision over the whole length.

#include <cstddef>
#include <optional>

namespace wexlo {

// The fold-down of the set to stereo (ITU-R BS.775, centre and surrounds at -3 dB):
//   Lo = FL + 0.707 FC + 0.707 SL,   Ro = FR + 0.707 FC + 0.707 SR
// compared with the source L, R over the whole length:
//   error = 10 log10( sum((Lo - L)^2 + (Ro - R)^2) / sum(L^2 + R^2) )  dB
// The LFE is left out, as in the downmix. A fold-down equal to the source gives
// -infinity; one that is silent where the source is not gives 0 dB.
struct FoldDownSums {
    static constexpr double kGain = 0.707;
    double difference = 0.0;
    double source = 0.0;

    // One side of `count` frames: the front, centre and surround of that side
    // against the source's channel.
    void addSide(const float* front, const float* centre, const float* surround, const float* source,
                 std::size_t count);
    // Empty when the source is silent: then there is nothing to compare with.
    std::optional<double> errorDb() const;
};

// Pearson's correlation coefficient of two channels.
struct CorrelationSums {
    double n = 0.0, x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;

    void add(const float* first, const float* second, std::size_t count);
    // Empty when either channel is constant (silent), where it is undefined.
    std::optional<double> coefficient() const;
};

}  // namespace wexlo
