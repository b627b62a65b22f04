#pragma once
// What a batch run was made from, kept beside its log as FOLDER/<name>.recipe:
// the input's size, modification time and identity (device and inode), then
// the settings every run of the batch shares (the six formulas, the programs
// and each option that changes the audio). A later batch skips an item only
// when the record it would write now is the one on file, so an input replaced
// by an older file (cp -p, rsync -a, tar x) or other formulas run again.
// The suffix is no longer than the run's folder's prefix (.wexlo-<name>), so
// every name a run can work under fits it.

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_plan.h"

namespace wexlo {

std::string batchRecipePath(const BatchPlan& plan, const BatchItem& item);  // FOLDER/<name>.recipe

// One line of settings: "key value", a newline or backslash in the value
// written as \n or \\.
std::string settingLine(const std::string& key, const std::string& value);

// The settings a run started with these arguments uses, when its caller has
// not worked them out: the arguments themselves, one a line, less those that
// change no sample (-q, --report, --editor).
std::string settingsFromArguments(const std::vector<std::string>& arguments);

// The record for `input` made with `settings`; none when the input cannot be read.
std::optional<std::string> makeRecipe(const std::string& input, const std::string& settings);

// True when the record on file for the item is `recipe`.
bool recipeOnFileIs(const BatchPlan& plan, const BatchItem& item, const std::string& recipe);

// Writes the record in place of any earlier one (staged, then renamed).
bool writeRecipe(const BatchPlan& plan, const BatchItem& item, const std::string& recipe, std::string& error);

// Removes the record: the item is no longer known to be made.
void removeRecipe(const BatchPlan& plan, const BatchItem& item);

}  // namespace wexlo
