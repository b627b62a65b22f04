#pragma once
// A RunContext over test doubles and a fresh folder.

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
};

}  // namespace wexlo::testing
