// One file measured as pieces side by side against the same measures taken
// one sample after another over the whole file.

#include "report/file_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "report/block_reader.h"
#include "report/source_input.h"
#include "signals.h"
#include "temp_dir.h"
#include "wav_samples.h"

namespace wexlo::testing {
namespace {

TEST(PlanPieces, CoversTheFileInWholeStepsWithFewWarmUps) {
    struct Row {
        std::uint64_t frames;
        std::size_t step, most;
        PiecePlan expected;
    };
    const Row rows[] = {
        {0, 4800, 16, {0, 0, 0}},
        {1, 4800, 16, {1, 4800, 0}},
        {95999, 4800, 16, {1, 96000, 0}},          // shorter than four warm-ups: one piece
        {96000, 4800, 16, {1, 96000, 0}},
        {192000, 4800, 16, {2, 96000, 24000}},
        {1920000, 4800, 16, {16, 120000, 24000}},  // 40 s
        {1921234, 4800, 16, {16, 124800, 24000}},  // the last piece shorter
        {28800000, 4800, 16, {16, 1800000, 24000}},
        {28800000, 4800, 8, {8, 3600000, 24000}},  // a stereo source: eight pieces of two lanes
        {1764000, 4410, 16, {16, 110250, 22050}},  // 40 s at 44.1 kHz
        {1000, 0, 16, {16, 63, 5}},                // a rate under 10 Hz has no step: steps of one frame
    };
    for (const Row& row : rows) {
        const PiecePlan plan = planPieces(row.frames, row.step, row.most);
        EXPECT_EQ(plan.pieces, row.expected.pieces) << row.frames;
        EXPECT_EQ(plan.length, row.expected.length) << row.frames;
        EXPECT_EQ(plan.warmUp, row.expected.warmUp) << row.frames;
    }
    // Any length: every frame in a piece, no piece empty, pieces of whole steps.
    std::mt19937_64 random(3);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t frames = random() % 50000000;
        const std::size_t step = 800 + random() % 20000;
        const PiecePlan plan = planPieces(frames, step, 16);
        if (frames == 0) continue;
        ASSERT_GE(plan.pieces, 1u);
        ASSERT_LE(plan.pieces, 16u);
        ASSERT_EQ(plan.length % step, 0u);
        ASSERT_LT((plan.pieces - 1) * plan.length, frames);
        ASSERT_GE(plan.pieces * plan.length, frames);
        ASSERT_EQ(plan.warmUp, plan.pieces > 1 ? 5 * step : 0);
        if (plan.pieces > 1) {
            ASSERT_GE(frames / plan.pieces, 3 * plan.warmUp);
        }
    }
}

std::vector<int> tones(std::uint32_t rate, std::size_t count, std::initializer_list<double> hz, double amplitude) {
    std::vector<int> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        double v = 0.0;
        for (double f : hz) v += std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / rate);
        out[i] = static_cast<int>(std::lround(amplitude * 32767.0 * v / static_cast<double>(hz.size())));
    }
    return out;
}

struct MeterCase {
    const char* name;
    std::size_t channel;  // 0..5; 6: a stereo source
    std::uint32_t rate;
    std::vector<int> samples;  // interleaved for the source
};

void PrintTo(const MeterCase& row, std::ostream* out) { *out << row.name; }

constexpr std::size_t kSource = 6;

std::vector<MeterCase> meterCases() {
    const std::size_t forty = 40 * 48000;
    std::vector<MeterCase> rows;
    rows.push_back({"ShortOnePiece", 0, 48000, noise(0.1, 72000, 1)});
    rows.push_back({"SixteenPieces", 2, 48000, noise(0.2, forty, 2)});
    rows.push_back({"LastPieceShorter", 4, 48000, noise(0.05, forty + 1234, 3)});
    // A loud 40 Hz tone up to a piece's first frame, then near silence: the
    // piece after it warms up on the tone and must not carry it into its steps.
    std::vector<int> loudThenQuiet = tones(48000, forty, {40.0}, 0.99);
    const std::vector<int> quiet = noise(0.00005, forty, 4);
    std::copy(quiet.begin() + 10 * 48000, quiet.end(), loudThenQuiet.begin() + 10 * 48000);
    rows.push_back({"LoudThenQuietAtAPieceStart", 5, 48000, loudThenQuiet});
    rows.push_back({"At44100", 1, 44100, noise(0.1, 40 * 44100, 5)});
    // Full-scale samples here and there and at the first frames of pieces, and
    // two equal samples on either side of a piece's start: the crest between
    // them, the true peak of the file, lies in the next piece's first outputs.
    std::vector<int> marked = noise(0.01, forty, 6);
    for (std::size_t at : {std::size_t{0}, std::size_t{120000}, std::size_t{240000}, std::size_t{777777}, forty - 1}) {
        marked[at] = -32768;
    }
    marked[360000 - 1] = 32000;
    marked[360000] = 32000;
    rows.push_back({"ClippedAndBetweenSamplesAtAPieceStart", 0, 48000, marked});
    rows.push_back({"Lfe", kLfeChannel, 48000, tones(48000, forty, {60.0, 400.0}, 0.5)});
    std::vector<int> stereo;
    const std::vector<int> left = noise(0.1, forty, 7);
    const std::vector<int> right = tones(48000, forty, {997.0}, 0.3);
    for (std::size_t i = 0; i < forty; ++i) stereo.insert(stereo.end(), {left[i], right[i]});
    rows.push_back({"StereoSource", kSource, 48000, stereo});
    return rows;
}

// The measures one sample after another, with the plain double-precision filters.
struct Serial {
    PeakSums peak;
    TruePeak truePeak;
    KWeighting filter;
    std::vector<StepEnergies> lanes;
    std::optional<HighPass> highPass;
    double energy = 0.0, above = 0.0;
};

