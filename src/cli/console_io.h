#pragma once
// The runner's faces of RunLog and UserMessages: log lines on standard output,
// messages and an optional progress bar on standard error.

#include <cstdio>

#include "base/run_log.h"
#include "base/user_messages.h"

namespace wexlo {

class ConsoleLog : public RunLog {
public:
    // Log lines go to `lines`: standard output, or standard error when standard
    // output carries something else (the report as JSON).
    ConsoleLog(bool showProgress, std::FILE* lines) : showProgress_(showProgress), lines_(lines) {}
    ~ConsoleLog() override;
    void appendLine(const std::string& text) override;
    void setProgressRange() override {}
    void setProgress(int position) override;

private:
    void clearBar();
    bool showProgress_;
    std::FILE* lines_;
    bool barShown_ = false;
    bool outputClosed_ = false;
};

class ConsoleMessages : public UserMessages {
public:
    void showError(const std::string& text) override;
    void showFileError(const FileError& error) override;
    // There is nobody to ask: pickers answer as if cancelled.
    std::optional<std::string> pickOpenFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> pickSaveFile(const FileDialogOptions&) override { return std::nullopt; }
};

}  // namespace wexlo
