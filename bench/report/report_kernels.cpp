// The report's inner loops on their own, per sample of one channel: the
// filters of the loudness meter, eight channels side by side and one alone,
// the LFE's split, the true-peak meter on noise, where little can be
// skipped, and on a quiet tail, where most can, and the sums over blocks
// (peaks, the fold-down against the source, the surround correlation).
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "report/k_weighting.h"
#include "report/lfe_split.h"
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

// The loudness filter over eight channels side by side.
void FilterLanes(benchmark::State& state) {
    wexlo::KWeighting filter;
    std::string error;
    filter.design(48000, error);
    std::vector<std::vector<float>> lanes;
    std::array<const float*, wexlo::kLanes> x{};
    for (std::size_t k = 0; k < wexlo::kLanes; ++k) {
        lanes.push_back(noise(kFrames, 0.1f, static_cast<unsigned>(k)));
        x[k] = lanes.back().data();
    }
    wexlo::LaneStates states;
    wexlo::Lanes sums{};
    for (auto _ : state) {
        filter.run(states, x.data(), kFrames, sums);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames * wexlo::kLanes));
}
BENCHMARK(FilterLanes);

// The LFE's split above 120 Hz, per sample.
void LfeSplitOf(benchmark::State& state) {
    const std::vector<float> signal = noise(kFrames, 0.1f, 9);
    wexlo::LfeSplit split(48000, 120.0);
    for (auto _ : state) {
        split.add(signal.data(), signal.size());
        benchmark::DoNotOptimize(split.total());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(LfeSplitOf);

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

// range(0): 1 one side of the fold-down, 2 the correlation.
void BlockSums(benchmark::State& state) {
    std::vector<std::vector<float>> channels;
    for (unsigned k = 0; k < 4; ++k) channels.push_back(noise(kFrames, 0.1f, 20 + k));
    for (auto _ : state) {
        if (state.range(0) == 1) {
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
BENCHMARK(BlockSums)->DenseRange(1, 2);

}  // namespace

BENCHMARK_MAIN();
