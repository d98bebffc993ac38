#pragma once
#include <optional>
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for the core (the music buffers, UTF-16 settings files).
// Strict conversions give nullopt for ill-formed input; lenient ones put
// U+FFFD in its place.
namespace spirelle::unicode {

void append_utf8(std::string& out, char32_t c);

std::optional<std::u16string> utf8_to_utf16(std::string_view utf8);
std::optional<std::string> utf16_to_utf8(std::u16string_view utf16);

std::u16string to_utf16_lenient(std::string_view utf8);
std::string to_utf8_lenient(std::u16string_view utf16);

// The bytes as well-formed UTF-8: each byte that starts no well-formed
// character becomes stand_in, one by one.
std::string repair_utf8(std::string_view bytes, std::string_view stand_in);

} // namespace spirelle::unicode
