#pragma once
// The report's own per-block arithmetic: peaks and clipped samples, the
// fold-down against the source, the sums behind the surround correlation and
// the LFE's energy. Sums are kept in double precision over the whole length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace wexlo {

// Sample peak (largest magnitude) and samples at or beyond full scale.
struct PeakSums {
    float peak = 0.0f;
    std::uint64_t clipped = 0;

    void add(const float* values, std::size_t count);
};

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
    // against the source's channel. The two sides' sums are added (merge),
    // so that they can be summed apart.
    void addSide(const float* front, const float* centre, const float* surround, const float* source,
                 std::size_t count);
    void merge(const FoldDownSums& side) {
        difference += side.difference;
        source += side.source;
    }
    // Empty when the source is silent: then there is nothing to compare with.
    std::optional<double> errorDb() const;
};

// The sum of the squares of `count` samples, in double precision.
double sumOfSquares(const float* values, std::size_t count);

// Pearson's correlation coefficient of two channels.
struct CorrelationSums {
    double n = 0.0, x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;

    void add(const float* first, const float* second, std::size_t count);
    // The sums of a later stretch of the same two channels.
    void merge(const CorrelationSums& later) {
        n += later.n, x += later.x, y += later.y, xx += later.xx, yy += later.yy, xy += later.xy;
    }
    // Empty when either channel is constant (silent), where it is undefined.
    std::optional<double> coefficient() const;
};

}  // namespace wexlo
