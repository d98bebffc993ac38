#include "platform/x11/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace spirelle::x11 {

namespace {

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

Stop_Signals::Stop_Signals() {
    const sigset_t set = stop_set();
    if (sigprocmask(SIG_BLOCK, &set, nullptr) == 0)
        fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// The signals stay blocked: a second SIGTERM during the clean-up must not turn
// the quiet end into a death by signal.
Stop_Signals::~Stop_Signals() {
    if (fd_ >= 0) close(fd_);
}

bool Stop_Signals::received() {
    signalfd_siginfo info{};
    while (!received_ && fd_ >= 0 && read(fd_, &info, sizeof info) == sizeof info)
        received_ = true;
    return received_;
}

} // namespace spirelle::x11
