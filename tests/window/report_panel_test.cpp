// The report panel under the log, and the "5.1 file..." item of the File menu.

#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "recorders.h"
#include "res/resource.h"
#include "temp_dir.h"
#include "tools/command_interpreter.h"
#include "wav_samples.h"
#include "window/report_panel.h"
#include "window/wexlo_dlg.h"
#include "window_helpers.h"

namespace wexlo {
namespace {

// Follows report figures from a plain structure to the screen: as text in the panel, as bars and
// pixels in the meters, and in a whole window after a conversion. The first two use the fixed
// report built here, which gives clipping and silence a channel each so that both special cases
// show at once. The window test goes further: it writes a stereo tone, runs the conversion with
// sox, then joins the resulting channels from the File menu. It is skipped where sox is not
// installed.
UpmixReport sampleReport() {
    UpmixReport report;
    const double peaks[6] = {-6.0, -6.5, -3.0, -20.0, 0.0, -12.0};
    for (std::size_t c = 0; c < 6; ++c) {
        report.channels[c].name = kUpmixChannelNames[c];
        report.channels[c].peakDbfs = peaks[c];
        // True peak is set half a dB above the sample peak, so the two figures differ in the text:
        // FC shows -3.0 and -2.5, SL 0.0 and 0.5.
        report.channels[c].truePeakDbtp = peaks[c] + 0.5;
    }
    report.channels[4].clippedSamples = 17;
    // Replaces the -12.0 from the table with digital silence, which must come out as "-inf" in the
    // text and as a bar without height.
    report.channels[5].peakDbfs = -std::numeric_limits<double>::infinity();
    report.loudnessLufs = -23.04;
    report.foldDownErrorDb = 0.42;
    report.lfeAbove120HzDb = -41.0;
    // 0.125 is exact in binary and lies halfway between two-digit values. The panel test expects
    // 0.13, so a formatter that rounds ties to even, giving 0.12, would fail it.
    report.surroundCorrelation = 0.125;
    return report;
}

TEST(ReportPanel, ShowsTheFiguresOfTheReport) {
    ReportPanel panel;
    panel.showReport(sampleReport());
    const std::string text = panel.figures()->text().toStdString();
    for (const char* figure : {"Loudness -23.0 LUFS", "Fold-down error 0.4 dB", "LFE above 120 Hz -41.0 dB",
                               "Surround correlation 0.13", "FC: peak -3.0 dBFS, true peak -2.5 dBTP",
                               "SL: peak 0.0 dBFS, true peak 0.5 dBTP, 17 clipped", "SR: peak -inf dBFS"}) {
        EXPECT_NE(text.find(figure), std::string::npos) << figure << "\nin\n" << text;
    }
    UpmixReport unmeasured = sampleReport();
    // This figure is optional; without a value the panel must show "n/a" and not a number.
    unmeasured.foldDownErrorDb.reset();
    panel.showReport(unmeasured);
    EXPECT_NE(panel.figures()->text().toStdString().find("Fold-down error n/a"), std::string::npos);
}

TEST(ReportPanel, AClippedChannelIsDrawnRedAndTheBarsFollowThePeaks) {
    LevelMeters meters;
    // The widget is never shown, so no layout gives it a size; grab() paints it at the size set
    // here.
    meters.resize(meters.sizeHint());
    meters.setReport(sampleReport());
    const QImage image = meters.grab().toImage();
    for (int c = 0; c < 6; ++c) EXPECT_EQ(meters.clipped(c), c == 4) << c;

    const QRect clipped = meters.barRect(4);
    const QRect plain = meters.barRect(0);
    // The centre of an empty rectangle would not lie on a bar, so the colours are sampled only
    // after both are known to have an area.
    ASSERT_FALSE(clipped.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    const QColor red = image.pixelColor(clipped.center());
    const QColor green = image.pixelColor(plain.center());
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 80);
    EXPECT_GT(green.green(), 120);
    EXPECT_LT(green.red(), 80);
    // Full scale fills the track; -20 dBFS fills two thirds of it; silence nothing.
    EXPECT_GT(clipped.height(), meters.barRect(3).height());
    // On a linear scale this means a range of 60 dB: (60 - 20) / 60 = 2/3. The clipped bar at 0
    // dBFS serves as the full height, and two pixels of tolerance absorb rounding.
    EXPECT_NEAR(meters.barRect(3).height(), clipped.height() * 2.0 / 3.0, 2.0);
    EXPECT_EQ(meters.barRect(5).height(), 0);
}

// Returns interleaved stereo for a rate of 8000 Hz, the second channel at twice the frequency of
// the first: 220 gives 220 and 440 Hz. The amplitude of 8000 stays well inside 16 bits.
std::vector<int> tone(int frames, double frequency) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            samples.push_back(
                static_cast<int>(8000.0 * std::sin(2.0 * std::numbers::pi * frequency * (c + 1) * i / 8000.0)));
        }
    }
    return samples;
}

