#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/win32/win_text.h"
#include "seams/files.h"

namespace spirelle::files {

namespace {

// A file handle from CreateFileW (INVALID_HANDLE_VALUE when none), closed once.
class File {
  public:
    File() = default;
    explicit File(HANDLE h) : h_(h) {}
    ~File() { reset(); }
    File(File&& o) noexcept : h_(std::exchange(o.h_, INVALID_HANDLE_VALUE)) {}
    File& operator=(File&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

File open_for_reading(const std::string& path) {
    return File(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    // A folder cannot be opened this way (no backup semantics), so only files pass.
    const File f = open_for_reading(path);
    if (!f) return std::nullopt;
    std::string out;
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(f.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        out.append(chunk, got);
    }
    return out;
}

bool can_open_for_reading(const std::string& path) {
    if (path.empty()) return false;
    return static_cast<bool>(open_for_reading(path));
}

bool exists(const std::string& path) {
    return !path.empty() &&
           GetFileAttributesW(win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
    const std::wstring target = win32::widen(path);
    std::wstring temp;
    File f;
    for (unsigned attempt = 0; attempt < 16 && !f; ++attempt) {
        temp = target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(attempt);
        f = File(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    if (!f) return false;
    const bool written = write_fully(f.get(), bytes) && FlushFileBuffers(f.get());
    f.reset();
    // MoveFileEx refuses to replace a read-only file, as the settings file
    // that may not be written should stay.
    if (!written || !MoveFileExW(temp.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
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
