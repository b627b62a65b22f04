/*
 * Runs a list of operator jobs over blocks of kBlockSamples, each job reading the blocks its
 * operands have just filled. addFile and addJob append to entries_ and hand out the index as the
 * node, so operands stand before their users and one forward pass per block is enough. run first
 * calls open, which opens the files, fixes each job's format and length and sizes raw_, then
 * streams and writes the last entry's values. Failures of inputs and set-up go through failAt,
 * those of the output through LogWithPreamble, so that beforeFailureOf is called ahead of the
 * logged line.
 */
#include "ops/stream_graph.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "wav/sample_blocks.h"

namespace wexlo {
namespace {

// Job indexes start at 0, so the largest value marks a file that no job reads yet.
constexpr std::size_t kNoJob = std::numeric_limits<std::size_t>::max();

// Passes everything on, and calls `before` once ahead of the first line.
class LogWithPreamble : public RunLog {
public:
    LogWithPreamble(RunLog& inner, std::function<void()> before) : inner_(inner), before_(std::move(before)) {}
    void appendLine(const std::string& text) override {
        // The exchange empties before_ before the call, so later lines skip it, even one logged
        // from within the callback.
        if (before_) std::exchange(before_, nullptr)();
        inner_.appendLine(text);
    }
    void setProgressRange() override { inner_.setProgressRange(); }
    void setProgress(int position) override { inner_.setProgress(position); }

private:
    RunLog& inner_;
    std::function<void()> before_;
};

}  // namespace

// One node, a file or a job as isFile tells; the members of the other kind keep their defaults.
// format, length and values serve both, so a job reads an operand alike whether it comes from disk
// or from an earlier job.
struct StreamGraph::Entry {
    bool isFile = false;
    // A file operand.
    std::string path;
    WaveFile file;
    std::uint64_t unread = 0;
    std::size_t firstUser = kNoJob;  // the first job that reads it
    // A job.
    StreamJob job;
    Node first = 0;
    std::optional<Node> second;
    std::size_t jobIndex = 0;
    SampleKind stored = SampleKind::None;  // how a file of its result would store it
    // Both.
    WaveFormat format;  // of the file, or of the file the job's result would be
    std::uint64_t length = 0;
    std::vector<float> values;  // the current block
};

StreamGraph::StreamGraph() = default;
StreamGraph::~StreamGraph() = default;

StreamGraph::Node StreamGraph::addFile(const std::string& path) {
    // Sharing the node also shares the WaveFile and its read position, so jobs that use one path
    // see the same block instead of each advancing the file.
    for (Node n = 0; n < entries_.size(); ++n) {
        if (entries_[n]->isFile && entries_[n]->path == path) return n;
    }
    auto entry = std::make_unique<Entry>();
    entry->isFile = true;
    entry->path = path;
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

StreamGraph::Node StreamGraph::addJob(StreamJob job, Node first, std::optional<Node> second) {
    std::size_t jobs = 0;
    for (const auto& entry : entries_) jobs += entry->isFile ? 0 : 1;
    auto entry = std::make_unique<Entry>();
    entry->job = std::move(job);
    entry->first = first;
    entry->second = second;
    entry->jobIndex = jobs;
    for (std::optional<Node> operand : {std::optional<Node>(first), second}) {
        if (!operand) continue;
        // at() throws std::out_of_range for a node not added yet, which keeps operands ahead of
        // the job that uses them.
        Entry& used = *entries_.at(*operand);
        // Only the first job to use a file claims it; readFile reports a read failure under that
        // job's index.
        if (used.isFile && used.firstUser == kNoJob) used.firstUser = jobs;
    }
    entries_.push_back(std::move(entry));
    return entries_.size() - 1;
}

void StreamGraph::failAt(RunContext& context, std::size_t job, bool streaming, const std::string& line) {
    if (beforeFailureOf) beforeFailureOf(job, streaming);
    context.log.appendLine(line);
}

// In the order of the jobs, as the file-by-file operations would meet them:
// each job's first and second file, then its own set-up.
bool StreamGraph::open(RunContext& context) {
    std::size_t widest = 0;
    for (const auto& owned : entries_) {
        Entry& entry = *owned;
        entry.values.assign(kBlockSamples, 0.0f);
        if (entry.isFile) continue;
        for (std::optional<Node> operand : {std::optional<Node>(entry.first), entry.second}) {
            if (!operand) continue;
            Entry& file = *entries_[*operand];
            // A job operand was completed earlier in this loop, and a file shared with an earlier
            // job is already open; opening it again would be wasted work.
            if (!file.isFile || file.file.isInput()) continue;
            if (auto problem = openInput(file.file, file.path)) {
                failAt(context, entry.jobIndex, false, *problem);
                return false;
            }
            file.format = file.file.format();
            file.length = file.unread = file.file.SampleCount64();
        }
        const Entry& first = *entries_[entry.first];
        // The longer operand decides: 20000 and 12000 samples give 20000, the shorter one being
        // padded with zeros. The format below comes from the first operand alone.
        entry.length = std::max(first.length, entry.second ? entries_[*entry.second]->length : 0);
        entry.format = OutputFormatOf(first.format);
        entry.stored = KindOf(entry.format);
        widest = std::max(widest, SampleBytes(entry.stored));
        if (entry.job.setUp) {
            if (auto error = entry.job.setUp(first.format.sampleRate, entry.length)) {
                failAt(context, entry.jobIndex, false, "Cannot process " + entry.job.firstInput + ": " + *error);
                return false;
            }
        }
    }
    // One buffer serves all jobs in turn, so it is sized for the widest sample: at 3 bytes, 3 *
    // 16384 = 49152 bytes.
    raw_.assign(widest * kBlockSamples, 0);
    return true;
}

bool StreamGraph::readFile(RunContext& context, Entry& entry, std::size_t count) {
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(entry.unread, count));
    // The tail is cleared because values still holds the previous block. With 100 samples unread
    // and a count of 16384, 100 are read and the other 16284 are silence; an exhausted file gives
    // a whole block of silence and is not read.
    std::fill(entry.values.begin() + static_cast<std::ptrdiff_t>(available), entry.values.end(), 0.0f);
    entry.unread -= available;
    errno = 0;
    if (available == 0 || entry.file.ReadValues(entry.values.data(), available)) return true;
    failAt(context, entry.firstUser, true, "Cannot read " + entry.path + ": " + reasonOf(entry.file, errno));
    return false;
}

bool StreamGraph::run(RunContext& context, const std::string& output) {
    // The last entry is the one written, so an empty graph or one ending in a file has no result
    // to give.
    if (entries_.empty() || entries_.back()->isFile) return false;
    if (!open(context)) return false;
    Entry& root = *entries_.back();

    // The output's own failures are logged after what comes before the last job.
    bool streaming = false;
    // streaming is captured by reference, so the callback sees its value at the time of the
    // failure: false while the output is being created, true from then on.
    LogWithPreamble outputLog(context.log, [this, &root, &streaming] {
        if (beforeFailureOf) beforeFailureOf(root.jobIndex, streaming);
    });
    RunContext outputContext{context.state,  context.fields,       outputLog, context.messages, context.commands,
                             context.cancel, context.privateFolder};
    StagedOutput out(outputContext, output);
    // Given the first operand's format, not root.format, since create expects the format of an
    // input.
    if (!out.create(entries_[root.first]->format)) return false;

    streaming = true;
    if (started) started();
    const std::uint64_t total = root.length;
    // A total of 0 skips the loop, so an output without samples is still committed and progress is
    // never called.
    for (std::uint64_t done = 0; done < total;) {
        // Returning here leaves out uncommitted, and its destructor removes the unfinished file.
        if (context.cancelled()) return false;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(total - done, kBlockSamples));
        for (const auto& owned : entries_) {
            Entry& entry = *owned;
            if (entry.isFile) {
                if (!readFile(context, entry, count)) return false;
                continue;
            }
            // A job's own file ends at its length: past it, its operands' values count as silence.
            const std::size_t own =
                entry.length > done ? static_cast<std::size_t>(std::min<std::uint64_t>(entry.length - done, count)) : 0;
            // For a job of 20000 samples in a longer graph, the second block has done = 16384 and
            // own = 3616. Once done passes the length, own is 0 and process is not called.
            if (own > 0) {
                const float* second = entry.second ? entries_[*entry.second]->values.data() : nullptr;
                entry.job.process({entries_[entry.first]->values.data(), second, entry.values.data(), own});
                // The root is left out because writing the output stores its samples anyway. When
                // QuantizeInPlace returns false, the block goes through raw_ in the stored form
                // and back.
                if (&entry != &root && !sample_blocks::QuantizeInPlace(entry.stored, entry.values.data(), own)) {
                    sample_blocks::FromValues(entry.stored, entry.values.data(), raw_.data(), own);
                    sample_blocks::ToValues(entry.stored, raw_.data(), entry.values.data(), own);
                }
            }
            std::fill(entry.values.begin() + static_cast<std::ptrdiff_t>(own), entry.values.end(), 0.0f);
        }
        if (!out.write(root.values.data(), count)) return false;
        done += count;
        if (progress) progress(static_cast<double>(done) / static_cast<double>(total));
    }
    for (const auto& entry : entries_) {
        if (entry->isFile) entry->file.Close();
    }
    return out.commit();
}

}  // namespace wexlo
