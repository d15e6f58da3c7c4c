#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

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

// Symbolic links are followed this far, as the system itself follows them.
constexpr int MAX_LINK_HOPS = 40;

// Where the bytes go. A regular file, or a path with nothing there yet, is replaced whole by
// renaming a finished file over it; anything else is opened and written as it stands.
struct Target {
    bool replace = false;
    std::string path;  // the file a chain of links ends at
    mode_t mode = 0;   // of the replaced file, or what a new file gets
    bool existing = false;
    uid_t owner = 0;
    gid_t group = 0;
};

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The links in /proc stand for open descriptors (/dev/stdout ends there), not for paths: what
// they print may be a pipe's name or a file that the caller's descriptor must go on naming.
bool names_a_descriptor(const std::string& link) {
#if defined(__linux__)
    struct statfs info {};
    return ::statfs(directory_of(link).c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
    (void)link;
    return false;
#endif
}

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Follows the links one by one, so that a link left dangling still names the file to make. Any
// path this cannot settle is written directly, and the system's own open reports what is wrong.
Target resolve_target(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) break;
            return Target{.replace = true, .path = current, .mode = creation_mode()};
        }
        if (S_ISREG(info.st_mode)) {
            return Target{.replace = true,
                          .path = current,
                          .mode = static_cast<mode_t>(info.st_mode & 07777),
                          .existing = true,
                          .owner = info.st_uid,
                          .group = info.st_gid};
        }
        if (!S_ISLNK(info.st_mode) || names_a_descriptor(current)) break;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) == link.size()) break;
        link.resize(static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : directory_of(current) + "/" + link;
    }
    return Target{.replace = false, .path = path};
}

// Opens, truncates and writes the file itself: for devices, pipes and what cannot be replaced.
int write_in_place(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int code = write_all(fd, bytes);
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    return code;
}

// Writes a hidden file beside the target and renames it over the target once all of it is on
// the disk, so that a write that fails (a full disk, a file-size limit) leaves the target as it
// was. The new file takes the old one's permission bits and, where allowed, its owner.
int write_replacing(const std::string& given, const Target& target, std::string_view bytes) {
    const std::string directory = directory_of(target.path);
    std::string name = target.path.substr(target.path.rfind('/') + 1);
    // Room for the dot and the unique suffix within the longest file name.
    constexpr std::size_t MAX_NAME_KEPT = 200;
    if (name.size() > MAX_NAME_KEPT) name.resize(MAX_NAME_KEPT);
    std::string temporary = (directory == "/" ? "" : directory) + "/." + name + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // A folder that takes no new file still lets a writable file in it be rewritten.
        return errno == EACCES || errno == EPERM ? write_in_place(given, bytes) : errno;
    }
    int code = write_all(fd, bytes);
    if (code == 0 && target.existing) {
        // Giving the file to the old owner takes the right to; without it the file stays ours.
        [[maybe_unused]] const int given_away = ::fchown(fd, target.owner, target.group);
    }
    if (code == 0 && ::fchmod(fd, target.mode) != 0) code = errno;
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    if (code == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) code = errno;
    if (code != 0) ::unlink(temporary.c_str());
    return code;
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
    const Target target = resolve_target(*path);
    const int code =
        target.replace ? write_replacing(*path, target, bytes) : write_in_place(*path, bytes);
    if (code != 0) return "Failed to write '" + *path + "': " + write_failure_text(code);
    std::fprintf(stderr, "Wrote %zu bytes -> %s\n", bytes.size(), path->c_str());
    return std::nullopt;
}

}  // namespace brenmoorwick::cli
