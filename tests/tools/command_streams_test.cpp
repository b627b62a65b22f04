// A program run with streams reads what we feed it and its output comes back
// whole, however much goes each way; failures on either side stop it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "temp_dir.h"
#include "test_files.h"
#include "tools/command_interpreter.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using Outcome = CommandResult::Outcome;

// Stands at both ends of a run, in memory. feed() returns the bytes it copied, 0 once the input is
// used up, or -1 on failure; take() returns false on failure. Either failure leaves its reason in
// problem().
class BufferStreams : public CommandStreams {
public:
    // Fills the input with a repeatable pseudo-random sequence, so lost, doubled or swapped blocks
    // show up in the comparison. Unsigned overflow wraps by definition, and the shift skips the
    // low bits, which repeat soonest in such a generator.
    explicit BufferStreams(std::size_t size) {
        input.resize(size);
        std::uint32_t x = 12345;
        for (char& c : input) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 16);
        }
    }

    long long feed(char* buffer, std::size_t size) override {
        // Tested before copying, so the block that crosses the limit is still delivered whole and
        // the following call fails.
        if (failFeedAt >= 0 && at >= static_cast<std::size_t>(failFeedAt)) {
            problem_ = "the input ended early";
            return -1;
        }
        // The cap keeps the position from passing the end, so the subtraction cannot wrap; at the
        // end it gives a count of 0.
        const std::size_t count = std::min(size, input.size() - at);
        input.copy(buffer, count, at);
        at += count;
        return static_cast<long long>(count);
    }

    bool take(const char* data, std::size_t size) override {
        if (failTake) {
            problem_ = "the disk is full";
            return false;
        }
        output.append(data, size);
        return true;
    }

    std::string problem() const override { return problem_; }

    std::string input;
    std::size_t at = 0;
    std::string output;
    // A negative value means that feeding does not fail; 0 would fail the very first call.
    long long failFeedAt = -1;
    bool failTake = false;

private:
    std::string problem_;
};

// Several megabytes each way: more than any pipe holds, so feeding and taking
// must take turns.
constexpr std::size_t kSize = 6 * 1024 * 1024;

TEST(StreamedProgram, GetsAllItsInputAndGivesBackAllItsOutput) {
    CommandInterpreter interpreter;
    BufferStreams streams(kSize);
    const CommandResult result = interpreter.runStreamed("\"cat\"", streams);
    ASSERT_TRUE(result.succeeded()) << result.message;
    EXPECT_EQ(streams.output.size(), kSize);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes each, on a
    // mismatch.
    EXPECT_TRUE(streams.output == streams.input);
}

// A failing stream ends the program by a signal, and the message gives the stream's own reason. A
// missing program and a built-in command fail before any program runs, so they keep their own
// outcomes.
TEST(StreamedProgram, FailuresStopItAndFailTheResult) {
    testing::TempDir dir;
    const struct {
        const char* name;
        std::string line;
        long long failFeedAt;
        bool failTake;
        Outcome outcome;
        std::string messagePart;
    } cases[] = {
        {"output cannot be kept", "\"cat\"", -1, true, Outcome::Signalled, "cat was stopped: the disk is full"},
        {"input cannot be read", "\"cat\"", 1024 * 1024, false, Outcome::Signalled,
         "cat was stopped: the input ended early"},
        {"program that is not there", quoted(dir.file("none")), -1, false, Outcome::NotStarted, "Could not start"},
        {"built-in command", "del " + quoted(dir.file("x")), -1, false, Outcome::Refused, "built-in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInterpreter interpreter;
        // Made anew for each row, because the read position and the collected output carry over
        // between runs.
        BufferStreams streams(kSize);
        streams.failFeedAt = c.failFeedAt;
        streams.failTake = c.failTake;
        const CommandResult result = interpreter.runStreamed(c.line, streams);
        EXPECT_FALSE(result.succeeded());
        EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
        EXPECT_EQ(result.outcome, c.outcome);
    }
}

TEST(StreamedProgram, ProgramThatReadsNothingEndsTheRunWithItsOwnStatus) {
    // Writes to its closed input must neither block nor raise SIGPIPE here.
    const struct {
        const char* name;
        const char* line;
        int status;
    } cases[] = {{"succeeds", "\"/bin/sh\" -c \"exit 0\"", 0}, {"fails", "\"/bin/sh\" -c \"exit 4\"", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInterpreter interpreter;
        BufferStreams streams(kSize);
        const CommandResult result = interpreter.runStreamed(c.line, streams);
        EXPECT_EQ(result.outcome, Outcome::Exited);
        // The input is far larger than a pipe holds, so part of it cannot be delivered. That must
        // not count as a failure: the program's own status decides.
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_TRUE(streams.output.empty());
    }
}

}  // namespace
}  // namespace wexlo
