#include <algorithm>
#include <cstdint>
#include <span>

#include "base/unicode.h"
#include "seams/codepage.h"

// Code page 932 from a table made at build time from the build machine's
// iconv (make_cp932_table.py): a page has no converter of its own that could
// be trusted to agree with the native programs byte for byte.
namespace spirelle::codepage {

namespace {

struct Code_Pair {
    std::uint16_t from, to;
};

#include "cp932_table.inc"

std::optional<std::uint16_t> look_up(std::span<const Code_Pair> table, std::uint32_t from) {
    const auto it =
        std::lower_bound(table.begin(), table.end(), from,
                         [](const Code_Pair& p, std::uint32_t v) { return p.from < v; });
    if (it == table.end() || it->from != from) return std::nullopt;
    return it->to;
}

} // namespace

std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    const auto utf16 = unicode::utf8_to_utf16(utf8);
    if (!utf16) return std::nullopt;
    std::string out;
    out.reserve(utf16->size() * 2);
    for (const char16_t unit : *utf16) {
        // A surrogate stands for a character beyond any code page 932 holds.
        const auto code = look_up(From_Unicode, unit);
        if (!code) return std::nullopt;
        if (*code > 0xFF) out += static_cast<char>(*code >> 8);
        out += static_cast<char>(*code & 0xFF);
    }
    return out;
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    for (std::size_t i = 0; i < cp932.size();) {
        const auto first = static_cast<unsigned char>(cp932[i]);
        auto cp = look_up(To_Unicode, first);
        std::size_t length = 1;
        if (!cp && i + 1 < cp932.size()) {
            cp = look_up(To_Unicode, first * 256u + static_cast<unsigned char>(cp932[i + 1]));
            length = 2;
        }
        if (!cp) return std::nullopt;
        unicode::append_utf8(out, *cp);
        i += length;
    }
    return out;
}

} // namespace spirelle::codepage
