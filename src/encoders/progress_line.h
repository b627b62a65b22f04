#pragma once
// A progress line on standard error for long encodings: on a terminal one line
// rewritten in place, elsewhere (a log, a pipe) a new line every few seconds.
// Nothing is shown for work that ends within the first second.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace wexlo {

class ProgressLine {
public:
    // total and done count samples per channel; sampleRate turns them into seconds.
    ProgressLine(std::FILE* stream, std::string label, std::uint64_t total, std::uint32_t sampleRate);
    void Update(std::uint64_t done);
    // Ends a line rewritten in place.
    void Finish();

private:
    void Show(std::uint64_t done);

    using Clock = std::chrono::steady_clock;
    std::FILE* stream_;
    std::string label_;
    std::uint64_t total_;
    std::uint32_t sampleRate_;
    bool inPlace_;
    bool shown_ = false;
    int lastPercent_ = -1;
    std::uint64_t done_ = 0;       // the last position given to Update
    std::uint64_t lastShown_ = 0;  // the position of the last line shown
    Clock::time_point start_;
    Clock::time_point lastLine_;
};

}  // namespace wexlo
