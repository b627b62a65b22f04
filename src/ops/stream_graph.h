#pragma once
// Several operator jobs carried out together, block by block, with no files
// between them. A job's result lives one block at a time and is quantized
// exactly as writing it to a file of its format and reading it back would,
// so the last job's file has the bits a chain of files would have given it.
// Only that file is written; every operand file is read once, however many
// jobs use it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/stream_frame.h"
#include "project/run_context.h"
#include "wav/wave_file.h"

namespace wexlo {

class StreamGraph {
public:
    using Node = std::size_t;

    StreamGraph();
    ~StreamGraph();
    StreamGraph(const StreamGraph&) = delete;
    StreamGraph& operator=(const StreamGraph&) = delete;

    // A file operand; the same path gives the same node.
    Node addFile(const std::string& path);
    // A job over earlier nodes. The last job added is the one whose result is written.
    Node addJob(StreamJob job, Node first, std::optional<Node> second);

    // Called before the graph logs a failure of the job `job` (the n-th added,
    // counting jobs only), so the caller can first log what comes before it;
    // `streaming` when the job had opened its files and begun its blocks.
    std::function<void(std::size_t job, bool streaming)> beforeFailureOf;
    // Called once the files are open and the output is created, before the first block.
    std::function<void()> started;
    // Called after each block with the share of the output written (0 to 1).
    std::function<void(double share)> progress;

    // Opens the files and sets up the jobs in the order they were added, then
    // streams every block through them and writes the last job's result to
    // `output` (under a staging name, renamed when complete). Failures are
    // logged in the words of the file-by-file operations.
    bool run(RunContext& context, const std::string& output);

private:
    struct Entry;
    bool open(RunContext& context);
    bool readFile(RunContext& context, Entry& entry, std::size_t count);
    void failAt(RunContext& context, std::size_t job, bool streaming, const std::string& line);

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<unsigned char> raw_;  // the quantizing round trip's stored samples
};

}  // namespace wexlo
