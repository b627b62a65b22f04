#pragma once
// The application object: the process-wide project state, the command
// interpreter and the message boxes, and the main window as the whole program.

#include <string>
#include <vector>

#include "project/project_state.h"
#include "toolkit/application.h"
#include "toolkit/message_boxes.h"
#include "tools/command_interpreter.h"

namespace wexlo {

class CWexloApp : public toolkit::Application {
public:
    // `files`: WAV files named on the command line (one stereo, or FL and FR).
    explicit CWexloApp(std::vector<std::string> files = {});
    ~CWexloApp() override;

protected:
    // Shows the main window modally and reports false, so the program ends
    // when the window closes.
    bool initInstance() override;

private:
    ProjectState state_;
    CommandInterpreter interpreter_;
    toolkit::DialogMessages messages_;
    std::vector<std::string> files_;
};

}  // namespace wexlo
