#include "platform/win32/clock_win32.h"

#include <windows.h>

namespace spirelle::win32 {

Clock_Win32::Clock_Win32() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart > 0 ? f.QuadPart : 1;
}

std::int64_t Clock_Win32::now_ns() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    // Whole seconds and the remainder apart, so the product cannot overflow.
    const std::int64_t seconds = c.QuadPart / frequency_;
    const std::int64_t rest = c.QuadPart % frequency_;
    return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency_;
}

} // namespace spirelle::win32
