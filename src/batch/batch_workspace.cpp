/*
 * Gives a run a private folder inside the output folder and later empties it into that folder.
 * Preparing wipes what is left under the same name, then links the input into it; collecting moves
 * the finished files up and deletes the rest. Both report failure through the error text, and a
 * workspace is deleted after collecting only when every move succeeded. Two runs with the same
 * item name would share a folder, so the caller must keep them apart.
 */
#include "batch/batch_workspace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace wexlo {

namespace fs = std::filesystem;

std::optional<BatchWorkspace> prepareWorkspace(const BatchPlan& plan, const BatchItem& item, std::string& error) {
    BatchWorkspace workspace;
    workspace.folder = plan.folder + "/.wexlo-" + item.name;
    workspace.output = workspace.folder + "/" + item.name + ".wav";
    const fs::path in = fs::path(workspace.folder) / "in";
    workspace.input = (in / fs::path(item.input).filename()).string();

    std::error_code failure;
    // Removing comes first because a link left from before would make create_symlink fail. A
    // missing folder is no error here, and an old link is removed without touching the input it
    // points to.
    fs::remove_all(workspace.folder, failure);
    if (!failure) fs::create_directories(in, failure);
    if (failure) {
        error = "cannot make the folder " + workspace.folder + ": " + failure.message();
        return std::nullopt;
    }
    // A relative link target is resolved from the link's own folder, so "a.wav" would be looked
    // for inside in/ instead of the current directory.
    const fs::path target = fs::absolute(item.input, failure);
    if (!failure) fs::create_symlink(target, workspace.input, failure);
    if (failure) {
        error = "cannot link " + item.input + " into " + in.string() + ": " + failure.message();
        return std::nullopt;
    }
    return workspace;
}

namespace {

// The second encoder's channel list names the channel files where the run
// made them; after the move it must name them in the output folder.
void repointChannelList(const fs::path& list, const std::string& from, const std::string& to) {
    std::string text;
    {
        std::ifstream in(list, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The opening quote ties the match to the start of a quoted path, so the same text further
    // inside a path is left alone.
    const std::string quotedFrom = "\"" + from;
    for (std::size_t at = text.find(quotedFrom); at != std::string::npos; at = text.find(quotedFrom, at)) {
        text.replace(at + 1, from.size(), to);
        // Steps over the quote and the new path, so the search never looks again at text it has
        // just written.
        at += 1 + to.size();
    }
    std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

bool collectWorkspace(const BatchPlan& plan, const BatchWorkspace& workspace, std::string& error) {
    // The names are gathered before anything moves, because a directory changed during iteration
    // may or may not show the change.
    std::vector<fs::path> made;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(workspace.folder, failure)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name.front() == '.' || name.rfind("$temp_", 0) == 0 || !entry.is_regular_file(typeError)) continue;
        made.push_back(entry.path());
    }
    bool moved = !failure;
    if (failure) error = "cannot read the folder " + workspace.folder + ": " + failure.message();
    for (const fs::path& path : made) {
        if (path.extension() == ".mux") repointChannelList(path, workspace.folder + "/", plan.folder + "/");
        const std::string target = plan.folder + "/" + path.filename().string();
        // The workspace lies inside the output folder, so this is normally a rename within one
        // file system, and it replaces an earlier file of that name. After a failure the loop goes
        // on with the other files, and the error keeps the last failure.
        if (std::rename(path.c_str(), target.c_str()) != 0) {
            error = "cannot move " + path.string() + " to " + target;
            moved = false;
        }
    }
    // A file that could not be moved stays where it is, for the user to find.
    if (moved) fs::remove_all(workspace.folder, failure);
    return moved;
}

}  // namespace wexlo
