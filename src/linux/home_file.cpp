#include "linux/home_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "linux/xscreensaver_list.h"
#include "platform/posix/posix_file.h"

namespace spirelle {

using posix::Fd;
using posix::Posix_Replace_Calls;

namespace {

std::string why(const std::string& path, const char* doing, int error) {
    return std::string("cannot ") + doing + " " + path + ": " + std::strerror(error);
}

// Whether the file may be written is settled before (the owner's own bits,
// xscreensaver_write_refusal), as the user sees it: root's power over any file
// is no reason to write one whose owner took the write bit away.
class Home_Replace_Calls final : public Posix_Replace_Calls {
  public:
    using Posix_Replace_Calls::Posix_Replace_Calls;
    bool may_replace(const std::string&) override { return true; }
    // The step that failed last, for the message.
    const char* failed_step = "write beside";
    Made create_new(const std::string& path, const std::string& bytes) override {
        const Made made = Posix_Replace_Calls::create_new(path, bytes);
        failed_step = made == Made::Not_Written ? "write" : "write beside";
        return made;
    }
    bool rename_over(const std::string& from, const std::string& to) override {
        failed_step = "replace";
        return Posix_Replace_Calls::rename_over(from, to);
    }
};

// Where the path leads through its links, followed one by one so that a
// dangling link still names the file it wants (which may then be made).
// Empty, with errno set, when a link cannot be read or they go round.
std::string destination(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        char target[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0) return {};
        at = link_destination(at, std::string_view(target, static_cast<std::size_t>(n)));
    }
    errno = ELOOP;
    return {};
}

// The look at a file that stands (or not) at `target`, from its status.
Xscreensaver_File_Look look_of(const struct stat& st, const std::string& path,
                               const std::string& target) {
    Xscreensaver_File_Look look;
    if (target != path) look.link_target = target;
    look.kind = S_ISREG(st.st_mode)   ? Xscreensaver_File_Look::Kind::Regular
                : S_ISDIR(st.st_mode) ? Xscreensaver_File_Look::Kind::Folder
                                      : Xscreensaver_File_Look::Kind::Other;
    look.size = static_cast<std::uint64_t>(st.st_size);
    look.mode = st.st_mode & 07777;
    // The owner's own bits, whoever asks: root may write any file, but a user
    // who took the write bit away from their own file meant it.
    look.user_may_write = st.st_uid == geteuid()
                              ? (st.st_mode & S_IWUSR) != 0
                              : faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    return look;
}

// Makes the folder and its missing parents.
bool make_folders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_folders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

} // namespace

bool read_home_file(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    const std::string target = destination(path);
    if (target.empty()) {
        error = why(path, "follow", errno);
        return false;
    }
    // O_NONBLOCK: a FIFO in its place opens at once instead of waiting for a
    // writer; the type then comes from the descriptor, before any read.
    Fd f(open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!f.ok()) {
        if (errno == ENOENT) return true;
        error = why(path, "read", errno);
        return false;
    }
    struct stat st {};
    if (fstat(f.get(), &st) != 0) {
        error = why(path, "read", errno);
        return false;
    }
    if (const auto refusal = xscreensaver_read_refusal(path, look_of(st, path, target))) {
        error = *refusal;
        return false;
    }
    // A file that grows while it is read is still cut off at the limit.
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(f.get(), buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            error = why(path, "read", errno);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > Max_Xscreensaver_File) {
            Xscreensaver_File_Look look;
            look.kind = Xscreensaver_File_Look::Kind::Regular;
            look.size = text.size();
            if (target != path) look.link_target = target;
            error = *xscreensaver_read_refusal(path, look);
            text.clear();
            return false;
        }
    }
}

bool replace_home_file(const std::string& path, const std::string& text, std::string& error) {
    const std::string target = destination(path);
    if (target.empty()) {
        error = why(path, "follow", errno);
        return false;
    }
    struct stat old {};
    mode_t mode;
    if (stat(target.c_str(), &old) == 0) {
        if (const auto refusal = xscreensaver_write_refusal(path, look_of(old, path, target))) {
            error = *refusal;
            return false;
        }
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
        // A dangling link (a dotfiles manager's, before the first run) gets
        // the file it names, with its folders; the link stays a link.
        const std::size_t slash = target.rfind('/');
        if (slash != std::string::npos && slash > 0 && !make_folders(target.substr(0, slash))) {
            error = why(target.substr(0, slash), "make the folder", errno);
            return false;
        }
    }
    Home_Replace_Calls calls(mode);
    if (files::replace_file(calls, target, text) == files::Replaced::Done) return true;
    error = why(target, calls.failed_step, calls.last_error());
    return false;
}

} // namespace spirelle
