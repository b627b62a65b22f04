// Runs every committed fuzz seed through the fuzz target's entry function, so
// that the layouts it was seeded with (and any crash once found) stay covered.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "riff_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace wexlo::testing {
namespace {

TEST(FuzzSeeds, AllRunCleanly) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(WEXLO_FUZZ_SEEDS)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes bytes = ReadBytesFrom(entry.path().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "no seeds found in " << WEXLO_FUZZ_SEEDS;
}

}  // namespace
}  // namespace wexlo::testing
