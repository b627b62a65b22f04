// The report's inner loops on their own, per sample of one channel: the
// filters of the loudness meter run as lanes side by side (the widest vector
// registers the machine has, AVX2's, and the plain loop), the true-peak meter on noise, where little can be
// skipped, and on a quiet tail, where most can, and the sums over blocks
// (peaks, the fold-down against the source, the surround correlation, the
// LFE's energy).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "report/cascade_lanes.h"
#include "report/high_pass.h"
#include "report/k_weighting.h"
#include "report/set_sums.h"
#include "report/true_peak.h"

namespace {

constexpr std::size_t kFrames = 16384;

std::vector<float> noise(std::size_t count, float level, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, level);
    std::vector<float> out(count);
    for (float& v : out) v = gauss(random);
    return out;
}

// range(0): the path; range(1): 0 the loudness filter, 1 the LFE's high pass.
void CascadeLanes(benchmark::State& state) {
    const auto path = static_cast<wexlo::LanePath>(state.range(0));
    wexlo::KWeighting filter;
    std::string error;
    filter.design(48000, error);
    const wexlo::Cascade cascade = state.range(1) == 0 ? filter.cascade() : wexlo::HighPass(120.0, 48000.0).cascade();
    std::vector<std::vector<float>> lanes;
    std::array<const float*, wexlo::kCascadeLanes> x{};
    for (std::size_t k = 0; k < wexlo::kCascadeLanes; ++k) {
        lanes.push_back(noise(kFrames, 0.1f, static_cast<unsigned>(k)));
        x[k] = lanes.back().data();
    }
    std::array<wexlo::CascadeState, wexlo::kCascadeLanes> states{};
    std::array<double, wexlo::kCascadeLanes> sums{};
    for (auto _ : state) {
        wexlo::runCascadeLanes(cascade, states.data(), x.data(), sums.data(), kFrames, path);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames * wexlo::kCascadeLanes));
}
BENCHMARK(CascadeLanes)->ArgsProduct({{static_cast<int>(wexlo::LanePath::Best), static_cast<int>(wexlo::LanePath::Avx2),
                                        static_cast<int>(wexlo::LanePath::Plain)},
                                       {0, 1}});

// range(0): 0 noise throughout, where most runs must be oversampled; 1 a
// loud start, then noise 40 dB down, where most can be skipped.
void TruePeakOf(benchmark::State& state) {
    const std::vector<float> loud = noise(kFrames, 0.1f, 7);
    const std::vector<float> signal = noise(kFrames, state.range(0) == 0 ? 0.1f : 0.001f, 8);
    for (auto _ : state) {
        wexlo::TruePeak meter;
        meter.add(loud.data(), 4096);
        meter.add(signal.data(), signal.size());
        benchmark::DoNotOptimize(meter.peak());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (kFrames + 4096)));
}
BENCHMARK(TruePeakOf)->Arg(0)->Arg(1);

// range(0): 0 peaks, 1 one side of the fold-down, 2 the correlation.
void BlockSums(benchmark::State& state) {
    std::vector<std::vector<float>> channels;
    for (unsigned k = 0; k < 4; ++k) channels.push_back(noise(kFrames, 0.1f, 20 + k));
    for (auto _ : state) {
        if (state.range(0) == 0) {
            wexlo::PeakSums sums;
            sums.add(channels[0].data(), kFrames);
            benchmark::DoNotOptimize(sums);
        } else if (state.range(0) == 1) {
            wexlo::FoldDownSums sums;
            sums.addSide(channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data(), kFrames);
            benchmark::DoNotOptimize(sums);
        } else {
            wexlo::CorrelationSums sums;
            sums.add(channels[0].data(), channels[1].data(), kFrames);
            benchmark::DoNotOptimize(sums);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BlockSums)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
