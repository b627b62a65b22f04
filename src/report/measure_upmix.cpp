/*
 * Reads the files into sums, then derives the report from them; `never` stays false, so nothing
 * stops the reading.
 */
#include "report/measure_upmix.h"

#include "report/assemble_report.h"
#include "report/set_pass.h"

namespace wexlo {

std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error) {
    const std::atomic<bool> never{false};
    SetSums sums;
    if (!readSet(files, never, sums, error)) return std::nullopt;
    return assembleReport(files, sums);
}

}  // namespace wexlo
