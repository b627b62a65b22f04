#include "tools/command_interpreter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/wait.h>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/file_checks.h"
#include "tools/builtin_commands.h"
#include "tools/program_watch.h"

extern char** environ;

namespace wexlo {

namespace {

struct Token {
    std::string text;
    bool quoted = false;  // some part of it stood between quotes
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<Token> splitTokens(const std::string& line) {
    std::vector<Token> tokens;
    Token current;
    bool inArgument = false;
    bool inQuotes = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            current.quoted = true;
            inArgument = true;
        } else if (isBlank(c) && !inQuotes) {
            if (inArgument) tokens.push_back(std::move(current));
            current = Token{};
            inArgument = false;
        } else {
            current.text += c;
            inArgument = true;
        }
    }
    if (inArgument) tokens.push_back(std::move(current));
    return tokens;
}

bool equalsIgnoringCase(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// Drops a leading "cmd.exe /c": the lines are written for the Windows
// interpreter, whose work this layer does itself.
std::vector<Token> commandTokens(const std::string& line) {
    std::vector<Token> tokens = splitTokens(line);
    if (tokens.size() >= 2 && !tokens[0].quoted && !tokens[1].quoted && equalsIgnoringCase(tokens[0].text, "cmd.exe") &&
        equalsIgnoringCase(tokens[1].text, "/c")) {
        tokens.erase(tokens.begin(), tokens.begin() + 2);
    }
    return tokens;
}

std::vector<std::string> texts(std::vector<Token> tokens) {
    std::vector<std::string> result;
    result.reserve(tokens.size());
    for (Token& token : tokens) result.push_back(std::move(token.text));
    return result;
}

// Our environment with SOX_OPTS of our own: a user's SOX_OPTS would be read
// as extra options. -R has SoX use the same random numbers on every run, -D
// has it round instead of dither, so that a run gives the same bytes each
// time and digital silence stays silent.
constexpr const char* kSoxOptions = "SOX_OPTS=-R -D";

std::vector<char*> childEnvironment() {
    std::vector<char*> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "SOX_OPTS=", 9) == 0) continue;
        env.push_back(*entry);
    }
    env.push_back(const_cast<char*>(kSoxOptions));
    env.push_back(nullptr);
    return env;
}

CommandResult notStarted(const std::string& message, int systemError = 0) {
    return {CommandResult::Outcome::NotStarted, 0, message, systemError};
}

// The window's watch, which also stops the program when the run's token is set.
class TokenWatch : public ProgramWatch {
public:
    TokenWatch(ProgramWatch& inner, const CancelToken* cancel) : inner_(inner), cancel_(cancel) {}
    void programStarted(const std::string& program) override { inner_.programStarted(program); }
    void programProgress(int percent) override { inner_.programProgress(percent); }
    void programEnded() override { inner_.programEnded(); }
    bool cancelRequested() override { return (cancel_ != nullptr && cancel_->requested()) || inner_.cancelRequested(); }

private:
    ProgramWatch& inner_;
    const CancelToken* cancel_;
};

// Both ends of the pipes a program is started with; ours are closed by the
// wait, the program's right after the start.
struct SpawnPipes {
    int error[2] = {-1, -1};
    int input[2] = {-1, -1};  // a socket pair: writes to it never raise SIGPIPE
    int output[2] = {-1, -1};

    ~SpawnPipes() {
        for (int* pair : {error, input, output}) {
            for (int i = 0; i < 2; ++i) {
                if (pair[i] >= 0) ::close(pair[i]);
            }
        }
    }
    // Our end, no longer closed here.
    static int take(int& fd) {
        const int taken = fd;
        fd = -1;
        return taken;
    }
};

