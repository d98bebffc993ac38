#include <array>

#include "seams/files.h"

namespace spirelle::files {

namespace {

// Names are tried this many times before a folder full of clashes counts as
// one that cannot be written.
constexpr int Name_Attempts = 16;

// A rename that fails while another process replaces the file, or holds it
// open, is tried this many times in all, with a pause between.
constexpr int Rename_Attempts = 5;
constexpr std::chrono::milliseconds Rename_Pause{100};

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

bool rename_with_retries(Replace_Calls& calls, const std::string& from, const std::string& to) {
    for (int attempt = 0; attempt < Rename_Attempts; ++attempt) {
        if (attempt > 0) calls.pause(Rename_Pause);
        if (calls.rename_over(from, to)) return true;
    }
    return false;
}

} // namespace

Replaced replace_file(Replace_Calls& calls, const std::string& path, const std::string& bytes) {
    if (!calls.may_replace(path)) return Replaced::Not_Writable;
    for (int attempt = 0; attempt < Name_Attempts; ++attempt) {
        const auto temp = temporary_name(calls, path);
        if (!temp) return Replaced::Failed;
        switch (calls.create_new(*temp, bytes)) {
        case Replace_Calls::Made::Done:
            if (rename_with_retries(calls, *temp, path)) return Replaced::Done;
            calls.remove(*temp);
            return Replaced::Failed;
        case Replace_Calls::Made::Name_Taken:
            continue;
        case Replace_Calls::Made::Not_Written:
            calls.remove(*temp);
            return Replaced::Failed;
        case Replace_Calls::Made::Not_Created:
            return Replaced::Not_Writable;
        }
    }
    return Replaced::Not_Writable;
}

Replaced replace_file(const std::string& path, const std::string& bytes) {
    return replace_file(system_replace_calls(), path, bytes);
}

bool write_atomic(Replace_Calls& calls, const std::string& path, const std::string& bytes) {
    return replace_file(calls, path, bytes) == Replaced::Done;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
    return write_atomic(system_replace_calls(), path, bytes);
}

} // namespace spirelle::files
