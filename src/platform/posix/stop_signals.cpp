#include "platform/posix/stop_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

namespace spirelle::posix {

namespace {

// The handler's end of the pipe; -1 while no Stop_Signals lives.
volatile sig_atomic_t wake_fd = -1;
volatile sig_atomic_t grace_started = 0;

// Long enough for the quiet way out (no round trip to the server is left on
// it), short enough to end well within a second of the signal.
constexpr suseconds_t Grace_Us = 400'000;

void on_grace_over(int) { _exit(0); }

void on_stop(int) {
    const int saved = errno;
    if (!grace_started) {
        grace_started = 1;
        itimerval grace{};
        grace.it_value.tv_usec = Grace_Us;
        setitimer(ITIMER_REAL, &grace, nullptr);
    }
    const char byte = 1;
    if (wake_fd >= 0 && write(wake_fd, &byte, 1) < 0) {
        // a full pipe already wakes the loop
    }
    errno = saved;
}

bool handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);  // one handler at a time
    action.sa_flags = SA_RESTART; // file reads of the start-up go on undisturbed
    return sigaction(signal, &action, nullptr) == 0;
}

} // namespace

Stop_Signals::Stop_Signals() {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    wake_fd = ends[1];
    if (!handle(SIGALRM, on_grace_over) || !handle(SIGTERM, on_stop) || !handle(SIGINT, on_stop)) {
        wake_fd = -1;
        close(ends[0]);
        close(ends[1]);
        return;
    }
    read_fd_ = ends[0];
}

// The handlers stay: a second SIGTERM during the clean-up must not turn the
// quiet end into a death by signal. The write end is forgotten before it is
// closed, so that a late signal cannot write into a file that reuses its number.
Stop_Signals::~Stop_Signals() {
    if (read_fd_ < 0) return;
    const int write_fd = wake_fd;
    wake_fd = -1;
    close(write_fd);
    close(read_fd_);
}

bool Stop_Signals::received() {
    char bytes[16];
    while (!received_ && read_fd_ >= 0 && read(read_fd_, bytes, sizeof bytes) > 0)
        received_ = true;
    return received_;
}

} // namespace spirelle::posix
