/*
 * Computes the figures by which a 5.1 set is judged against the known stems of its input.
 * Energies, correlations and the least-squares fit all rest on one dot product in double
 * precision. The fit goes from delayed copies of the stems to a Gram matrix, then to a set of
 * coefficients per output channel, and what is left over counts as artefact. Spectrum and loudness
 * come from FFTW and libebur128, whose objects are created and released within one call, so the
 * functions here keep no state of their own between calls.
 */
#include "bench_measures.h"

#include <ebur128.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace wexlo::bench {
namespace {

// A positive lag moves x later and a negative one earlier. The length stays the same: samples
// pushed past an end are lost and the gap is zero. {1, 2, 3} becomes {0, 1, 2} at lag 1 and {2, 3,
// 0} at lag -1.
std::vector<float> delayed(const std::vector<float>& x, int lag) {
    std::vector<float> y(x.size(), 0.0f);
    if (lag >= 0) {
        // The lag is limited to the length, so that both iterators stay inside their vectors; a
        // longer lag copies nothing and leaves silence.
        std::copy(x.begin(), x.end() - std::min<std::ptrdiff_t>(lag, static_cast<std::ptrdiff_t>(x.size())),
                  y.begin() + std::min<std::ptrdiff_t>(lag, static_cast<std::ptrdiff_t>(x.size())));
    } else {
        std::copy(x.begin() + std::min<std::ptrdiff_t>(-lag, static_cast<std::ptrdiff_t>(x.size())), x.end(),
                  y.begin());
    }
    return y;
}

// Vectors of unequal length are compared over the shorter one, as if the rest were silent.
double dot(const std::vector<float>& a, const std::vector<float>& b) {
    double s = 0;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(a[i]) * b[i];
    return s;
}

// Solves g c = r (g a Gram matrix) by Gaussian elimination; a basis
// vector that the others already span (the two channels of a panned stem are
// one signal) gets coefficient 0.
std::vector<double> solve(std::vector<std::vector<double>> g, std::vector<double> r) {
    // Both arguments are copies because the elimination overwrites them, while the caller uses one
    // Gram matrix for all six channels.
    const std::size_t n = r.size();
    std::vector<double> diagonal(n);
    // The diagonal is saved before the elimination changes it: the test for dependence compares
    // what is left of a vector with its own first energy, so it works at any signal level.
    for (std::size_t i = 0; i < n; ++i) diagonal[i] = g[i][i];
    std::vector<bool> dependent(n, false);
    for (std::size_t col = 0; col < n; ++col) {
        // Symmetric and positive semi-definite: pivots on the diagonal need no
        // row exchanges; a pivot that lost nearly all of its energy to the
        // columns before it is a dependent vector.
        if (!(g[col][col] > 1e-9 * diagonal[col])) {
            // A silent basis vector ends here too, since 0 > 0 is false, and no division by its
            // zero pivot follows.
            dependent[col] = true;
            continue;
        }
        for (std::size_t row = col + 1; row < n; ++row) {
            if (g[row][col] == 0) continue;
            const double f = g[row][col] / g[col][col];
            for (std::size_t k = col; k < n; ++k) g[row][k] -= f * g[col][k];
            r[row] -= f * r[col];
        }
    }
    std::vector<double> c(n, 0.0);
    // Back substitution runs from the last unknown to the first, since each needs those after it.
    // With g = {{2, 2}, {2, 2}} and r = {4, 4}, the second row becomes zero and is marked
    // dependent, so c[1] = 0 and c[0] = 4 / 2 = 2.
    for (std::size_t i = n; i-- > 0;) {
        if (dependent[i]) continue;
        double s = r[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= g[i][k] * c[k];
        c[i] = s / g[i][i];
    }
    return c;
}

}  // namespace

double energy(const std::vector<float>& x) { return dot(x, x); }

double wrongShare(const Set51& set, const std::vector<Channel>& allowed) {
    double total = 0, right = 0;
    for (std::size_t c = 0; c < 6; ++c) {
        const double e = energy(set[c]);
        total += e;
        if (std::find(allowed.begin(), allowed.end(), static_cast<Channel>(c)) != allowed.end()) right += e;
    }
    // With energy 3 in an allowed channel and 1 in another the share is (4 - 3) / 4 = 0.25; a
    // silent set counts as 0.
    return total > 0 ? (total - right) / total : 0;
}

// Each stem brings two basis vectors per lag, so four stems at two lags make 16 columns; owner
// maps each column back to its stem.
StemProjection projectOnStems(const Set51& set, const std::vector<Stem>& stems, const std::vector<int>& lags) {
    std::vector<std::vector<float>> basis;
    std::vector<std::size_t> owner;
    for (std::size_t k = 0; k < stems.size(); ++k) {
        for (int lag : lags) {
            basis.push_back(delayed(stems[k].pair.left, lag));
            basis.push_back(delayed(stems[k].pair.right, lag));
            owner.push_back(k);
            owner.push_back(k);
        }
    }
    // The matrix depends on the stems alone, so it is built once for all channels, and symmetry
    // halves the dot products.
    const std::size_t n = basis.size();
    std::vector<std::vector<double>> gram(n, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i; j < n; ++j) gram[i][j] = gram[j][i] = dot(basis[i], basis[j]);

    StemProjection out;
    for (std::size_t c = 0; c < 6; ++c) {
        const auto& y = set[c];
        std::vector<double> r(n);
        for (std::size_t i = 0; i < n; ++i) r[i] = dot(y, basis[i]);
        const auto coefficients = solve(gram, r);
        out.energy[c].assign(stems.size(), 0.0);
        std::vector<double> explained(y.size(), 0.0);
        for (std::size_t k = 0; k < stems.size(); ++k) {
            // The columns of one stem are added as waveforms before squaring, because its sides
            // and delays can be correlated and their separate energies would not add up to the
            // energy of the sum.
            std::vector<double> part(y.size(), 0.0);
            for (std::size_t i = 0; i < n; ++i) {
                if (owner[i] != k || coefficients[i] == 0) continue;
                for (std::size_t t = 0; t < y.size(); ++t) part[t] += coefficients[i] * basis[i][t];
            }
            double e = 0;
            for (std::size_t t = 0; t < y.size(); ++t) {
                e += part[t] * part[t];
                explained[t] += part[t];
            }
            out.energy[c][k] = e;
        }
        // The residual is taken sample by sample from the sum of all stem parts, not by
        // subtracting energies, which would be wrong for stems that overlap.
        double a = 0;
        for (std::size_t t = 0; t < y.size(); ++t) a += (y[t] - explained[t]) * (y[t] - explained[t]);
        out.artefact[c] = a;
    }
    return out;
}

// Dividing by the root of both whole energies keeps the result within -1 to +1. The sign is kept,
// so an inverted copy gives a negative value, and a silent input gives 0.
double peakCorrelation(const std::vector<float>& x, const std::vector<float>& y, int maxLag) {
    const double norm = std::sqrt(energy(x) * energy(y));
    if (norm == 0) return 0;
    double best = 0;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const double c = dot(x, delayed(y, lag)) / norm;
        if (std::fabs(c) > std::fabs(best)) best = c;
    }
    return best;
}

