/*
 * Turns the given files and folders into a list of work items, and tells which items an earlier
 * run has already finished. expandInputs flattens folders into file paths; planBatch then gives
 * each path a name and refuses clashes. Outputs are named from the plan's folder and the item's
 * name, and isBatchItemFinished looks for them under those same names. The log ties runs together:
 * its first line keeps a batch's own channel files from being taken as inputs, and its last line
 * marks success.
 */
#include "batch/batch_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "batch/batch_recipe.h"
#include "project/channels.h"
#include "wav/wave_file.h"

namespace wexlo {

// Compared whole with a log's last line, while kBatchInputLine need only begin the first. Changing
// either text makes logs already on disk unrecognised.
const char* const kBatchSuccessLine = "Result: succeeded";
const char* const kBatchInputLine = "Input: ";

namespace fs = std::filesystem;

namespace {

// Applies only to files found inside folders; a file given by name is taken whatever its
// extension.
bool isAudioName(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".wav" || extension == ".flac";
}

// A channel file an earlier batch wrote into this folder: <name>_FL.wav ...
// beside <name>.log, a log whose first line the batch wrote.
bool isBatchChannelFile(const fs::path& path) {
    const std::string file = path.filename().string();
    for (const ChannelInfo& channel : kChannels) {
        const std::string ending = std::string(channel.tag) + ".wav";
        // The name must be longer than the ending, so that something is left to name the log.
        if (file.size() <= ending.size() || file.compare(file.size() - ending.size(), ending.size(), ending) != 0) {
            continue;
        }
        // For song_FL.wav this opens song.log beside it. Without that log, or with another first
        // line, the file stays an ordinary input.
        std::ifstream log(path.parent_path() / (file.substr(0, file.size() - ending.size()) + ".log"));
        std::string first;
        return std::getline(log, first) && first.rfind(kBatchInputLine, 0) == 0;
    }
    return false;
}

// Dot names include the private folders, staging files and lock files that runs make.
bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// The same file or folder, however it is spelled; false when either is missing.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// Appends this folder's files in sorted order, then those of each subfolder, so the result does
// not depend on the order of the listing. A folder that cannot be opened adds nothing.
void addFolder(const fs::path& folder, bool recursive, const std::string& skip, std::vector<std::string>& out) {
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (isHidden(entry.path())) continue;
        std::error_code typeError;
        if (entry.is_directory(typeError)) {
            // `skip` is tested only against subfolders: a folder given as an argument is searched
            // even when it is that one.
            if (recursive && !(!skip.empty() && sameFile(entry.path(), skip))) folders.push_back(entry.path());
        } else if (entry.is_regular_file(typeError) && isAudioName(entry.path()) && !isBatchChannelFile(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& file : files) out.push_back(file.string());
    for (const fs::path& sub : folders) addFolder(sub, recursive, skip, out);
}

// Gives 0.0 when the file cannot be opened or has no positive sample rate, so a length of zero can
// also mean unknown.
double lengthInSeconds(const std::string& path) {
    WaveFile file;
    if (!file.OpenInput(path)) return 0.0;
    const double rate = static_cast<double>(file.SampleRate());
    const double seconds = rate > 0 ? static_cast<double>(file.FrameCount()) / rate : 0.0;
    file.Close();
    return seconds;
}

// The last line that is not empty; a missing or empty file gives the empty text, which never
// equals the success line.
std::string lastLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        if (!line.empty()) last = line;
    }
    return last;
}

using FileIdentity = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target have the same identity.
std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// The first argument that is neither file nor folder ends the whole expansion. A folder without
// audio files is no error and adds nothing.
std::optional<std::vector<std::string>> expandInputs(const std::vector<std::string>& arguments, bool recursive,
                                                     const std::string& skip, std::string& error) {
    std::vector<std::string> inputs;
    for (const std::string& argument : arguments) {
        std::error_code statusError;
        const fs::file_status status = fs::status(argument, statusError);
        if (fs::is_directory(status)) {
            addFolder(argument, recursive, skip, inputs);
        } else if (fs::is_regular_file(status)) {
            inputs.push_back(argument);
        } else {
            error = fs::exists(status) ? argument + " is neither a file nor a folder" : argument + " was not found";
            return std::nullopt;
        }
    }
    return inputs;
}

std::optional<BatchPlan> planBatch(const std::vector<std::string>& inputs, const std::string& folder,
                                   std::string& error) {
    BatchPlan plan;
    plan.folder = folder;
    while (plan.folder.size() > 1 && plan.folder.back() == '/') plan.folder.pop_back();
    if (plan.folder.empty()) plan.folder = ".";

    std::map<std::string, std::string> byName;       // name -> the input that has it
    std::map<FileIdentity, std::string> inputFiles;  // every input file -> its path
    for (const std::string& input : inputs) {
        // An input that cannot be examined skips the duplicate check but still becomes an item.
        if (const auto identity = identityOf(input)) {
            const auto [at, added] = inputFiles.emplace(*identity, input);
            if (!added) {
                // a/x.wav and a/./x.wav normalise alike, so the repeat is dropped quietly. A hard
                // or symbolic link has another path to the same file and is refused.
                if (fs::path(at->second).lexically_normal() == fs::path(input).lexically_normal()) continue;
                error = at->second + " and " + input + " are the same file; give it once";
                return std::nullopt;
            }
        }
        BatchItem item;
        item.input = input;
        item.name = fs::path(input).stem().string();
        // The stem of "..wav" is ".", which would make a poor output name, so the whole file name
        // is used.
        if (item.name.empty() || item.name == "." || item.name == "..") item.name = fs::path(input).filename().string();
        // The folder and extension are gone from the name, so a/song.wav and b/song.flac clash
        // here.
        const auto [at, added] = byName.emplace(item.name, input);
        if (!added) {
            error = at->second + " and " + input + " would both write " + plan.folder + "/" + item.name +
                    "_*.wav; rename one of them";
            return std::nullopt;
        }
        plan.items.push_back(std::move(item));
    }

    // No run may write over an input: the channel files, the log and the
    // encoder's files of every item are checked against every input.
    for (const BatchItem& item : plan.items) {
        std::vector<std::string> written{batchLogPath(plan, item), batchRecipePath(plan, item),
                                         plan.folder + "/" + item.name + ".ac3",
                                         plan.folder + "/" + item.name + ".mux"};
        for (const ChannelInfo& channel : kChannels) written.push_back(batchChannelPath(plan, item, channel.tag));
        for (const std::string& path : written) {
            const auto identity = identityOf(path);
            // An output that does not exist yet has no identity and cannot be an input. One that
            // is a link to an input is caught, since identities are compared and not spellings.
            const auto hit = identity ? inputFiles.find(*identity) : inputFiles.end();
            if (hit != inputFiles.end()) {
                error = "the run of " + item.input + " would overwrite the input " + hit->second;
                return std::nullopt;
            }
        }
    }

    // Opens every input, so it waits until the plan can no longer be refused.
    for (BatchItem& item : plan.items) item.seconds = lengthInSeconds(item.input);
    return plan;
}

std::string batchOutputPath(const BatchPlan& plan, const BatchItem& item) {
    return plan.folder + "/" + item.name + ".wav";
}

std::string batchLogPath(const BatchPlan& plan, const BatchItem& item) {
    return plan.folder + "/" + item.name + ".log";
}

std::string batchChannelPath(const BatchPlan& plan, const BatchItem& item, const char* tag) {
    return plan.folder + "/" + item.name + tag + ".wav";
}

// The recipe on file must match one made now from the input and settings, so changed settings make
// the item unfinished even with all its outputs present. If no recipe can be made, it is
// unfinished too.
bool isBatchItemFinished(const BatchPlan& plan, const BatchItem& item, const std::string& settings) {
    const auto recipe = makeRecipe(item.input, settings);
    if (!recipe || !recipeOnFileIs(plan, item, *recipe)) return false;
    for (const ChannelInfo& channel : kChannels) {
        if (!isRegularFile(batchChannelPath(plan, item, channel.tag))) return false;
    }
    // The match is exact: a log with any further text after the success line does not count.
    return lastLine(batchLogPath(plan, item)) == kBatchSuccessLine;
}

}  // namespace wexlo
