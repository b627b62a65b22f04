// Feeds arbitrary bytes to OpenInput and reads every sample, through the block
// path and the per-sample path side by side; the two must agree bit for bit.
// Then writes the same bytes, taken as float values, through both write paths
// and as frames, and checks that the header an output of the input's format
// gets reads back as that format. Also built without libFuzzer by the seed
// regression test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "wav/byte_source.h"
#include "wav/wave_file.h"
#include "wav/wave_header.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Open(wexlo::WaveFile& file, const std::uint8_t* data, std::size_t size) {
    return file.OpenInput(std::make_unique<wexlo::MemorySource>(data, size));
}

void ReadBothWays(const std::uint8_t* data, std::size_t size) {
    wexlo::WaveFile block;
    wexlo::WaveFile single;
    const bool opened = Open(block, data, size);
    Require(Open(single, data, size) == opened);
    if (!opened) {
        Require(block.LastError() != nullptr && !block.isInput());
        return;
    }
    // Nothing the file claims may exceed what it holds.
    Require(block.dataLength() <= size);
    Require(block.SampleCount64() <= size);
    Require(block.FrameCount64() <= size);
    Require(block.sampleKind() != wexlo::SampleKind::None);

    // A few samples past the data chunk too: reads run on into what follows, then fail.
    const std::size_t total = static_cast<std::size_t>(block.SampleCount64()) + 3;
    constexpr std::size_t kBlock = 61;  // odd, so blocks end mid-frame and mid-file
    std::vector<float> values(kBlock);
    for (std::size_t done = 0; done < total; done += kBlock) {
        const std::size_t count = total - done < kBlock ? total - done : kBlock;
        const bool blockOk = block.ReadValues(values.data(), count);
        bool singleOk = true;
        for (std::size_t i = 0; i < count; ++i) {
            float value = 1.0f;
            singleOk = single.ReadValue(value) && singleOk;
            Require(Bits(value) == Bits(values[i]));
        }
        Require(blockOk == singleOk);
    }
}

void WriteBothWays(const std::uint8_t* data, std::size_t size) {
    wexlo::WaveFile input;
    if (!Open(input, data, size)) return;
    const std::size_t count = size / sizeof(float);
    std::vector<float> values(count);
    if (count > 0) std::memcpy(values.data(), data, count * sizeof(float));
    wexlo::WaveFile block;
    wexlo::WaveFile single;
    block.TakeFormatFrom(input);
    single.TakeFormatFrom(input);
    if (!block.CreateOutput("/dev/null") || !single.CreateOutput("/dev/null")) return;
    const bool blockOk = block.WriteValues(values.data(), count);
    bool singleOk = true;
    for (float value : values) singleOk = single.WriteValue(value) && singleOk;
    Require(blockOk == singleOk);
    Require(block.dataLength() == single.dataLength());
    Require(block.headerDirty() == single.headerDirty());

    // The same values as frames, one plane per channel.
    const std::size_t channels = block.channels();
    if (channels == 0 || channels > 64) return;
    wexlo::WaveFile frames;
    frames.TakeFormatFrom(input);
    if (!frames.CreateOutput("/dev/null")) return;
    const std::size_t frameCount = count / channels;
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frameCount));
    std::vector<const float*> pointers;
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t i = 0; i < frameCount; ++i) planes[c][i] = values[i * channels + c];
        pointers.push_back(planes[c].data());
    }
    Require(blockOk && frames.WriteFrames(pointers.data(), frameCount));
    Require(frames.dataLength() == frameCount * channels * wexlo::SampleBytes(frames.sampleKind()));
}

// The header an output of the input's format gets, for a data length taken
// from the input, reads back as that format and that length.
void HeaderReadsBack(const std::uint8_t* data, std::size_t size) {
    wexlo::WaveFile input;
    if (!Open(input, data, size)) return;
    wexlo::WaveFile output;
    output.TakeFormatFrom(input);
    if (output.sampleKind() == wexlo::SampleKind::None) return;
    // Only an extensible header has room for a mask.
    if (output.formatTag() == wexlo::kTagExtensible) output.SetChannelMask(input.channelMask());
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < size && i < 8; ++i) length = length << 8 | data[size - 1 - i];
    length %= std::uint64_t{1} << 40;
    const bool rf64 = wexlo::NeedsRf64(output.format(), length);
    if (!rf64) length %= 4096;  // small enough to append
    std::vector<unsigned char> file = wexlo::BuildHeader(output.format(), length);
    const std::size_t header = file.size();
    file.resize(header + (rf64 ? 64 : length));
    wexlo::WaveFile back;
    Require(back.OpenInput(std::make_unique<wexlo::MemorySource>(file.data(), file.size())));
    Require(back.format() == output.format());
    Require(back.dataLength() == (rf64 ? 64 : length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadBothWays(data, size);
    WriteBothWays(data, size);
    HeaderReadsBack(data, size);
    return 0;
}
