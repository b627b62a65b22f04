#include "report/lfe_split.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wexlo {

LfeSplit::LfeSplit(std::uint32_t sampleRate, double cornerHz) {
    length_ = 1024;
    while (length_ * 3 < sampleRate) length_ *= 2;
    // Bin k lies at k * rate / length; bins above the corner count above it.
    firstAbove_ = static_cast<std::size_t>(std::floor(cornerHz * static_cast<double>(length_) / sampleRate)) + 1;
    window_.resize(length_);
    for (std::size_t i = 0; i < length_; ++i) {
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length_));
    }
    cosines_.resize(length_ / 2);
    sines_.resize(length_ / 2);
    for (std::size_t k = 0; k < length_ / 2; ++k) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(length_);
        cosines_[k] = std::cos(angle);
        sines_[k] = std::sin(angle);
    }
    // Half a window of silence in front: every sample falls in two windows.
    samples_.assign(length_, 0.0f);
    filled_ = length_ / 2;
    re_.resize(length_ / 2);
    im_.resize(length_ / 2);
}

void LfeSplit::add(const float* x, std::size_t count) {
    any_ = any_ || count > 0;
    while (count > 0) {
        const std::size_t n = std::min(count, length_ - filled_);
        std::copy(x, x + n, samples_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += n;
        x += n;
        count -= n;
        if (filled_ < length_) continue;
        analyse();
        std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(length_ / 2), samples_.end(), samples_.begin());
        filled_ = length_ / 2;
    }
}

void LfeSplit::finish() {
    if (!any_) return;
    const std::size_t half = length_ / 2;
    const bool tail = filled_ > half;  // samples that no window has seen yet
    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(filled_), samples_.end(), 0.0f);
    analyse();
    if (!tail) return;
    std::copy(samples_.begin() + static_cast<std::ptrdiff_t>(half), samples_.end(), samples_.begin());
    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(half), samples_.end(), 0.0f);
    analyse();
}

// The window's spectrum by one complex FFT of half its length, the even
// samples as real parts and the odd as imaginary ones, then split into the
// spectrum of the real signal.
void LfeSplit::analyse() {
    const std::size_t n = length_ / 2;
    for (std::size_t i = 0; i < n; ++i) {
        re_[i] = window_[2 * i] * samples_[2 * i];
        im_[i] = window_[2 * i + 1] * samples_[2 * i + 1];
    }
    // Iterative radix-2, decimation in time: bit-reversed order, then passes.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(re_[i], re_[j]), std::swap(im_[i], im_[j]);
    }
    for (std::size_t span = 1; span < n; span *= 2) {
        const std::size_t stride = n / span;  // e^(-2 pi i k / (2 span)) is twiddle k * stride of length_
        for (std::size_t start = 0; start < n; start += 2 * span) {
            for (std::size_t k = 0; k < span; ++k) {
                const double wr = cosines_[k * stride], wi = -sines_[k * stride];
                const std::size_t a = start + k, b = a + span;
                const double xr = re_[b] * wr - im_[b] * wi;
                const double xi = re_[b] * wi + im_[b] * wr;
                re_[b] = re_[a] - xr, im_[b] = im_[a] - xi;
                re_[a] += xr, im_[a] += xi;
            }
        }
    }
    // X[k] = E[k] + e^(-2 pi i k / length) O[k], with E and O the spectra of
    // the even and odd samples: E[k] = (Z[k] + conj Z[n - k]) / 2,
    // O[k] = (Z[k] - conj Z[n - k]) / 2i. Bins 1 to n - 1 stand for their
    // negative twins too.
    for (std::size_t k = 0; k <= n; ++k) {
        const std::size_t a = k % n, b = (n - k) % n;
        const double er = (re_[a] + re_[b]) / 2, ei = (im_[a] - im_[b]) / 2;
        const double orr = (im_[a] + im_[b]) / 2, oi = (re_[b] - re_[a]) / 2;
        const double c = k < n ? cosines_[k] : -1.0, s = k < n ? -sines_[k] : 0.0;
        const double xr = er + c * orr - s * oi;
        const double xi = ei + c * oi + s * orr;
        const double energy = (k == 0 || k == n ? 1.0 : 2.0) * (xr * xr + xi * xi);
        total_ += energy;
        if (k >= firstAbove_) above_ += energy;
    }
}

}  // namespace wexlo
