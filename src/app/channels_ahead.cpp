#include "app/channels_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/lone_operand.h"
#include "base/file_checks.h"
#include "base/paths.h"
#include "base/replace_file.h"
#include "formula/evaluation_plan.h"
#include "formula/memory_evaluation.h"
#include "formula/operator_table.h"
#include "project/channels.h"

namespace wexlo {
namespace {

// A channel's log, held until its turn.
class HeldLog : public RunLog {
public:
    struct Event {
        enum class Kind { Line, Range, Position, CommandEnded } kind;
        std::string text;  // the line, or the command line
        int position = 0;
        CommandResult result;
    };

    void appendLine(const std::string& text) override { events.push_back({Event::Kind::Line, text, 0, {}}); }
    void setProgressRange() override { events.push_back({Event::Kind::Range, {}, 0, {}}); }
    void setProgress(int position) override { events.push_back({Event::Kind::Position, {}, position, {}}); }

    void replayInto(RunLog& log, CommandRunner& commands) const {
        for (const Event& event : events) {
            switch (event.kind) {
                case Event::Kind::Line: log.appendLine(event.text); break;
                case Event::Kind::Range: log.setProgressRange(); break;
                case Event::Kind::Position: log.setProgress(event.position); break;
                case Event::Kind::CommandEnded: commands.ranEarlier(event.text, event.result); break;
            }
        }
    }

    std::vector<Event> events;
};

// Carries a channel's commands out at once, and holds how each ended for its turn.
class HeldCommands : public CommandRunner {
public:
    HeldCommands(CommandRunner& carrier, HeldLog& log) : carrier_(carrier), log_(log) {}
    CommandResult run(const std::string& commandLine) override {
        CommandResult result = carrier_.run(commandLine);
        log_.events.push_back({HeldLog::Event::Kind::CommandEnded, commandLine, 0, result});
        return result;
    }

private:
    CommandRunner& carrier_;
    HeldLog& log_;
};

// The run's names with the channel files moved into a folder of their own in
// the private folder, each keeping its file name: the operators log names
// without folders, and a file there is staged where the channel file itself
// would be, so the log reads the same. The inputs stay where they are. None
// when that folder cannot be made: then nothing is carried out ahead.
std::optional<WindowFields> heldInPrivateFolder(const RunContext& context) {
    if (context.privateFolder == nullptr) return std::nullopt;
    const std::string folder = context.privateFolder->file("ahead");
    if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
    WindowFields held = context.fields;
    held.outputPath = folder + kDirectorySeparator + fileNamePart(stripExtension(context.fields.outputPath)) + ".wav";
    deriveOutputNames(held);
    return held;
}

}  // namespace

struct ChannelsAhead::Task {
    std::size_t channel = 0;
    Step step = Step::InTurn;
    std::array<bool, 6> reads{};  // the channels whose files its formula reads
    // Its formula has an operation that needs files (SoX's low-pass): an
    // outside program, which only the run's thread starts.
    bool needsRunThread = false;
    bool readByLowPass = false;  // a formula that starts SoX reads it: done first
    float progressStart = 0.0f;  // the progress range of its turn
    float progressEnd = 0.0f;
    std::optional<EvaluationPlan> plan;
    // What its evaluation left.
    HeldLog log;
    bool made = false;
    bool replayed = false;
    RunProgress progress;
};

ChannelsAhead::ChannelsAhead(RunContext& context, ChannelOutcomes::State separation)
    : context_(context), fields_(context.fields), heldFields_(heldInPrivateFolder(context)), separation_(separation) {
    const ProjectState& state = context.state;
    // The progress range each channel's turn will have, as the run's loop computes it.
    float done = context.progress.operatorsDone;
    float end = context.progress.channelProgressEnd;
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelInfo& channel = kChannels[i];
        auto task = std::make_unique<Task>();
        task->channel = i;
        done += static_cast<float>(state.*channel.operatorCount);
        const bool lone = isLoneOperand(state, channel);
        if (!lone) {
            task->progressStart = end;
            end = context.progress.endAfter(done);
            task->progressEnd = end;
        }
        const std::string& polish = state.*channel.polish;
        task->reads = primedOperandsIn(polish);
        bool ahead = heldFields_ && !context.fileByFile && !lone && !(state.*channel.formula).empty();
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            // Only channels made before it in this run, and carried out ahead themselves.
            if (task->reads[c]) ahead = ahead && c < i && tasks_[c]->step == Step::Waiting;
        }
        // A formula before it that reads its file must read the one from before this run.
        for (std::size_t k = 0; k < i; ++k) ahead = ahead && !tasks_[k]->reads[i];
        task->needsRunThread = anyOperationNeedsFiles(polish);
        // SoX's command line names the files it reads: one made ahead still lies
        // in the private folder, which would show in the log. Such a formula
        // waits for its turn.
        for (std::size_t c = 0; c < kChannels.size(); ++c) ahead = ahead && !(task->needsRunThread && task->reads[c]);
        task->step = ahead ? Step::Waiting : Step::InTurn;
        tasks_[i] = std::move(task);
    }
    // What a low-pass reads is made first, so that SoX can start early.
    bool workerHasWork = false;
    for (const auto& task : tasks_) {
        if (task->step != Step::Waiting) continue;
        workerHasWork = workerHasWork || !task->needsRunThread;
        if (!task->needsRunThread) continue;
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            if (task->reads[c]) tasks_[c]->readByLowPass = true;
        }
    }
    if (!workerHasWork) return;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No second thread to be had: the run's own thread carries out every channel itself.
    }
}

