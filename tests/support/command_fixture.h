#pragma once
// A run context whose fields name the channel files of the output path
// "<temporary folder>/out dir/movie.wav", for the commands that start an
// outside program on them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "project/run_context.h"
#include "recorders.h"
#include "temp_dir.h"
#include "tools/command_interpreter.h"

namespace wexlo::testing {

// The names a run with the output path "<folder>/movie.wav" derives.
inline void setOutputNames(WindowFields& fields, const std::string& folder) {
    fields.outputPath = folder + "/movie.wav";
    deriveOutputNames(fields);
}

class CommandFixture : public ::testing::Test {
protected:
    CommandFixture() {
        std::filesystem::create_directory(outDir);
        setOutputNames(fields, outDir);
    }

    TempDir dir;
    const std::string outDir = dir.file("out dir");
    ProjectState state;
    WindowFields fields;
    RecordingLog log;
    ScriptedMessages messages;
    CommandInterpreter interpreter;
    RunContext context{state, fields, log, messages, interpreter};
};

}  // namespace wexlo::testing