bool openPipe(int (&ends)[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // Our end never blocks: what a program left there is read without waiting for more.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return true;
}

// Starts the program in a process group of its own and waits for it; with a
// watch, its standard error goes through a pipe that the watch reads; with
// streams, its standard input and output are ours; a watch or a token can stop
// it, and then the whole group is stopped, with whatever the program started.
// Without streams its standard input is empty: in a group of its own it could
// not read the terminal.
CommandResult spawnAndWait(std::vector<std::string> arguments, ProgramWatch* outerWatch, const CancelToken* cancel,
                           CommandStreams* streams) {
    std::optional<TokenWatch> tokenWatch;
    if (outerWatch != nullptr) tokenWatch.emplace(*outerWatch, cancel);
    ProgramWatch* watch = tokenWatch ? &*tokenWatch : nullptr;
    const std::string& program = arguments.front();
    if (program.empty()) return notStarted("Could not start the program: no program path was given");

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> env = childEnvironment();

    if (watch != nullptr && watch->cancelRequested()) {
        return notStarted("Cancelled: " + program + " was not started");
    }
    SpawnPipes pipes;
    if ((watch != nullptr && !openPipe(pipes.error)) ||
        (streams != nullptr &&
         (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipes.input) != 0 || !openPipe(pipes.output)))) {
        const int error = errno;
        return notStarted("Could not start " + program + ": " + systemReason(error), error);
    }

    // The child starts with no blocked signals and SIGPIPE at its default,
    // whatever the window's toolkit did with them in this process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipes.input[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipes.output[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (pipes.error[1] >= 0) posix_spawn_file_actions_adddup2(&actions, pipes.error[1], STDERR_FILENO);

    pid_t child = 0;
    // glibc reports a failed exec (missing file, no permission, not an
    // executable) as the return value, and never hands a file to a shell.
    int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int* pair : {pipes.error, pipes.input, pipes.output}) {
        if (pair[1] >= 0) ::close(SpawnPipes::take(pair[1]));
    }
    if (error != 0) return notStarted("Could not start " + program + ": " + systemReason(error), error);

    ChildPipes ours;
    ours.error = SpawnPipes::take(pipes.error[0]);
    ours.input = SpawnPipes::take(pipes.input[0]);
    ours.output = SpawnPipes::take(pipes.output[0]);
    WaitSources sources;
    sources.watch = watch;
    sources.cancel = cancel;
    sources.streams = streams;
    if (watch != nullptr) watch->programStarted(program);
    const WatchedExit exit = waitWatched(child, ours, sources);
    if (watch != nullptr) watch->programEnded();
    if (exit.waitError != 0) {
        return notStarted("Could not wait for " + program + ": " + systemReason(exit.waitError), exit.waitError);
    }
    if (exit.cancelled) return {CommandResult::Outcome::Signalled, SIGTERM, "Cancelled: " + program + " was stopped"};

    CommandResult result;
    if (WIFSIGNALED(exit.status)) {
        result.outcome = CommandResult::Outcome::Signalled;
        result.exitStatus = WTERMSIG(exit.status);
    } else {
        result.outcome = CommandResult::Outcome::Exited;
        result.exitStatus = WEXITSTATUS(exit.status);
    }
    if (!exit.streamProblem.empty()) {
        // However it ended, what it wrote was not all kept.
        if (result.succeeded()) result.exitStatus = -1;
        result.message = program + " was stopped: " + exit.streamProblem;
    } else if (!result.succeeded()) {
        result.message = describeFailure(result, program);
    }
    return result;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) { return texts(splitTokens(line)); }

bool quotesDelimitValues(const std::string& line) {
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '"') continue;
        if (inQuotes) {
            bool endsArgument = i + 1 == line.size() || isBlank(line[i + 1]);
            if (!endsArgument) return false;
        }
        inQuotes = !inQuotes;
    }
    return !inQuotes;
}

std::vector<std::string> commandArguments(const std::string& line) { return texts(commandTokens(line)); }

std::string describeFailure(const CommandResult& result, const std::string& program) {
    if (!result.message.empty()) return result.message;
    const std::string name = program.empty() ? std::string("the program") : program;
    switch (result.outcome) {
        case CommandResult::Outcome::Exited:
            return name + " ended with exit status " + std::to_string(result.exitStatus);
        case CommandResult::Outcome::Signalled:
            return name + " was ended by signal " + std::to_string(result.exitStatus);
        case CommandResult::Outcome::NotStarted: return "Could not start " + name;
        case CommandResult::Outcome::Refused: break;
    }
    return "Refused to run the command";
}

CommandResult CommandInterpreter::run(const std::string& commandLine) { return runLine(commandLine, nullptr); }

CommandResult CommandInterpreter::runStreamed(const std::string& commandLine, CommandStreams& streams) {
    return runLine(commandLine, &streams);
}

CommandResult CommandInterpreter::runLine(const std::string& commandLine, CommandStreams* streams) {
    if (cancel_ != nullptr && cancel_->requested()) {
        return {CommandResult::Outcome::Refused, 0, "Not run: the run was stopped"};
    }
    if (!quotesDelimitValues(commandLine)) {
        return {CommandResult::Outcome::Refused, 0,
                "Refused to run the command: a value in it contains a double quote"};
    }
    std::vector<Token> tokens = commandTokens(commandLine);
    if (tokens.empty()) return notStarted("Could not start the program: the command line is empty");
    // Callers quote every program path, so only a bare word names a built-in:
    // a program configured as "del" is still started as a program.
    if (!tokens.front().quoted && isBuiltinCommand(tokens.front().text)) {
        if (streams != nullptr) {
            return {CommandResult::Outcome::Refused, 0,
                    "Refused to run the command: a built-in command takes no streams"};
        }
        return runBuiltinCommand(texts(std::move(tokens)));
    }
    return spawnAndWait(texts(std::move(tokens)), watch_, cancel_, streams);
}

}  // namespace wexlo
