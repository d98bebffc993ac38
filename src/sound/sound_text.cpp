/*
 * Text conversions and small readings for the music module, all working on what they are passed
 * and sharing no state. Buffers are measured in UTF-16 units, while the text readings walk UTF-8
 * bytes and change only ASCII letters.
 */
#include "sound/sound_text.h"

#include "base/unicode.h"
#include "settings/convert.h"

namespace spirelle::sound_text {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::u16string to_utf16(std::string_view utf8) { return unicode::to_utf16_lenient(utf8); }

std::string to_utf8(std::u16string_view utf16) { return unicode::to_utf8_lenient(utf16); }

std::string before_nul(std::span<const char16_t> buffer) {
    std::size_t n = 0;
    while (n < buffer.size() && buffer[n] != u'\0')
        ++n;
    return to_utf8(std::u16string_view(buffer.data(), n));
}

bool starts_with_word(std::span<const char16_t> buffer, std::u16string_view word) {
    constexpr std::size_t Compared = 7;
    // Also keeps the view below inside the buffer; a word that is not seven units long never
    // matches.
    if (buffer.size() < Compared || word.size() != Compared) return false;
    return std::u16string_view(buffer.data(), Compared) == word;
}

bool has_err(std::string_view text) {
    // Adding to i, not subtracting from size(), keeps the unsigned arithmetic from wrapping for
    // texts under three bytes.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        auto up = [&](std::size_t k) {
            const char c = text[i + k];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (up(0) == 'E' && up(1) == 'R' && up(2) == 'R') return true;
    }
    return false;
}

double leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return number_at_start(text.substr(i));
}

std::string upper_extension(std::string_view file) {
    std::size_t start = file.size();
    for (int chars = 0; chars < 3 && start > 0; ++chars) {
        --start;
        // Continuation bytes (10xxxxxx) belong to the character before them, so the cut never
        // splits one: "a.mp3" starts at byte 2 and gives "MP3".
        while (start > 0 && (static_cast<unsigned char>(file[start]) & 0xC0) == 0x80)
            --start;
    }
    std::string t(file.substr(start));
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

} // namespace spirelle::sound_text
