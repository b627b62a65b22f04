#pragma once
// Channels carried out ahead of their turn. A channel whose formula reads only
// the inputs and channels made before it, and whose file no earlier formula
// reads, is evaluated in memory as soon as what it reads is made: on a second
// thread, or on the run's own thread while it would otherwise wait. SoX is
// only started from the run's own thread, with nothing else logged while it
// runs. Each such channel's log is held and replayed at its turn (with how
// its commands ended, for the runner that watches them), so the log and the
// progress bar read exactly as if the channels had run one after the other;
// only the time they take changes: SoX makes the LFE channel while the second
// thread computes the others.
//
// A channel file made ahead stays in the run's private folder, under its own
// name, until its turn, and only then replaces the file of that name: a run
// stopped before the turn leaves the earlier file as it was. The formulas
// carried out ahead read the files made ahead there too; a formula that
// starts SoX on one of them waits for its turn, as SoX's logged command line
// would otherwise name the private folder.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formula/operands.h"
#include "project/run_context.h"

namespace wexlo {

class ChannelsAhead {
public:
    // After the formulas have been converted and the separation has run (or
    // not) and before the first channel; `separation` is how it ended.
    ChannelsAhead(RunContext& context, ChannelOutcomes::State separation);
    // Stops the second thread; a channel it is computing stops at its next block
    // when the run is cancelled, and is finished otherwise. Channel files made
    // ahead of a turn that never came (the run stopped) are removed from the
    // private folder; the files of those names outside it were never touched.
    ~ChannelsAhead();
    ChannelsAhead(const ChannelsAhead&) = delete;
    ChannelsAhead& operator=(const ChannelsAhead&) = delete;

    // At channel i's turn, in the place of its evaluation: none when the
    // channel is not carried out ahead (it is evaluated in turn, as ever);
    // otherwise waits for it (working on other channels meanwhile), replays its
    // log into the run's log, moves its file into place and gives whether the
    // channel file was made.
    std::optional<bool> finish(std::size_t channel);

private:
    enum class Step { InTurn, Waiting, Ready, Running, Done };
    struct Task;

    void work();                                      // the second thread
    Task* nextFor(bool runThread, std::size_t turn);  // under the lock
    void run(Task& task, std::unique_lock<std::mutex>& lock);
    void settle();  // under the lock: Waiting becomes Ready or InTurn

    RunContext& context_;
    // The run's names as they stand before the first channel: the tasks read
    // these, never the run's own, which its thread goes on changing. The
    // formulas and settings the tasks read from the run's state stay as they
    // are while the run lasts; its progress is each task's own.
    const WindowFields fields_;
    // The same, with the channel files in the private folder: what the tasks write and read.
    const std::optional<WindowFields> heldFields_;
    const ChannelOutcomes::State separation_;
    std::array<std::unique_ptr<Task>, 6> tasks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace wexlo
