#pragma once
// The application object: the process-wide project state, the command
// interpreter and the message boxes, and the main window as the whole program.

#include "project/project_state.h"
#include "toolkit/application.h"
#include "toolkit/message_boxes.h"
#include "tools/command_interpreter.h"

namespace wexlo {

class CWexloApp : public toolkit::Application {
public:
    CWexloApp();
    ~CWexloApp() override;

protected:
    // Shows the main window modally and reports false, so the program ends
    // when the window closes.
    bool initInstance() override;

private:
    ProjectState state_;
    CommandInterpreter interpreter_;
    toolkit::DialogMessages messages_;
};

}  // namespace wexlo
