#include "separation/separator.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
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
      spread_(kSpread),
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
    for (auto& s : statistics_) s.assign(bins_ + 2 * spread_, 0.0f);
    for (auto& s : smoothed_) s.assign(bins_, 0.0f);
    for (auto& s : outSpectra_) s.assign(bins_, 0.0f);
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
    const auto* l = reinterpret_cast<const std::complex<float>*>(fft.spectra[0]);
    const auto* r = reinterpret_cast<const std::complex<float>*>(fft.spectra[1]);

    // Spectra smoothed over time, per bin.
    const float keep = smoothing_;
    const float take = 1.0f - smoothing_;
    const std::size_t spread = spread_;
    float* sLL = statistics_[0].data() + spread;
    float* sRR = statistics_[1].data() + spread;
    float* sRe = statistics_[2].data() + spread;
    float* sIm = statistics_[3].data() + spread;
    bool overflow = false;
    for (std::size_t k = 0; k < bins_; ++k) {
        const float lr = l[k].real(), li = l[k].imag(), rr = r[k].real(), ri = r[k].imag();
        sLL[k] = keep * sLL[k] + take * (lr * lr + li * li);
        sRR[k] = keep * sRR[k] + take * (rr * rr + ri * ri);
        sRe[k] = keep * sRe[k] + take * (lr * rr + li * ri);  // Re(L conj R)
        sIm[k] = keep * sIm[k] + take * (li * rr - lr * ri);  // Im(L conj R)
        overflow |= !std::isfinite(sLL[k] + sRR[k] + sRe[k] + sIm[k]);
    }
    // Samples near the float limit overflow the transform; what they left
    // in the spectra is forgotten, or it would stay for good.
    if (overflow) {
        for (std::size_t k = 0; k < bins_; ++k) {
            if (!std::isfinite(sLL[k] + sRR[k] + sRe[k] + sIm[k])) sLL[k] = sRR[k] = sRe[k] = sIm[k] = 0.0f;
        }
    }

    // Over frequency: a triangle of weights, cut at the ends (the masks are
    // ratios of the four, so a common scale does not matter). statistics_
    // carry spread_ bins of zeros on each side.
    for (std::size_t q = 0; q < 4; ++q) {
        const float* in = statistics_[q].data() + spread;
        float* out = smoothed_[q].data();
        const auto middle = static_cast<float>(spread + 1);
        for (std::size_t k = 0; k < bins_; ++k) out[k] = middle * in[k];
        for (std::size_t j = 1; j <= spread; ++j) {
            const auto w = static_cast<float>(spread + 1 - j);
            const float* below = in - j;
            const float* above = in + j;
            for (std::size_t k = 0; k < bins_; ++k) out[k] += w * (below[k] + above[k]);
        }
    }

    std::complex<float>* directLeft = outSpectra_[0].data();
    std::complex<float>* directRight = outSpectra_[1].data();
    std::complex<float>* centre = outSpectra_[2].data();
    std::complex<float>* low = outSpectra_[3].data();
    for (std::size_t k = 0; k < bins_; ++k) {
        const BinMasks m = MasksOf({smoothed_[0][k], smoothed_[1][k], smoothed_[2][k], smoothed_[3][k]});
        const std::complex<float> dl = m.leftGain * l[k] + m.cross * r[k];
        const std::complex<float> dr = std::conj(m.cross) * l[k] + m.rightGain * r[k];
        directLeft[k] = dl;
        directRight[k] = dr;
        centre[k] = (0.5f * m.centre) * (dl + dr);
        low[k] = lowGain_[k] * (l[k] + r[k]);
    }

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
    for (std::size_t i = skip; i < count; ++i) {
        const float directLeft = sums_[0][i];
        const float directRight = sums_[1][i];
        const float centre = sums_[2][i];
        out[kCentre].push_back(centre);
        out[kDirectLeft].push_back(directLeft - centre);
        out[kDirectRight].push_back(directRight - centre);
        out[kAmbienceLeft].push_back(input_[0][i] - directLeft);
        out[kAmbienceRight].push_back(input_[1][i] - directRight);
        out[kLowBand].push_back(sums_[3][i]);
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
