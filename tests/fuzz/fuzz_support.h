#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "seams/codepage.h"

// What the fuzz targets share: a scratch folder for the files the core reads
// and writes, the check that turns a broken property into a crash libFuzzer
// keeps, and the names an INI file seems to hold.
namespace spirelle::fuzz {

// A folder of this process alone, removed at exit (and when a property breaks),
// under $TMPDIR when it is set (scripts/fuzz points it into build/, where a
// sanitizer's crash leaves the folder behind), else in memory under /dev/shm.
// Several targets, and several copies of one, run side by side.
class Scratch {
  public:
    static Scratch& get() {
        static Scratch scratch;
        return scratch;
    }

    std::string file(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    std::string put(std::string_view name, std::string_view bytes) const {
        const std::string at = file(name);
        std::ofstream(at, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return at;
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void remove() const {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

  private:
    Scratch() {
        std::error_code ec;
        const char* tmpdir = std::getenv("TMPDIR");
        std::filesystem::path base = tmpdir && *tmpdir ? tmpdir : "/dev/shm";
        if (!std::filesystem::is_directory(base, ec)) base = "/tmp";
        std::string pattern = (base / "spirelle-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("spirelle fuzz: no scratch folder");
            std::abort();
        }
        path_ = pattern;
    }
    ~Scratch() { remove(); }

    std::filesystem::path path_;
};

// A property that does not hold: say which, and crash so that libFuzzer keeps
// the input.
inline void check(bool holds, const char* property, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    Scratch::get().remove();
    std::abort();
}

// Printable form of a text for the messages: bytes outside ASCII as \xNN.
inline std::string shown(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out + "\"";
}

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trim_blanks(std::string_view t) {
    while (!t.empty() && is_blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && is_blank(t.back()))
        t.remove_suffix(1);
    return t;
}

// Two names of the INI file are one when they match without their blanks and
// without regard to the case of ASCII letters (the only bytes below 0x80 in
// UTF-8 are ASCII characters).
inline bool same_name(std::string_view a, std::string_view b) {
    a = trim_blanks(a);
    b = trim_blanks(b);
    if (a.size() != b.size()) return false;
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

inline bool is_utf8(std::string_view text) { return unicode::utf8_to_utf16(text).has_value(); }

// The section and key names a file seems to hold, as UTF-8, at most `max` of
// each. A rough look (lines, '[' ... ']', the text before '='): it only picks
// names for the targets to ask for; the reader under test decides what they
// hold.
struct Names {
    std::vector<std::string> sections;
    std::vector<std::string> keys;
};

inline Names names_in(std::string_view file, std::size_t max) {
    std::string text;
    bool utf8 = false;
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        const bool little = file[0] == '\xFF';
        std::u16string units;
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
            const auto a = static_cast<unsigned char>(file[i]),
                       b = static_cast<unsigned char>(file[i + 1]);
            units += static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
        }
        text = unicode::to_utf8_lenient(units);
        utf8 = true;
    } else if (file.substr(0, 3) == "\xEF\xBB\xBF") {
        text = file.substr(3);
        utf8 = true;
    } else {
        text = file;
    }
    const auto as_utf8 = [&](std::string_view name) -> std::optional<std::string> {
        if (utf8) return is_utf8(name) ? std::optional(std::string(name)) : std::nullopt;
        return codepage::cp932_to_utf8(name);
    };
    const auto add = [&](std::vector<std::string>& to, std::string_view name) {
        if (to.size() >= max) return;
        if (auto u = as_utf8(trim_blanks(name))) {
            for (const auto& n : to)
                if (n == *u) return;
            to.push_back(std::move(*u));
        }
    };
    Names names;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string::npos) end = text.size();
        const std::string_view line =
            trim_blanks(std::string_view(text).substr(begin, end - begin));
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string_view::npos) {
            add(names.sections, line.substr(1, line.find(']') - 1));
        } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
            add(names.keys, line.substr(0, eq));
        } else if (!line.empty()) {
            add(names.keys, line);
        }
        begin = end + 1;
    }
    return names;
}

} // namespace spirelle::fuzz
