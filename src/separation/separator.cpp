#include "separation/separator.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <mutex>
#include <numbers>

#include "separation/bin_masks.h"

namespace wexlo::separation {
namespace {

// FFTW's planner is not thread-safe; plans are made and freed under this.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// About 40 ms per frame: long enough to resolve the low band at 120 Hz,
// short enough that a transient does not smear audibly over the frame.
std::size_t frameSizeFor(std::uint32_t sampleRate) {
    std::size_t size = 256;
    while (size < static_cast<std::size_t>(sampleRate) * 40 / 1000) size *= 2;
    return size;
}

constexpr std::size_t kOverlap = 2;  // frames over each sample: the hop is the frame over this
// Time constant of the spectra. Long enough that the coherence of ambience is
// not overestimated (it would be taken for direct sound) and that the masks do
// not flutter, which is heard as musical noise; short enough to follow a mix.
constexpr double kSmoothingSeconds = 0.3;
constexpr std::size_t kSpread = 6;         // bins each side of the triangle over frequency (about 140 Hz)
constexpr double kLowPassHz = 100.0;       // the low band's gain is one half here
constexpr double kLowTransitionHz = 40.0;  // raised-cosine width around it: none from 120 Hz on

// One pole per bin over the auto- and cross-spectra of the frame's bins l and
// r (interleaved real and imaginary parts). True when a sum is no longer finite.
bool smoothOverTime(const float* __restrict l, const float* __restrict r, float keep, float* __restrict sLL,
                    float* __restrict sRR, float* __restrict sRe, float* __restrict sIm, std::size_t bins) {
    const float take = 1.0f - keep;
    int overflow = 0;
    for (std::size_t k = 0; k < bins; ++k) {
        const float lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
        sLL[k] = keep * sLL[k] + take * (lr * lr + li * li);
        sRR[k] = keep * sRR[k] + take * (rr * rr + ri * ri);
        sRe[k] = keep * sRe[k] + take * (lr * rr + li * ri);  // Re(L conj R)
        sIm[k] = keep * sIm[k] + take * (li * rr - lr * ri);  // Im(L conj R)
        const float all = sLL[k] + sRR[k] + sRe[k] + sIm[k];
        overflow |= static_cast<int>(!(std::fabs(all) <= std::numeric_limits<float>::max()));
    }
    return overflow != 0;
}

// A triangle of weights kSpread + 1 - |j| over the bins, cut at the ends (the
// masks are ratios of the four spectra, so a common scale does not matter);
// in has kSpread readable values before and after its bins.
void smoothOverFrequency(const float* __restrict in, float* __restrict out, std::size_t bins) {
    for (std::size_t k = 0; k < bins; ++k) {
        float sum = static_cast<float>(kSpread + 1) * in[k];
        for (std::size_t j = 1; j <= kSpread; ++j) sum += static_cast<float>(kSpread + 1 - j) * (in[k - j] + in[k + j]);
        out[k] = sum;
    }
}

// The kernels of a frame, over arrays that never overlap (so the loops run in
// vector registers without checks of their addresses).
void masksOfBins(const float* __restrict a, const float* __restrict b, const float* __restrict re,
                 const float* __restrict im, float* __restrict leftGain, float* __restrict rightGain,
                 float* __restrict crossReal, float* __restrict crossImag, float* __restrict centre, std::size_t bins) {
    for (std::size_t k = 0; k < bins; ++k) {
        const BinMasks m = MasksOf({a[k], b[k], re[k], im[k]});
        leftGain[k] = m.leftGain;
        rightGain[k] = m.rightGain;
        crossReal[k] = m.cross.real();
        crossImag[k] = m.cross.imag();
        centre[k] = 0.5f * m.centre;
    }
}

// DL' = gL L + x R, DR' = conj(x) L + gR R, the centre c (DL' + DR'), the low
// band w (L + R); spectra as interleaved real and imaginary parts.
void applyMasks(const float* __restrict l, const float* __restrict r, const float* __restrict leftGain,
                const float* __restrict rightGain, const float* __restrict crossReal, const float* __restrict crossImag,
                const float* __restrict centreShare, const float* __restrict lowGain, float* __restrict directLeft,
                float* __restrict directRight, float* __restrict centre, float* __restrict low, std::size_t bins) {
    for (std::size_t k = 0; k < bins; ++k) {
        const float lr = l[2 * k], li = l[2 * k + 1], rr = r[2 * k], ri = r[2 * k + 1];
        const float xr = crossReal[k], xi = crossImag[k];
        const float dlr = leftGain[k] * lr + (xr * rr - xi * ri);
        const float dli = leftGain[k] * li + (xr * ri + xi * rr);
        const float drr = rightGain[k] * rr + (xr * lr + xi * li);
        const float dri = rightGain[k] * ri + (xr * li - xi * lr);
        directLeft[2 * k] = dlr;
        directLeft[2 * k + 1] = dli;
        directRight[2 * k] = drr;
        directRight[2 * k + 1] = dri;
        centre[2 * k] = centreShare[k] * (dlr + drr);
        centre[2 * k + 1] = centreShare[k] * (dli + dri);
        low[2 * k] = lowGain[k] * (lr + rr);
        low[2 * k + 1] = lowGain[k] * (li + ri);
    }
}

}  // namespace

struct Separator::Fft {
    explicit Fft(std::size_t frameSize) : size(frameSize) {
        const std::size_t bins = size / 2 + 1;
        std::lock_guard<std::mutex> lock(plannerMutex());
        time = fftwf_alloc_real(size);
        for (auto& s : spectra) s = fftwf_alloc_complex(bins);
        out = fftwf_alloc_complex(bins);
        const int n = static_cast<int>(size);
        // Plans once, by estimate: the same plan, and so the same bits, every run.
        forward = fftwf_plan_dft_r2c_1d(n, time, spectra[0], FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d(n, out, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    }
    ~Fft() {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(inverse);
        fftwf_free(time);
        for (auto* s : spectra) fftwf_free(s);
        fftwf_free(out);
    }
    std::size_t size;
    float* time = nullptr;
    std::array<fftwf_complex*, 2> spectra{};
    fftwf_complex* out = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

Separator::Separator(std::uint32_t sampleRate)
    : frameSize_(frameSizeFor(sampleRate)),
      hop_(frameSize_ / kOverlap),
      bins_(frameSize_ / 2 + 1),
      smoothing_(static_cast<float>(
          std::exp(-static_cast<double>(frameSize_ / kOverlap) / (kSmoothingSeconds * std::max(sampleRate, 1u))))),
      window_(frameSize_),
      lowGain_(bins_),
      filled_(frameSize_ - frameSize_ / kOverlap),
      framePosition_(-static_cast<std::int64_t>(frameSize_ - frameSize_ / kOverlap)),
      fft_(std::make_unique<Fft>(frameSize_)) {
    for (std::size_t i = 0; i < frameSize_; ++i) {
        const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(frameSize_);
        window_[i] = static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(phase)));
    }
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(frameSize_);
    for (std::size_t k = 0; k < bins_; ++k) {
        const double f = static_cast<double>(k) * binHz;
        const double x = (f - (kLowPassHz - kLowTransitionHz / 2)) / kLowTransitionHz;
        lowGain_[k] = x <= 0 ? 1.0f : x >= 1 ? 0.0f : static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * x));
    }
    // The frames before the first sample start as silence: the first output
    // sample then already has all its overlapping frames behind it.
    for (auto& channel : input_) channel.assign(frameSize_, 0.0f);
    for (auto& sum : sums_) sum.assign(frameSize_, 0.0f);
    for (auto& s : statistics_) s.assign(bins_ + 2 * kSpread, 0.0f);
    for (auto& s : smoothed_) s.assign(bins_, 0.0f);
    for (auto& s : outSpectra_) s.assign(bins_, 0.0f);
    for (auto& s : masks_) s.assign(bins_, 0.0f);
}

