/*
 * Carries out the system calls behind an atomic file replacement, and keeps the errno of a failed
 * one so that a message can explain it. Each step reports through its return value and passes its
 * failure to failed(), which has to run before another call can change errno.
 */
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace spirelle::posix {

namespace {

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

bool Fd::close() {
    if (fd_ < 0) return true;
    // The descriptor is given up even when the close fails, so its number, which may be reused, is
    // not closed twice.
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
}

std::string system_reason(int error) {
    std::string why = std::strerror(error);
    // Lowers just the first letter: "No such file or directory" becomes "no such file or
    // directory".
    if (!why.empty() && why.front() >= 'A' && why.front() <= 'Z') why.front() += 'a' - 'A';
    return why;
}

bool Posix_Replace_Calls::failed() {
    last_error_ = errno;
    return false;
}

bool Posix_Replace_Calls::may_replace(const std::string& path) {
    struct stat st {};
    // A path that stat cannot find may be created, so it gives true.
    return ::stat(path.c_str(), &st) != 0 || ::access(path.c_str(), W_OK) == 0 || failed();
}

bool Posix_Replace_Calls::random_bytes(std::span<unsigned char> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // getrandom may fill less than asked; the loop requests the rest.
        const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Posix_Replace_Calls::Made Posix_Replace_Calls::create_new(const std::string& path,
                                                          const std::string& bytes) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.ok()) {
        failed();
        // errno is still that of the open, as failed() only copies it.
        return errno == EEXIST ? Made::Name_Taken : Made::Not_Created;
    }
    // fchmod sets the mode exactly, whereas the 0644 of the open is cut by the umask.
    const bool written = write_fully(fd.get(), bytes) &&
                         (!mode_ || ::fchmod(fd.get(), *mode_) == 0) && ::fsync(fd.get()) == 0;
    // Recorded before the close, which could overwrite errno. A failed close is recorded only
    // after a good write, so the first cause is kept.
    if (!written) failed();
    const bool closed = fd.close();
    if (!closed && written) failed();
    return closed && written ? Made::Done : Made::Not_Written;
}

bool Posix_Replace_Calls::rename_over(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 || failed();
}

void Posix_Replace_Calls::remove(const std::string& path) { ::unlink(path.c_str()); }

void Posix_Replace_Calls::pause(std::chrono::milliseconds how_long) {
    std::this_thread::sleep_for(how_long);
}

} // namespace spirelle::posix
