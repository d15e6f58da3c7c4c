/*
 * Writes a whole buffer to a descriptor in pieces, and opens a write-only descriptor's file again
 * for reading through /proc/self/fd.
 */
#include "io.hpp"

#include <fcntl.h>

#include <climits>
#include <cstddef>
#include <string>

namespace brenmoorwick::cli::output {

int write_all(int fd, std::string_view bytes) {
    // Each write is capped at INT_MAX bytes, so a 3 GiB buffer goes out in at least two writes.
    constexpr std::size_t MAX_PIECE = INT_MAX;
    while (!bytes.empty()) {
        std::size_t piece = bytes.size() < MAX_PIECE ? bytes.size() : MAX_PIECE;
        ssize_t written = ::write(fd, bytes.data(), piece);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes no byte would repeat forever, so the loop ends with -1.
        if (written == 0) return -1;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

Descriptor reopen_for_reading(int fd) {
    return Descriptor(
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace brenmoorwick::cli::output
