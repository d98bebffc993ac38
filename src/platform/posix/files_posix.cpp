#include "seams/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace spirelle::files {

namespace {

// A POSIX file descriptor, closed once.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            close();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    bool ok() const { return fd_ >= 0; }
    bool close() {
        if (fd_ < 0) return true;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

  private:
    int fd_;
};

// The system's reason for a failed call, as a few lower-case words.
std::string system_reason(int error) {
    std::string why = std::strerror(error);
    if (!why.empty() && why.front() >= 'A' && why.front() <= 'Z') why.front() += 'a' - 'A';
    return why;
}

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

bool write_fully(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class Posix_Replace_Calls final : public Replace_Calls {
  public:
    // A file that may not be written stays as it is, as on Windows, even
    // where the folder would allow replacing it.
    bool may_replace(const std::string& path) override {
        return !exists(path) || ::access(path.c_str(), W_OK) == 0;
    }
    bool random_bytes(std::span<unsigned char> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    Made create_new(const std::string& path, const std::string& bytes) override {
        Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!fd.ok()) return errno == EEXIST ? Made::Name_Taken : Made::Not_Created;
        const bool written = write_fully(fd.get(), bytes) && ::fsync(fd.get()) == 0;
        return fd.close() && written ? Made::Done : Made::Not_Written;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    void remove(const std::string& path) override { ::unlink(path.c_str()); }
    void pause(std::chrono::milliseconds how_long) override {
        std::this_thread::sleep_for(how_long);
    }
};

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
    static Posix_Replace_Calls calls;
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
