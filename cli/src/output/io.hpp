#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace brenmoorwick::cli::output {

// Writes every byte, in pieces a single write() accepts; retries when a signal interrupts.
// Returns 0, or the error number; -1 stands for a write that accepted no byte.
int write_all(int fd, std::string_view bytes);

// Whether the error says that the disk or the quota is full.
inline bool space_ran_out(int code) {
    return code == ENOSPC || code == EDQUOT;
}

// An open descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes it now, for the error a close may report.
    int close() {
        const int closing = std::exchange(fd_, -1);
        return ::close(closing) != 0 && errno != EINTR ? errno : 0;
    }

  private:
    int fd_;
};

// The file that `fd`, open for writing only, describes, opened anew for reading through the
// system's view of the program's descriptors; -1 where that view is not to be had.
Descriptor reopen_for_reading(int fd);

}  // namespace brenmoorwick::cli::output
