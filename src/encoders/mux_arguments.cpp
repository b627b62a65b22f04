/*
 * Turns the grouped command line into a MuxCommand and reads the channel list file it names into
 * six paths. ParseMuxArguments runs one Tokens cursor through ParseCore and then ParseAc3Enc. Both
 * hand their option lambda to ParseGroup, which checks the opening token and the closing
 * parenthesis. Failures travel back as false with a reason in the shared error string, which has
 * to be empty when parsing starts. ReadChannelList works apart from the cursor and needs only the
 * path.
 */
#include "encoders/mux_arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/file_checks.h"

namespace wexlo {

namespace {

// Walks the argument vector one token at a time.
class Tokens {
public:
    // Keeps a reference, so the argument vector must outlive the cursor.
    explicit Tokens(const std::vector<std::string>& args) : args_(args) {}
    bool AtEnd() const { return next_ == args_.size(); }
    // Peek and Take do no bounds check; callers ask AtEnd first.
    const std::string& Peek() const { return args_[next_]; }
    const std::string& Take() { return args_[next_++]; }

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
};

// Takes the value after an option; a closing parenthesis is no value.
bool TakeValue(Tokens& tokens, const std::string& option, std::string& value, std::string& error) {
    // An empty value means "not given yet", which is why an empty argument is refused below: once
    // stored, it could not be told from a missing option.
    if (!value.empty()) {
        error = option + " is given twice";
        return false;
    }
    if (tokens.AtEnd() || tokens.Peek() == ")" || tokens.Peek().empty()) {
        error = option + " needs a value";
        return false;
    }
    value = tokens.Take();
    return true;
}

bool SetFlag(const std::string& option, bool& flag, std::string& error) {
    // A repeated flag is refused just as a repeated value is, although setting it again would
    // change nothing.
    if (flag) {
        error = option + " is given twice";
        return false;
    }
    flag = true;
    return true;
}

// Reads "<group> options )", handing each option to take. take gives false for a bad
// option, with error set, or for an unknown one, with error left empty.
template <typename TakeOption>
bool ParseGroup(Tokens& tokens, const std::string& group, TakeOption take, std::string& error) {
    if (tokens.AtEnd()) {
        error = "missing " + group + " ... )";
        return false;
    }
    // The name and its parenthesis must be one token: "-core(" matches, "-core" followed by "("
    // does not.
    if (tokens.Peek() != group) {
        error = "expected " + group + " but found \"" + tokens.Peek() + "\"";
        return false;
    }
    tokens.Take();
    // The closing parenthesis must be a token of its own. In "-output out.ac3)" it becomes part of
    // the file name and the group stays open.
    while (!tokens.AtEnd() && tokens.Peek() != ")") {
        const std::string option = tokens.Take();
        if (!take(option)) {
            // An error already set comes from TakeValue or SetFlag and is more exact, so it is
            // kept.
            if (error.empty()) error = "unknown option \"" + option + "\" in " + group + " ... )";
            return false;
        }
    }
    if (tokens.AtEnd()) {
        error = group + " is not closed by )";
        return false;
    }
    tokens.Take();
    return true;
}

bool ParseCore(Tokens& tokens, MuxCommand& command, std::string& error) {
    const auto take = [&](const std::string& option) {
        if (option == "-input") return TakeValue(tokens, option, command.channelList, error);
        if (option == "-output") return TakeValue(tokens, option, command.outputFile, error);
        return false;
    };
    if (!ParseGroup(tokens, "-core(", take, error)) return false;
    // ParseGroup accepts an empty group, so required options are checked after it has closed.
    if (command.channelList.empty()) {
        error = "-core( ... ) needs -input <channel list>";
        return false;
    }
    if (command.outputFile.empty()) {
        error = "-core( ... ) needs -output <AC3 file>";
        return false;
    }
    return true;
}

bool ParseAc3Enc(Tokens& tokens, MuxCommand& command, std::string& error) {
    std::string bitRate;
    std::string dialNorm;
    bool sixChannels = false;
    // Accepted and checked for repetition, but not passed on to the command.
    bool intel = false;  // little-endian samples: what WAV files hold anyway
    const auto take = [&](const std::string& option) {
        if (option == "-b") return TakeValue(tokens, option, bitRate, error);
        if (option == "-dialnorm") return TakeValue(tokens, option, dialNorm, error);
        if (option == "-6ch") return SetFlag(option, sixChannels, error);
        if (option == "-intel") return SetFlag(option, intel, error);
        return false;
    };
    if (!ParseGroup(tokens, "-ac3enc(", take, error)) return false;
    // Only six-channel input is encoded; without -6ch the line asks for something else.
    if (!sixChannels) {
        error = "-ac3enc( ... ) needs -6ch: only six-channel input is supported";
        return false;
    }
    // Without -b or -dialnorm the command keeps the defaults of its member initialisers.
    if (!bitRate.empty()) {
        const std::optional<int> kbps = parseAc3BitRate(bitRate, error);
        if (!kbps) {
            error = "-b " + bitRate + ": " + error;
            return false;
        }
        command.bitRateKbps = *kbps;
    }
    if (!dialNorm.empty()) {
        const std::optional<int> db = parseDialNorm(dialNorm, error);
        if (!db) {
            error = "-dialnorm " + dialNorm + ": " + error;
            return false;
        }
        command.dialNorm = *db;
    }
    return true;
}

constexpr long kMaxListBytes = 64 * 1024;

}  // namespace

bool ParseMuxArguments(const std::vector<std::string>& args, MuxCommand& command, std::string& error) {
    Tokens tokens(args);
    command = MuxCommand{};
    // ParseGroup reads an empty error as "unknown option", so text left from an earlier call would
    // hide that message.
    error.clear();
    // The order is fixed: -core( is read before -ac3enc(, and the second is not looked at when the
    // first fails.
    if (!ParseCore(tokens, command, error) || !ParseAc3Enc(tokens, command, error)) return false;
    if (!tokens.AtEnd()) {
        error = "unexpected argument \"" + tokens.Peek() + "\" after -ac3enc( ... )";
        return false;
    }
    return true;
}

bool ReadChannelList(const std::string& path, std::array<std::string, kAc3Channels>& channelFiles, std::string& error) {
    const std::string name = "the channel list \"" + path + "\"";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + name + ": " + systemReason(errno);
        return false;
    }
    // Six paths fit easily; a bigger file is not a channel list.
    std::string text(static_cast<std::size_t>(kMaxListBytes) + 1, '\0');
    // The buffer is one byte larger than the limit, so reading 65537 bytes proves the file too
    // large without asking for its size.
    const std::size_t size = std::fread(text.data(), 1, text.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        error = "cannot read " + name;
        return false;
    }
    if (size > static_cast<std::size_t>(kMaxListBytes)) {
        error = name + " is too large for a list of six files";
        return false;
    }
    text.resize(size);

    std::vector<std::string> lines;
    std::size_t start = 0;
    // A final line without LF still counts, and an LF at the very end adds no empty line. A blank
    // line after the sixth path does count, making seven.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.size() != kAc3Channels) {
        error = name + " has " + std::to_string(lines.size()) + " lines; it needs six: FL, FC, FR, SL, SR, LFE";
        return false;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Three characters are the least: two quotes around one. The search from index 1 must find
        // its first quote at the end, which rules out quotes inside the path and text after it.
        if (line.size() < 3 || line.front() != '"' || line.back() != '"' || line.find('"', 1) != line.size() - 1) {
            error = "line " + std::to_string(i + 1) + " of " + name + " is not one path in double quotes";
            return false;
        }
        // The list order differs from the encoder's: the second line, FC, goes to slot kFC, not to
        // slot 1.
        channelFiles[kListLineChannel[i]] = line.substr(1, line.size() - 2);
    }
    return true;
}

}  // namespace wexlo
