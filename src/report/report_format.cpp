/*
 * Turns a finished report into text twice over: an aligned table and a JSON object. Both
 * formatters take the set-wide figures from one shared list, so a figure added there appears in
 * both, in the same place. They differ in precision and in gaps: the table rounds and spells out
 * what is missing, while the JSON keeps full precision and writes null.
 */
#include "report/upmix_report.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "base/json_text.h"

namespace wexlo {

namespace {

// Numbers are written with <charconv>: the same text in every locale, where
// printf would write a decimal comma under some.
std::string fixed(double value, int decimals) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // With 2 decimals the limit is 0.005: -0.004 becomes 0 and prints "0.00", while -0.006 stays
    // and prints "-0.01".
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;  // no "-0.00"
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string padLeft(const std::string& text, std::size_t width) {
    // The comparison comes first because the subtraction is unsigned and would wrap for text
    // longer than the width; such text is returned whole, never cut.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string figure(const std::optional<double>& value, int decimals, const char* unit) {
    if (!value) return "not available";
    // The unit brings its own leading space, so a figure without one passes "" and leaves no
    // trailing blank.
    return fixed(*value, decimals) + unit;
}

// JSON numbers in the shortest text that reads back the same; no JSON number
// stands for infinity or NaN, so those are null.
std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Dereferencing gives a plain double, which selects the overload above rather than this one again.
std::string jsonNumber(const std::optional<double>& value) { return value ? jsonNumber(*value) : "null"; }

// The figures of the set as a whole, in the order both texts give them.
struct Figure {
    const char* label;  // in the table
    const char* key;    // in JSON
    std::optional<double> value;
    int decimals;
    const char* unit;
};

std::vector<Figure> figuresOf(const UpmixReport& report) {
    return {{"Loudness of the 5.1 set", "loudnessLufs", report.loudnessLufs, 2, " LUFS"},
            {"Loudness of the source", "sourceLoudnessLufs", report.sourceLoudnessLufs, 2, " LUFS"},
            {"Difference (set - source)", "loudnessDifferenceLu", report.loudnessDifferenceLu, 2, " LU"},
            {"Fold-down error", "foldDownErrorDb", report.foldDownErrorDb, 2, " dB"},
            {"LFE above 120 Hz", "lfeAbove120HzDb", report.lfeAbove120HzDb, 2, " dB"},
            {"Surround correlation", "surroundCorrelation", report.surroundCorrelation, 3, ""}};
}

}  // namespace

std::string formatReportTable(const UpmixReport& report) {
    std::string out = "Channel  Peak (dBFS)  True peak (dBTP)  Clipped samples\n";
    for (const ChannelMeasures& row : report.channels) {
        // Each width is that of its heading plus the two spaces before it, such as 2 + 11 = 13 for
        // "Peak (dBFS)"; change them together.
        out += padRight(row.name, 7) + padLeft(fixed(row.peakDbfs, 2), 13) + padLeft(fixed(row.truePeakDbtp, 2), 18) +
               padLeft(std::to_string(row.clippedSamples), 17) + "\n";
    }
    out += "\n";
    // The longest label has 25 characters, so 27 leaves at least two spaces before the value.
    for (const Figure& f : figuresOf(report)) out += padRight(f.label, 27) + figure(f.value, f.decimals, f.unit) + "\n";
    // The break goes before each note: the first one leaves a blank line after the figures, and
    // the last note still needs its own line end.
    for (const std::string& note : report.notes) out += "\n" + note;
    if (!report.notes.empty()) out += "\n";
    return out;
}

std::string formatReportJson(const UpmixReport& report) {
    std::string out = "{\n  \"sampleRate\": " + std::to_string(report.sampleRate) +
                      ",\n  \"frames\": " + std::to_string(report.frames) + ",\n  \"channels\": [\n";
    for (std::size_t c = 0; c < report.channels.size(); ++c) {
        const ChannelMeasures& row = report.channels[c];
        out += "    {\"name\": " + jsonString(row.name) + ", \"file\": " + jsonString(row.path) +
               ", \"frames\": " + std::to_string(row.frames) + ", \"peakDbfs\": " + jsonNumber(row.peakDbfs) +
               ", \"truePeakDbtp\": " + jsonNumber(row.truePeakDbtp) +
               ", \"clippedSamples\": " + std::to_string(row.clippedSamples) + "}";
        out += c + 1 < report.channels.size() ? ",\n" : "\n";
    }
    out += "  ],\n";
    // The comma can be unconditional only because "notes" always follows.
    for (const Figure& f : figuresOf(report)) out += "  \"" + std::string(f.key) + "\": " + jsonNumber(f.value) + ",\n";
    out += "  \"notes\": [";
    for (std::size_t i = 0; i < report.notes.size(); ++i) out += (i ? ", " : "") + jsonString(report.notes[i]);
    out += "]\n}\n";
    return out;
}

}  // namespace wexlo
