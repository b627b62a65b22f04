#pragma once
// Everything a conversion run and its operators work with, passed by reference.

#include "base/command_runner.h"
#include "base/run_log.h"
#include "base/user_messages.h"
#include "project/project_state.h"

namespace wexlo {

struct RunContext {
    ProjectState& state;
    WindowFields& fields;
    RunLog& log;
    UserMessages& messages;
    CommandRunner& commands;
};

}  // namespace wexlo
