#include "tools/command_interpreter.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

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

bool equalsIgnoringCase(const std::string& text, const char* word) {
    return strcasecmp(text.c_str(), word) == 0;
}

// Drops a leading "cmd.exe /c": the lines are written for the Windows
// interpreter, whose work this layer does itself.
std::vector<Token> commandTokens(const std::string& line) {
    std::vector<Token> tokens = splitTokens(line);
    if (tokens.size() >= 2 && !tokens[0].quoted && !tokens[1].quoted &&
        equalsIgnoringCase(tokens[0].text, "cmd.exe") && equalsIgnoringCase(tokens[1].text, "/c")) {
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

// Our environment without SOX_OPTS, which SoX would read as extra options.
std::vector<char*> childEnvironment() {
    std::vector<char*> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "SOX_OPTS=", 9) == 0) continue;
        env.push_back(*entry);
    }
    env.push_back(nullptr);
    return env;
}

CommandResult notStarted(const std::string& message) {
    return {CommandResult::Outcome::NotStarted, 0, message};
}

// Waits for the child without a watch. Without a token it blocks; with one it
// looks at the token every few milliseconds and, once it is set, ends the
// child: SIGTERM first, SIGKILL when it is still there a second later.
bool awaitChild(pid_t child, int& status, const CancelToken* cancel) {
    using namespace std::chrono;
    std::optional<steady_clock::time_point> termSent;
    for (;;) {
        const pid_t done = waitpid(child, &status, cancel ? WNOHANG : 0);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return false;
        if (cancel == nullptr || done < 0) continue;
        if (cancel->requested()) {
            if (!termSent) {
                kill(child, SIGTERM);
                termSent = steady_clock::now();
            } else if (steady_clock::now() - *termSent > seconds(1)) {
                kill(child, SIGKILL);
            }
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// The window's watch, which also stops the program when the run's token is set.
class TokenWatch : public ProgramWatch {
public:
    TokenWatch(ProgramWatch& inner, const CancelToken* cancel) : inner_(inner), cancel_(cancel) {}
    void programStarted(const std::string& program) override { inner_.programStarted(program); }
    void programProgress(int percent) override { inner_.programProgress(percent); }
    void programEnded() override { inner_.programEnded(); }
    bool cancelRequested() override {
        return (cancel_ != nullptr && cancel_->requested()) || inner_.cancelRequested();
    }

private:
    ProgramWatch& inner_;
    const CancelToken* cancel_;
};

// Starts the program and waits for it; with a watch, its standard error goes
// through a pipe that the watch reads, and the wait can be cancelled; with a
// token, the wait ends the program once the token is set.
CommandResult spawnAndWait(std::vector<std::string> arguments, ProgramWatch* outerWatch, const CancelToken* cancel) {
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

    // The child starts with no blocked signals and SIGPIPE at its default,
    // whatever the window's toolkit did with them in this process.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    if (watch != nullptr && watch->cancelRequested()) {
        posix_spawnattr_destroy(&attributes);
        return notStarted("Cancelled: " + program + " was not started");
    }
    int errorPipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (watch != nullptr && ::pipe2(errorPipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    }

    pid_t child = 0;
    // glibc reports a failed exec (missing file, no permission, not an
    // executable) as the return value, and never hands a file to a shell.
    int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (errorPipe[1] >= 0) ::close(errorPipe[1]);
    if (error != 0) {
        if (errorPipe[0] >= 0) ::close(errorPipe[0]);
        return notStarted("Could not start " + program + ": " + std::strerror(error));
    }

    int status = 0;
    if (watch != nullptr) {
        watch->programStarted(program);
        const WatchedExit exit = waitWatched(child, errorPipe[0], *watch);
        watch->programEnded();
        if (exit.waitError != 0) return notStarted("Could not wait for " + program + ": " + std::strerror(exit.waitError));
        if (exit.cancelled) return {CommandResult::Outcome::Signalled, SIGTERM, "Cancelled: " + program + " was stopped"};
        status = exit.status;
    } else if (!awaitChild(child, status, cancel)) {
        return notStarted("Could not wait for " + program + ": " + std::strerror(errno));
    }
    CommandResult result;
    if (WIFSIGNALED(status)) {
        result.outcome = CommandResult::Outcome::Signalled;
        result.exitStatus = WTERMSIG(status);
    } else {
        result.outcome = CommandResult::Outcome::Exited;
        result.exitStatus = WEXITSTATUS(status);
    }
    if (!result.succeeded()) result.message = describeFailure(result, program);
    return result;
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    return texts(splitTokens(line));
}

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

std::vector<std::string> commandArguments(const std::string& line) {
    return texts(commandTokens(line));
}

std::string describeFailure(const CommandResult& result, const std::string& program) {
    if (!result.message.empty()) return result.message;
    const std::string name = program.empty() ? std::string("the program") : program;
    switch (result.outcome) {
        case CommandResult::Outcome::Exited:
            return name + " ended with exit status " + std::to_string(result.exitStatus);
        case CommandResult::Outcome::Signalled:
            return name + " was ended by signal " + std::to_string(result.exitStatus);
        case CommandResult::Outcome::NotStarted:
            return "Could not start " + name;
        case CommandResult::Outcome::Refused:
            break;
    }
    return "Refused to run the command";
}

CommandResult CommandInterpreter::run(const std::string& commandLine) {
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
        return runBuiltinCommand(texts(std::move(tokens)));
    }
    return spawnAndWait(texts(std::move(tokens)), watch_, cancel_);
}

}  // namespace wexlo
