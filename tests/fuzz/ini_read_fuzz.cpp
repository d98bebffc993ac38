// The INI reader on any bytes: every value it gives is well-formed UTF-8 of
// one line without a NUL (the text in front of the first NUL, as a read into a
// buffer gives it), no longer than the 255 bytes of code page 932 a read can
// hold, and the same whatever the case of the ASCII letters in the names asked
// for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "seams/codepage.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

namespace {

using namespace spirelle;

constexpr std::string_view Undecodable = "\xE3\x83\xBB"; // "・"

std::string other_case(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c = static_cast<char>(c ^ 0x20);
    return out;
}

void look_up(std::string_view section, std::string_view key, const std::string& path) {
    const std::string value = Ini_Read(section, key, path);
    const std::string detail =
        "section " + fuzz::shown(section) + ", key " + fuzz::shown(key) + ": " + fuzz::shown(value);
    fuzz::check(fuzz::is_utf8(value), "a read gives UTF-8", detail);
    fuzz::check(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "a read gives one line without a NUL", detail);
    // The 255 bytes are the file's: each byte that forms no character stands
    // there as one "・" (two bytes in code page 932).
    const auto cp932 = codepage::utf8_to_cp932(value);
    std::size_t stand_ins = 0;
    for (std::size_t at = value.find(Undecodable); at != std::string::npos;
         at = value.find(Undecodable, at + Undecodable.size()))
        ++stand_ins;
    fuzz::check((cp932 ? cp932->size() - stand_ins : value.size()) <= 255,
                "a read gives at most 255 bytes", detail);
    fuzz::check(Ini_Read(other_case(section), other_case(key), path) == value,
                "names match whatever the case of their ASCII letters", detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::Scratch::get().put("Spirelle.ini", bytes);

    for (const std::string_view key : Setting_Keys)
        look_up(keys::Section, key, path);

    fuzz::Names names = fuzz::names_in(bytes, 8);
    names.sections.push_back(""); // the keys in front of the first section line
    for (const auto& section : names.sections)
        for (const auto& key : names.keys)
            look_up(section, key, path);
    return 0;
}
