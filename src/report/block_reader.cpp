/*
 * Opens the report's input files and hands out their samples in blocks of whatever size the caller
 * asks for. BlockReader pads and cleans a single file, and SourceInput builds on one or two of
 * them to give left and right either way. Failures come back as false with a text that names the
 * input.
 */
#include "report/block_reader.h"

#include <algorithm>
#include <cmath>

#include "wav/flac_input.h"

namespace wexlo {

namespace {

std::string describe(const std::string& label, const std::string& what, const std::string& path, const char* cause) {
    std::string text = label + ": " + what + " " + path;
    if (cause != nullptr) text += std::string(" (") + cause + ")";
    return text;
}

}  // namespace

bool BlockReader::open(const std::string& path, const std::string& label, std::uint16_t channels, const char* rule,
                       std::string& error) {
    path_ = path;
    label_ = label;
    // A FLAC file is read as the WAV file of its samples.
    if (auto problem = openWaveOrFlac(file_, path)) {
        error = describe(label, "couldn't open", path, problem->c_str());
        return false;
    }
    // The count must match exactly, as read() sizes its blocks by the file's channels and callers
    // size their buffers by what they asked for.
    if (file_.channels() != channels) {
        error = label + ": " + path + " has " + std::to_string(file_.channels()) + " channels; " + rule;
        return false;
    }
    frames_ = remaining_ = file_.FrameCount();
    return true;
}

bool BlockReader::openChannel(const std::string& path, const std::string& name, std::string& error) {
    if (!path.empty()) return open(path, name, 1, "a channel file is mono", error);
    error = name + ": no file given";
    return false;
}

bool BlockReader::read(float* values, std::size_t frames, std::string& error) {
    const std::size_t width = file_.channels();
    // With 1000 mono frames left and 4096 asked for, 1000 are read and 3096 zeros follow. Once
    // nothing remains the file is not touched and the call still succeeds, so callers must stop by
    // frames().
    const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(frames, remaining_));
    if (present > 0 && !file_.ReadValues(values, present * width)) {
        error = describe(label_, "couldn't read", path_, file_.LastError());
        return false;
    }
    remaining_ -= present;
    std::fill(values + present * width, values + frames * width, 0.0f);
    if (file_.format().Encoding() != kTagFloat) return true;  // integers are always finite
    std::uint64_t bad = 0;
    // Only samples from the file are tested, not the padding. The count is of samples, not frames,
    // so a stereo frame can add two.
    for (std::size_t i = 0; i < present * width; ++i) {
        const bool finite = std::isfinite(values[i]);
        bad += !finite;
        values[i] = finite ? values[i] : 0.0f;
    }
    nonFinite_ += bad;
    return true;
}

std::string rateText(std::uint32_t rate) { return std::to_string(rate) + " Hz"; }

bool SourceInput::open(const UpmixFiles& files, std::string& error) {
    // A stereo path wins over left and right paths, which are then ignored, and right_ stays
    // unopened.
    stereo_ = !files.sourceStereo.empty();
    if (stereo_) return left_.open(files.sourceStereo, "source", 2, "a stereo source has 2", error);
    if (files.sourceLeft.empty() || files.sourceRight.empty()) {
        error = "source: a left and a right file are both needed";
        return false;
    }
    if (!left_.open(files.sourceLeft, "source left", 1, "it should be mono", error) ||
        !right_.open(files.sourceRight, "source right", 1, "it should be mono", error)) {
        return false;
    }
    if (left_.sampleRate() == right_.sampleRate()) return true;
    error = "source: the left file runs at " + rateText(left_.sampleRate()) + " and the right at " +
            rateText(right_.sampleRate());
    return false;
}

std::uint64_t SourceInput::frames() const {
    // The shorter file of a pair is padded by its own reader, so the longer one sets the length.
    return stereo_ ? left_.frames() : std::max(left_.frames(), right_.frames());
}

bool SourceInput::read(float* left, float* right, std::size_t frames, std::string& error) {
    if (!stereo_) return left_.read(left, frames, error) && right_.read(right, frames, error);
    // The buffer keeps its capacity between calls, so blocks of a steady size allocate only once.
    interleaved_.resize(2 * frames);
    if (!left_.read(interleaved_.data(), frames, error)) return false;
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = interleaved_[2 * i];
        right[i] = interleaved_[2 * i + 1];
    }
    return true;
}

}  // namespace wexlo
