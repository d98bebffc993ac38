#pragma once
#include <string>
#include <string_view>

// Our INI service for Spirelle.ini: a byte-level reader and writer of a file in
// code page 932 that behaves like the Windows private-profile functions.
// Names and values are UTF-8 here and code page 932 in the file.
namespace spirelle {

// The value's text (at most 255 bytes of code page 932), empty when the file,
// section or key is missing.
std::string Ini_Read(std::string_view section, std::string_view key, const std::string& file);

// Stores key=value in the section; the file is replaced atomically. False
// when the file could not be written (or the text cannot be held by code
// page 932).
bool Ini_Write(std::string_view section, std::string_view key, std::string_view value,
               const std::string& file);

} // namespace spirelle
