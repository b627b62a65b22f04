#pragma once
// Writes small PCM WAV files holding one sine tone, for the encoder tests.

#include <string>

namespace wexlo::testing {

struct ToneFile {
    double frequency = 440.0;
    double seconds = 1.0;
    unsigned sampleRate = 48000;
    unsigned bits = 16;      // 8 or 16
    unsigned channels = 1;   // every channel gets the same tone
    double amplitude = 0.5;  // of full scale
};

// The plain 44-byte header and the samples; throws when the file cannot be written.
void WriteToneWav(const std::string& path, const ToneFile& tone);

}  // namespace wexlo::testing
