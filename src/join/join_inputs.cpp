#include "join/join_inputs.h"

#include <algorithm>
#include <filesystem>

namespace wexlo {

namespace {

constexpr const char* kChannelNames[6] = {"FL", "FR", "FC", "LFE", "SL", "SR"};

// Bits a sample keeps once read: A-law and mu-law decode to 16-bit values.
std::uint16_t keptBits(SampleKind kind) {
    switch (kind) {
        case SampleKind::U8: return 8;
        case SampleKind::S16:
        case SampleKind::ALaw:
        case SampleKind::MuLaw: return 16;
        case SampleKind::S24: return 24;
        case SampleKind::S32:
        case SampleKind::F32: return 32;
        case SampleKind::F64: return 64;
        case SampleKind::None: break;
    }
    return 0;
}

}  // namespace

bool JoinInputs::fail(std::string text) {
    error_ = std::move(text);
    for (auto& file : files_) file.reset();
    return false;
}

bool JoinInputs::open(const std::array<std::string, 6>& paths) {
    paths_ = paths;
    for (std::size_t c = 0; c < paths.size(); ++c) {
        const std::string named = std::string(kChannelNames[c]) + " channel file \"" + paths[c] + "\"";
        std::error_code ec;
        if (!std::filesystem::exists(paths[c], ec)) return fail("Missing " + named);
        files_[c] = std::make_unique<WaveFile>();
        WaveFile& file = *files_[c];
        if (!file.OpenInput(paths[c])) {
            const char* why = file.LastError();
            return fail("Couldn't read " + named + ": " + (why != nullptr ? why : "not a WAV file"));
        }
        if (file.channels() != 1) {
            return fail("The " + named + " has " + std::to_string(file.channels()) +
                        " channels; a 5.1 file is joined from six mono files");
        }
        if (c == 0) rate_ = file.sampleRate();
        else if (file.sampleRate() != rate_) {
            return fail("The " + named + " has a sample rate of " + std::to_string(file.sampleRate()) +
                        " Hz, the FL channel file " + std::to_string(rate_) + " Hz; all six must share one rate");
        }
        const SampleKind kind = file.sampleKind();
        const bool isFloat = kind == SampleKind::F32 || kind == SampleKind::F64;
        if (isFloat && !anyFloat_) {
            anyFloat_ = true;
            widestBits_ = 0;  // floats outrank integers of any width
        }
        if (isFloat == anyFloat_) widestBits_ = std::max(widestBits_, keptBits(kind));
        left_[c] = file.FrameCount64();
        if (c > 0 && left_[c] != frames_) lengthsDiffer_ = true;
        frames_ = std::max(frames_, left_[c]);
    }
    return true;
}

bool JoinInputs::read(std::array<std::vector<float>, 6>& planes, std::size_t count) {
    for (std::size_t c = 0; c < planes.size(); ++c) {
        const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(left_[c], count));
        float* plane = planes[c].data();
        if (have > 0 && !files_[c]->ReadValues(plane, have)) {
            const char* why = files_[c]->LastError();
            error_ = std::string("Couldn't read the ") + kChannelNames[c] + " channel file \"" + paths_[c] +
                     "\": " + (why != nullptr ? why : "read error");
            return false;
        }
        std::fill(plane + have, plane + count, 0.0f);
        left_[c] -= have;
    }
    return true;
}

}  // namespace wexlo
