/*
 * Converts text between UTF-8 and code page 932 by way of UTF-16. Each direction chains the two
 * helpers and gives nullopt as soon as either does, so a caller gets the whole text or nothing.
 * Both helpers call the system converter twice, first to measure and then to fill.
 */
#include <windows.h>

#include "seams/codepage.h"

namespace spirelle::codepage {

namespace {

constexpr UINT Cp932 = 932;

// Both steps go through UTF-16 with the system's own converters; any
// character without a counterpart fails the whole conversion.
std::optional<std::wstring> to_utf16(UINT code_page, std::string_view in) {
    // The converter returns 0 for failure, so empty input is answered before the call.
    if (in.empty()) return std::wstring{};
    const int len = static_cast<int>(in.size());
    const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), len, nullptr, 0);
    if (n <= 0) return std::nullopt;
    // The input length was passed explicitly, so n counts no terminator; the UTF-8 bytes C3 A9
    // give n = 1.
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, in.data(), len, out.data(), n) != n)
        return std::nullopt;
    return out;
}

std::optional<std::string> from_utf16(UINT code_page, const std::wstring& in) {
    if (in.empty()) return std::string{};
    const int len = static_cast<int>(in.size());
    // UTF-8 takes neither flag nor default-character report.
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* report = code_page == CP_UTF8 ? nullptr : &used_default;
    const int n =
        WideCharToMultiByte(code_page, flags, in.data(), len, nullptr, 0, nullptr, report);
    // A character that code page 932 lacks sets used_default without failing the call, so a
    // positive n is not enough.
    if (n <= 0 || used_default) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    if (WideCharToMultiByte(code_page, flags, in.data(), len, out.data(), n, nullptr, report) !=
            n ||
        used_default)
        return std::nullopt;
    return out;
}

} // namespace

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    const auto wide = to_utf16(CP_UTF8, utf8);
    if (!wide) return std::nullopt;
    return from_utf16(Cp932, *wide);
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
    const auto wide = to_utf16(Cp932, cp932);
    if (!wide) return std::nullopt;
    return from_utf16(CP_UTF8, *wide);
}

} // namespace spirelle::codepage
