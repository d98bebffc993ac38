#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Text helpers of the music module: UTF-8 (the core) <-> UTF-16 (the
// device buffers), and the number readings of track texts.
namespace spirelle::sound_text {

std::u16string to_utf16(std::string_view utf8);
std::string to_utf8(std::u16string_view utf16);

// The characters in front of the first NUL (the whole buffer when it holds none).
std::string before_nul(std::span<const char16_t> buffer);

// The first seven units of the buffer are exactly word (case-sensitive); the
// buffer is not cut at its NUL for this test.
bool starts_with_word(std::span<const char16_t> buffer, std::u16string_view word);

// Upper-cased (ASCII letters), the text contains "ERR".
bool has_err(std::string_view text);

// The number the text begins with, after leading blanks: sign, digits, an
// optional fraction and exponent; 0 when it begins with none.
double leading_number(std::string_view text);

// The last three characters (all of it when shorter), ASCII upper-cased.
std::string upper_extension(std::string_view file);

} // namespace spirelle::sound_text
