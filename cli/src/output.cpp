#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace brenmoorwick::cli {

namespace {

// Writes every byte, in pieces a single write() accepts; retries when a signal interrupts.
// Returns 0, or the error number; -1 stands for a write that accepted no byte.
int write_all(int fd, std::string_view bytes) {
    constexpr std::size_t MAX_PIECE = INT_MAX;
    while (!bytes.empty()) {
        std::size_t piece = bytes.size() < MAX_PIECE ? bytes.size() : MAX_PIECE;
        ssize_t written = ::write(fd, bytes.data(), piece);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return -1;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::string write_failure_text(int code) {
    return code == -1 ? std::string("failed to write whole buffer") : io_error_text(code);
}

}  // namespace

std::string io_error_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
           ")";
}

std::optional<std::string> find_option(const std::vector<std::string>& args,
                                       std::string_view name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) return args[i + 1];
    }
    return std::nullopt;
}

Outcome read_input(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "Cannot read '" + path + "': " + io_error_text(errno);
    const std::string too_large = "Cannot read '" + path + "': file too large";
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        if (static_cast<std::uint64_t>(info.st_size) > MAX_INPUT_FILE_BYTES) {
            ::close(fd);
            return too_large;
        }
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    // Devices and pipes tell no size: the limit is checked as the bytes come.
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            bytes.clear();
            return "Cannot read '" + path + "': " + io_error_text(code);
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) > MAX_INPUT_FILE_BYTES - bytes.size()) {
            ::close(fd);
            bytes.clear();
            bytes.shrink_to_fit();
            return too_large;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return std::nullopt;
}

Outcome write_output(const std::optional<std::string>& path, std::string_view bytes) {
    if (!path) {
        std::fflush(stdout);
        int code = write_all(STDOUT_FILENO, bytes);
        if (code != 0) return "stdout write error: " + write_failure_text(code);
        return std::nullopt;
    }
    int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "Failed to write '" + *path + "': " + io_error_text(errno);
    int code = write_all(fd, bytes);
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    if (code != 0) return "Failed to write '" + *path + "': " + write_failure_text(code);
    std::fprintf(stderr, "Wrote %zu bytes -> %s\n", bytes.size(), path->c_str());
    return std::nullopt;
}

}  // namespace brenmoorwick::cli
