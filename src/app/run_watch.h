#pragma once
// Stands between a run and the window's log, interpreter and message boxes,
// passing everything on and noting what went wrong and where in the log, so
// that one box after the run can name the first cause. Boxes the run raises
// are held back for that box; the file pickers still reach the user.

#include <optional>
#include <string>
#include <vector>

#include "base/command_runner.h"
#include "base/run_log.h"
#include "base/user_messages.h"
#include "project/project_state.h"

namespace wexlo {

class RunWatch : public RunLog, public CommandRunner, public UserMessages {
public:
    RunWatch(RunLog& log, CommandRunner& commands, UserMessages& messages, const ProjectState& state)
        : log_(log), commands_(commands), messages_(messages), state_(state) {}

    void appendLine(const std::string& text) override;
    void setProgressRange() override { log_.setProgressRange(); }
    void setProgress(int position) override { log_.setProgress(position); }

    CommandResult run(const std::string& commandLine) override;
    CommandResult runStreamed(const std::string& commandLine, CommandStreams& streams) override;
    CommandRunner& carrier() override { return commands_; }
    void ranEarlier(const std::string& commandLine, const CommandResult& result) override;

    void showError(const std::string& text) override;
    void showFileError(const FileError& error) override;
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override {
        return messages_.pickOpenFile(options);
    }
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override {
        return messages_.pickSaveFile(options);
    }

    // What went wrong, in the order it happened, each with what to do.
    const std::vector<std::string>& causes() const { return causes_; }
    // The boxes held back, in order.
    const std::vector<std::string>& errors() const { return errors_; }
    // Index, among the lines this run logged, of the first that tells of a failure.
    std::optional<std::size_t> firstFailureLine() const { return firstFailureLine_; }

private:
    void noteFailure(std::string cause);

    RunLog& log_;
    CommandRunner& commands_;
    UserMessages& messages_;
    const ProjectState& state_;
    std::size_t lines_ = 0;
    std::optional<std::size_t> firstFailureLine_;
    std::vector<std::string> causes_;
    std::vector<std::string> errors_;
};

// The cause of a failed command, with what to do: "SoX was not found: set its
// path under Config", or the failure as the log words it.
std::string commandFailureCause(const std::string& commandLine, const CommandResult& result, const ProjectState& state);

// True for the log lines of a run that tell of a failure.
bool isFailureLine(const std::string& line);

}  // namespace wexlo
