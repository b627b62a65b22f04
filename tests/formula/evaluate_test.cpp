/*
 * Tests the evaluation of a formula in Polish form, from its smallest parts upwards: reading a
 * number, turning an operand name into a file, then carrying out operations on real WAV files. The
 * operand tests need only names in the window fields, while the Evaluation tests write two short
 * inputs and compare the log lines, the files left behind and the progress values.
 */
#include <filesystem>

#include "formula/evaluate.h"
#include "formula/operands.h"
#include "run_fixture.h"
#include "wav_samples.h"

namespace wexlo {
namespace {

struct NumberCase {
    const char* text;
    float value;
};

TEST(FormulaNumbers, ReadLeadingDigitsWithOneFullStop) {
    // Reading stops at the first character that does not fit: "0,7" ends at the comma and gives 0,
    // "1.2.3" ends at the second full stop and gives 1.2. Text without a leading digit gives 0 and
    // no error.
    const NumberCase cases[] = {{"0.7", 0.7f}, {".5", 0.5f}, {"0,7", 0.0f}, {"1.2.3", 1.2f}, {"120", 120.0f},
                                {"FR", 0.0f},  {".", 0.0f},  {"5.", 5.0f},  {"2x", 2.0f},    {"", 0.0f}};
    for (const NumberCase& c : cases) EXPECT_EQ(parseFormulaNumber(c.text), c.value) << c.text;
}

// A context outside a run: the operand table reads only its names.
class OperandTable : public ::testing::Test {
protected:
    ProjectState state;
    WindowFields fields;
    testing::RecordingLog log;
    testing::ScriptedMessages messages;
    testing::RecordingRunner runner;
    const RunContext context{state, fields, log, messages, runner};
};

TEST_F(OperandTable, NamesFilesExactlyAsWritten) {
    fields.inputFL = "/in/l.wav";
    fields.inputFR = "/in/r.wav";
    fields.outputPath = "/take.2/movie";
    EXPECT_EQ(operandFile("FL", context), "/in/l.wav");
    EXPECT_EQ(operandFile("FR", context), "/in/r.wav");
    // No full stop in the file name: the one in the folder name does not count.
    EXPECT_EQ(operandFile("LFE'", context), "/take.2/movie_LFE.wav");
    EXPECT_EQ(operandFile("SR'", context), "/take.2/movie_SR.wav");
    // The separation streams are temporary files (outside a run, beside the output).
    EXPECT_EQ(operandFile("CE", context), "/take.2/$temp_CE.wav");
    EXPECT_EQ(operandFile("LO", context), "/take.2/$temp_LO.wav");
    // Near misses of valid names: case, a trailing blank and a wrongly added or missing prime each
    // make the name unknown. FC and LFE exist only with the prime, CE only without it.
    for (const char* name : {"fl", "FL ", "FC", "0.7", "X'", "ce", "Ce", "CE'", "DL ", "LFE"}) {
        EXPECT_FALSE(operandFile(name, context)) << name;
    }
}

TEST_F(OperandTable, EveryRowNamesAFileAndSaysWhatItIs) {
    // The input and output fields must hold something, because a row whose field is empty yields
    // no file.
    fields.inputFL = fields.inputFR = fields.outputPath = "x";
    std::string names;
    for (const OperandInfo& row : operandRows()) {
        EXPECT_TRUE(operandFile(row.name, context)) << row.name;
        EXPECT_FALSE(row.description.empty()) << row.name;
        names += (names.empty() ? "" : ", ") + row.name;
    }
    EXPECT_EQ(operandNames(), names);
    EXPECT_EQ(names, "FL, FR, FL', FR', FC', LFE', SL', SR', CE, DL, DR, AL, AR, LO");
}

class Evaluation : public testing::RunFixture {
protected:
    void SetUp() override {
        nameMonoSet();
        testing::writePcm(fields.inputFL, 1, 8000, 16, {1000, 2000});
        testing::writePcm(fields.inputFR, 1, 8000, 16, {3000, 4000});
        // The channel owns the span from 0 to 25 of the progress; a finished evaluation moves the
        // start to the end of that span.
        context.progress.channelProgressStart = 0.0f;
        context.progress.channelProgressEnd = 25.0f;
    }
};

// The number passed is the count of operators. The last one counted writes the channel file
// itself, so a single operation leaves no temporary file.
TEST_F(Evaluation, SingleOperationWritesOnlyTheChannelFile) {
    EXPECT_TRUE(evaluatePolish(context, "FL FR  +", 1, "_FC"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"movie_FC.wav = l.wav + r.wav"});
    EXPECT_TRUE(std::filesystem::exists(dir.file("movie_FC.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("$temp_1.wav")));
    EXPECT_EQ(context.progress.channelProgressStart, 25.0f);
}

// The stack holds FL, FR, FL when "+" takes the upper two and puts its result in the entry of FR.
// "*" then reads that entry's text as its factor, and "FR" reads as 0, so l.wav is silenced.
TEST_F(Evaluation, ResultTakesThePlaceOfItsLeftOperand) {
    // At "*" the top entry is the result of "+", whose text is still "FR": factor 0.
    EXPECT_TRUE(evaluatePolish(context, "FL FR FL  + *", 2, "_SL"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"$temp_1.wav = r.wav + l.wav", "movie_SL.wav = l.wav * 0.00"}));
    EXPECT_EQ(testing::readPcm(dir.file("movie_SL.wav")).samples, (std::vector<int>{0, 0}));
}

// "-" finds only FL on the stack. The evaluation ends there, so the later "+" is not tried and
// nothing is logged.
TEST_F(Evaluation, MissingOperandShowsWrongFormulaAndAbandonsTheRest) {
    EXPECT_FALSE(evaluatePolish(context, "FL  -FR  +", 2, "_FL"));
    EXPECT_EQ(messages.errors, std::vector<std::string>{"Wrong formula: FL  -FR  + "});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Evaluation, OperandWithoutFileStopsTheChannel) {
    EXPECT_FALSE(evaluatePolish(context, "fl FR  +", 1, "_FL"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Operand \"fl\" names no file"});
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie_FL.wav")));
}

TEST_F(Evaluation, InputWithoutPathStopsTheChannel) {
    fields.inputFR.clear();
    EXPECT_FALSE(evaluatePolish(context, "FL FR  +", 1, "_FC"));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Operand \"FR\" names no file"});
}

// With a count of 2, "+" is not the last operation and writes $temp_1.wav. The ":" carries out
// nothing, so no step makes the channel file and the call fails.
TEST_F(Evaluation, CountedTokensThatAreNoOperationKeepTheChannelFileUnwritten) {
    EXPECT_FALSE(evaluatePolish(context, "FL FR  + :", 2, "_FR"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("$temp_1.wav")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("movie_FR.wav")));
}

TEST_F(Evaluation, FailedOperationStopsTheChannel) {
    std::filesystem::remove(fields.inputFR);
    EXPECT_FALSE(evaluatePolish(context, "FL FR  +0.5  *", 2, "_FL"));
    EXPECT_EQ(log.lines.size(), 2u);  // the mix line and why it failed; no volume line
}

}  // namespace
}  // namespace wexlo
