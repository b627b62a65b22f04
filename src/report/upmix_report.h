#pragma once
// What the report measures of a 5.1 set and the stereo source it came from,
// how it is measured of finished files, and how it is written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wexlo {

// The six channel files in set order, and the source: one stereo file, or a
// left and a right mono file, or nothing at all.
struct UpmixFiles {
    std::array<std::string, 6> channels;  // FL, FR, FC, LFE, SL, SR
    std::string sourceStereo;
    std::string sourceLeft;
    std::string sourceRight;

    bool hasSource() const { return !sourceStereo.empty() || !sourceLeft.empty() || !sourceRight.empty(); }
};

inline constexpr std::array<const char*, 6> kUpmixChannelNames{"FL", "FR", "FC", "LFE", "SL", "SR"};

// Levels are in dB; -infinity stands for digital silence.
struct ChannelMeasures {
    std::string name;  // "FL", ...
    std::string path;
    std::uint64_t frames = 0;
    double peakDbfs = 0.0;
    double truePeakDbtp = 0.0;
    std::uint64_t clippedSamples = 0;  // samples at or beyond full scale
};

// A figure that could not be measured is empty, and a line in `notes` says why.
struct UpmixReport {
    std::array<ChannelMeasures, 6> channels;
    std::uint32_t sampleRate = 0;
    std::uint64_t frames = 0;  // the longest channel file; shorter ones count as silent after their end
    double loudnessLufs = 0.0;
    std::optional<double> sourceLoudnessLufs;
    std::optional<double> loudnessDifferenceLu;  // set minus source
    std::optional<double> foldDownErrorDb;
    std::optional<double> lfeAbove120HzDb;
    std::optional<double> surroundCorrelation;
    std::vector<std::string> notes;
};

// On failure (a file that cannot be opened or read, a channel file that is not
// mono, channel files at different sample rates) returns nothing and says why in `error`.
std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error);

// An aligned table for people.
std::string formatReportTable(const UpmixReport& report);
// Valid JSON for scripts; levels of digital silence (-infinity) and missing figures are null.
std::string formatReportJson(const UpmixReport& report);

}  // namespace wexlo
