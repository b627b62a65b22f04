#pragma once
// A RunContext over test doubles and a fresh folder.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "project/run_context.h"
#include "recorders.h"
#include "temp_dir.h"

namespace wexlo::testing {

class RunFixture : public ::testing::Test {
protected:
    TempDir dir;
    ProjectState state;
    WindowFields fields;
    RecordingLog log;
    ScriptedMessages messages;
    RecordingRunner runner;
    RunContext context{state, fields, log, messages, runner};

    // The left and right inputs l.wav and r.wav and the output movie.wav, in the folder.
    void nameMonoSet() {
        fields.inputFL = dir.file("l.wav");
        fields.inputFR = dir.file("r.wav");
        fields.outputPath = dir.file("movie.wav");
    }

    // Whether the log holds `line`, or a line that starts with `start`.
    bool logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    bool loggedStart(const std::string& start) const {
        return std::any_of(log.lines.begin(), log.lines.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
};

}  // namespace wexlo::testing
