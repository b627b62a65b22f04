#pragma once
// Everything a conversion run and its operators work with, passed by reference.

#include <cstddef>
#include <functional>
#include <string>

#include "base/command_runner.h"
#include "base/interrupts.h"
#include "base/paths.h"
#include "base/private_folder.h"
#include "base/replace_file.h"
#include "base/run_log.h"
#include "base/user_messages.h"
#include "project/channels.h"
#include "project/project_state.h"

namespace wexlo {

// Where the progress bar stands in a run. Single precision on purpose: the
// positions are computed exactly as the log and the bar have always shown them.
struct RunProgress {
    float operatorsTotal = 0.0f;        // over the formulas of the run; 1 when they have none
    float operatorsDone = 0.0f;         // of the channels reached, the current one included
    float channelProgressStart = 0.0f;  // where the current channel's (then operation's) work starts
    float channelProgressEnd = 0.0f;    // where the current channel's work ends
    float stepProgressEnd = 0.0f;       // where the current operation ends

    // Where a stretch ends once `done` of the operatorsTotal operators are
    // behind it: the multiplication by 100 before the division, as ever.
    float endAfter(float done) const { return done * 100.0f / operatorsTotal; }
    // The next stretch of the bar, from where the last one ended to where
    // operatorsDone has come.
    void startStretch() {
        channelProgressStart = channelProgressEnd;
        channelProgressEnd = endAfter(operatorsDone);
    }
};

struct RunContext {
    ProjectState& state;
    WindowFields& fields;
    RunLog& log;
    UserMessages& messages;
    CommandRunner& commands;
    // Set by the window or the runner to stop a run from outside; none: it runs to its end.
    const CancelToken* cancel = nullptr;
    // The run's own folder for temporary and staging files, while a run lasts.
    const PrivateFolder* privateFolder = nullptr;

    // Told of each channel file once it is final, with the channel's index in
    // kChannels and the file's path, so that a caller can measure the files
    // while the run goes on. Called once per file, on the run's own thread,
    // when the file takes its channel's name: a channel made ahead of its turn
    // is told at its turn, once it has left the run's private folder.
    std::function<void(std::size_t channel, const std::string& path)> channelFinished = {};
    // Every operation of a formula through a file of its own, as runs were first
    // made, instead of in memory: the two give the same files and log, and tests
    // and benchmarks compare them.
    bool fileByFile = false;
    // The run's own bookkeeping; each channel made ahead of its turn keeps its own.
    RunProgress progress = {};

    bool cancelled() const { return cancel != nullptr && cancel->requested(); }

    void tellChannelFinished(std::size_t channel) const {
        if (channelFinished) channelFinished(channel, fields.*kChannels[channel].outputName);
    }

    // Where the run keeps its temporary file `name`: in its private folder, or
    // (outside a run) in the output path's folder.
    std::string temporaryPath(const std::string& name) const {
        return privateFolder != nullptr ? privateFolder->file(name) : directoryPart(fields.outputPath) + name;
    }
    // Where a file bound for `path` is written until it is complete.
    // In the private folder a file keeps its own name, which fits wherever the
    // final name fits; a temporary file already there gets a "~" before it.
    std::string stagingPath(const std::string& path) const {
        if (privateFolder == nullptr) return stagingPathFor(path);
        const bool inside = directoryPart(path) == privateFolder->path();
        return privateFolder->file((inside ? "~" : "") + fileNamePart(path));
    }
};

}  // namespace wexlo
