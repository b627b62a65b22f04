// Feeds arbitrary bytes to OpenInput and reads every sample, through the block
// path and the per-sample path side by side; the two must agree bit for bit.
// Then writes the same bytes, taken as float values, through both write paths.
// Also built without libFuzzer by the seed regression test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "wav/byte_source.h"
#include "wav/wave_file.h"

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
    Require(block.SampleCount() <= size);

    // A few samples past the data chunk too: reads run on into what follows, then fail.
    const std::size_t total = block.SampleCount() + 3;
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadBothWays(data, size);
    WriteBothWays(data, size);
    return 0;
}
