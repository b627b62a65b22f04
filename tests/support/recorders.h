/*
 * Replaces the log, the dialogs and the command runner, so that code can be tested without a
 * window or real programs. The classes store the calls they receive in public members, which a
 * test reads afterwards. ScriptedMessages and RecordingRunner also give answers, which the test
 * must set before the call that needs them.
 */
#pragma once
// Test doubles for the core's three outside interfaces.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/command_runner.h"
#include "base/run_log.h"
#include "base/user_messages.h"

namespace wexlo::testing {

// Keeps every log line and every progress call.
class RecordingLog : public RunLog {
public:
    void appendLine(const std::string& text) override { lines.push_back(text); }
    void setProgressRange() override { ++rangeCalls; }
    void setProgress(int position) override { positions.push_back(position); }

    std::vector<std::string> lines;
    std::vector<int> positions;
    int rangeCalls = 0;
};

// Records messages; answers file pickers from queues (an empty optional is a cancel).
class ScriptedMessages : public UserMessages {
public:
    void showError(const std::string& text) override { errors.push_back(text); }
    void showFileError(const FileError& error) override { fileErrors.push_back(error); }
    // The request is recorded before an answer is looked up, so a picker that ends in a cancel is
    // counted too.
    std::optional<std::string> pickOpenFile(const FileDialogOptions& options) override {
        openRequests.push_back(options);
        return next(openAnswers);
    }
    std::optional<std::string> pickSaveFile(const FileDialogOptions& options) override {
        saveRequests.push_back(options);
        return next(saveAnswers);
    }

    // Shares openRequests with pickOpenFile, so requests of both kinds stand there in call order,
    // but takes its answers from a queue of its own. An empty queue gives an empty list.
    std::vector<std::string> pickOpenFiles(const FileDialogOptions& options) override {
        openRequests.push_back(options);
        if (openFilesAnswers.empty()) return {};
        auto answer = openFilesAnswers.front();
        openFilesAnswers.pop_front();
        return answer;
    }
    std::optional<std::string> pickFolder(const std::string& directory) override {
        folderRequests.push_back(directory);
        return next(folderAnswers);
    }

    std::vector<std::string> errors;
    std::vector<FileError> fileErrors;
    std::vector<std::string> folderRequests;
    std::deque<std::vector<std::string>> openFilesAnswers;
    // An empty entry scripts a cancel at a given place: with nullopt and then "/a" queued, the
    // first picker is cancelled and the second gets "/a".
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<FileDialogOptions> openRequests;
    std::vector<FileDialogOptions> saveRequests;
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;

private:
    // Hands out answers in the order they were queued. The front is copied before pop_front
    // destroys it. A queue that has run out answers like a cancel, so a picker too many shows only
    // in the request lists.
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records command lines; answers with `result`, or hands the line to `onRun` when set.
class RecordingRunner : public CommandRunner {
public:
    CommandResult run(const std::string& commandLine) override {
        lines.push_back(commandLine);
        // The line is already stored at this point, so onRun can count itself in `lines`. It wins
        // over `result`, and can create the files a real command would have left.
        if (onRun) return onRun(commandLine);
        return result;
    }

    std::vector<std::string> lines;
    // Unless a test changes it, each command appears to have exited normally with status 0.
    CommandResult result{CommandResult::Outcome::Exited, 0, {}};
    std::function<CommandResult(const std::string&)> onRun;
};

}  // namespace wexlo::testing
