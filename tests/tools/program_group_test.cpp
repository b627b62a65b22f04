// Stopping an outside program stops what it started too: a wrapper script's
// children do not live on after Cancel in the window or Ctrl-C in the runner.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "base/interrupts.h"
#include "temp_dir.h"
#include "test_files.h"
#include "tools/command_interpreter.h"
#include "tools/program_watch.h"
#include "tools/quoting.h"

namespace wexlo {
namespace {

using Clock = std::chrono::steady_clock;

class CancelButton : public ProgramWatch {
public:
    void programStarted(const std::string&) override {}
    void programProgress(int) override {}
    void programEnded() override {}
    bool cancelRequested() override { return pressed.load(); }
    std::atomic<bool> pressed{false};
};

// The read end of a FIFO that the program and its children hold open for
// writing: it reads the end of the file once none of them is left.
class Holders {
public:
    explicit Holders(const std::string& path) : path_(path) {
        ::mkfifo(path.c_str(), 0600);
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~Holders() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Waits until a holder has written "ready".
    bool waitReady(std::chrono::seconds limit) {
        std::string got;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            char buffer[64];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            if (got.find("ready") != std::string::npos) return true;
            // Before the first holder opens it, the FIFO reads as ended.
            if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Waits until every holder has closed it, that is, has ended.
    bool waitAllGone(std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            char buffer[64];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd entry{fd_, POLLIN, 0};
            ::poll(&entry, 1, static_cast<int>(left.count()));
        }
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

struct StopCase {
    const char* name;
    bool byWindow;      // Cancel in the window (a watch); otherwise the run's token (Ctrl-C)
    const char* child;  // what the program starts and leaves running
};

class ProgramGroup : public ::testing::TestWithParam<StopCase> {};

TEST_P(ProgramGroup, StoppingTheProgramStopsWhatItStarted) {
    const StopCase& c = GetParam();
    testing::TempDir dir;
    Holders holders(dir.file("held"));
    const std::string wrapper = dir.file("wrapper");
    testing::writeExecutable(wrapper,
                             "#!/bin/sh\nexec 3>'" + holders.path() + "'\n" + c.child + " &\necho ready >&3\nwait\n");

    CancelToken token;
    CancelButton button;
    CommandInterpreter interpreter(c.byWindow ? nullptr : &token);
    if (c.byWindow) interpreter.setWatch(&button);
    std::thread stopper([&] {
        if (holders.waitReady(std::chrono::seconds(20))) {
            if (c.byWindow) {
                button.pressed = true;
            } else {
                token.request(SIGINT);
            }
        }
    });
    const CommandResult result = interpreter.run(quoted(wrapper));
    stopper.join();

    EXPECT_EQ(result.outcome, CommandResult::Outcome::Signalled);
    EXPECT_EQ(result.message, "Cancelled: " + wrapper + " was stopped");
    EXPECT_TRUE(holders.waitAllGone(std::chrono::seconds(10))) << "a child of the program still runs";
}

INSTANTIATE_TEST_SUITE_P(Stops, ProgramGroup,
                         ::testing::Values(StopCase{"CancelInTheWindow", true, "sleep 30"},
                                           StopCase{"InterruptOfTheRun", false, "sleep 30"},
                                           // Ignoring SIGTERM, it gets SIGKILL after the grace time.
                                           StopCase{"ChildThatIgnoresTerm", false, "(trap '' TERM; exec sleep 30)"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace wexlo
