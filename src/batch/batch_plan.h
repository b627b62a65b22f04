#pragma once
// Which inputs a batch runs and what each writes: FOLDER/<name>_FL.wav ... and
// FOLDER/<name>.log, <name> being the input's file name without its extension.
// What each run was made from is kept beside its log (batch_recipe.h).

#include <optional>
#include <string>
#include <vector>

namespace wexlo {

// The last line of a run's log when the run made every channel and the
// encoding it was asked for; the batch writes it, so a resumed batch can
// trust it.
extern const char* const kBatchSuccessLine;
// The first line of a run's log, followed by the input's path.
extern const char* const kBatchInputLine;

struct BatchItem {
    std::string input;
    std::string name;
    double seconds = 0.0;  // the input's length in seconds, 0 when it cannot be read
};

struct BatchPlan {
    std::string folder;  // the output folder, without a trailing separator
    std::vector<BatchItem> items;
};

// The files named by the arguments: a file stands for itself, a folder for
// the WAV and FLAC files in it (and in its subfolders when `recursive`),
// sorted by name. Left out of a folder: hidden files, the folder `skip` (the
// output folder), and the channel files an earlier batch made there (those
// beside a log of the batch's, so an in-place batch can be run again).
// An argument that does not exist, or is neither a file nor a folder, is an error.
std::optional<std::vector<std::string>> expandInputs(const std::vector<std::string>& arguments, bool recursive,
                                                     const std::string& skip, std::string& error);

// One item per input; a path named twice (however spelled) counts once.
// Refuses two paths of one file (a link and its target, two hard links), two
// inputs of the same name, and an input that a run would overwrite.
std::optional<BatchPlan> planBatch(const std::vector<std::string>& inputs, const std::string& folder,
                                   std::string& error);

std::string batchOutputPath(const BatchPlan& plan, const BatchItem& item);  // FOLDER/<name>.wav
std::string batchLogPath(const BatchPlan& plan, const BatchItem& item);     // FOLDER/<name>.log
std::string batchChannelPath(const BatchPlan& plan, const BatchItem& item, const char* tag);

// True when the six channel files are there, the log ends with
// kBatchSuccessLine, and the item's record of what it was made from is the
// one its input and `settings` give now.
bool isBatchItemFinished(const BatchPlan& plan, const BatchItem& item, const std::string& settings);

}  // namespace wexlo
