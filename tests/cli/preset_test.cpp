// wexlo-run --preset: a set of six formulas that comes after the settings
// file and before a project and the formula options, in a run and in a batch.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "project/formula_sets.h"
#include "project/project_state.h"
#include "runner_process.h"
#include "settings/project_file.h"
#include "temp_dir.h"
#include "text_files.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;
using Result = testing::RunnerResult;

// Runs wexlo-run in `dir` with its settings searched there only; the LFE is
// left out, so that no row needs SoX.
Result run(const testing::TempDir& dir, const std::string& arguments) {
    return testing::shellIn(dir, "XDG_CONFIG_HOME='" + dir.file("xdg") + "' '" WEXLO_RUN_PATH "' -q " + arguments +
                                     " --formula-lfe '' --stereo in.wav -o movie.wav");
}

// A settings or project file whose FC' formula is `formulaFC`, the others the defaults.
void writeFormulaFile(const std::string& path, const std::string& formulaFC) {
    ProjectState state;
    setDefaultFormulas(state);
    state.formulaFC = formulaFC;
    ASSERT_FALSE(writeProjectFile(path, state, WindowFields{}));
}

std::string polishOf(const std::string& log, const std::string& label) {
    const auto at = log.find(label);
    if (at == std::string::npos) return "(no " + label + "line)";
    const auto start = at + label.size();
    return log.substr(start, log.find('\n', start) - start);
}

struct PrecedenceCase {
    const char* name;
    const char* settingsFC;  // ./config.ini's FC', or none
    const char* projectFC;   // p.wxl's FC', or none
    const char* arguments;
    const char* polishFC;  // as the run logs it
};

const PrecedenceCase kPrecedence[] = {
    {"DefaultsWithoutAPreset", nullptr, nullptr, "", "FL FR  +"},
    {"PresetOverTheDefaults", nullptr, nullptr, "--preset separation", "CE 1.41  *"},
    {"SettingsFileOverTheDefaults", "FL-FR", nullptr, "", "FL FR  -"},
    {"PresetOverTheSettingsFile", "FL-FR", nullptr, "--preset separation", "CE 1.41  *"},
    {"ClassicIsTheDefaults", "FL-FR", nullptr, "--preset classic", "FL FR  +"},
    {"ProjectOverThePreset", nullptr, "FR*0.5", "--preset separation --project p.wxl", "FR 0.5  *"},
    {"ProjectGivenFirstStillOverThePreset", nullptr, "FR*0.5", "--project p.wxl --preset separation", "FR 0.5  *"},
    {"FormulaOptionOverThePreset", nullptr, nullptr, "--preset separation --formula-fc 'FL*0.25'", "FL 0.25  *"},
    {"FormulaOptionGivenFirstStillWins", nullptr, nullptr, "--formula-fc 'FL*0.25' --preset separation", "FL 0.25  *"},
    {"FormulaOptionOverAll", "FL-FR", "FR*0.5", "--preset classic --project p.wxl --formula-fc 'FL*0.25'",
     "FL 0.25  *"},
    {"TheLastPresetWins", nullptr, nullptr, "--preset separation --preset classic", "FL FR  +"},
};

class Precedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, TheLaterSourceWins) {
    const PrecedenceCase& row = GetParam();
    testing::TempDir dir;
    testing::writePcm(dir.file("in.wav"), 2, 8000, 16, std::vector<int>(200, 1000));
    if (row.settingsFC) writeFormulaFile(dir.file("config.ini"), row.settingsFC);
    if (row.projectFC) writeFormulaFile(dir.file("p.wxl"), row.projectFC);
    const Result r = run(dir, row.arguments);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(polishOf(r.out, "Polish Notation  [C] = "), row.polishFC) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Runner, Precedence, ::testing::ValuesIn(kPrecedence),
                         [](const auto& row) { return std::string(row.param.name); });

// The whole set, not only FC', and the separation it needs.
TEST(Preset, SeparationSetsAllSixFormulasAndSeparatesOnce) {
    testing::TempDir dir;
    testing::writePcm(dir.file("in.wav"), 2, 8000, 16, std::vector<int>(200, 1000));
    const Result r = run(dir, "--no-config --preset separation");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(polishOf(r.out, "Polish Notation [SL] = "), "AL 15  ^");
    EXPECT_EQ(polishOf(r.out, "Polish Notation [SR] = "), "AR 15  ^");
    EXPECT_NE(r.out.find("\nCE, DL, DR, AL, AR, LO = Separation(in_L.wav, in_R.wav)\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("= Separation("), r.out.rfind("= Separation("));
    for (const char* tag : {"_FL", "_FR", "_FC", "_SL", "_SR"}) {
        EXPECT_TRUE(fs::exists(dir.file(std::string("movie") + tag + ".wav"))) << tag;
    }
}

TEST(Preset, AnUnknownNameIsAUsageErrorThatNamesTheSets) {
    testing::TempDir dir;
    testing::writePcm(dir.file("in.wav"), 2, 8000, 16, std::vector<int>(200, 1000));
    for (const char* name : {"Separation", "bogus", "''"}) {
        const Result r = run(dir, std::string("--preset ") + name);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find("--preset takes classic or separation, not "), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.file("movie_FC.wav"))) << name;
    }
}

// A batch hands --preset to each run, and counts it among the settings that
// decide whether an input is made already.
TEST(Preset, ABatchRunsEveryInputWithThePreset) {
    testing::TempDir dir;
    testing::writePcm(dir.file("a.wav"), 2, 8000, 16, std::vector<int>(400, 1000));
    testing::writePcm(dir.file("b.wav"), 2, 8000, 16, std::vector<int>(400, -2000));
    const std::string batch = "'" WEXLO_RUN_PATH "' --no-config -o out/ a.wav b.wav";
    Result r = testing::shellIn(dir, batch + " --preset separation");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"a", "b"}) {
        const std::string log = testing::contentsOf(dir.file(std::string("out/") + name + ".log"));
        EXPECT_NE(log.find(std::string("CE, DL, DR, AL, AR, LO = Separation(") + name + "_L.wav, " + name + "_R.wav)"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Polish Notation  [C] = CE 1.41  *"), std::string::npos) << log;
    }
    r = testing::shellIn(dir, batch + " --preset separation");
    EXPECT_NE(r.out.find("0 succeeded, 0 failed, 2 skipped"), std::string::npos) << r.out;
    // Other formulas: made again.
    r = testing::shellIn(dir, batch + " --preset classic --sox sox");
    EXPECT_NE(r.out.find("2 succeeded, 0 failed"), std::string::npos) << r.out;
    EXPECT_EQ(testing::contentsOf(dir.file("out/a.log")).find("= Separation("), std::string::npos);
}

}  // namespace
}  // namespace wexlo
