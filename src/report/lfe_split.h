#pragma once
// How much of an LFE channel's energy lies above its 120 Hz band, from its
// spectrum (Welch's method): Hann windows of a power of two of at least a
// third of a second, each overlapping the last by half. The energy of a
// window is summed from its samples; the part up to the corner from the bins
// of its spectrum, the rest lies above. The window's main lobe is two bins
// wide on each side (under 3 Hz at 48 kHz), and its side lobes fall by 18 dB
// an octave beyond: energy at 100 Hz stays out of the count by more than
// 60 dB, where a 4th-order high-pass at 120 Hz lets a quarter of it in.
//
// Only the bins up to the corner are needed, so the spectrum is taken of the
// window low-passed and kept at every factor-th sample (about 1.5 kHz): a
// windowed-sinc filter (Blackman), 74 dB down where anything would fold onto
// the band, its gain at each bin divided out. That costs a small fraction of
// a spectrum at the full rate.
//
// The energy the split sees is that of the windows, so a sample's weight
// ripples between 0.5 and 1 over half a window; the share of a steady signal
// does not notice.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct fftw_plan_s;

namespace wexlo {

class LfeSplit {
public:
    LfeSplit(std::uint32_t sampleRate, double cornerHz);

    void add(const float* x, std::size_t count);
    // Analyses what is left; once, after the last add.
    void finish();

    double above() const { return above_ > 0.0 ? above_ : 0.0; }
    double total() const { return total_; }

private:
    void analyse();  // the window in samples_, then moves on by half of it

    std::size_t length_ = 0;      // of a window, in samples at the full rate
    std::size_t factor_ = 0;      // every factor-th sample is kept
    std::size_t reach_ = 0;       // the filter's taps on each side of its centre
    std::size_t lastBelow_ = 0;   // the last bin at or below the corner
    std::vector<double> window_;  // length_
    std::vector<float> taps_;     // 2 reach_ + 1
    std::vector<double> gains_;   // the filter's power gain at bins 0 to lastBelow_
    // The window with reach_ samples on each side, for the filter.
    std::vector<float> samples_;
    std::size_t filled_ = 0;
    std::uint64_t added_ = 0;
    std::int64_t start_ = 0;        // of the window, in samples from the first
    std::vector<double> filtered_;  // the kept samples of the window
    std::size_t ready_ = 0;         // of them, already filtered
    std::vector<double> kept_;      // the kept samples windowed, for the transform
    std::vector<std::complex<double>> spectrum_;
    struct DestroyPlan {
        void operator()(fftw_plan_s* plan) const;
    };
    std::unique_ptr<fftw_plan_s, DestroyPlan> plan_;
    double above_ = 0.0;
    double total_ = 0.0;
};

}  // namespace wexlo
