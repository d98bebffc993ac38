#pragma once

// SIGTERM and SIGINT as a file descriptor to wait on beside the X connection
// (signalfd): the signals are blocked from here on, so none is lost
// between a check and the wait, and no handler or global flag is needed.
namespace spirelle::x11 {

class Stop_Signals {
  public:
    Stop_Signals();
    ~Stop_Signals();
    Stop_Signals(const Stop_Signals&) = delete;
    Stop_Signals& operator=(const Stop_Signals&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // True once either signal has come (reads it, without waiting).
    bool received();

  private:
    int fd_ = -1;
    bool received_ = false;
};

} // namespace spirelle::x11
