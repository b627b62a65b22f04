#pragma once
// How much of an LFE channel's energy lies above its 120 Hz band, from its
// spectrum (Welch's method): Hann windows of a power of two of at least a
// third of a second, each overlapping the last by half, and the energy of the
// bins above the corner against that of all bins. The window's main lobe is
// two bins wide on each side (under 3 Hz at 48 kHz), and its side lobes fall
// by 18 dB an octave beyond: energy at 100 Hz stays out of the count by more
// than 80 dB, where a 4th-order high-pass at 120 Hz lets a quarter of it in.
// The energy the split sees is that of the windows, so a sample's weight
// ripples between 0.5 and 1 over half a window; the share of a steady signal
// does not notice.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wexlo {

class LfeSplit {
public:
    LfeSplit(std::uint32_t sampleRate, double cornerHz);

    void add(const float* x, std::size_t count);
    // Analyses what is left; once, after the last add.
    void finish();

    double above() const { return above_; }
    double total() const { return total_; }
    std::size_t windowLength() const { return length_; }

private:
    void analyse();

    std::size_t length_ = 0;
    std::size_t firstAbove_ = 0;  // the first bin above the corner
    std::vector<double> window_;
    std::vector<double> cosines_, sines_;  // of 2 pi k / length_, k < length_ / 2
    std::vector<float> samples_;  // the window being filled
    std::size_t filled_ = 0;
    bool any_ = false;  // a sample has been added
    std::vector<double> re_, im_;
    double above_ = 0.0;
    double total_ = 0.0;
};

}  // namespace wexlo