class WindowReport : public ::testing::Test {
protected:
    // The formulas are set after initialize(), so nothing that call loads can replace them.
    CWexloDlg& open() {
        testing::writeText(dir.file("config.ini"), "");
        window = std::make_unique<CWexloDlg>(state, messages, interpreter);
        window->setQuestions(questions);
        window->setSettingsEnvironment(testing::settingsUnder(dir.path().string()));
        window->initialize();
        window->show();
        setDefaultFormulas(state);
        return *window;
    }

    testing::TempDir dir;
    testing::CurrentDirectory current{dir.path()};
    ProjectState state;
    testing::ScriptedMessages messages;
    CommandInterpreter interpreter;
    testing::ScriptedQuestions questions;
    // Declared last and so destroyed first, while the state, messages and interpreter handed to it
    // still exist.
    std::unique_ptr<CWexloDlg> window;
};

TEST_F(WindowReport, ARunWithoutFailuresShowsItsReportAndTheFileMenuJoinsItsChannels) {
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
    testing::writePcm(dir.file("concert.wav"), 2, 8000, 16, tone(8000, 220.0));
    CWexloDlg& w = open();
    state.soxPath = "sox";
    EXPECT_FALSE(w.reportPanel().isVisible());

    // Before any output is set the item says so and asks nothing.
    testing::triggerMenuItem(w, res::ID_FILE_JOIN);
    EXPECT_TRUE(messages.saveRequests.empty());
    EXPECT_EQ(messages.errors.size(), 1u);
    // Cleared so that the check at the end of the test covers only the run and the join.
    messages.errors.clear();

    messages.openAnswers.push_back(dir.file("concert.wav"));
    testing::clickControl(w, res::IDC_STEREO_PICK);
    std::filesystem::create_directory(dir.path() / "out");
    messages.saveAnswers.push_back(dir.file("out/concert.wav"));
    testing::clickControl(w, res::IDC_OUTPUT_PICK);
    testing::clickAndWait(w, res::IDC_WEXLO);
    ASSERT_TRUE(w.reportPanel().isVisible());
    const std::string figures = w.reportPanel().figures()->text().toStdString();
    EXPECT_NE(figures.find("Loudness -"), std::string::npos) << figures;
    EXPECT_NE(figures.find("FL: peak -"), std::string::npos) << figures;

    const std::string output = dir.file("set.flac");
    messages.saveAnswers.push_back(output);
    // Attached before the item is triggered, so that a command that ends quickly is still counted.
    QSignalSpy finished(&w, &toolkit::Dialog::commandFinished);
    testing::triggerMenuItem(w, res::ID_FILE_JOIN);
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));
    // Request 0 came from the output picker and request 1 from the join, which proposes the name
    // and folder of the run's output.
    ASSERT_EQ(messages.saveRequests.size(), 2u);
    EXPECT_EQ(messages.saveRequests[1].initialName, "concert.wav");
    EXPECT_EQ(messages.saveRequests[1].directory, dir.file("out/"));
    EXPECT_TRUE(std::filesystem::exists(output));
    const std::vector<std::string> lines = testing::logLines(w);
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 is a starts-with test; the list of inputs after "from" is left
    // unchecked.
    EXPECT_EQ(lines.back().rfind("5.1 file \"" + output + "\" (5.1(side), 16-bit FLAC) from \"", 0), 0u)
        << lines.back();
    EXPECT_TRUE(messages.errors.empty());
}

}  // namespace
}  // namespace wexlo
