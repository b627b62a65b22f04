/*
 * Accepts exactly three sample rates; halved ones such as 24000 fail.
 */
#include "encoders/ac3_job.h"

namespace wexlo {

bool IsAc3SampleRate(unsigned rate) { return rate == 32000 || rate == 44100 || rate == 48000; }

}  // namespace wexlo
