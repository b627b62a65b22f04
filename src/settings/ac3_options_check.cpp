/*
 * Parses each typed option as a whole number, tests it against what is allowed, and answers with a
 * sentence for the user or an empty text.
 */
#include "settings/ac3_options_check.h"

#include <charconv>

#include "base/ac3_values.h"

namespace wexlo {
namespace {

bool wholeNumber(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "448k" stops at the k, and " 448" or "+448" fails at once,
    // since from_chars skips no spaces and takes no plus sign.
    return error == std::errc() && stop == end;
}

}  // namespace

std::string ac3BitRateProblem(const std::string& text) {
    int value = 0;
    // Only the rates an AC3 frame can carry, the ones the encoders take.
    if (text.empty() || (wholeNumber(text, value) && isAc3BitRate(value))) return {};
    return "The AC3 bit rate is one of " + ac3BitRateList() + " kb/s";
}

std::string dialNormProblem(const std::string& text) {
    int value = 0;
    if (text.empty() || (wholeNumber(text, value) && value >= -31 && value <= -1)) return {};
    return "Dialogue normalisation is a whole number of dB from -31 to -1";
}

}  // namespace wexlo
