#pragma once
// Which inputs a batch runs and what each writes: FOLDER/<name>_FL.wav ... and
// FOLDER/<name>.log, <name> being the input's file name without its extension.

#include <optional>
#include <string>
#include <vector>

namespace wexlo {

// The last line of a run's log when the run made every channel and the
// encoding it was asked for; the batch writes it, so a resumed batch can
// trust it.
extern const char* const kBatchSuccessLine;

struct BatchItem {
    std::string input;
    std::string name;
    double seconds = 0.0;   // the input's length in seconds, 0 when it cannot be read
    bool finished = false;  // made by an earlier batch and unchanged since
};

struct BatchPlan {
    std::string folder;  // the output folder, without a trailing separator
    std::vector<BatchItem> items;
};

// The files named by the arguments: a file stands for itself, a folder for
// the WAV files in it (and in its subfolders when `recursive`), sorted by
// name; hidden files and the folder `skip` (the output folder) are left out.
// An argument that does not exist, or is neither a file nor a folder, is an error.
std::optional<std::vector<std::string>> expandInputs(const std::vector<std::string>& arguments, bool recursive,
                                                     const std::string& skip, std::string& error);

// One item per input; a file named twice counts once. Refuses two inputs of
// the same name and an input that a run would overwrite.
std::optional<BatchPlan> planBatch(const std::vector<std::string>& inputs, const std::string& folder,
                                   std::string& error);

std::string batchOutputPath(const BatchPlan& plan, const BatchItem& item);  // FOLDER/<name>.wav
std::string batchLogPath(const BatchPlan& plan, const BatchItem& item);     // FOLDER/<name>.log
std::string batchChannelPath(const BatchPlan& plan, const BatchItem& item, const char* tag);

// True when the six channel files are newer than the input and the log ends
// with kBatchSuccessLine.
bool isBatchItemFinished(const BatchPlan& plan, const BatchItem& item);

}  // namespace wexlo
