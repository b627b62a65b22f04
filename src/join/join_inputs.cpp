/*
 * Opens six mono WAV files, gathers the totals that decide the output format, and delivers their
 * samples as one plane per channel. open must succeed before read, and it needs a fresh object,
 * because its totals build on the members' initial values. Each read takes the next stretch of
 * every file, with left_ counting the frames a file still has. The raw bytes are first decoded to
 * integers or doubles at the file's own width, then brought to the requested kind.
 */
#include "join/join_inputs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>

#include "wav/sample_convert.h"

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

// The stored samples of one file as integers of their own width. One loop per
// kind, so that each is a plain loop over bytes.
void loadIntegers(SampleKind kind, const unsigned char* raw, std::size_t count, std::int32_t* out) {
    namespace sc = sample_convert;
    switch (kind) {
        case SampleKind::U8:
            // 8-bit WAV samples are unsigned around 128: 0 becomes -128 and 255 becomes 127.
            for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(raw[i]) - 128;
            return;
        case SampleKind::S16:
            for (std::size_t i = 0; i < count; ++i) out[i] = sc::LoadWord(raw + 2 * i);
            return;
        case SampleKind::ALaw:
            for (std::size_t i = 0; i < count; ++i) out[i] = sc::ALawToWord(raw[i]);
            return;
        case SampleKind::MuLaw:
            for (std::size_t i = 0; i < count; ++i) out[i] = sc::MuLawToWord(raw[i]);
            return;
        case SampleKind::S24:
            for (std::size_t i = 0; i < count; ++i) out[i] = sc::LoadInt24(raw + 3 * i);
            return;
        // Stands for S32; read sends the float kinds to loadReals.
        default:
            for (std::size_t i = 0; i < count; ++i) out[i] = sc::LoadInt32(raw + 4 * i);
            return;
    }
}

// The stored float samples as they are, 32-bit ones widened exactly.
void loadReals(SampleKind kind, const unsigned char* raw, std::size_t count, double* out) {
    namespace sc = sample_convert;
    if (kind == SampleKind::F32) {
        for (std::size_t i = 0; i < count; ++i) out[i] = sc::LoadFloat(raw + 4 * i);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* at = raw + 8 * i;
        // The low half comes first in the file. The high half is widened before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        out[i] = std::bit_cast<double>(sc::LoadU32(at) | static_cast<std::uint64_t>(sc::LoadU32(at + 4)) << 32);
    }
}

}  // namespace

// Drops every file opened so far, so a refused set keeps none of them. It returns false so that
// callers can return its result directly.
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
        // The error_code form does not throw; a path that cannot be examined is reported as
        // missing.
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
        if (c == 0)
            rate_ = file.SampleRate();
        else if (file.SampleRate() != rate_) {
            return fail("The " + named + " has a sample rate of " + std::to_string(file.SampleRate()) +
                        " Hz, the FL channel file " + std::to_string(rate_) + " Hz; all six must share one rate");
        }
        const SampleKind kind = file.sampleKind();
        const bool isFloat = kind == SampleKind::F32 || kind == SampleKind::F64;
        // The first float file discards the integer widths seen before it, and the next test skips
        // integers that follow. S32, F32, S24 thus ends as 32 float bits, and an F64 anywhere
        // makes it 64.
        if (isFloat && !anyFloat_) {
            anyFloat_ = true;
            widestBits_ = 0;  // floats outrank integers of any width
        }
        if (isFloat == anyFloat_) widestBits_ = std::max(widestBits_, keptBits(kind));
        left_[c] = file.FrameCount64();
        // frames_ is the longest so far. While all files agree it equals their common length, so
        // the first one to differ is caught whether it is shorter or longer.
        if (c > 0 && left_[c] != frames_) lengthsDiffer_ = true;
        frames_ = std::max(frames_, left_[c]);
    }
    return true;
}

