/*
 * Shows how far a long job has come without flooding the output. Update remembers each position
 * but prints only after a quiet start, and then on a new percentage on a terminal or at intervals
 * elsewhere. Show records what was printed, and both Update and Finish decide by that record.
 */
#include "encoders/progress_line.h"

#include <unistd.h>

namespace wexlo {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kLineInterval = std::chrono::seconds(5);

}  // namespace

// A rate of 0 is replaced by 1 because Show divides by it.
ProgressLine::ProgressLine(std::FILE* stream, std::string label, std::uint64_t total, std::uint32_t sampleRate)
    : stream_(stream),
      label_(std::move(label)),
      total_(total),
      sampleRate_(sampleRate == 0 ? 1 : sampleRate),
      inPlace_(isatty(fileno(stream)) == 1),
      start_(Clock::now()) {}

void ProgressLine::Update(std::uint64_t done) {
    done_ = done;
    const auto now = Clock::now();
    if (now - start_ < kQuietStart) return;
    if (inPlace_) {
        // Repaints only when the whole percentage changes: 124800 of 480000 samples gives 26, and
        // nothing is printed until 27. A total of 0 counts as 100.
        if (static_cast<int>(total_ == 0 ? 100 : done * 100 / total_) == lastPercent_) return;
    } else if (shown_ && now - lastLine_ < kLineInterval) {
        return;
    }
    lastLine_ = now;
    Show(done);
}

void ProgressLine::Finish() {
    if (!shown_) return;
    // Written to a file or a pipe, the last line says where the encoding ended.
    if (!inPlace_) {
        // Skipped when the last line already gave this position, so it is not repeated.
        if (lastShown_ != done_) Show(done_);
        return;
    }
    Show(total_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

void ProgressLine::Show(std::uint64_t done) {
    const int percent = static_cast<int>(total_ == 0 ? 100 : done * 100 / total_);
    lastPercent_ = percent;
    lastShown_ = done;
    shown_ = true;
    // Integers only: the text does not depend on the locale.
    std::fprintf(stream_, "%s%s: %3d%% (%llu of %llu s)%s", inPlace_ ? "\r" : "", label_.c_str(), percent,
                 static_cast<unsigned long long>(done / sampleRate_),
                 static_cast<unsigned long long>(total_ / sampleRate_), inPlace_ ? "" : "\n");
    std::fflush(stream_);
}

}  // namespace wexlo
