/*
 * Passes log lines and commands on while recording failures from three sources: commands that
 * ended badly, boxes held back, and the wording of log lines. The first two go through
 * noteFailure, which stores a cause; a log line only marks its position. Positions come from
 * lines_, the count of lines passed on so far, so a failed command must be noted before its own
 * line is logged.
 */
#include "app/run_watch.h"

#include <cstring>

#include "base/paths.h"
#include "tools/command_interpreter.h"

namespace wexlo {
namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// Judges by wording alone, so a failure message reworded elsewhere must be matched here. The first
// list counts only at the start of a line, the second anywhere in it, and case matters in both.
bool isFailureLine(const std::string& line) {
    for (const char* prefix :
         {"Cannot ", "Could not ", "Refused ", "Channel ", "Missing input", "SoX left no", "Cancelled"}) {
        if (startsWith(line, prefix)) return true;
    }
    for (const char* part : {" names no file", " ended with exit status ", " was ended by signal "}) {
        if (contains(line, part)) return true;
    }
    return false;
}

std::string commandFailureCause(const std::string& commandLine, const CommandResult& result,
                                const ProjectState& state) {
    const std::vector<std::string> arguments = commandArguments(commandLine);
    const std::string program = arguments.empty() ? std::string() : arguments.front();
    const std::string failure = describeFailure(result, program);
    // Returned before the table is searched, so a cancelled command gets no advice about a
    // program's path.
    if (startsWith(failure, "Cancelled")) return failure;

    struct Known {
        const std::string& path;
        const char* name;
        const char* field;
    };
    const Known known[] = {{state.soxPath, "SoX", "SOX"},
                           {state.editPath, "The wave editor", "EDIT"},
                           {state.ac3Path1, "The first AC3 program", "AC3 1"},
                           {state.ac3Path2, "The second AC3 program", "AC3 2"}};
    // Paths are compared as text and the first match wins, so if both AC3 paths are the same, the
    // message names the first program. An empty program name matches a path that is not set.
    for (const Known& k : known) {
        if (program != k.path) continue;
        const std::string where = std::string(" under Config (") + k.field + ")";
        if (program.empty()) return std::string(k.name) + " is not set: set its path" + where;
        if (result.outcome == CommandResult::Outcome::NotStarted) {
            if (result.systemError == ENOENT) {
                return std::string(k.name) + " was not found: set its path" + where;
            }
            return failure + ": check its path" + where;
        }
        return failure + ": see the log above";
    }
    return failure;
}

void RunWatch::noteFailure(std::string cause) {
    if (!firstFailureLine_) firstFailureLine_ = lines_;
    causes_.push_back(std::move(cause));
}

void RunWatch::appendLine(const std::string& text) {
    // Tested before the count goes up, which makes the index start at zero: after three lines, a
    // fourth reading "Cancelled" gives 3. Later failures leave the first index alone.
    if (!firstFailureLine_ && isFailureLine(text)) firstFailureLine_ = lines_;
    ++lines_;
    log_.appendLine(text);
}

CommandResult RunWatch::run(const std::string& commandLine) {
    CommandResult result = commands_.run(commandLine);
    // The same noting serves commands run here and those started ahead through carrier(), which
    // bypass this object until their turn in the log.
    ranEarlier(commandLine, result);
    return result;
}

CommandResult RunWatch::runStreamed(const std::string& commandLine, CommandStreams& streams) {
    CommandResult result = commands_.runStreamed(commandLine, streams);
    ranEarlier(commandLine, result);
    return result;
}

void RunWatch::ranEarlier(const std::string& commandLine, const CommandResult& result) {
    // The run logs the line once the command has ended: the next line is it.
    if (!result.succeeded()) noteFailure(commandFailureCause(commandLine, result, state_));
}

void RunWatch::showError(const std::string& text) {
    errors_.push_back(text);
    noteFailure(text);
}

void RunWatch::showFileError(const FileError& error) {
    errors_.push_back(fileErrorText(error));
    noteFailure(fileErrorText(error));
}

}  // namespace wexlo
