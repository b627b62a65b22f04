/*
 * Writes log lines to the stream the owner chose and a progress bar to standard error, keeping the
 * two from mixing when both reach one terminal: appendLine erases the bar first, and it stays away
 * until the next setProgress draws it again.
 */
#include "cli/console_io.h"

#include <cstdio>
#include <string>

namespace wexlo {

ConsoleLog::~ConsoleLog() { clearBar(); }

void ConsoleLog::clearBar() {
    if (!barShown_) return;
    std::fputs("\r\033[K", stderr);
    barShown_ = false;
}

void ConsoleLog::appendLine(const std::string& text) {
    clearBar();
    // A reader that went away (wexlo-run | head -3) ends the log, not the run.
    if (outputClosed_) return;
    std::fwrite(text.data(), 1, text.size(), lines_);
    std::fputc('\n', lines_);
    if (std::fflush(lines_) != 0 || std::ferror(lines_)) outputClosed_ = true;
}

void ConsoleLog::setProgress(int position) {
    if (!showProgress_) return;
    constexpr int kWidth = 40;
    // The position must stay within 0 to 100: 50 gives 20 marks and 20 blanks, but 110 would give
    // a negative blank count.
    const int filled = position * kWidth / 100;
    std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kWidth - filled), ' ') + "] " + std::to_string(position) +
                      "%";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
    barShown_ = true;
}

void ConsoleMessages::showError(const std::string& text) { std::fprintf(stderr, "Error: %s\n", text.c_str()); }

void ConsoleMessages::showFileError(const FileError& error) { showError(fileErrorText(error)); }

}  // namespace wexlo
