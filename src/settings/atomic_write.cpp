#include <array>

#include "seams/files.h"

namespace spirelle::files {

namespace {

// Names are tried this many times before a folder full of clashes counts as
// one that cannot be written.
constexpr int Name_Attempts = 16;

// 128 bits from the system's generator: nobody who can write the folder can
// guess the name and put something there first.
std::optional<std::string> temporary_name(Replace_Calls& calls, const std::string& path) {
    std::array<unsigned char, 16> random{};
    if (!calls.random_bytes(random)) return std::nullopt;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string name = path + ".";
    for (const unsigned char b : random) {
        name += Digits[b >> 4];
        name += Digits[b & 15];
    }
    return name + ".tmp";
}

} // namespace

bool write_atomic(Replace_Calls& calls, const std::string& path, const std::string& bytes) {
    if (!calls.may_replace(path)) return false;
    for (int attempt = 0; attempt < Name_Attempts; ++attempt) {
        const auto temp = temporary_name(calls, path);
        if (!temp) return false;
        switch (calls.create_new(*temp, bytes)) {
        case Replace_Calls::Made::Done:
            if (calls.rename_over(*temp, path)) return true;
            calls.remove(*temp);
            return false;
        case Replace_Calls::Made::Name_Taken:
            continue;
        case Replace_Calls::Made::Not_Written:
            calls.remove(*temp);
            return false;
        case Replace_Calls::Made::Not_Created:
            return false;
        }
    }
    return false;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
    return write_atomic(system_replace_calls(), path, bytes);
}

} // namespace spirelle::files
