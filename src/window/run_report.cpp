#include "window/run_report.h"

#include "project/channels.h"
#include "report/measure_upmix.h"

namespace wexlo {

std::optional<UpmixReport> measureRunReport(RunContext& context) {
    const WindowFields& fields = context.fields;
    UpmixFiles files;
    for (std::size_t c = 0; c < kChannels.size(); ++c) files.channels[c] = fields.*kChannels[c].outputName;
    if (!fields.stereoInput.empty()) {
        files.sourceStereo = fields.stereoInput;
    } else {
        files.sourceLeft = fields.inputFL;
        files.sourceRight = fields.inputFR;
    }
    std::string error;
    std::optional<UpmixReport> report = measureUpmix(files, error);
    if (!report) context.log.appendLine("The report could not be measured: " + error);
    return report;
}

}  // namespace wexlo
