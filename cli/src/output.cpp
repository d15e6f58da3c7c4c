#include "output.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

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

int write_and_close(int fd, std::string_view bytes) {
    int code = write_all(fd, bytes);
    if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
    return code;
}

bool space_ran_out(int code) {
    return code == ENOSPC || code == EDQUOT;
}

// Symbolic links are followed this far, as the system itself follows them.
constexpr int MAX_LINK_HOPS = 40;

// Where the bytes go: a regular file, or a path with nothing there yet, is written whole beside
// and renamed over it where that changes nothing but the bytes; one of the program's own open
// descriptors is written as it stands; anything else is opened and written directly.
enum class Route { File, Descriptor, Direct };

struct Target {
    Route route = Route::Direct;
    std::string path;  // the file a chain of links ends at
    bool existing = false;
    int descriptor = -1;
};

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

std::optional<std::string> real_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
}

// `/dev/stdout`, `/dev/fd/N` and `/proc/self/fd/N` name a descriptor the program holds. Opening
// them anew would truncate the file that the shell opened for appending, or that a group of
// commands shares; the program writes to the descriptor itself, as without -o. A number that is
// no open descriptor is named too, so that its write fails as the system says.
std::optional<int> own_descriptor(const std::string& path) {
    const std::string number = name_of(path);
    constexpr std::size_t MAX_DIGITS = 9;
    if (number.empty() || number.size() > MAX_DIGITS ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::string> folder = real_path(directory_of(path));
    if (!folder) return std::nullopt;
    for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        if (real_path(own) == folder) return std::stoi(number);
    }
    return std::nullopt;
}

// Follows the links one by one, so that a link left dangling still names the file to make. Any
// path this cannot settle is written directly, and the system's own open reports what is wrong.
Target resolve_target(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        if (const std::optional<int> descriptor = own_descriptor(current)) {
            return Target{.route = Route::Descriptor, .path = current, .descriptor = *descriptor};
        }
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT || name_of(current).empty()) break;
            return Target{.route = Route::File, .path = current};
        }
        if (S_ISREG(info.st_mode)) {
            return Target{.route = Route::File, .path = current, .existing = true};
        }
        if (!S_ISLNK(info.st_mode) || names_a_descriptor(current)) break;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) == link.size()) break;
        link.resize(static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : directory_of(current) + "/" + link;
    }
    return Target{.route = Route::Direct, .path = path};
}

// Opens, truncates and writes the file itself: for devices, pipes and what cannot be replaced.
int write_in_place(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    return write_and_close(fd, bytes);
}

// Extended attributes that a new file would not carry: an ACL, a user.* note. A security.*
// label is given to every new file by its folder, so it does not tell the two apart. What
// cannot be read counts as present.
bool has_own_attributes(int fd) {
    const auto any_but_labels = [](std::string_view names) {
        while (!names.empty()) {
            const std::string_view name = names.substr(0, names.find('\0'));
            if (!name.starts_with("security.")) return true;
            names.remove_prefix(std::min(name.size() + 1, names.size()));
        }
        return false;
    };
    std::string names(1024, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t got = ::flistxattr(fd, names.data(), names.size());
        if (got >= 0)
            return any_but_labels(std::string_view(names).substr(0, static_cast<std::size_t>(got)));
        if (errno == ENOTSUP) return false;
        if (errno != ERANGE) return true;
        // Attributes were added since: ask for the size and try again.
        const ssize_t needed = ::flistxattr(fd, nullptr, 0);
        if (needed < 0) return true;
        names.assign(static_cast<std::size_t>(needed) + 1024, '\0');
    }
    return true;
}

// The signals that end the program while it writes a hidden file beside the target. Their
// handler removes that file, then ends the program by the same signal; the folder and the name
// are laid out before the file exists, since a handler may not allocate.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

struct PendingRemoval {
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t folder = -1;
    char name[NAME_MAX + 1] = {};
};
PendingRemoval pending;

