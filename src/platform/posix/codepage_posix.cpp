#include "seams/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace spirelle::codepage {

namespace {

// One iconv descriptor for the duration of a conversion.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole text converted, or nullopt at the first byte sequence that
    // has no counterpart (no replacement, no transliteration).
    std::optional<std::string> run(std::string_view in) {
        if (!ok()) return std::nullopt;
        std::string out;
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        char chunk[256];
        while (src_left > 0) {
            char* dst = chunk;
            std::size_t dst_left = sizeof chunk;
            const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            out.append(chunk, static_cast<std::size_t>(dst - chunk));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
            // glibc counts irreversible conversions in r; none is acceptable.
            if (r != static_cast<std::size_t>(-1) && r > 0) return std::nullopt;
        }
        char* dst = chunk;
        std::size_t dst_left = sizeof chunk;
        if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<std::size_t>(-1))
            return std::nullopt;
        out.append(chunk, static_cast<std::size_t>(dst - chunk));
        return out;
    }

  private:
    iconv_t cd_;
};

} // namespace

// CP932 is glibc's name for the Windows code page 932 (0x5C is the backslash,
// 0x7E the tilde, the NEC and IBM extensions included).
std::optional<std::string> utf8_to_cp932(std::string_view utf8) {
    return Converter("CP932", "UTF-8").run(utf8);
}

std::optional<std::string> cp932_to_utf8(std::string_view cp932) {
    return Converter("UTF-8", "CP932").run(cp932);
}

} // namespace spirelle::codepage
