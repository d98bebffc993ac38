#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Our INI service for Spirelle.ini: a byte-level reader and writer that
// behaves like the Windows private-profile functions. A file is code page 932
// unless it starts with a byte-order mark of UTF-8 or UTF-16, or is valid
// UTF-8 throughout and holds a character beyond ASCII (as editors write it);
// a file of plain ASCII reads alike either way and is taken as code page 932.
// Names and values are UTF-8 here.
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

// How a file's text is stored.
enum class Ini_Encoding { Cp932, Utf8, Utf8_Mark, Utf16le, Utf16be };

// The encoding a file's bytes read in.
Ini_Encoding Ini_Encoding_Of(std::string_view file_bytes);

// A settings file's text held in memory: writes go into it one after
// another, and the file is then replaced once with all of them.
class Ini_Text {
  public:
    // The text of a file's bytes (nullopt: no file yet, which starts as code
    // page 932). nullopt when the text could not be kept whole on writing (a
    // UTF-16 file that holds no well-formed text).
    static std::optional<Ini_Text> of_file(std::optional<std::string> bytes);

    enum class Written {
        Done,
        // The file's encoding cannot hold a name or the value (or, in code
        // page 932, the result would read as UTF-8); to_utf8 may help.
        Not_In_Encoding,
        Refused, // nothing can hold it (see Ini_Write)
    };
    // Stores key=value in the section as Ini_Write does; anything but Done
    // leaves the text as it was.
    Written write(std::string_view section, std::string_view key, std::string_view value);

    // A text in code page 932 becomes UTF-8 behind a byte-order mark, every
    // line reading as before. False (and nothing changes) for any other text,
    // or when a byte of it forms no character.
    bool to_utf8();

    Ini_Encoding encoding() const { return encoding_; }
    // The file's bytes in its encoding.
    std::optional<std::string> file_bytes() const;

  private:
    Ini_Text(std::string text, Ini_Encoding encoding)
        : text_(std::move(text)), encoding_(encoding) {}
    std::string text_; // UTF-16 files are held in UTF-8 with its mark
    Ini_Encoding encoding_;
};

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

// True when some encoding of the file (code page 932, else UTF-8) holds the
// value so that it reads back exactly as given.
bool Ini_Can_Hold_Value(std::string_view value);

// What a file holds besides the keys of a section, for telling the user why
// none of them was found. The walk ends at the first key found in the section;
// the rest then does not matter, and value_lines counts only the lines up to it.
struct Ini_Survey {
    bool readable = false;
    Ini_Encoding encoding = Ini_Encoding::Cp932;
    bool keys_found = false;     // at least one of the keys stands in the section
    bool keys_elsewhere = false; // one stands in another section or in front of the first
    bool keys_in_other = false;  // one stands in the file in the other of code page 932 and UTF-8
    std::size_t value_lines = 0; // lines of the form name=value, in any section
};
Ini_Survey Ini_Survey_Keys(std::string_view section, std::span<const std::string_view> keys,
                           const std::string& file);

} // namespace spirelle