void expectSteps(const std::vector<double>& got, const std::vector<double>& expected, double reference) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t s = 0; s < got.size(); ++s) {
        // The shelf runs in single precision in the pieces, its rounding
        // amplified some 40 times by its poles: within 2e-5 (0.0001 dB).
        ASSERT_NEAR(got[s], expected[s], 2e-5 * expected[s] + 1e-12 * reference) << "step " << s;
    }
}

class FileMeterPieces : public ::testing::TestWithParam<MeterCase> {};

TEST_P(FileMeterPieces, MeasureAsOnePassOverTheWholeFile) {
    const MeterCase& row = GetParam();
    TempDir dir;
    const bool source = row.channel == kSource;
    const std::string path = dir.file("file.wav");
    writePcm(path, source ? 2 : 1, row.rate, 16, row.samples);
    UpmixFiles files;
    files.sourceStereo = path;
    FileMeter meter = source ? FileMeter(files) : FileMeter(row.channel, path);
    std::atomic<bool> stop{false};
    meter.measure(stop);
    ASSERT_EQ(meter.error(), "");
    ASSERT_EQ(meter.meterError(), "");
    const std::uint64_t frames = row.samples.size() / (source ? 2 : 1);
    ASSERT_EQ(meter.frames(), frames);
    ASSERT_EQ(meter.sampleRate(), row.rate);

    // The whole file at once, through the same reading.
    std::vector<float> left(frames), right(frames);
    std::string error;
    if (source) {
        SourceInput input;
        ASSERT_TRUE(input.open(files, error)) << error;
        ASSERT_TRUE(input.read(left.data(), right.data(), frames, error)) << error;
    } else {
        BlockReader reader;
        ASSERT_TRUE(reader.open(path, "file", error)) << error;
        ASSERT_TRUE(reader.read(left.data(), frames, error)) << error;
    }
    Serial serial;
    ASSERT_TRUE(serial.filter.design(row.rate, error));
    const bool lfe = row.channel == kLfeChannel;
    if (!lfe) {
        serial.lanes.resize(source ? 2 : 1);
        for (StepEnergies& lane : serial.lanes) lane.start(serial.filter, stepFramesAt(row.rate));
        serial.lanes[0].add(left.data(), frames);
        if (source) serial.lanes[1].add(right.data(), frames);
    }
    if (!source) {
        serial.peak.add(left.data(), frames);
        serial.truePeak.add(left.data(), frames);
        EXPECT_EQ(meter.peak.peak, serial.peak.peak);
        EXPECT_EQ(meter.peak.clipped, serial.peak.clipped);
        EXPECT_EQ(meter.truePeak.peak(), serial.truePeak.peak());
        if (std::string(row.name) == "ClippedAndBetweenSamplesAtAPieceStart") {
            EXPECT_EQ(meter.peak.clipped, 5u);
            EXPECT_GT(meter.truePeak.peak(), 1.2);
        }
    }
    if (lfe) {
        serial.highPass.emplace(kLfeCornerHz, row.rate);
        serial.above = serial.highPass->filterEnergy(left.data(), frames);
        for (float v : left) serial.energy += static_cast<double>(v) * v;
        ASSERT_TRUE(meter.highPassed);
        EXPECT_NEAR(meter.energy, serial.energy, 1e-10 * serial.energy);  // summed in another order
        EXPECT_NEAR(meter.aboveEnergy, serial.above, 1e-9 * serial.above);
    }
    ASSERT_EQ(meter.lanes.size(), serial.lanes.size());
    double loudest = 0.0;
    for (const StepEnergies& lane : serial.lanes) {
        for (double step : lane.steps()) loudest = std::max(loudest, step);
    }
    for (std::size_t c = 0; c < serial.lanes.size(); ++c) {
        EXPECT_EQ(meter.lanes[c].position(), frames);
        expectSteps(meter.lanes[c].steps(), serial.lanes[c].steps(), loudest);
    }

    // Gone on with silence, from where the pieces left their filters.
    const std::uint64_t total = frames + 3 * stepFramesAt(row.rate) + 17;
    meter.extendTo(total);
    const std::vector<float> silence(total - frames, 0.0f);
    for (StepEnergies& lane : serial.lanes) lane.add(silence.data(), silence.size());
    for (std::size_t c = 0; c < serial.lanes.size(); ++c) {
        expectSteps(meter.lanes[c].steps(), serial.lanes[c].steps(), loudest);
    }
    if (lfe) {
        serial.above += serial.highPass->filterEnergy(silence.data(), silence.size());
        EXPECT_NEAR(meter.aboveEnergy, serial.above, 1e-9 * serial.above);
    }
    if (!source) {
        serial.truePeak.add(silence.data(), TruePeak::kTaps);
        EXPECT_EQ(meter.truePeak.peak(), serial.truePeak.peak());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileMeterPieces, ::testing::ValuesIn(meterCases()),
                         [](const ::testing::TestParamInfo<MeterCase>& row) { return std::string(row.param.name); });

TEST(FileMeterPieces, AStoppedMeasureEndsEarly) {
    TempDir dir;
    const std::string path = dir.file("file.wav");
    writePcm(path, 1, 48000, 16, noise(0.1, 40 * 48000, 8));
    FileMeter meter(0, path);
    std::atomic<bool> stop{true};
    meter.measure(stop);
    EXPECT_TRUE(meter.lanes.empty() || meter.lanes[0].steps().empty());
    EXPECT_EQ(meter.peak.peak, 0.0f);
}

}  // namespace
}  // namespace wexlo::testing