Separator::~Separator() = default;

void Separator::Push(const float* left, const float* right, std::size_t count, Streams& out) {
    if (finished_) return;
    pushed_ += count;
    while (count > 0) {
        const std::size_t take = std::min(count, frameSize_ - filled_);
        std::copy_n(left, take, input_[0].begin() + static_cast<std::ptrdiff_t>(filled_));
        std::copy_n(right, take, input_[1].begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += take;
        left += take;
        right += take;
        count -= take;
        if (filled_ == frameSize_) {
            ProcessFrame();
            Emit(hop_, out);
        }
    }
}

void Separator::Finish(Streams& out) {
    if (finished_) return;
    finished_ = true;
    const auto end = static_cast<std::int64_t>(pushed_);
    // Silence after the end, until every pushed sample has had its last frame.
    while (framePosition_ < end) {
        std::fill(input_[0].begin() + static_cast<std::ptrdiff_t>(filled_), input_[0].end(), 0.0f);
        std::fill(input_[1].begin() + static_cast<std::ptrdiff_t>(filled_), input_[1].end(), 0.0f);
        filled_ = frameSize_;
        ProcessFrame();
        Emit(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(hop_), end - framePosition_)),
             out);
    }
}

void Separator::ProcessFrame() {
    Fft& fft = *fft_;
    for (std::size_t c = 0; c < 2; ++c) {
        // A sample that is not a number (a float file can hold one) is silence
        // to the analysis: in the smoothed spectra it would stay for good. It
        // still reaches the ambience, which is formed from the input itself.
        const float* in = input_[c].data();
        for (std::size_t i = 0; i < frameSize_; ++i) {
            const float v = in[i] * window_[i];
            fft.time[i] = std::isfinite(v) ? v : 0.0f;
        }
        fftwf_execute_dft_r2c(fft.forward, fft.time, fft.spectra[c]);
    }
    const float* l = &fft.spectra[0][0][0];
    const float* r = &fft.spectra[1][0][0];

    // Spectra smoothed over time, then over frequency. statistics_ carry
    // kSpread bins of zeros on each side.
    float* s[4];
    for (std::size_t q = 0; q < 4; ++q) s[q] = statistics_[q].data() + kSpread;
    if (smoothOverTime(l, r, smoothing_, s[0], s[1], s[2], s[3], bins_)) {
        // Samples near the float limit overflow the transform; what they left
        // in the spectra is forgotten, or it would stay for good.
        for (std::size_t k = 0; k < bins_; ++k) {
            if (!std::isfinite(s[0][k] + s[1][k] + s[2][k] + s[3][k])) s[0][k] = s[1][k] = s[2][k] = s[3][k] = 0.0f;
        }
    }
    for (std::size_t q = 0; q < 4; ++q) smoothOverFrequency(s[q], smoothed_[q].data(), bins_);

    // The masks of every bin first, in arrays: that loop has no branches.
    masksOfBins(smoothed_[0].data(), smoothed_[1].data(), smoothed_[2].data(), smoothed_[3].data(), masks_[0].data(),
                masks_[1].data(), masks_[2].data(), masks_[3].data(), masks_[4].data(), bins_);
    std::array<float*, 4> out;
    for (std::size_t o = 0; o < out.size(); ++o) out[o] = reinterpret_cast<float*>(outSpectra_[o].data());
    applyMasks(&fft.spectra[0][0][0], &fft.spectra[1][0][0], masks_[0].data(), masks_[1].data(), masks_[2].data(),
               masks_[3].data(), masks_[4].data(), lowGain_.data(), out[0], out[1], out[2], out[3], bins_);

    // Resynthesis: inverse transform, synthesis window, overlap-add. The two
    // windows multiply to a Hann window, whose copies a hop apart sum to
    // kOverlap / 2; FFTW's inverse leaves a factor of the frame size.
    const float scale = 2.0f / (static_cast<float>(kOverlap) * static_cast<float>(frameSize_));
    for (std::size_t o = 0; o < outSpectra_.size(); ++o) {
        std::copy_n(reinterpret_cast<const float*>(outSpectra_[o].data()), 2 * bins_, &fft.out[0][0]);
        fftwf_execute_dft_c2r(fft.inverse, fft.out, fft.time);
        float* sum = sums_[o].data();
        for (std::size_t i = 0; i < frameSize_; ++i) sum[i] += fft.time[i] * (window_[i] * scale);
    }
}

