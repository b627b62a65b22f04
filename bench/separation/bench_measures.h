#pragma once
// The measures of the separation benchmark over a 5.1 set made from a test
// signal whose stems are known.

#include <array>
#include <string>
#include <vector>

#include "bench_signals.h"

namespace wexlo::bench {

enum Channel { FL, FR, FC, LFE, SL, SR };
using Set51 = std::array<std::vector<float>, 6>;

double energy(const std::vector<float>& x);
// Share of the set's energy outside the allowed channels.
double wrongShare(const Set51& set, const std::vector<Channel>& allowed);

// Where each stem went: the least-squares projection of every output channel
// on the stems' two channels at the given delays (in samples). energy[c][k] is
// stem k's part of channel c; artefact[c] is what no stem explains.
struct StemProjection {
    std::array<std::vector<double>, 6> energy;
    std::array<double, 6> artefact{};
};
StemProjection projectOnStems(const Set51& set, const std::vector<Stem>& stems, const std::vector<int>& lags);

// The normalised cross-correlation of largest magnitude within +-maxLag samples.
double peakCorrelation(const std::vector<float>& x, const std::vector<float>& y, int maxLag);
double kurtosis(const std::vector<float>& x);
// Share of the energy above hz, from one transform of the whole signal.
double shareAbove(const std::vector<float>& x, double hz, double rate);
// BS.1770 integrated loudness (LUFS) of a stereo pair and of a 5.1 set.
double loudness(const Stereo& source, double rate);
double loudness(const Set51& set, double rate);

}  // namespace wexlo::bench
