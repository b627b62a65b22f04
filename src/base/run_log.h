#pragma once
// The run's report channel: the log list and the progress bar of the main
// window, standard output and standard error in the runner, a recorder in tests.

#include <string>

namespace wexlo {

class RunLog {
public:
    virtual ~RunLog() = default;
    virtual void appendLine(const std::string& text) = 0;
    // Sets the range 0 to 100 and leaves the position.
    virtual void setProgressRange() = 0;
    // position is 0 to 100.
    virtual void setProgress(int position) = 0;
};

}  // namespace wexlo
