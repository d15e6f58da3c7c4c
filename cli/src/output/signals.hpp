#pragma once

#include <climits>
#include <csignal>

namespace brenmoorwick::cli::output {

// The signals that end the program by default. While a hidden file stands beside the target,
// their handler removes it, then ends the program by the same signal; the folder and the name
// are laid out before the file exists, since a handler may not allocate. While a file is
// written in place they are held back, so that it ends with all of its new bytes.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct PendingRemoval {
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t folder = -1;
    char name[NAME_MAX + 1] = {};
};
extern PendingRemoval pending;

// Removes the pending hidden file, if armed, and ends the program by the signal.
void remove_pending_and_end(int signal_number);

// The set of the ending signals.
sigset_t ending_signals();

// The ending signals held back for a scope; one that came meanwhile acts when it ends.
class HeldSignals {
  public:
    HeldSignals() {
        const sigset_t held = ending_signals();
        ::sigprocmask(SIG_BLOCK, &held, &saved_);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

}  // namespace brenmoorwick::cli::output
