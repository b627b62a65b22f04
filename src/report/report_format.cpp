#include "report/report_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wexlo {

namespace {

// Numbers are written with <charconv>: the same text in every locale, where
// printf would write a decimal comma under some.
std::string fixed(double value, int decimals) {
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0;  // no "-0.00"
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string figure(const std::optional<double>& value, int decimals, const char* unit) {
    if (!value) return "not available";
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

std::string jsonNumber(const std::optional<double>& value) { return value ? jsonNumber(*value) : "null"; }

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, minimum = 0x80, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, minimum = 0x800, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, minimum = 0x10000, code = lead & 0x07u;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// A JSON string. File names are bytes: one that is not UTF-8 gets U+FFFD for
// each stray byte, so the document stays valid.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t length = utf8Length(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
        i += length;
    }
    return out + "\"";
}

}  // namespace

std::string formatReportTable(const UpmixReport& report) {
    std::string out = "Channel  Peak (dBFS)  True peak (dBTP)  Clipped samples\n";
    for (const ChannelMeasures& row : report.channels) {
        out += padRight(row.name, 7) + padLeft(fixed(row.peakDbfs, 2), 13) + padLeft(fixed(row.truePeakDbtp, 2), 18) +
               padLeft(std::to_string(row.clippedSamples), 17) + "\n";
    }
    out += "\n";
    const std::pair<const char*, std::string> figures[] = {
        {"Loudness of the 5.1 set", figure(report.loudnessLufs, 2, " LUFS")},
        {"Loudness of the source", figure(report.sourceLoudnessLufs, 2, " LUFS")},
        {"Difference (set - source)", figure(report.loudnessDifferenceLu, 2, " LU")},
        {"Fold-down error", figure(report.foldDownErrorDb, 2, " dB")},
        {"LFE above 120 Hz", figure(report.lfeAbove120HzDb, 2, " dB")},
        {"Surround correlation", figure(report.surroundCorrelation, 3, "")},
    };
    for (const auto& [label, value] : figures) out += padRight(label, 27) + value + "\n";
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
    out += "  \"loudnessLufs\": " + jsonNumber(report.loudnessLufs) + ",\n";
    out += "  \"sourceLoudnessLufs\": " + jsonNumber(report.sourceLoudnessLufs) + ",\n";
    out += "  \"loudnessDifferenceLu\": " + jsonNumber(report.loudnessDifferenceLu) + ",\n";
    out += "  \"foldDownErrorDb\": " + jsonNumber(report.foldDownErrorDb) + ",\n";
    out += "  \"lfeAbove120HzDb\": " + jsonNumber(report.lfeAbove120HzDb) + ",\n";
    out += "  \"surroundCorrelation\": " + jsonNumber(report.surroundCorrelation) + ",\n";
    out += "  \"notes\": [";
    for (std::size_t i = 0; i < report.notes.size(); ++i) out += (i ? ", " : "") + jsonString(report.notes[i]);
    out += "]\n}\n";
    return out;
}

}  // namespace wexlo
