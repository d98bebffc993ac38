#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/handles.h"
#include "platform/win32/win_text.h"
#include "seams/files.h"

namespace spirelle::files {

using win32::File;

namespace {

File open_for_reading(const std::string& path) {
    return File(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A file open for reading, or why there is none.
struct Opened {
    File file;
    std::uint64_t size = 0;
    std::string why_not; // empty when file is open
};

std::string system_reason(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        return "permission denied";
    return "cannot be opened (error " + std::to_string(error) + ")";
}

// True for a path in the device namespace (\\.\pipe\x, \\.\COM1, and
// \\?\ in front of anything but a drive or a share): even asking for its
// attributes can open the device or take a pipe's connection.
bool names_a_device(std::string_view path) {
    const auto slash = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() < 4 || !slash(path[0]) || !slash(path[1]) || !slash(path[3])) return false;
    if (path[2] == '.') return true;
    if (path[2] != '?') return false;
    const std::string_view rest = path.substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == ':';
    const bool share = rest.size() >= 4 &&
                       (rest.substr(0, 3) == "UNC" || rest.substr(0, 3) == "unc") && slash(rest[3]);
    return !drive && !share;
}

// Opens the path only when it names a file on a disk: a device path is
// refused by its form, a folder by its attributes, and a console or another
// device (a name such as CON or NUL) by the type of the handle, before
// anything is read from it, so a read never waits on one.
Opened open_regular(const std::string& path) {
    Opened o;
    if (path.empty()) {
        o.why_not = "no such file";
        return o;
    }
    if (names_a_device(path)) {
        o.why_not = "not a regular file";
        return o;
    }
    const DWORD attrs = GetFileAttributesW(win32::widen(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        o.why_not = "a folder";
        return o;
    }
    File f = open_for_reading(path);
    if (!f) {
        o.why_not = system_reason(GetLastError());
        return o;
    }
    LARGE_INTEGER size{};
    if (GetFileType(f.get()) != FILE_TYPE_DISK || !GetFileSizeEx(f.get(), &size)) {
        o.why_not = "not a regular file";
        return o;
    }
    o.file = std::move(f);
    o.size = static_cast<std::uint64_t>(size.QuadPart);
    return o;
}

bool write_fully(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

std::optional<std::string> read_all(const std::string& path) {
    const Opened o = open_regular(path);
    if (!o.file || o.size > Max_Read_Size) return std::nullopt;
    std::string out;
    out.reserve(static_cast<std::size_t>(o.size));
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(o.file.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        // A file that grows while it is read is still cut off at the limit.
        if (out.size() + got > Max_Read_Size) return std::nullopt;
        out.append(chunk, got);
    }
    return out;
}

std::optional<std::string> unreadable_reason(const std::string& path) {
    const Opened o = open_regular(path);
    if (!o.file) return o.why_not;
    if (o.size > Max_Read_Size) return "larger than 64 MB";
    return std::nullopt;
}

bool can_open_for_reading(const std::string& path) {
    return static_cast<bool>(open_regular(path).file);
}

bool exists(const std::string& path) {
    return !path.empty() &&
           GetFileAttributesW(win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

class Win32_Replace_Calls final : public Replace_Calls {
  public:
    // MoveFileEx would refuse to replace a read-only file too; the settings
    // file that may not be written stays.
    bool may_replace(const std::string& path) override {
        const DWORD attrs = GetFileAttributesW(win32::widen(path).c_str());
        return attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY) == 0;
    }
    bool random_bytes(std::span<unsigned char> out) override {
        return BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                               BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
    }
    Made create_new(const std::string& path, const std::string& bytes) override {
        File f(CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) {
            const DWORD error = GetLastError();
            return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Made::Name_Taken
                                                                               : Made::Not_Created;
        }
        const bool written = write_fully(f.get(), bytes) && FlushFileBuffers(f.get());
        return f.close() && written ? Made::Done : Made::Not_Written;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        return MoveFileExW(win32::widen(from).c_str(), win32::widen(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    void remove(const std::string& path) override { DeleteFileW(win32::widen(path).c_str()); }
    void pause(std::chrono::milliseconds how_long) override {
        Sleep(static_cast<DWORD>(how_long.count()));
    }
};

} // namespace

Replace_Calls& system_replace_calls() {
    static Win32_Replace_Calls calls;
    return calls;
}

Update_Lock::~Update_Lock() {
    if (handle_ == No_Handle) return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

// A named mutex of the session whose name comes from the folder's path
// (the case of ASCII letters aside): no file is left behind,
// and a process that ends lets its hold go (the wait then counts as won).
std::optional<Update_Lock> lock_updates(const std::string& path, std::chrono::milliseconds wait) {
    std::wstring folder = win32::widen(path);
    const std::size_t slash = folder.find_last_of(L"\\/");
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the UTF-16 units
    for (wchar_t c : folder) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    }
    std::wstring name = L"Local\\Spirelle-settings-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += L"0123456789abcdef"[(hash >> shift) & 15];
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) return Update_Lock{};
    switch (WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()))) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        return Update_Lock(reinterpret_cast<std::intptr_t>(mutex));
    case WAIT_TIMEOUT:
        CloseHandle(mutex);
        return std::nullopt;
    default:
        CloseHandle(mutex);
        return Update_Lock{};
    }
}

bool make_dirs(const std::string& path) {
    std::wstring p = win32::widen(path);
    while (!p.empty() && (p.back() == L'\\' || p.back() == L'/'))
        p.pop_back();
    if (p.empty()) return false;
    const DWORD attrs = GetFileAttributesW(p.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::size_t slash = p.find_last_of(L"\\/");
    // The parent first; a drive root ("C:") needs no creating.
    if (slash != std::wstring::npos && slash > 0 && p[slash - 1] != L':')
        make_dirs(win32::narrow(p.substr(0, slash)));
    if (CreateDirectoryW(p.c_str(), nullptr)) return true;
    const DWORD now = GetFileAttributesW(p.c_str());
    return now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace spirelle::files
