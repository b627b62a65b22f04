// The in-memory evaluation against the file-by-file one: the same channel
// files bit for bit, and the same log lines and progress positions in the same
// order, over a table of formulas and sample formats. SoX runs for real (with
// a fixed seed, so that its dither repeats).

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/conversion_run.h"
#include "project/channels.h"
#include "recorders.h"
#include "temp_dir.h"
#include "text_files.h"
#include "tools/command_interpreter.h"

namespace wexlo {
namespace {

namespace fs = std::filesystem;

// Lines, range calls and positions in the order they came.
class EventLog : public RunLog {
public:
    void appendLine(const std::string& text) override { events.push_back("line " + text); }
    void setProgressRange() override { events.push_back("range"); }
    void setProgress(int position) override { events.push_back("at " + std::to_string(position)); }
    std::vector<std::string> events;
};

struct Row {
    const char* name;
    const char* format;  // SoX's output options for the inputs
    std::array<const char*, 6> formulas;
    bool stereo = false;
    const char* fromBefore = nullptr;  // a channel file that exists before the run ("_SR")
    bool brokenBefore = false;         // and is no WAV file
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Every operator, results shorter and longer than their neighbours, a delay
// past the end, a ring longer than a block, clipping, SoX in the middle of a formula.
constexpr std::array<const char*, 6> kAllOperators{"FL-(FL+FR)*0.7",  "FR&40",          "(FR@100)+FL",
                                                   "(FL+FR)~200*1.5", "((FL^10)-FR)*2", "(FR^2000)+(FL@0.01)"};

const Row kRows[] = {
    {"U8", "-b 8 -e unsigned-integer", kAllOperators},
    {"S16", "-b 16", kAllOperators},
    {"S24", "-b 24", kAllOperators},
    {"S32", "-b 32 -e signed-integer", kAllOperators},
    {"F32", "-b 32 -e floating-point", kAllOperators},
    {"F64", "-b 64 -e floating-point", kAllOperators},
    {"ALaw", "-e a-law", kAllOperators},
    {"Defaults",
     "-b 16",
     {"FL-(FL+FR)*0.7", "FR-(FL+FR)*0.7", "FL+FR", "FC'~120", "(FL-FR)^0.08", "(FR-FL)^0.08"},
     true},
    {"LongRings", "-b 16", {"FL^700", "FR@700", "FL&450", "(FL&0.5)@1", "FL*0", "((FL+FR)*8)&30"}},
    {"Primed", "-b 16", {"SR'*0.5+FL", "FL'-FR", "(FL'+FR')*0.5", "", "FC'&20+SR'", "SL'@5"}, false, "_SR"},
    {"TwoLowPasses", "-b 24", {"((FL~120)+(FR~300))*2", "FR", "(FL~150)-((FR+FL)~150)", "", "", ""}},
    // Formulas that fail or make a result nothing reads go file by file in both runs.
    {"Unplanned", "-b 16", {"FL*(FR+FL)", "FL+", "FL FR", "SL'+FL", "(FL+FR)~(FR+FL)", "FL+FR:"}},
    // A file that cannot be read, met in the middle of a formula.
    {"BrokenFromBefore", "-b 16", {"(FL+FR)*0.5+SR'", "FR^3", "FL'*2", "", "", "SR'+FL"}, false, "_SR", true},
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MemoryEvaluation : public ::testing::TestWithParam<Row> {
protected:
    testing::TempDir dir;

    void makeInputs(const Row& row) {
        // Left 1.3 s (three blocks and a part), right 0.9 s, near full scale.
        const std::string sox = "sox -R -n -r 44100 " + std::string(row.format);
        const std::string left = dir.file("l.wav"), right = dir.file("r.wav"), song = dir.file("song.wav");
        const std::string commands = row.stereo ? sox + " -c 2 '" + song + "' synth 1.3 sine 300 sine 470 vol 0.98"
                                                : sox + " -c 1 '" + left + "' synth 1.3 sine 300 vol 0.98 && " + sox +
                                                      " -c 1 '" + right + "' synth 0.9 square 470 vol 0.6";
        ASSERT_EQ(std::system(commands.c_str()), 0) << commands;
        std::ofstream wrapper(dir.file("sox-fixed"));
        wrapper << "#!/bin/sh\nexec sox -R \"$@\"\n";
        wrapper.close();
        fs::permissions(dir.file("sox-fixed"), fs::perms::owner_all);
    }

    struct Outcome {
        std::vector<std::string> events;
        std::vector<std::string> files;  // the six channel files' bytes, "missing" when not made
        RunReport report;
    };

    Outcome runOnce(const Row& row, bool fileByFile) {
        ProjectState state;
        WindowFields fields;
        for (std::size_t c = 0; c < kChannels.size(); ++c) state.*kChannels[c].formula = row.formulas[c];
        state.soxPath = dir.file("sox-fixed");
        if (row.stereo) {
            fields.stereoInput = dir.file("song.wav");
        } else {
            fields.inputFL = dir.file("l.wav");
            fields.inputFR = dir.file("r.wav");
        }
        fields.outputPath = dir.file("movie.wav");
        for (const ChannelInfo& channel : kChannels) fs::remove(dir.file(std::string("movie") + channel.tag + ".wav"));
        if (row.fromBefore) {
            const std::string before = dir.file(std::string("movie") + row.fromBefore + ".wav");
            if (row.brokenBefore)
                std::ofstream(before) << "not a wave file";
            else
                fs::copy_file(dir.file("l.wav"), before);
        }

        EventLog log;
        testing::ScriptedMessages messages;
        CommandInterpreter interpreter;
        RunContext context{state, fields, log, messages, interpreter};
        context.fileByFile = fileByFile;
        Outcome outcome;
        outcome.report = runConversion(context);
        // The private folder's name is new in every run.
        const std::regex privateName(R"(\.wexlo-[A-Za-z0-9]+)");
        for (const std::string& event : log.events) {
            outcome.events.push_back(std::regex_replace(event, privateName, ".wexlo-*"));
        }
        for (const ChannelInfo& channel : kChannels) {
            const std::string file = dir.file(std::string("movie") + channel.tag + ".wav");
            outcome.files.push_back(fs::exists(file) ? bytesOf(file) : "missing");
        }
        return outcome;
    }
};

TEST_P(MemoryEvaluation, GivesTheFilesAndLogOfTheFileByFileEvaluation) {
    const Row& row = GetParam();
    makeInputs(row);
    const Outcome reference = runOnce(row, true);
    const Outcome memory = runOnce(row, false);
    EXPECT_EQ(memory.events, reference.events);
    EXPECT_EQ(memory.report.failedChannels, reference.report.failedChannels);
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        EXPECT_TRUE(memory.files[c] == reference.files[c]) << kChannels[c].name << " differs";
    }
    // The table means something only where the channels were really made.
    if (std::string(row.name) != "Unplanned" && !row.brokenBefore) {
        EXPECT_TRUE(reference.report.failedChannels.empty());
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            if (*row.formulas[c] != '\0') {
                EXPECT_GT(reference.files[c].size(), 44u) << kChannels[c].name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formulas, MemoryEvaluation, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo
