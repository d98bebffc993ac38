#pragma once
#include <optional>
#include <string>
#include <string_view>

// Conversion between the core's UTF-8 and code page 932 (Shift_JIS), the
// encoding of the settings file. Implemented by the platform's own converter
// (iconv on Linux, MultiByteToWideChar/WideCharToMultiByte on Windows).
namespace spirelle::codepage {

// nullopt when the text holds a character that code page 932 cannot hold.
std::optional<std::string> utf8_to_cp932(std::string_view utf8);
// Bytes that are not valid code page 932 give nullopt.
std::optional<std::string> cp932_to_utf8(std::string_view cp932);

} // namespace spirelle::codepage
