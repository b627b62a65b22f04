#pragma once
// Everything a conversion run and its operators work with, passed by reference.

#include "app/project_state.h"
#include "app/run_log.h"
#include "app/user_messages.h"
#include "tools/command_runner.h"

namespace wexlo {

struct RunContext {
    ProjectState& state;
    WindowFields& fields;
    RunLog& log;
    UserMessages& messages;
    CommandRunner& commands;
};

}  // namespace wexlo
