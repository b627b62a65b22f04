/*
 * Writes six planes of samples as one interleaved WAV file, in the sample layout the format asks
 * for. The calls go create, then write for each block, then finish, since create keeps the layout
 * and the path that the other two rely on. Each write packs its block into one byte buffer and
 * passes that on in a single call. A step that fails returns false and leaves its reason in
 * error().
 */
#include <cerrno>
#include <bit>
#include <cstring>
#include <string>

#include "base/file_checks.h"
#include "join/join_mark.h"
#include "join/join_writer.h"
#include "wav/sample_convert.h"
#include "wav/wave_file.h"

namespace wexlo {

namespace {

namespace sc = sample_convert;

// Interleaves the block into the stored bytes itself: the samples are copied
// as they are, never through the single-precision values of the operators.
class WavJoinWriter : public JoinWriter {
public:
    bool create(const std::string& path, const JoinFormat& format) override {
        samples_ = format.samples;
        path_ = path;
        const WaveFormat wave = samples_.isFloat ? WaveFormat::Float(samples_.bits, 6, format.sampleRate, true)
                                                 : WaveFormat::Pcm(samples_.bits, 6, format.sampleRate, true);
        file_.SetFormat(wave);
        file_.SetChannelMask(format.channelMask);
        return file_.CreateOutput(path) || fail();
    }

    bool write(const JoinBlock& block, std::size_t count) override {
        const std::size_t width = samples_.bits / 8;
        // Reused between blocks, so it allocates only when a block outgrows the earlier ones: 1000
        // frames of 24-bit samples take 1000 * 6 * 3 = 18000 bytes.
        bytes_.resize(count * 6 * width);
        if (samples_.isFloat && width == 4) {
            interleave(block.reals, count,
                       [](unsigned char* at, double v) { sc::StoreFloat(at, static_cast<float>(v)); });
        } else if (samples_.isFloat) {
            interleave(block.reals, count, [](unsigned char* at, double v) {
                // Low word first keeps the eight bytes little-endian: 1.0 is 0x3FF0000000000000,
                // stored as 0, then 0x3FF00000.
                const auto bits = std::bit_cast<std::uint64_t>(v);
                sc::StoreU32(at, static_cast<std::uint32_t>(bits));
                sc::StoreU32(at + 4, static_cast<std::uint32_t>(bits >> 32));
            });
        } else if (width == 1) {
            // Moves the signed range -128..127 to 0..255, so silence is stored as 128.
            interleave(block.ints, count,
                       [](unsigned char* at, std::int32_t v) { at[0] = static_cast<unsigned char>(v + 128); });
        } else if (width == 2) {
            interleave(block.ints, count,
                       [](unsigned char* at, std::int32_t v) { sc::StoreWord(at, static_cast<std::int16_t>(v)); });
        } else if (width == 3) {
            interleave(block.ints, count, [](unsigned char* at, std::int32_t v) { sc::StoreInt24(at, v); });
        } else {
            interleave(block.ints, count, [](unsigned char* at, std::int32_t v) { sc::StoreInt32(at, v); });
        }
        return file_.WriteBytes(bytes_.data(), bytes_.size()) || fail();
    }

    bool finish() override {
        // The mark is appended through the path, so the file has to be closed first; a failed
        // close leaves the file unmarked.
        if (!file_.Close()) return fail();
        if (!appendWavJoinMark(path_)) {
            error_ = std::string("Couldn't write samples: ") + systemReason(errno);
            return false;
        }
        return true;
    }

    const std::string& error() const override { return error_; }

private:
    // Frame by frame, channel by channel, each value stored by `store` (8-bit
    // WAV samples are unsigned, the others little-endian two's complement).
    template <class Value, class Store>
    void interleave(const std::array<std::vector<Value>, 6>& planes, std::size_t count, Store store) {
        // Plain pointers: stores through unsigned char may alias anything, so
        // the vectors' own pointers would be loaded again for every sample.
        const Value* const p[6] = {planes[0].data(), planes[1].data(), planes[2].data(),
                                   planes[3].data(), planes[4].data(), planes[5].data()};
        const std::size_t width = samples_.bits / 8;
        unsigned char* at = bytes_.data();
        for (std::size_t i = 0; i < count; ++i) {
            // Value c of frame i lands at byte (i * 6 + c) * width: with 16-bit samples, frame 2,
            // channel 3 starts at byte 30. Each plane must hold at least `count` values, as
            // nothing here checks it.
            for (std::size_t c = 0; c < 6; ++c, at += width) store(at, p[c][i]);
        }
    }

    // Returns false in every case, so callers can chain it with ||.
    bool fail() {
        const char* why = file_.LastError();
        error_ = why != nullptr ? why : "Couldn't write samples";
        return false;
    }

    WaveFile file_;
    JoinSamples samples_;
    std::string path_;
    std::vector<unsigned char> bytes_;
    std::string error_;
};

}  // namespace

std::unique_ptr<JoinWriter> makeWavJoinWriter() { return std::make_unique<WavJoinWriter>(); }

}  // namespace wexlo