void remove_pending_and_end(int signal_number) {
    if (pending.armed) ::unlinkat(pending.folder, pending.name, 0);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    ::raise(signal_number);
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

// The hidden file `.<name>.XXXXXX` in the target's folder, from its making to its renaming over
// the target; removed if it is never renamed, on a signal too. It is made as a direct open makes
// a file, with `mode` before the umask or the folder's default ACL.
class HiddenFile {
  public:
    HiddenFile(int folder, const std::string& target_name, mode_t mode) {
        const sigset_t blocked = ending_signals();
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        action.sa_mask = blocked;
        for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
            ::sigaction(ENDING_SIGNALS[i], nullptr, &before_[i]);
            // A signal ignored by whoever started the program (nohup) stays ignored.
            if (before_[i].sa_handler != SIG_IGN) ::sigaction(ENDING_SIGNALS[i], &action, nullptr);
        }
        // Room for the dot and the unique suffix within the longest file name.
        constexpr std::size_t MAX_NAME_KEPT = 200;
        const std::string prefix = "." + target_name.substr(0, MAX_NAME_KEPT) + ".";
        constexpr int ATTEMPTS = 100;
        for (int attempt = 0; attempt < ATTEMPTS && fd_ < 0; ++attempt) {
            const std::string name = prefix + unique_suffix();
            sigset_t saved;
            ::sigprocmask(SIG_BLOCK, &blocked, &saved);
            std::memcpy(pending.name, name.c_str(), name.size() + 1);
            pending.folder = folder;
            fd_ = ::openat(folder, pending.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            error_ = fd_ < 0 ? errno : 0;
            pending.armed = fd_ >= 0;
            ::sigprocmask(SIG_SETMASK, &saved, nullptr);
            if (fd_ < 0 && error_ != EEXIST) break;
        }
    }
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;
    ~HiddenFile() {
        if (fd_ >= 0) ::close(fd_);
        disarm([] { ::unlinkat(pending.folder, pending.name, 0); });
        for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
            ::sigaction(ENDING_SIGNALS[i], &before_[i], nullptr);
        }
    }

    int fd() const { return fd_; }
    int error() const { return error_; }

    int close() {
        const int written = fd_;
        fd_ = -1;
        return ::close(written) != 0 && errno != EINTR ? errno : 0;
    }

    int rename_over(const std::string& target_name) {
        int code = 0;
        disarm([&] {
            if (::renameat(pending.folder, pending.name, pending.folder, target_name.c_str()) !=
                0) {
                code = errno;
                ::unlinkat(pending.folder, pending.name, 0);
            }
        });
        return code;
    }

  private:
    // Runs `last_step` on the armed file with the ending signals held back, so that the handler
    // never removes a name that is gone or taken again.
    template <class Step>
    static void disarm(Step last_step) {
        if (!pending.armed) return;
        const sigset_t blocked = ending_signals();
        sigset_t saved;
        ::sigprocmask(SIG_BLOCK, &blocked, &saved);
        last_step();
        pending.armed = 0;
        ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    }

    static std::string unique_suffix() {
        static constexpr char LETTERS[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::uint64_t salt = 0;
        if (::getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt)) {
            struct timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            salt = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ULL ^
                   static_cast<std::uint64_t>(::getpid()) << 32;
        }
        std::string suffix;
        for (int i = 0; i < 6; ++i) {
            suffix += LETTERS[salt % (sizeof LETTERS - 1)];
            salt /= sizeof LETTERS - 1;
        }
        return suffix;
    }

    int fd_ = -1;
    int error_ = 0;
    struct sigaction before_[std::size(ENDING_SIGNALS)] = {};
};

// Writes the whole result to a hidden file beside the target and renames it over the target
// once all of it is on the disk, so that a write that fails (a full disk, a file-size limit)
// leaves the target as it was. `old` is the existing target, whose owner, group and mode the
// new file takes. Returns no value when replacing is not possible or would change more than
// the bytes, and the file is to be written in place instead.
std::optional<int> replace(int folder, const std::string& name, const struct stat* old,
                           std::string_view bytes) {
    // No one may open the new file for an existing one before it has that one's mode.
    HiddenFile hidden(folder, name, old ? 0 : 0666);
    if (hidden.fd() < 0) {
        return space_ran_out(hidden.error()) ? std::optional<int>(hidden.error()) : std::nullopt;
    }
    if (old) {
        struct stat made {};
        // A default ACL of the folder would give the new file an ACL the old one lacks.
        if (::fstat(hidden.fd(), &made) != 0 || has_own_attributes(hidden.fd()))
            return std::nullopt;
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(hidden.fd(), old->st_uid, old->st_gid) != 0) {
            return std::nullopt;
        }
        if (::fchmod(hidden.fd(), old->st_mode & 0777) != 0) return std::nullopt;
    }
    int code = write_all(hidden.fd(), bytes);
    if (code == 0 && ::fsync(hidden.fd()) != 0) code = errno;
    if (code == 0) code = hidden.close();
    if (code != 0) return code;
    // A rename the folder or the mount refuses (a sticky folder, a bind-mounted file) still
    // lets the file be rewritten.
    code = hidden.rename_over(name);
    if (code != 0 && !space_ran_out(code)) return std::nullopt;
    return code;
}

// Truncates and writes a file already open for writing.
int rewrite(int fd, std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    return write_and_close(fd, bytes);
}

// An existing file is opened for writing first, so that one the user may not write is refused
// as a direct open refuses it, and stays untouched. It is replaced when it has one name, no
// set-ID or sticky bit and no attribute a new file would lack, and the new file can be given
// its owner and group; else, or when the folder takes no new file or refuses the rename, it
// is written in place.
int write_file(const std::string& given, const Target& target, std::string_view bytes) {
    const std::string name = name_of(target.path);
    const int folder = ::open(directory_of(target.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return write_in_place(given, bytes);
    int code = 0;
    if (!target.existing) {
        const std::optional<int> replaced = replace(folder, name, nullptr, bytes);
        code = replaced ? *replaced : write_in_place(given, bytes);
    } else if (const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CLOEXEC); fd < 0) {
        code = errno;
    } else {
        struct stat info {};
        std::optional<int> replaced;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            (info.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0 && !has_own_attributes(fd)) {
            replaced = replace(folder, name, &info, bytes);
        }
        if (replaced) {
            ::close(fd);
            code = *replaced;
        } else {
            code = S_ISREG(info.st_mode) ? rewrite(fd, bytes) : write_and_close(fd, bytes);
        }
    }
    ::close(folder);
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
    int code = 0;
    switch (target.route) {
        case Route::File:
            code = write_file(*path, target, bytes);
            break;
        case Route::Descriptor:
            std::fflush(stdout);
            code = write_all(target.descriptor, bytes);
            break;
        case Route::Direct:
            code = write_in_place(*path, bytes);
            break;
    }
    if (code != 0) return "Failed to write '" + *path + "': " + write_failure_text(code);
    std::fprintf(stderr, "Wrote %zu bytes -> %s\n", bytes.size(), path->c_str());
    return std::nullopt;
}

}  // namespace brenmoorwick::cli
