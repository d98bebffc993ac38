#include "seams/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/posix/posix_file.h"

namespace spirelle::files {

using posix::Fd;
using posix::system_reason;

namespace {

// A file open for reading, or why there is none.
struct Opened {
    Fd fd{-1};
    std::size_t size = 0;
    std::string why_not; // empty when fd is open
};

// Opens the path only when it names a regular file. O_NONBLOCK lets the open
// of a FIFO return at once instead of waiting for a writer; the type is then
// taken from the descriptor itself, so nothing can be swapped in between.
Opened open_regular(const std::string& path) {
    Opened o;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.ok()) {
        o.why_not = system_reason(errno);
        return o;
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0) {
        o.why_not = system_reason(errno);
        return o;
    }
    if (S_ISDIR(st.st_mode)) {
        o.why_not = "a folder";
        return o;
    }
    if (!S_ISREG(st.st_mode)) {
        o.why_not = "not a regular file";
        return o;
    }
    // Reads of a regular file never wait; the flag goes all the same.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    o.fd = std::move(fd);
    o.size = static_cast<std::size_t>(st.st_size);
    return o;
}

constexpr const char* Too_Large = "larger than 64 MB";

// How often a wait for the hold on a folder looks again.
constexpr std::chrono::milliseconds Lock_Poll{20};

} // namespace

std::optional<std::string> read_all(const std::string& path) {
    Opened o = open_regular(path);
    if (!o.fd.ok() || o.size > Max_Read_Size) return std::nullopt;
    // One buffer of the file's size; a file that grows while it is read is
    // still cut off at the limit.
    std::string out;
    out.reserve(o.size);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(o.fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > Max_Read_Size) return std::nullopt;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<std::string> unreadable_reason(const std::string& path) {
    const Opened o = open_regular(path);
    if (!o.fd.ok()) return o.why_not;
    if (o.size > Max_Read_Size) return Too_Large;
    return std::nullopt;
}

bool can_open_for_reading(const std::string& path) { return open_regular(path).fd.ok(); }

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Replace_Calls& system_replace_calls() {
    static posix::Posix_Replace_Calls calls;
    return calls;
}

Update_Lock::~Update_Lock() {
    if (handle_ != No_Handle) ::close(static_cast<int>(handle_)); // lets the hold go
}

// flock on the folder itself: it is there for every file in it and leaves
// nothing behind; a process that ends lets its hold go.
std::optional<Update_Lock> lock_updates(const std::string& path, std::chrono::milliseconds wait) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok()) return Update_Lock{};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            return Update_Lock(fd.release());
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Update_Lock{};
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(Lock_Poll);
    }
}

bool make_dirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec);
}

} // namespace spirelle::files
