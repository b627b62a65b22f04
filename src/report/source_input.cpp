/*
 * Presents one two-channel file, held entirely in left_, or two mono files in left_ and right_ as
 * the same pair of sample buffers. open settles stereo_, which frames and read then branch on, so
 * it has to succeed before either is used.
 */
#include "report/source_input.h"

#include <algorithm>
#include <utility>

namespace wexlo {

std::string rateText(std::uint32_t rate) { return std::to_string(rate) + " Hz"; }

bool SourceInput::open(const UpmixFiles& files, std::string& error) {
    if (!files.sourceStereo.empty()) {
        stereo_ = true;
        if (!left_.open(files.sourceStereo, "source", error)) return false;
        if (left_.channels() != 2) {
            error = "source: " + files.sourceStereo + " has " + std::to_string(left_.channels()) +
                    " channels; a stereo source has 2";
            return false;
        }
        return true;
    }
    if (files.sourceLeft.empty() || files.sourceRight.empty()) {
        error = "source: a left and a right file are both needed";
        return false;
    }
    if (!left_.open(files.sourceLeft, "source left", error) || !right_.open(files.sourceRight, "source right", error)) {
        return false;
    }
    // The table points at the members themselves, so the loop checks the opened readers and can
    // name the path that failed.
    const std::pair<const BlockReader*, const std::string*> sides[] = {{&left_, &files.sourceLeft},
                                                                       {&right_, &files.sourceRight}};
    for (const auto& [reader, path] : sides) {
        if (reader->channels() != 1) {
            error = "source: " + *path + " has " + std::to_string(reader->channels()) + " channels; it should be mono";
            return false;
        }
    }
    // sampleRate() answers from left_ alone, which is right for a pair only while both rates are
    // equal.
    if (left_.sampleRate() != right_.sampleRate()) {
        error = "source: the left file runs at " + rateText(left_.sampleRate()) + " and the right at " +
                rateText(right_.sampleRate());
        return false;
    }
    return true;
}

std::uint64_t SourceInput::frames() const {
    // Mono sides of 900 and 1000 frames give 1000.
    return stereo_ ? left_.frames() : std::max(left_.frames(), right_.frames());
}

bool SourceInput::read(float* left, float* right, std::size_t frames, std::string& error) {
    if (stereo_) return left_.readStereo(left, right, frames, error);
    // A failed left read ends the call with right_ not advanced.
    return left_.read(left, frames, error) && right_.read(right, frames, error);
}

}  // namespace wexlo
