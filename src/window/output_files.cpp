/*
 * Works out which files a command would read or replace, and words the boxes about them. The names
 * come from the output path, are sorted by what is on disk at that moment, and then go to the text
 * builders.
 */
#include "window/output_files.h"

#include <sys/stat.h>

#include "base/paths.h"
#include "project/channels.h"

namespace wexlo {

namespace {

// stat follows links, so a dangling link counts as missing, and a folder counts as present.
bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Each path brings its own line break in front, so headings end without one.
std::string listed(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += "\n    " + path;
    return text;
}

}  // namespace

std::vector<std::string> channelFilesOf(const WindowFields& fields) {
    // A copy, because deriveOutputNames writes the names into the fields it is given.
    WindowFields named = fields;
    deriveOutputNames(named);
    std::vector<std::string> files;
    // kChannels fixes the order, and callers pick a file by its channel number.
    for (const ChannelInfo& channel : kChannels) files.push_back(named.*channel.outputName);
    return files;
}

std::string ac3FileOf(const WindowFields& fields) {
    WindowFields named = fields;
    deriveOutputNames(named);
    return named.outAc3_1;
}

std::vector<std::string> existingOf(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    for (const std::string& path : paths) {
        if (exists(path)) found.push_back(path);
    }
    return found;
}

std::vector<std::string> missingOf(const std::vector<std::string>& paths) {
    std::vector<std::string> missing;
    for (const std::string& path : paths) {
        if (!exists(path)) missing.push_back(path);
    }
    return missing;
}

// Expects at least one path; an empty list would get the plural wording with nothing below it.
std::string missingFilesText(const std::vector<std::string>& missing) {
    const bool one = missing.size() == 1;
    return std::string(one ? "This channel file is missing:" : "These channel files are missing:") + listed(missing) +
           "\n\nPush Wexlo to make " + (one ? "it" : "them") + " from the inputs.";
}

std::string replaceQuestionText(const std::vector<std::string>& existing) {
    const bool one = existing.size() == 1;
    return std::string(one ? "This file exists and will be replaced:" : "These files exist and will be replaced:") +
           listed(existing) + "\n\nReplace " + (one ? "it?" : "them?");
}

}  // namespace wexlo
