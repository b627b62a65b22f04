#include "encoders/channel_inputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_checks.h"

namespace wexlo {

namespace {

std::string Describe(std::size_t channel, const std::string& path) {
    return std::string("the ") + kAc3ChannelNames[channel] + " file \"" + path + "\"";
}

}  // namespace

bool ChannelInputs::Open(const std::array<std::string, kAc3Channels>& paths, std::string& error) {
    paths_ = paths;
    length_ = 0;
    for (std::size_t c = 0; c < kAc3Channels; ++c) {
        if (!OpenOne(c, paths[c], error)) return false;
        remaining_[c] = files_[c].SampleCount64();
        length_ = std::max(length_, remaining_[c]);
    }
    return true;
}

bool ChannelInputs::OpenOne(std::size_t channel, const std::string& path, std::string& error) {
    // The WAV layer has one text for every open failure; ask the system first so a
    // missing or unreadable file is named as such.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        error = "cannot open " + Describe(channel, path) + ": " + systemReason(errno);
        return false;
    }
    WaveFile& file = files_[channel];
    if (!file.OpenInput(path)) {
        const char* reason = file.LastError();
        error = Describe(channel, path) + " is not a readable WAV file (" + (reason ? reason : "unknown error") + ")";
        return false;
    }
    // The WAV layer refuses at open what it cannot read; every kind it opens is
    // converted to the encoder's float planes, so widths may differ between files.
    if (file.sampleKind() == SampleKind::None) {
        error = Describe(channel, path) + " has samples that cannot be read (format tag " +
                std::to_string(file.formatTag()) + ")";
        return false;
    }
    if (file.channels() != 1) {
        error = Describe(channel, path) + " has " + std::to_string(file.channels()) +
                " channels; every channel file must be mono";
        return false;
    }
    if (!IsAc3SampleRate(file.SampleRate())) {
        error = Describe(channel, path) + " has a sample rate of " + std::to_string(file.SampleRate()) +
                " Hz; AC3 carries only 32000, 44100 and 48000 Hz";
        return false;
    }
    if (channel == 0) {
        sampleRate_ = file.SampleRate();
        return true;
    }
    if (file.SampleRate() != sampleRate_) {
        error = Describe(channel, path) + " has " + std::to_string(file.SampleRate()) + " Hz but " +
                Describe(0, paths_[0]) + " has " + std::to_string(sampleRate_) +
                " Hz; all six files need the same sample rate";
        return false;
    }
    return true;
}

bool ChannelInputs::ReadBlock(float* const* planes, std::size_t count, std::string& error) {
    for (std::size_t c = 0; c < kAc3Channels; ++c) {
        // Bounded by the data chunk: reads do not stop at its end by themselves.
        const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_[c], count));
        if (present > 0 && !files_[c].ReadValues(planes[c], present)) {
            const char* reason = files_[c].LastError();
            error = "reading " + Describe(c, paths_[c]) + " failed (" + (reason ? reason : "unknown error") + ")";
            return false;
        }
        std::fill(planes[c] + present, planes[c] + count, 0.0f);
        remaining_[c] -= present;
    }
    return true;
}

}  // namespace wexlo
