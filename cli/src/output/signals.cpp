/*
 * Keeps the shared record of the hidden file to remove, and the handler that removes it, then ends
 * the program by that signal's default action.
 */
#include "signals.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace brenmoorwick::cli::output {

PendingRemoval pending;

void remove_pending_and_end(int signal_number) {
    if (pending.armed) ::unlinkat(pending.folder, pending.name, 0);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
    // The signal stays blocked while its own handler runs, so raise only leaves it pending;
    // unblocking it lets the default action end the program.
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ENDING_SIGNALS) sigaddset(&set, signal_number);
    return set;
}

}  // namespace brenmoorwick::cli::output
