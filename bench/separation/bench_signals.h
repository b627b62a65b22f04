#pragma once
// Test signals of the separation benchmark. Every signal keeps its stems: the
// stereo pairs that sum to it, so a measure can ask where each one went.

#include <cstdint>
#include <string>
#include <vector>

namespace wexlo::bench {

struct Stereo {
    std::vector<float> left, right;
};

struct Stem {
    std::string name;
    bool ambience = false;  // uncorrelated between the channels
    Stereo pair;
};

struct TestSignal {
    std::string name;
    Stereo mix;
    std::vector<Stem> stems;
};

inline constexpr std::uint32_t kRate = 48000;

// A broadband source above the LFE band with the slow level changes of speech.
std::vector<float> modulatedNoise(std::size_t count, std::uint32_t seed);
// Independent noise in the two channels, shaped like the sources.
Stereo ambience(std::size_t count, std::uint32_t seed, float level);
// A mono source at pan position p (-1 hard left, 0 centre, 1 hard right) with
// the constant-power law: gains cos and sin of (p + 1) * 45 degrees.
Stereo pan(const std::vector<float>& source, double position);

TestSignal centreSource();
TestSignal pannedSource(double position);
TestSignal uncorrelatedAmbience();
TestSignal mix();
TestSignal music();
// A bass below 100 Hz in the centre and treble above 2 kHz panned right: what
// the low band keeps and drops.
TestSignal bassAndTreble();

}  // namespace wexlo::bench