// The fourth central moment over the squared variance: about 3 for Gaussian noise, 1 for {1, -1},
// where 2 * 2 / (2 * 2) = 1. A constant or empty signal gives 0.
double kurtosis(const std::vector<float>& x) {
    double mean = 0;
    for (float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    double m2 = 0, m4 = 0;
    for (float v : x) {
        const double d = v - mean;
        m2 += d * d;
        m4 += d * d * d * d;
    }
    return m2 > 0 ? static_cast<double>(x.size()) * m4 / (m2 * m2) : 0;
}

double shareAbove(const std::vector<float>& x, double hz, double rate) {
    const int n = static_cast<int>(x.size());
    const std::size_t bins = x.size() / 2 + 1;
    float* in = fftwf_alloc_real(x.size());
    fftwf_complex* out = fftwf_alloc_complex(bins);
    // Planning comes before the input is copied in, an order that also holds for planner flags
    // that overwrite the arrays.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    std::copy(x.begin(), x.end(), in);
    fftwf_execute(plan);
    double total = 0, above = 0;
    for (std::size_t k = 0; k < bins; ++k) {
        // Bin k lies at k * rate / n Hz. Eight seconds at 48 kHz put the bins 0.125 Hz apart, so
        // 120 Hz is bin 960, which the strict comparison leaves out.
        const double e = static_cast<double>(out[k][0]) * out[k][0] + static_cast<double>(out[k][1]) * out[k][1];
        total += e;
        if (static_cast<double>(k) * rate / n > hz) above += e;
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return total > 0 ? above / total : 0;
}

namespace {

// The first channel sets the frame count: shorter channels are padded with zeros and longer ones
// cut, so the list must not be empty. The roles decide the weight of each channel and must follow
// the same order.
double loudnessOf(const std::vector<const std::vector<float>*>& channels, const std::vector<int>& roles, double rate) {
    ebur128_state* state =
        ebur128_init(static_cast<unsigned>(channels.size()), static_cast<unsigned long>(rate), EBUR128_MODE_I);
    for (std::size_t c = 0; c < roles.size(); ++c) ebur128_set_channel(state, static_cast<unsigned>(c), roles[c]);
    const std::size_t frames = channels.front()->size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = i < channels[c]->size() ? (*channels[c])[i] : 0.0f;
    ebur128_add_frames_float(state, interleaved.data(), frames);
    double value = 0;
    ebur128_loudness_global(state, &value);
    ebur128_destroy(&state);
    return value;
}

}  // namespace

double loudness(const Stereo& source, double rate) {
    return loudnessOf({&source.left, &source.right}, {EBUR128_LEFT, EBUR128_RIGHT}, rate);
}

// The LFE is passed along but marked unused, because BS.1770 leaves it out of the sum.
double loudness(const Set51& set, double rate) {
    return loudnessOf(
        {&set[FL], &set[FR], &set[FC], &set[LFE], &set[SL], &set[SR]},
        {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND},
        rate);
}

}  // namespace wexlo::bench
