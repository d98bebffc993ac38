#pragma once
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/win_text.h"
#include "saver/run_switches.h"
#include "saver/saver_run.h"

// The hidden switches that the saver and the preview share, for the tests and
// the benchmark, from the process's environment: the run's (saver/run_switches.h)
// and the counts of their own.
namespace spirelle::win32 {

inline Run_Switches run_switches() {
    return read_run_switches(
        [](std::string_view name) { return narrow(environment_variable(widen(name).c_str())); });
}

// A count from the environment (switch_count's rules: digits only, else 0).
inline long long switch_number(const wchar_t* name) {
    return switch_count(narrow(environment_variable(name)));
}

// SPIRELLE_NO_MEMORY's drawing ways, as SPIRELLE_DRAW names them.
inline bool memory_refused(std::string_view way) { return run_switches().memory_refused(way); }

// Writes the text to the file SPIRELLE_FRAME_LOG names, when it names one.
inline void write_frame_log_file(const std::string& text) {
    const std::wstring path = widen(run_switches().frame_log);
    if (path.empty()) return;
    std::unique_ptr<FILE, int (*)(FILE*)> f(_wfopen(path.c_str(), L"w"), fclose);
    if (f) std::fwrite(text.data(), 1, text.size(), f.get());
}

} // namespace spirelle::win32
