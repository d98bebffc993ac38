/*
 * Reads files whole and replaces them by way of a temporary file, on plain POSIX calls. Failures
 * come back as nullopt or false, with no reason attached. A descriptor is held by an Fd, so early
 * returns close it too. A write goes to a new file beside the target, which takes the target's
 * name once its bytes are synced and it has closed without error.
 */
#include "seams/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace spirelle::files {

namespace {

// A POSIX file descriptor, closed once.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Reports the result of the close; a second call does nothing and gives true, so the
    // destructor may follow an explicit close.
    bool close() {
        if (fd_ < 0) return true;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

  private:
    int fd_;
};

bool is_regular_file(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal's
// interruption is retried.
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

} // namespace

std::optional<std::string> read_all(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok() || !is_regular_file(fd.get())) return std::nullopt;
    std::string out;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
}

bool can_open_for_reading(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.ok() && is_regular_file(fd.get());
}

// True for folders as well; stat follows links, so a link to a missing target gives false.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool write_atomic(const std::string& path, const std::string& bytes) {
    // A file that may not be written stays as it is, as on Windows, even
    // where the folder would allow replacing it.
    if (exists(path) && ::access(path.c_str(), W_OK) != 0) return false;

    std::random_device rd;
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(rd() % 1000000u);
        // O_EXCL makes the open fail on a name in use, and just that failure earns another of the
        // 16 tries.
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (raw < 0 && errno != EEXIST) break;
    }
    Fd fd(raw);
    if (!fd.ok()) return false;
    const bool written = write_fully(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    // The close comes first in the condition so that it happens even after a failed write. On
    // failure the temporary file is removed and the target keeps its old content.
    if (!fd.close() || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool make_dirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Asks for the end state, because create_directories gives false for a folder that was there
    // already.
    return std::filesystem::is_directory(path, ec);
}

} // namespace spirelle::files