void Separator::Emit(std::size_t count, Streams& out) {
    // The first hop of the sums is final; the input samples of the same
    // positions are still at the start of input_.
    const std::size_t skip =
        framePosition_ < 0 ? std::min<std::size_t>(static_cast<std::size_t>(-framePosition_), count) : 0;
    const std::size_t n = count > skip ? count - skip : 0;
    std::array<float*, kStreamCount> to{};
    for (std::size_t k = 0; k < kStreamCount; ++k) {
        out[k].resize(out[k].size() + n);
        to[k] = out[k].data() + out[k].size() - n;
    }
    const float* directLeft = sums_[0].data() + skip;
    const float* directRight = sums_[1].data() + skip;
    const float* centre = sums_[2].data() + skip;
    const float* low = sums_[3].data() + skip;
    const float* left = input_[0].data() + skip;
    const float* right = input_[1].data() + skip;
    for (std::size_t i = 0; i < n; ++i) {
        to[kCentre][i] = centre[i];
        to[kDirectLeft][i] = directLeft[i] - centre[i];
        to[kDirectRight][i] = directRight[i] - centre[i];
        to[kAmbienceLeft][i] = left[i] - directLeft[i];
        to[kAmbienceRight][i] = right[i] - directRight[i];
        to[kLowBand][i] = low[i];
    }
    // Move on by one hop.
    const auto hop = static_cast<std::ptrdiff_t>(hop_);
    for (auto& channel : input_) std::copy(channel.begin() + hop, channel.end(), channel.begin());
    for (auto& sum : sums_) {
        std::copy(sum.begin() + hop, sum.end(), sum.begin());
        std::fill(sum.end() - hop, sum.end(), 0.0f);
    }
    filled_ = frameSize_ - hop_;
    framePosition_ += hop;
}

}  // namespace wexlo::separation
