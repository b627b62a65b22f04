/*
 * Turns the text of the two AC3 settings into checked numbers, or into a message that quotes the
 * text and says what is allowed. Both parsers get their number from parseWhole and then apply
 * their own limit, a table for the bit rate and a range for the dialogue normalisation.
 */
#include "base/ac3_values.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace wexlo {

namespace {

constexpr std::array<int, 19> kBitRates{32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                        192, 224, 256, 320, 384, 448, 512, 576, 640};

std::optional<int> parseWhole(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so without the end check "448k" would
    // read as 448. A leading blank or plus sign is refused, as is a number too large for int.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
    return value;
}

}  // namespace

bool isAc3BitRate(int kbps) { return std::find(kBitRates.begin(), kBitRates.end(), kbps) != kBitRates.end(); }

std::string ac3BitRateList() {
    std::string list;
    for (int rate : kBitRates) {
        if (!list.empty()) list += ", ";
        list += std::to_string(rate);
    }
    return list;
}

std::optional<int> parseAc3BitRate(const std::string& text, std::string& error) {
    const std::optional<int> kbps = parseWhole(text);
    if (!kbps || !isAc3BitRate(*kbps)) {
        error = "the AC3 bit rate \"" + text + "\" is not one an AC3 stream can carry (kb/s: " + ac3BitRateList() + ")";
        return std::nullopt;
    }
    return kbps;
}

std::optional<int> parseDialNorm(const std::string& text, std::string& error) {
    const std::optional<int> db = parseWhole(text);
    if (!db || *db < kMinDialNorm || *db > kMaxDialNorm) {
        error = "the dialogue normalisation \"" + text + "\" is not a whole number of dB from " +
                std::to_string(kMinDialNorm) + " to " + std::to_string(kMaxDialNorm);
        return std::nullopt;
    }
    return db;
}

std::optional<Ac3Settings> readAc3Settings(const std::string& bitRate, const std::string& dialNorm,
                                           std::string& error) {
    Ac3Settings settings;
    // The assignment inside the condition stores the value and tests it at once. An empty text
    // leaves its setting unset and `error` untouched. The bit rate goes first, so if both texts
    // are bad, only its message is given.
    if (!bitRate.empty() && !(settings.bitRateKbps = parseAc3BitRate(bitRate, error))) return std::nullopt;
    if (!dialNorm.empty() && !(settings.dialNorm = parseDialNorm(dialNorm, error))) return std::nullopt;
    return settings;
}

}  // namespace wexlo
