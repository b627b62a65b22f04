// wexlo-run: the conversion run without a window.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_job.h"
#include "cli/options.h"
#include "cli/runner_job.h"
#include "wexlo_version.h"

int main(int argc, char** argv) {
    using namespace wexlo;
    std::string error;
    // An argc of 1 gives an empty list, which parses without error and goes on to runRunnerJob.
    const auto options = parseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "wexlo-run: %s\n%s", error.c_str(), kRunnerUsage);
        return 2;
    }
    // Looked at only after the whole command line has parsed, so a usage error beside --help or
    // --version still ends with status 2.
    if (options->help) {
        std::fputs(kRunnerUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("wexlo-run %s\n", WEXLO_VERSION);
        return 0;
    }
    if (usesInputs(*options)) {
        // Comes before refuseBeforeRuns, so this clash is told without reading a settings or
        // project file.
        if (auto problem = outputFileForInputsProblem(*options)) {
            std::fprintf(stderr, "wexlo-run: %s\n", problem->c_str());
            return 2;
        }
        // Said once here, not by every run of a batch.
        if (auto status = refuseBeforeRuns(*options)) return *status;
        return runInputsJob(*options);
    }
    return runRunnerJob(*options);
}
