#pragma once

// SIGTERM and SIGINT as a file descriptor to wait on beside the X connection:
// the handler writes a byte into a pipe, so none is lost between a check and
// the wait. A stop must end the program even while it is inside an Xlib call
// that waits on a server that does not answer (stopped, hung): the first
// signal also starts a short grace time, after which the process ends at
// once with status 0, whatever it is waiting for.
namespace spirelle::posix {

class Stop_Signals {
  public:
    // One a process: the handlers are the process's own.
    Stop_Signals();
    ~Stop_Signals();
    Stop_Signals(const Stop_Signals&) = delete;
    Stop_Signals& operator=(const Stop_Signals&) = delete;

    bool ok() const { return read_fd_ >= 0; }
    int fd() const { return read_fd_; }
    // True once either signal has come (reads it, without waiting).
    bool received();

  private:
    int read_fd_ = -1;
    bool received_ = false;
};

} // namespace spirelle::posix
