/*
 * Reads CLOCK_MONOTONIC and folds its seconds and nanoseconds into one 64-bit count.
 */
#include "platform/posix/clock_posix.h"

#include <time.h>

namespace spirelle::posix {

std::int64_t Clock_Monotonic::now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace spirelle::posix
