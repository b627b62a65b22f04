#include <cerrno>
#include <bit>
#include <cstring>
#include <string>

#include "join/join_mark.h"
#include "join/join_writer.h"
#include "wav/sample_convert.h"
#include "wav/wave_file.h"

namespace wexlo {

namespace {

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
        namespace sc = sample_convert;
        const std::size_t width = samples_.bits / 8;
        bytes_.resize(count * 6 * width);
        unsigned char* at = bytes_.data();
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t c = 0; c < 6; ++c, at += width) {
                if (samples_.isFloat) {
                    const double value = block.reals[c][i];
                    if (width == 4) sc::StoreFloat(at, static_cast<float>(value));
                    else {
                        const auto bits = std::bit_cast<std::uint64_t>(value);
                        sc::StoreU32(at, static_cast<std::uint32_t>(bits));
                        sc::StoreU32(at + 4, static_cast<std::uint32_t>(bits >> 32));
                    }
                    continue;
                }
                const std::int32_t value = block.ints[c][i];
                switch (width) {
                    case 1: at[0] = static_cast<unsigned char>(value + 128); break;
                    case 2: sc::StoreWord(at, static_cast<std::int16_t>(value)); break;
                    case 3: sc::StoreInt24(at, value); break;
                    default: sc::StoreInt32(at, value); break;
                }
            }
        }
        return file_.WriteBytes(bytes_.data(), bytes_.size()) || fail();
    }

    bool finish() override {
        if (!file_.Close()) return fail();
        if (!appendWavJoinMark(path_)) {
            error_ = std::string("Couldn't write samples: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    const std::string& error() const override { return error_; }

private:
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
