/*
 * Reads a small file whole into a string, and replaces one whole through files::replace_file. The
 * replacement runs over a calls object that notes the step it is on, so that a failure can be put
 * into words. Both functions answer false with one message made of the step, the path and the text
 * for errno.
 */
#include "linux/home_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/posix/posix_file.h"

namespace spirelle {

using posix::Fd;
using posix::Posix_Replace_Calls;

namespace {

std::string why(const std::string& path, const char* doing, int error) {
    return std::string("cannot ") + doing + " " + path + ": " + std::strerror(error);
}

// A user's own file is replaced even where its permissions say it may not be
// written: the user asked for the change, and the folder is theirs.
class Home_Replace_Calls final : public Posix_Replace_Calls {
  public:
    using Posix_Replace_Calls::Posix_Replace_Calls;
    bool may_replace(const std::string&) override { return true; }
    // The step that failed last, for the message.
    const char* failed_step = "write beside";
    Made create_new(const std::string& path, const std::string& bytes) override {
        const Made made = Posix_Replace_Calls::create_new(path, bytes);
        // Set whatever the outcome, since replace_home_file reads it only after the replacement
        // has failed.
        failed_step = made == Made::Not_Written ? "write" : "write beside";
        return made;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        failed_step = "replace";
        return Posix_Replace_Calls::rename_over(from, to);
    }
};

} // namespace

bool read_home_file(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    Fd f(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f.ok()) {
        if (errno == ENOENT) return true;
        error = why(path, "read", errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(f.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            // A signal came before any byte was read, so the same read is tried again.
            if (errno == EINTR) continue;
            error = why(path, "read", errno);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool replace_home_file(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    struct stat link {};
    // A rename over a link would replace the link itself, so the target's real path is used
    // instead. A link to nothing fails here, because realpath needs the target to exist.
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                         std::free);
        if (!real) {
            error = why(path, "follow", errno);
            return false;
        }
        target = real.get();
    }
    struct stat old {};
    mode_t mode;
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can only be read by setting another, so it is put back at once. A mask of 022
        // gives a new file 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    Home_Replace_Calls calls(mode);
    if (files::replace_file(calls, target, text) == files::Replaced::Done) return true;
    error = why(target, calls.failed_step, calls.last_error());
    return false;
}

} // namespace spirelle
