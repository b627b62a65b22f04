#include "encoders/ac3_job.h"

#include <algorithm>

namespace wexlo {

namespace {

constexpr std::array<int, 19> kBitRates{32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                        192, 224, 256, 320, 384, 448, 512, 576, 640};

}  // namespace

bool IsAc3BitRate(int kbps) {
    return std::find(kBitRates.begin(), kBitRates.end(), kbps) != kBitRates.end();
}

std::string Ac3BitRateList() {
    std::string list;
    for (int rate : kBitRates) {
        if (!list.empty()) list += ", ";
        list += std::to_string(rate);
    }
    return list;
}

bool IsAc3SampleRate(unsigned rate) { return rate == 32000 || rate == 44100 || rate == 48000; }

}  // namespace wexlo