ChannelsAhead::~ChannelsAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (worker_.joinable()) worker_.join();
    // A run that stopped early shows only the channels before it in its log:
    // a file made ahead of a turn that never came goes with the unfinished ones.
    for (const auto& task : tasks_) {
        if (task->step == Step::Done && task->made && !task->replayed) {
            ::unlink(((*heldFields_).*kChannels[task->channel].outputName).c_str());
        }
    }
}

// A waiting channel is ready once every channel it reads is made; when one
// of them failed or is left to its turn, so is this one.
void ChannelsAhead::settle() {
    for (const auto& owned : tasks_) {
        Task& task = *owned;
        if (task.step != Step::Waiting) continue;
        bool readable = true;
        bool waiting = false;
        ChannelOutcomes outcomes;
        outcomes.separation = separation_;
        for (std::size_t c = 0; c < kChannels.size(); ++c) {
            if (!task.reads[c]) continue;
            const Task& read = *tasks_[c];
            if (read.step == Step::InTurn || (read.step == Step::Done && !read.made)) readable = false;
            if (read.step != Step::Done) waiting = true;
            outcomes.state[c] = ChannelOutcomes::State::Made;
        }
        if (!readable) {
            task.step = Step::InTurn;
            continue;
        }
        if (waiting) continue;
        const ChannelInfo& channel = kChannels[task.channel];
        const ProjectState& state = context_.state;
        WindowFields fields = *heldFields_;
        RunContext planning{
            context_.state,        fields, task.log, context_.messages, context_.commands, context_.cancel,
            context_.privateFolder};
        task.plan =
            planEvaluation(planning, state.*channel.polish, state.*channel.operatorCount, channel.tag, &outcomes);
        task.step = task.plan ? Step::Ready : Step::InTurn;
    }
}

ChannelsAhead::Task* ChannelsAhead::nextFor(bool runThread, std::size_t turn) {
    if (stopping_) return nullptr;
    settle();
    // The run's own thread starts SoX first, as it runs beside everything
    // else; then takes the channel whose turn it is (`turn`). Otherwise what a
    // low-pass reads comes first, then the channels in order.
    if (runThread) {
        for (const auto& task : tasks_) {
            if (task->step == Step::Ready && task->needsRunThread) return task.get();
        }
        if (tasks_[turn]->step == Step::Ready) return tasks_[turn].get();
    }
    Task* best = nullptr;
    for (const auto& owned : tasks_) {
        Task& task = *owned;
        if (task.step != Step::Ready || task.needsRunThread) continue;
        if (best == nullptr || (task.readByLowPass && !best->readByLowPass)) best = &task;
    }
    return best;
}

void ChannelsAhead::run(Task& task, std::unique_lock<std::mutex>& lock) {
    task.step = Step::Running;
    lock.unlock();
    const ChannelInfo& channel = kChannels[task.channel];
    WindowFields fields = *heldFields_;
    // Only the run's own thread gets here with a formula that starts SoX.
    HeldCommands commands(context_.commands.carrier(), task.log);
    RunContext context{context_.state,        fields, task.log, context_.messages, commands, context_.cancel,
                       context_.privateFolder};
    context.progress.channelProgressStart = task.progressStart;
    context.progress.channelProgressEnd = task.progressEnd;
    ChannelOutcomes outcomes;
    outcomes.separation = separation_;
    for (std::size_t c = 0; c < kChannels.size(); ++c) {
        if (task.reads[c]) outcomes.state[c] = ChannelOutcomes::State::Made;
    }
    const bool made = evaluateInMemory(context, *task.plan, context_.state.*channel.operatorCount, &outcomes);
    lock.lock();
    task.made = made;
    task.progress = context.progress;
    task.step = Step::Done;
    changed_.notify_all();
}

void ChannelsAhead::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (Task* task = nextFor(false, 0)) {
            run(*task, lock);
            continue;
        }
        changed_.wait(lock);
    }
}

std::optional<bool> ChannelsAhead::finish(std::size_t channel) {
    std::unique_lock<std::mutex> lock(mutex_);
    Task& task = *tasks_[channel];
    settle();
    while (task.step != Step::Done) {
        if (task.step == Step::InTurn) return std::nullopt;
        if (context_.cancelled()) break;
        if (Task* next = nextFor(true, channel)) {
            run(*next, lock);
            continue;
        }
        changed_.wait(lock);
    }
    // A run stopped before this turn never reaches this channel, made or not.
    if (context_.cancelled()) return false;
    task.log.replayInto(context_.log, context_.commands);
    task.replayed = true;
    context_.progress.stepProgressEnd = task.progress.stepProgressEnd;
    context_.progress.channelProgressStart = task.progress.channelProgressStart;
    if (!task.made) return false;
    // Its turn has come: the file takes its place beside the others. A formula
    // carried out ahead may still read it in the private folder, so it stays
    // there too, as a second name of the same file (a copy where the file
    // system has no such names) until the folder goes.
    const std::string& held = (*heldFields_).*kChannels[channel].outputName;
    const std::string& target = fields_.*kChannels[channel].outputName;
    if (held == target) return true;
    const std::string placed = context_.stagingPath(held);
    ::unlink(placed.c_str());
    std::error_code copyError;
    const bool ready = ::link(held.c_str(), placed.c_str()) == 0 || std::filesystem::copy_file(held, placed, copyError);
    if (!ready || !moveIntoPlace(placed, target)) {
        const int error = copyError ? copyError.value() : errno;
        context_.log.appendLine("Cannot write " + target + ": cannot rename the finished file: " + systemReason(error));
        ::unlink(placed.c_str());
        return false;
    }
    return true;
}

}  // namespace wexlo
