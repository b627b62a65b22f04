// The report on demand: a session told at once that every file is final.

#include "report/measure_upmix.h"

#include "report/report_session.h"

namespace wexlo {

std::optional<UpmixReport> measureUpmix(const UpmixFiles& files, std::string& error) {
    ReportSession session(files);
    for (std::size_t c = 0; c < files.channels.size(); ++c) session.channelFinished(c, files.channels[c]);
    return session.finish(error);
}

}  // namespace wexlo