// For 16 bits top is 32768: 0.5 gives 16384, -1.0 gives -32768, and 1.0 is clipped to 32767.
// Infinities are clipped the same way. The limits are tested before the cast, because converting a
// double outside the integer's range is undefined.
std::int32_t floatToJoinInt(double value, std::uint16_t bits) {
    if (value != value) return 0;
    const double top = std::ldexp(1.0, bits - 1);
    // Rounds ties to even under the default rounding mode, so 2.5 becomes 2.
    const double scaled = std::nearbyint(value * top);
    if (scaled >= top) return static_cast<std::int32_t>(top - 1.0);
    if (scaled <= -top) return static_cast<std::int32_t>(-top);
    return static_cast<std::int32_t>(scaled);
}

// Channels are read one after another, so when one fails, those before it have already moved on. A
// failed read cannot be repeated; the join has to end.
bool JoinInputs::read(JoinBlock& block, std::size_t count, const JoinSamples& to) {
    for (std::size_t c = 0; c < files_.size(); ++c) {
        WaveFile& file = *files_[c];
        const SampleKind kind = file.sampleKind();
        const std::size_t width = SampleBytes(kind);
        // Becomes 0 once a file is used up; nothing is read then and the whole plane stays silent.
        const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(left_[c], count));
        raw_.resize(have * width);
        if (have > 0 && !file.ReadBytes(raw_.data(), have * width)) {
            const char* why = file.LastError();
            error_ = std::string("Couldn't read the ") + kChannelNames[c] + " channel file \"" + paths_[c] +
                     "\": " + (why != nullptr ? why : "read error");
            return false;
        }
        left_[c] -= have;

        const bool isFloat = kind == SampleKind::F32 || kind == SampleKind::F64;
        const int bits = isFloat ? 0 : keptBits(kind);
        if (to.isFloat) {
            std::vector<double>& plane = block.reals[c];
            // Clears the values of the previous block and supplies the silence behind the have
            // samples loaded next.
            plane.assign(count, 0.0);
            if (isFloat) {
                loadReals(kind, raw_.data(), have, plane.data());
                continue;
            }
            ints_.resize(have);
            loadIntegers(kind, raw_.data(), have, ints_.data());
            // For 16 bits the scale is 2^-15, so 16384 becomes 0.5 and -32768 becomes -1.0.
            const double scale = std::ldexp(1.0, -(bits - 1));  // a power of two: exact
            for (std::size_t i = 0; i < have; ++i) plane[i] = ints_[i] * scale;
            continue;
        }
        std::vector<std::int32_t>& plane = block.ints[c];
        plane.assign(count, 0);
        if (isFloat) {
            reals_.resize(have);
            loadReals(kind, raw_.data(), have, reals_.data());
            for (std::size_t i = 0; i < have; ++i) plane[i] = floatToJoinInt(reals_[i], to.bits);
            continue;
        }
        loadIntegers(kind, raw_.data(), have, plane.data());
        if (bits < to.bits) {
            const int shift = to.bits - bits;
            for (std::size_t i = 0; i < have; ++i) {
                // From 16 to 24 bits the shift is 8, so 1000 becomes 256000. Negative samples keep
                // their sign through the unsigned shift: -1 becomes -256.
                plane[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(plane[i]) << shift);
            }
        } else if (bits > to.bits) {
            // 32-bit samples into a 24-bit FLAC file: rounded to nearest, the top clipped.
            const int drop = bits - to.bits;
            const std::int64_t top = (std::int64_t{1} << (to.bits - 1)) - 1;
            for (std::size_t i = 0; i < have; ++i) {
                // Adds half a step and shifts, in 64 bits so that the sum cannot overflow. With
                // drop 8, 384 becomes 2 and -128 becomes 0. The largest 32-bit value rounds to
                // 8388608 and is cut to 8388607; the smallest gives -8388608, which fits, so no
                // lower limit is needed.
                const std::int64_t rounded = (std::int64_t{plane[i]} + (std::int64_t{1} << (drop - 1))) >> drop;
                plane[i] = static_cast<std::int32_t>(std::min(rounded, top));
            }
        }
    }
    return true;
}

}  // namespace wexlo
