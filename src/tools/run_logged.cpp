/*
 * Runs command lines and records each one in the log with the reason for any failure, and checks
 * values before they are put into such a line.
 */
#include "tools/run_logged.h"

#include "tools/quoting.h"

namespace wexlo {

CommandResult runAndLog(RunContext& context, const std::string& line) {
    CommandResult result = context.commands.run(line);
    context.log.appendLine(line);
    if (!result.succeeded()) {
        const std::vector<std::string> arguments = commandArguments(line);
        // A line without arguments has no program name to give, hence the empty string.
        context.log.appendLine(describeFailure(result, arguments.empty() ? std::string() : arguments.front()));
    }
    return result;
}

bool allQuotable(RunLog& log, const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        if (!quotable(value)) {
            log.appendLine(unquotableText(value));
            return false;
        }
    }
    return true;
}

}  // namespace wexlo
