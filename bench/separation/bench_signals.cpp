/*
 * Builds the test signals from seeded noise and computed tones. Mono sources are shaped first and
 * then placed by pan, while ambience draws separate noise for each side. fromStems adds the
 * finished stems into the mix, so the two agree by construction, up to float rounding. The stems
 * of one signal must have equal lengths, and their noise needs different seeds, or stems meant to
 * be independent would be correlated.
 */
#include "bench_signals.h"

#include <cmath>
#include <numbers>
#include <random>

namespace wexlo::bench {
namespace {

constexpr std::size_t kSeconds = 8;
// 8 * 48000 = 384000 samples per channel.
constexpr std::size_t kCount = kSeconds * kRate;

// One-pole high-pass at about 150 Hz and low-pass at about 8 kHz.
std::vector<float> band(std::vector<float> x) {
    // A pole of exp(-2 pi f / rate) gives about 0.981 for 150 Hz and 0.351 for 8 kHz.
    const double highPole = std::exp(-2.0 * std::numbers::pi * 150.0 / kRate);
    const double lowPole = std::exp(-2.0 * std::numbers::pi * 8000.0 / kRate);
    double previous = 0, high = 0, low = 0;
    for (auto& v : x) {
        high = highPole * (high + v - previous);
        // The unfiltered input must be saved before v is overwritten below: the high-pass works on
        // the difference of successive inputs, which is why a constant offset dies away.
        previous = v;
        // The factor 1 - lowPole gives the low-pass a gain of 1 at low frequencies.
        low = lowPole * low + (1 - lowPole) * high;
        v = static_cast<float>(low);
    }
    return x;
}

// level is the standard deviation. The same seed repeats the same samples with one standard
// library, but the standard does not fix how normal_distribution turns the engine's numbers into
// values.
std::vector<float> gaussian(std::size_t count, std::uint32_t seed, float level) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> normal(0.0f, level);
    std::vector<float> x(count);
    for (auto& v : x) v = normal(generator);
    return x;
}

// The first argument is a copy that serves as the running sum; b must be at least as long in both
// channels.
Stereo add(Stereo a, const Stereo& b) {
    for (std::size_t i = 0; i < a.left.size(); ++i) {
        a.left[i] += b.left[i];
        a.right[i] += b.right[i];
    }
    return a;
}

TestSignal fromStems(std::string name, std::vector<Stem> stems) {
    // The stems are moved in first, so the lines below read s.stems and not the emptied parameter.
    // At least one stem is needed, as its length sets that of the mix.
    TestSignal s{std::move(name), {}, std::move(stems)};
    s.mix.left.assign(s.stems.front().pair.left.size(), 0.0f);
    s.mix.right.assign(s.mix.left.size(), 0.0f);
    for (const auto& stem : s.stems) s.mix = add(s.mix, stem.pair);
    return s;
}

}  // namespace

std::vector<float> modulatedNoise(std::size_t count, std::uint32_t seed) {
    auto x = band(gaussian(count, seed, 0.25f));
    const double rate = 3.0 + seed % 5;  // syllables per second
    // The gain swings between 0.1 and 1.0 and never reaches silence. The seed also sets its rate
    // and phase, so sources differ in rhythm: seed 4 gives 7 swings a second, seed 5 gives 3.
    for (std::size_t i = 0; i < count; ++i)
        x[i] *= static_cast<float>(
            0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * rate * static_cast<double>(i) / kRate + seed));
    return x;
}

Stereo ambience(std::size_t count, std::uint32_t seed, float level) {
    // The offset of 1000 gives the right side its own noise, so no other source in the same signal
    // may use that seed.
    Stereo s{band(gaussian(count, seed, level)), band(gaussian(count, seed + 1000, level))};
    return s;
}

Stereo pan(const std::vector<float>& source, double position) {
    // The squares of the two gains add up to 1, so the energy does not depend on the position. At
    // -0.6 the angle is 18 degrees and the gains are about 0.95 and 0.31.
    const double angle = (position + 1.0) * std::numbers::pi / 4.0;
    // The copies only give both sides their length; each sample is overwritten below.
    Stereo s{source, source};
    for (std::size_t i = 0; i < source.size(); ++i) {
        s.left[i] = static_cast<float>(std::cos(angle) * source[i]);
        s.right[i] = static_cast<float>(std::sin(angle) * source[i]);
    }
    return s;
}

TestSignal centreSource() { return fromStems("centre source", {{"voice", false, pan(modulatedNoise(kCount, 1), 0)}}); }

