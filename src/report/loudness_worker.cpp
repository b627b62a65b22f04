/*
 * Passes one block at a time from the caller to a worker thread and back, with `pending_` as the
 * token: post() sets it, loop() clears it once the block is measured, and wait() sleeps until
 * then. One condition variable serves both directions, so each side rechecks its own condition on
 * waking.
 */
#include "report/loudness_worker.h"

namespace wexlo {

LoudnessWorker::LoudnessWorker(GatedLoudness& set, GatedLoudness* source)
    : set_(set), source_(source), thread_([this] { loop(); }) {}

// A block posted but not yet measured is still measured before the join, so its buffers must live
// until then.
LoudnessWorker::~LoudnessWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LoudnessWorker::post(const float* const* set, const float* const* source, std::size_t frames) {
    {
        std::lock_guard lock(mutex_);
        setBlock_ = set;
        sourceBlock_ = source;
        frames_ = frames;
        pending_ = true;
    }
    changed_.notify_all();
}

void LoudnessWorker::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
}

void LoudnessWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;  // stopping, nothing left to measure
        // The block is the caller's until pending_ is cleared; the meters are ours.
        const float* const* set = setBlock_;
        const float* const* source = sourceBlock_;
        const std::size_t frames = frames_;
        lock.unlock();
        set_.add(set, frames);
        if (source_ != nullptr && source != nullptr) source_->add(source, frames);
        lock.lock();
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace wexlo
