/*
 * Checks both renderings of a report, JSON and the text table, from a sample filled in by hand, so
 * no audio is read. The sample holds ordinary figures, -infinity for silence and one figure left
 * unset. JSON shows the last two alike as null, while the table tells them apart as -inf and "not
 * available".
 */
#include "report/upmix_report.h"

#include <gtest/gtest.h>

#include <limits>

namespace wexlo {
namespace {

constexpr double kSilence = -std::numeric_limits<double>::infinity();

UpmixReport sample() {
    UpmixReport report;
    report.sampleRate = 48000;
    report.frames = 480000;
    for (std::size_t c = 0; c < 6; ++c) {
        // Levels fall by 1 dB per channel and the clipped count is the channel's index, so a
        // figure in the wrong row or column shows.
        report.channels[c] = {kUpmixChannelNames[c],
                              std::string("out_") + kUpmixChannelNames[c] + ".wav",
                              480000,
                              -3.0 - static_cast<double>(c),
                              -2.5 - static_cast<double>(c),
                              c};
    }
    // The LFE row keeps its clipped count of 3 beside two silent levels.
    report.channels[3].peakDbfs = kSilence;
    report.channels[3].truePeakDbtp = kSilence;
    report.loudnessLufs = -23.456;
    report.sourceLoudnessLufs = -20.0;
    report.loudnessDifferenceLu = -3.456;
    // lfeAbove120HzDb is not set anywhere here, which makes it the missing figure.
    report.foldDownErrorDb = kSilence;
    report.surroundCorrelation = -0.98765;
    report.notes = {"The LFE channel is silent: its share above 120 Hz is not available."};
    return report;
}

TEST(ReportFormat, JsonShowsSilenceAndMissingFiguresAsNull) {
    const std::string json = formatReportJson(sample());
    EXPECT_NE(json.find("\"loudnessLufs\": -23.456,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"foldDownErrorDb\": null,"), std::string::npos);
    EXPECT_NE(json.find("\"lfeAbove120HzDb\": null,"), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"LFE\", \"file\": \"out_LFE.wav\", \"frames\": 480000, \"peakDbfs\": null, "
                        "\"truePeakDbtp\": null, \"clippedSamples\": 3}"),
              std::string::npos);
    // Searches the whole document, so no path or note in the sample may contain these letters.
    EXPECT_EQ(json.find("inf"), std::string::npos);
    EXPECT_NE(json.find("\"notes\": [\"The LFE channel is silent"), std::string::npos);
}

// File names are bytes: quotes, control characters and stray bytes must not break the document.
TEST(ReportFormat, JsonEscapesFileNames) {
    struct Case {
        std::string path;
        std::string json;
    };
    const Case cases[] = {
        {"a\"b\\c.wav", "\"a\\\"b\\\\c.wav\""},
        {"tab\there\n.wav", "\"tab\\u0009here\\u000a.wav\""},
        {"caf\xc3\xa9.wav", "\"caf\xc3\xa9.wav\""},
        {"bad\xff\xc3.wav", "\"bad\\ufffd\\ufffd.wav\""},
        {"\xed\xa0\x80.wav", "\"\\ufffd\\ufffd\\ufffd.wav\""},  // an encoded surrogate is not UTF-8
    };
    for (const Case& c : cases) {
        UpmixReport report = sample();
        report.channels[0].path = c.path;
        EXPECT_NE(formatReportJson(report).find("\"file\": " + c.json + ","), std::string::npos) << c.json;
    }
}

TEST(ReportFormat, TableIsAligned) {
    const std::string table = formatReportTable(sample());
    // The inner find stops at the first line break and the outer at the second, so this cuts out
    // the heading and the FL row.
    EXPECT_EQ(table.substr(0, table.find('\n', table.find('\n') + 1) + 1),
              "Channel  Peak (dBFS)  True peak (dBTP)  Clipped samples\n"
              "FL             -3.00             -2.50                0\n");
    EXPECT_NE(table.find("LFE             -inf              -inf                3\n"), std::string::npos) << table;
    // Levels are rounded to two decimals, -23.456 to -23.46, and the correlation below to three;
    // the JSON keeps -23.456.
    EXPECT_NE(table.find("Loudness of the 5.1 set    -23.46 LUFS\n"), std::string::npos) << table;
    EXPECT_NE(table.find("Difference (set - source)  -3.46 LU\n"), std::string::npos);
    EXPECT_NE(table.find("Fold-down error            -inf dB\n"), std::string::npos);
    EXPECT_NE(table.find("LFE above 120 Hz           not available\n"), std::string::npos);
    EXPECT_NE(table.find("Surround correlation       -0.988\n"), std::string::npos);
    EXPECT_NE(table.find("\nThe LFE channel is silent"), std::string::npos);
}

}  // namespace
}  // namespace wexlo
