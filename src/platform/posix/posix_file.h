#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "seams/files.h"

// The POSIX platform's own pieces that its files and the user's files share:
// the owner of a file descriptor and the system's calls of an atomic replace.
namespace spirelle::posix {

// A POSIX file descriptor, closed once.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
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
    // False when the close failed (the last bytes may not have been written).
    bool close();

  private:
    int fd_;
};

// The system's reason for a failed call, as a few lower-case words.
std::string system_reason(int error);

// The calls files::replace_file makes, as the system makes them. A new file
// gets `mode` when given (the permissions of the file it replaces), else
// 0644 less the umask. The errno of the last call that failed is kept, for a
// message that says why.
class Posix_Replace_Calls : public files::Replace_Calls {
  public:
    explicit Posix_Replace_Calls(std::optional<mode_t> mode = std::nullopt) : mode_(mode) {}

    // A file that may not be written stays as it is, as on Windows, even
    // where the folder would allow replacing it.
    bool may_replace(const std::string& path) override;
    bool random_bytes(std::span<unsigned char> out) override;
    Made create_new(const std::string& path, const std::string& bytes) override;
    bool rename_over(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    void pause(std::chrono::milliseconds how_long) override;

    int last_error() const { return last_error_; }

  private:
    bool failed(); // keeps errno, gives false
    std::optional<mode_t> mode_;
    int last_error_ = 0;
};

} // namespace spirelle::posix
