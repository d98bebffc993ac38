/*
 * Reads a small file into a string, and replaces one by filling a temporary file in the same
 * directory and renaming it over the target. Failures return false with a message built from
 * errno. The new file is written, given its mode, synced and closed before the rename, so the old
 * content stays in place until then.
 */
#include "platform/posix/home_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace spirelle::posix {

namespace {

std::string why(const std::string& path, const char* doing) {
    return std::string("cannot ") + doing + " " + path + ": " + std::strerror(errno);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

bool read_home_file(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    Fd f{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT) return true;
        error = why(path, "read");
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(f.fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = why(path, "read");
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool replace_home_file(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    // lstat looks at the link itself; renaming onto an unresolved path would replace the link with
    // a plain file.
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         std::free);
        if (!real) {
            error = why(path, "follow");
            return false;
        }
        target = real.get();
    }
    struct stat old {};
    mode_t mode;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so the old value goes straight back; 022 gives
        // 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temporary = target + ".XXXXXX";
    Fd f{mkstemp(temporary.data())};
    if (f.fd < 0) {
        error = why(target, "write beside");
        return false;
    }
    const auto give_up = [&](const char* doing) {
        // The message comes first, since unlink may overwrite the errno that it reports.
        error = why(target, doing);
        unlink(temporary.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(f.fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return give_up("write");
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file 0600 whatever the old mode was, so the wanted mode is set here.
    if (fchmod(f.fd, mode) != 0 || fsync(f.fd) != 0) return give_up("write");
    if (close(f.fd) != 0) {
        // Linux releases the descriptor even when close fails, so the destructor must not close it
        // again.
        f.fd = -1;
        return give_up("write");
    }
    f.fd = -1;
    if (rename(temporary.c_str(), target.c_str()) != 0) return give_up("replace");
    return true;
}

} // namespace spirelle::posix
