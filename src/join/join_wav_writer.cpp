#include <string>

#include "join/join_writer.h"
#include "wav/wave_file.h"

namespace wexlo {

namespace {

class WavJoinWriter : public JoinWriter {
public:
    bool create(const std::string& path, const JoinFormat& format) override {
        const WaveFormat wave = format.isFloat ? WaveFormat::Float(format.bits, 6, format.sampleRate, true)
                                               : WaveFormat::Pcm(format.bits, 6, format.sampleRate, true);
        file_.SetFormat(wave);
        file_.SetChannelMask(format.channelMask);
        return file_.CreateOutput(path) || fail();
    }

    bool write(const std::array<std::vector<float>, 6>& planes, std::size_t count) override {
        const float* const pointers[6] = {planes[0].data(), planes[1].data(), planes[2].data(),
                                          planes[3].data(), planes[4].data(), planes[5].data()};
        return file_.WriteFrames(pointers, count) || fail();
    }

    bool finish() override { return file_.Close() || fail(); }

    const std::string& error() const override { return error_; }

private:
    bool fail() {
        const char* why = file_.LastError();
        error_ = why != nullptr ? why : "Couldn't write samples";
        return false;
    }

    WaveFile file_;
    std::string error_;
};

}  // namespace

std::unique_ptr<JoinWriter> makeWavJoinWriter() { return std::make_unique<WavJoinWriter>(); }

}  // namespace wexlo
