#pragma once
// The report as text: an aligned table for people, JSON for scripts.

#include <string>

#include "report/upmix_report.h"

namespace wexlo {

std::string formatReportTable(const UpmixReport& report);
// Valid JSON; levels of digital silence (-infinity) and missing figures are null.
std::string formatReportJson(const UpmixReport& report);

}  // namespace wexlo
