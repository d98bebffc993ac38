/*
 * Converts text between UTF-8 and UTF-16 and reads environment variables, each with one call to
 * measure and a second to fill a string of that size.
 */
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// UTF-8 (the core's texts) <-> UTF-16 (the W functions of the Windows API).
namespace spirelle::win32 {

inline std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    // The explicit length keeps a terminator out of n, so the string holds just the text.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

inline std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// An environment variable's value; empty when it is not set.
inline std::wstring environment_variable(const wchar_t* name) {
    // This count includes the terminator, the later one does not: for "tiles" n is 6 and got is 5.
    // Should the value grow between the calls, got is no longer below n and the result is empty.
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(got < n ? got : 0);
    return value;
}

} // namespace spirelle::win32
