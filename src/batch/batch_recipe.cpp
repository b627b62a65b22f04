/*
 * Builds, stores and compares the text that says what an item was made from. makeRecipe puts the
 * input's stat values before the settings, and recipeOnFileIs compares that text byte for byte
 * with the stored one, so any change in order or spelling counts as a difference. writeRecipe and
 * removeRecipe keep the stored copy in step with the item's state.
 */
#include "batch/batch_recipe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/file_checks.h"
#include "base/replace_file.h"

namespace wexlo {

namespace {

// One value a line: a newline or backslash in it is written as \n or \\.
std::string escaped(const std::string& text) {
    // Without this, one argument holding a newline followed by "argument b" would read the same as
    // two arguments.
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string settingLine(const std::string& key, const std::string& value) { return key + " " + escaped(value) + "\n"; }

std::string batchRecipePath(const BatchPlan& plan, const BatchItem& item) {
    return plan.folder + "/" + item.name + ".recipe";
}

std::string settingsFromArguments(const std::vector<std::string>& arguments) {
    std::string settings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-q" || argument == "--quiet" || argument == "--report" ||
            argument.rfind("--editor=", 0) == 0) {
            continue;
        }
        if (argument == "--editor") {
            // The value is an argument of its own here and goes too: "--editor", "x", "-a" leaves
            // only "argument -a".
            ++i;
            continue;
        }
        settings += settingLine("argument", argument);
    }
    return settings;
}

std::optional<std::string> makeRecipe(const std::string& input, const std::string& settings) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) return std::nullopt;
    char modified[64];
    // Nanoseconds are padded to nine digits, so 5 s and 42 ns is "5.000000042".
    std::snprintf(modified, sizeof modified, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                  static_cast<long>(info.st_mtim.tv_nsec));
    return "input size " + std::to_string(info.st_size) + "\ninput modified " + modified + "\ninput file " +
           std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "\n" + settings;
}

bool recipeOnFileIs(const BatchPlan& plan, const BatchItem& item, const std::string& recipe) {
    std::ifstream in(batchRecipePath(plan, item), std::ios::binary);
    // A record that is absent or cannot be opened counts as no match.
    if (!in) return false;
    const std::string onFile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return onFile == recipe;
}

bool writeRecipe(const BatchPlan& plan, const BatchItem& item, const std::string& recipe, std::string& error) {
    ReplaceFile file(batchRecipePath(plan, item));
    std::FILE* stream = file.openStream();
    // A short write fails here, so commit() is reached only with the whole record written.
    const bool written = stream != nullptr && std::fwrite(recipe.data(), 1, recipe.size(), stream) == recipe.size();
    if (written && file.commit()) return true;
    error = "cannot write " + file.path() + ": " + systemReason(errno);
    return false;
}

void removeRecipe(const BatchPlan& plan, const BatchItem& item) { ::unlink(batchRecipePath(plan, item).c_str()); }

}  // namespace wexlo