TestSignal pannedSource(double position) {
    return fromStems("panned " + std::to_string(position),
                     {{"source", false, pan(modulatedNoise(kCount, 2), position)}});
}

TestSignal uncorrelatedAmbience() { return fromStems("ambience", {{"ambience", true, ambience(kCount, 3, 0.25f)}}); }

TestSignal mix() {
    return fromStems("mix", {{"voice", false, pan(modulatedNoise(kCount, 4), 0)},
                             {"left source", false, pan(modulatedNoise(kCount, 5), -0.6)},
                             {"right source", false, pan(modulatedNoise(kCount, 6), 0.7)},
                             {"ambience", true, ambience(kCount, 7, 0.12f)}});
}

TestSignal music() {
    // Two bars a second at 120 bpm: a bass line in the centre, a lead to the
    // left, a pad to the right, hi-hats, and a room.
    const double notes[] = {55.0, 55.0, 73.42, 65.41, 49.0, 49.0, 65.41, 61.74};
    std::vector<float> bass(kCount), lead(kCount), pad(kCount), hats(kCount);
    const auto hiss = band(gaussian(kCount, 8, 0.3f));
    // 24000 samples, half a second, so the eight notes play twice in eight seconds.
    const std::size_t beat = kRate / 2;
    double bassPhase = 0, leadPhase = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        const std::size_t b = i / beat;
        // Time restarts with each beat, which gives each note a fresh attack and decay.
        const double t = static_cast<double>(i % beat) / kRate;
        const double f = notes[b % 8];
        // The phase is accumulated instead of computed from t, so that it runs on without a jump
        // when the note changes.
        bassPhase += 2.0 * std::numbers::pi * f / kRate;
        bass[i] = static_cast<float>(0.35 * std::exp(-t * 3.0) * (std::sin(bassPhase) + 0.3 * std::sin(2 * bassPhase)));
        // Eight times the bass note is three octaves up: 55 Hz becomes 440 Hz. The sixth harmonic
        // of the highest note is near 3.5 kHz, far below half the sample rate.
        leadPhase += 2.0 * std::numbers::pi * f * 8.0 / kRate;
        double tone = 0;
        for (int h = 1; h <= 6; ++h) tone += std::sin(h * leadPhase) / h;
        lead[i] = static_cast<float>(0.12 * std::exp(-t * 6.0) * tone);
        const double chord = std::sin(2 * std::numbers::pi * 261.63 * static_cast<double>(i) / kRate) +
                             std::sin(2 * std::numbers::pi * 329.63 * static_cast<double>(i) / kRate) +
                             std::sin(2 * std::numbers::pi * 392.0 * static_cast<double>(i) / kRate);
        pad[i] = static_cast<float>(0.06 * chord);
        // A new stroke starts every 12000 samples; by then the decay has reached exp(-10), so
        // strokes do not run together.
        const double hat = static_cast<double>(i % (beat / 2)) / kRate;
        hats[i] = static_cast<float>(hiss[i] * std::exp(-hat * 40.0));
    }
    return fromStems("music", {{"bass", false, pan(bass, 0)},
                               {"lead", false, pan(lead, -0.5)},
                               {"pad", false, pan(pad, 0.4)},
                               {"hats", false, pan(hats, 0.2)},
                               {"room", true, ambience(kCount, 9, 0.05f)}});
}

TestSignal bassAndTreble() {
    // Bass notes of 41 to 98 Hz with their second harmonic; hiss above 2 kHz
    // from noise less its one-pole low-pass.
    const double notes[] = {41.2, 55.0, 73.42, 98.0};
    std::vector<float> bass(kCount);
    double phase = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        // The index moves on every half second and wraps after four notes, so the line repeats
        // every two seconds.
        phase += 2.0 * std::numbers::pi * notes[(i / (kRate / 2)) % 4] / kRate;
        bass[i] = static_cast<float>(0.3 * std::sin(phase) + 0.05 * std::sin(2 * phase));
    }
    auto treble = gaussian(kCount, 10, 0.15f);
    const double pole = std::exp(-2.0 * std::numbers::pi * 2000.0 / kRate);
    double low = 0;
    for (auto& v : treble) {
        // low must be updated before the subtraction, which leaves the part of v that the low-pass
        // does not follow.
        low = pole * low + (1 - pole) * v;
        v = static_cast<float>(v - low);
    }
    return fromStems("bass and treble", {{"bass", false, pan(bass, 0)}, {"treble", false, pan(treble, 0.5)}});
}

}  // namespace wexlo::bench
