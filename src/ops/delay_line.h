#pragma once
// A ring of delay slots, sized once per call. Blocks are processed in runs of
// consecutive slots, so an effect's inner loop has no wrap-around test and the
// compiler can vectorise it.

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "ops/stream_frame.h"

namespace wexlo {

class DelayLine {
public:
    // Slots start as silence. A ring that reaches past the last of `count`
    // samples never returns a value inside the file: it is not kept at all,
    // every slot reads as silence, and memory stays that of one block.
    // Returns an error text when the ring cannot be allocated.
    std::optional<std::string> allocate(std::size_t slots, std::size_t count) {
        silent_ = slots >= count;
        try {
            ring_.assign(silent_ ? kBlockSamples : std::max<std::size_t>(slots, 1), 0.0f);
        } catch (const std::bad_alloc&) {
            return "the delay of " + std::to_string(slots) + " samples does not fit in memory";
        }
        position_ = 0;
        return std::nullopt;
    }

    // step(in, out, slots, n): n samples whose slots lie side by side; each slot
    // holds the value written one ring length earlier and receives the new one.
    template <class Step>
    void process(const Block& block, Step step) {
        if (silent_) {
            std::fill(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(block.count), 0.0f);
            step(block.first, block.out, ring_.data(), block.count);
            return;
        }
        std::size_t done = 0;
        while (done < block.count) {
            const std::size_t run = std::min(block.count - done, ring_.size() - position_);
            step(block.first + done, block.out + done, ring_.data() + position_, run);
            done += run;
            position_ += run;
            if (position_ == ring_.size()) position_ = 0;
        }
    }

    // The pure delay: each output is the input one ring length earlier. Moved
    // in bulk copies, so a ring of a few samples costs no more than a long one.
    void shift(const Block& block) {
        if (silent_) {
            std::fill(block.out, block.out + block.count, 0.0f);
            return;
        }
        const std::size_t size = ring_.size();
        if (block.count < size) {
            process(block, [](const float* in, float* out, float* slots, std::size_t n) {
                std::copy(slots, slots + n, out);
                std::copy(in, in + n, slots);
            });
            return;
        }
        // The ring, oldest first, then the block's own samples; its last ones stay behind.
        std::rotate(ring_.begin(), ring_.begin() + static_cast<std::ptrdiff_t>(position_), ring_.end());
        position_ = 0;
        const std::size_t carried = block.count - size;
        std::copy(ring_.begin(), ring_.end(), block.out);
        std::copy(block.first, block.first + carried, block.out + size);
        std::copy(block.first + carried, block.first + block.count, ring_.begin());
    }

private:
    std::vector<float> ring_;
    std::size_t position_ = 0;
    bool silent_ = false;
};

}  // namespace wexlo
