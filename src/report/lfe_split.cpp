#include "report/lfe_split.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>

#include "base/vector_clones.h"

namespace wexlo {

namespace {

constexpr double kPi = std::numbers::pi;

using Doubles = double __attribute__((vector_size(8 * sizeof(double))));
using Floats = float __attribute__((vector_size(8 * sizeof(float))));

// The sum of taps[j] * x[j], in single precision, sixteen partial sums at a
// time: the filter's taps and the samples are floats, and the products of a
// low-pass that only feeds a spectrum need no more.
WEXLO_VECTOR_CLONES double dot(const float* taps, const float* x, std::size_t count) {
    using Sixteen = float __attribute__((vector_size(16 * sizeof(float))));
    Sixteen sums{};
    std::size_t j = 0;
    for (; j + 16 <= count; j += 16) {
        Sixteen f, t;
        std::memcpy(&f, x + j, sizeof f);
        std::memcpy(&t, taps + j, sizeof t);
        sums += t * f;
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < 16; ++k) sum += sums[k];
    for (; j < count; ++j) sum += static_cast<double>(taps[j]) * x[j];
    return sum;
}

// The sum of (window[j] x[j])^2 over a count that is a multiple of 8, in
// the same partial sums.
WEXLO_VECTOR_CLONES double windowedEnergy(const double* window, const float* x, std::size_t count) {
    Doubles sums{};
    for (std::size_t j = 0; j < count; j += 8) {
        Floats f;
        Doubles w;
        std::memcpy(&f, x + j, sizeof f);
        std::memcpy(&w, window + j, sizeof w);
        const Doubles v = w * __builtin_convertvector(f, Doubles);
        sums += v * v;
    }
    double sum = 0.0;
    for (std::size_t k = 0; k < 8; ++k) sum += sums[k];
    return sum;
}

// FFTW's planner is not safe to call from two threads at once.
std::mutex plannerMutex;

}  // namespace

void LfeSplit::DestroyPlan::operator()(fftw_plan_s* plan) const {
    std::lock_guard lock(plannerMutex);
    fftw_destroy_plan(plan);
}

LfeSplit::LfeSplit(std::uint32_t sampleRate, double cornerHz) {
    const double rate = sampleRate;
    length_ = 1024;
    while (static_cast<double>(length_) * 3.0 < rate) length_ *= 2;
    // Kept at no less than 12 times the corner, so that the filter has room
    // between the band and where anything folds onto it.
    factor_ = 1;
    while (factor_ < length_ / 64 && rate / static_cast<double>(2 * factor_) >= 12.0 * cornerHz) factor_ *= 2;
    const double kept = rate / static_cast<double>(factor_);
    // Blackman of 2 reach taps: 74 dB down 2.75 rate / (2 reach) beyond its
    // cut-off at half the kept rate, and as far below it.
    reach_ = static_cast<std::size_t>(std::ceil(1.375 * rate / (kept / 2.0 - cornerHz)));
    taps_.resize(2 * reach_ + 1);
    for (std::size_t j = 0; j < taps_.size(); ++j) {
        const double t = static_cast<double>(j) - static_cast<double>(reach_);
        const double x = kPi * t / static_cast<double>(factor_);
        const double sinc = t == 0.0 ? 1.0 : std::sin(x) / x;
        const double a = 2.0 * kPi * static_cast<double>(j) / static_cast<double>(taps_.size() - 1);
        taps_[j] = static_cast<float>(sinc / static_cast<double>(factor_) *
                                      (0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a)));
    }
    lastBelow_ = static_cast<std::size_t>(std::floor(cornerHz * static_cast<double>(length_) / rate));
    gains_.resize(lastBelow_ + 1);
    for (std::size_t k = 0; k <= lastBelow_; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(length_);
        double gain = taps_[reach_];
        for (std::size_t j = 1; j <= reach_; ++j)
            gain += 2.0 * taps_[reach_ + j] * std::cos(2.0 * kPi * f * static_cast<double>(j) / rate);
        gains_[k] = gain * gain;
    }
    window_.resize(length_);
    for (std::size_t i = 0; i < length_; ++i) {
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(length_));
    }
    const std::size_t keptLength = length_ / factor_;
    filtered_.resize(keptLength);
    kept_.resize(keptLength);
    spectrum_.resize(keptLength / 2 + 1);
    {
        // By estimate: the same plan, and so the same bits, every run.
        std::lock_guard lock(plannerMutex);
        plan_.reset(fftw_plan_dft_r2c_1d(static_cast<int>(keptLength), kept_.data(),
                                         reinterpret_cast<fftw_complex*>(spectrum_.data()), FFTW_ESTIMATE));
    }
    // The first window starts half a window before the first sample, so that
    // every sample falls in two windows.
    samples_.assign(reach_ + length_ + reach_, 0.0f);
    filled_ = reach_ + length_ / 2;
    start_ = -static_cast<std::int64_t>(length_ / 2);
}

void LfeSplit::add(const float* x, std::size_t count) {
    added_ += count;
    while (count > 0) {
        const std::size_t n = std::min(count, samples_.size() - filled_);
        std::copy(x, x + n, samples_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += n;
        x += n;
        count -= n;
        if (filled_ == samples_.size()) analyse();
    }
}

void LfeSplit::finish() {
    while (start_ < static_cast<std::int64_t>(added_)) {
        std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(filled_), samples_.end(), 0.0f);
        analyse();
    }
}

void LfeSplit::analyse() {
    const float* const x = samples_.data() + reach_;
    const double energy = windowedEnergy(window_.data(), x, length_);
    // Every factor-th sample of the low-passed window (the first half's are
    // the last window's second half's), windowed. Bins past 0 stand for their
    // negative twins too; each kept sample stands for factor_ samples.
    const std::size_t kept = length_ / factor_;
    for (std::size_t m = ready_; m < kept; ++m)
        filtered_[m] = dot(taps_.data(), x + m * factor_ - reach_, taps_.size());
    for (std::size_t m = 0; m < kept; ++m) kept_[m] = window_[m * factor_] * filtered_[m];
    fftw_execute(plan_.get());
    double below = 0.0;
    for (std::size_t k = 0; k <= lastBelow_ && k < kept / 2; ++k)
        below += (k == 0 ? 1.0 : 2.0) * std::norm(spectrum_[k]) / gains_[k];
    below *= static_cast<double>(factor_) / static_cast<double>(kept);
    total_ += energy;
    above_ += energy - below;

    const std::size_t hop = length_ / 2;
    std::copy(filtered_.begin() + static_cast<std::ptrdiff_t>(kept / 2), filtered_.end(), filtered_.begin());
    ready_ = kept / 2;
    std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(hop), samples_.end(), samples_.begin());
    filled_ -= hop;
    start_ += static_cast<std::int64_t>(hop);
}

}  // namespace wexlo
