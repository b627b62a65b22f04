#pragma once
// The two values of an AC3 encoding that a user may set: the bit rate and the
// dialogue normalisation. The project keeps them as text; an empty text means
// "not set", and the encoder programs then use their own defaults.

#include <optional>
#include <string>

namespace wexlo {

inline constexpr int kDefaultAc3BitRate = 448;  // kb/s
// Dialogue normalisation in dB: how far below full scale the dialogue sits.
inline constexpr int kMinDialNorm = -31;
inline constexpr int kMaxDialNorm = -1;
inline constexpr int kDefaultDialNorm = -31;  // no change of level in the decoder

// True for the bit rates an AC3 frame header can carry (kb/s).
bool isAc3BitRate(int kbps);
// "32, 40, ... 640", for messages.
std::string ac3BitRateList();

// Each reads the whole text as a decimal whole number in its range, or gives
// nothing with a message that names the value and the range in `error`.
std::optional<int> parseAc3BitRate(const std::string& text, std::string& error);
std::optional<int> parseDialNorm(const std::string& text, std::string& error);

// The two values as a project holds them: each text empty (not set) or valid.
struct Ac3Settings {
    std::optional<int> bitRateKbps;
    std::optional<int> dialNorm;
};
std::optional<Ac3Settings> readAc3Settings(const std::string& bitRate, const std::string& dialNorm, std::string& error);

}  // namespace wexlo
