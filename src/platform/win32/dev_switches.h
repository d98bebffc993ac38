#pragma once
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/win_text.h"
#include "saver/saver_run.h"

// The hidden switches that the saver and the preview share, for the tests and
// the benchmark: counts, refused memory and the frame log's file.
namespace spirelle::win32 {

// A count from the environment (switch_count's rules: digits only, else 0).
inline long long switch_number(const wchar_t* name) {
    return switch_count(narrow(environment_variable(name)));
}

// SPIRELLE_NO_MEMORY lists drawing ways (as SPIRELLE_DRAW names them,
// separated by commas) whose memory is refused, as if the allocation had failed.
inline bool memory_refused(std::string_view way) {
    const std::wstring list = L"," + environment_variable(L"SPIRELLE_NO_MEMORY") + L",";
    return list.find(L"," + widen(way) + L",") != std::wstring::npos;
}

// Writes the text to the file SPIRELLE_FRAME_LOG names, when it names one.
inline void write_frame_log_file(const std::string& text) {
    const std::wstring path = environment_variable(L"SPIRELLE_FRAME_LOG");
    if (path.empty()) return;
    std::unique_ptr<FILE, int (*)(FILE*)> f(_wfopen(path.c_str(), L"w"), fclose);
    if (f) std::fwrite(text.data(), 1, text.size(), f.get());
}

} // namespace spirelle::win32
