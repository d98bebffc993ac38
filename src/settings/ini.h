#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Our INI service for Spirelle.ini: a byte-level reader and writer of a file in
// code page 932 (or UTF-8 or UTF-16 when the file starts with a byte-order mark)
// that behaves like the Windows private-profile functions. Names and values
// are UTF-8 here.
namespace spirelle {

// The value's text as GetPrivateProfileStringA with a 256-byte buffer gives
// it (at most 255 bytes of code page 932, never half a double-byte
// character), empty when the file, section or key is missing. Blanks around
// the value and one pair of matching enclosing quotes are not part of it.
// Bytes that form no character read as "・", whatever the file's encoding.
std::string Ini_Read(std::string_view section, std::string_view key, const std::string& file);

// The values of several keys of one section, each as Ini_Read gives it, from
// one reading of the file: the time is that of reading the file once, and
// nothing is kept per line.
std::vector<std::string> Ini_Read_Keys(std::string_view section,
                                       std::span<const std::string_view> keys,
                                       const std::string& file);

// Stores key=value in the section (names cut to 128 characters first); the
// file is replaced atomically and only the key's own line changes. False when
// the file could not be written, when an existing file could not be read, or
// when a name or the value cannot be held by the file: not in its encoding,
// a line break, an empty name, '=' in the key or '[' or ';' in front of it,
// ']' in the section, or a value that would not read back as given (longer
// than 255 bytes, inside a pair of quotes). So after a write that succeeds
// the key reads back as written, blanks around the value aside, and every
// other key of every section reads as before.
bool Ini_Write(std::string_view section, std::string_view key, std::string_view value,
               const std::string& file);

} // namespace spirelle
