#include "output.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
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
#include <utility>
#include <vector>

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

bool space_ran_out(int code) {
    return code == ENOSPC || code == EDQUOT;
}

// Symbolic links are followed this far, as the system itself follows them.
constexpr int MAX_LINK_HOPS = 40;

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

// Where a chain of links ends, read link by link: at one of the program's own descriptors, or
// at a path, which need not exist yet. Neither when the chain cannot be settled here (a link
// into /proc that is no descriptor of ours, a folder that cannot be read). `always_followed`
// tells whether the system follows each link read on the way whatever its protection of links
// in shared folders says.
struct LinkEnd {
    std::optional<int> descriptor = std::nullopt;
    std::optional<std::string> path = std::nullopt;
    bool always_followed = true;
};

// The system refuses to follow a link in a sticky folder that others may write (/tmp) when the
// protection is on and the link belongs neither to the follower nor to the folder's owner. Any
// other link it follows, and no one but its owner, the folder's owner or root can change it.
bool followed_under_any_protection(const std::string& link, const struct stat& info) {
    struct stat folder {};
    if (::stat(directory_of(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || info.st_uid == ::geteuid() || info.st_uid == folder.st_uid;
}

LinkEnd follow_links(const std::string& path) {
    std::string current = path;
    bool always_followed = true;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        if (const std::optional<int> descriptor = own_descriptor(current)) {
            return {.descriptor = descriptor};
        }
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT || name_of(current).empty()) break;
            return {.path = current, .always_followed = always_followed};
        }
        if (!S_ISLNK(info.st_mode)) return {.path = current, .always_followed = always_followed};
        if (names_a_descriptor(current)) break;
        always_followed = always_followed && followed_under_any_protection(current, info);
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<std::size_t>(length) == link.size()) break;
        link.resize(static_cast<std::size_t>(length));
        current = link.starts_with('/') ? link : directory_of(current) + "/" + link;
    }
    return {};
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

// The folder that holds `path`, reached as the walk of the path itself reaches it: the "/."
// keeps a link that names the folder an inner step of that walk, as it is there.
Descriptor open_folder(const std::string& path) {
    return Descriptor(
        ::open((directory_of(path) + "/.").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Whether `name` in the folder is, right now, the very file `file` describes.
bool names_file(int folder, const std::string& name, const struct stat& file) {
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

// A file's name in its folder.
struct Place {
    Descriptor folder;
    std::string name;
};

// The folder and name under which the open file is found at the end of the path's links, if
// it still is.
std::optional<Place> place_of(const LinkEnd& end, const struct stat& file) {
    if (!end.path) return std::nullopt;
    Place place{open_folder(*end.path), name_of(*end.path)};
    if (place.folder.get() < 0 || !names_file(place.folder.get(), place.name, file)) {
        return std::nullopt;
    }
    return place;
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
        for (int attempt = 0; attempt < ATTEMPTS && fd_.get() < 0; ++attempt) {
            const std::string name = prefix + unique_suffix();
            sigset_t saved;
            ::sigprocmask(SIG_BLOCK, &blocked, &saved);
            std::memcpy(pending.name, name.c_str(), name.size() + 1);
            pending.folder = folder;
            fd_ = Descriptor(
                ::openat(folder, pending.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            error_ = fd_.get() < 0 ? errno : 0;
            pending.armed = fd_.get() >= 0;
            ::sigprocmask(SIG_SETMASK, &saved, nullptr);
            if (fd_.get() < 0 && error_ != EEXIST) break;
        }
    }
    HiddenFile(const HiddenFile&) = delete;
    HiddenFile& operator=(const HiddenFile&) = delete;
    ~HiddenFile() {
        fd_ = Descriptor();
        disarm([] { ::unlinkat(pending.folder, pending.name, 0); });
        for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
            ::sigaction(ENDING_SIGNALS[i], &before_[i], nullptr);
        }
    }

    int fd() const { return fd_.get(); }
    int error() const { return error_; }
    int close() { return fd_.close(); }

    // Renames the file over `target_name`: for a replacement, while that name still names the
    // file `old` describes (EEXIST when it names another); for a new file (`old` null), over
    // whatever has come to stand at the name meanwhile. A rename follows no link, so what a
    // planted link names is never touched.
    int rename_over(const std::string& target_name, const struct stat* old) {
        int code = 0;
        disarm([&] {
            if (old && !names_file(pending.folder, target_name, *old)) {
                code = EEXIST;
            } else if (::renameat(pending.folder, pending.name, pending.folder,
                                  target_name.c_str()) != 0) {
                code = errno;
            }
            if (code != 0) ::unlinkat(pending.folder, pending.name, 0);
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

    Descriptor fd_;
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
    code = hidden.rename_over(name, old);
    // Once the bytes are written, a new name is never opened again: whatever was planted there
    // meanwhile is either replaced or, where the folder refuses (another user's entry in a sticky
    // folder), left as it is and the run fails. An existing file whose rename the folder or the
    // mount refuses (a sticky folder, a bind-mounted file), or whose name has come to name another
    // file, is still written in place through the descriptor its open gave.
    if (old && code != 0 && !space_ran_out(code)) return std::nullopt;
    return code;
}

// Whether a rename would change nothing but the bytes of the open file: it has one name, no
// set-ID or sticky bit and no attribute a new file would lack.
bool replaceable(int fd, const struct stat& file) {
    return file.st_nlink == 1 && (file.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0 &&
           !has_own_attributes(fd);
}

// Whether the open file holds nothing but a start of `bytes`: what this run wrote into the file it
// made, and nothing anyone else wrote there since. It is read through a descriptor of its own,
// since the one that writes cannot read; where that cannot be had, the file is taken as not ours.
bool holds_only_a_start_of(int fd, std::string_view bytes) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_nlink != 1 || now.st_size < 0 ||
        static_cast<std::uint64_t>(now.st_size) > bytes.size()) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(now.st_size);
    if (size == 0) return true;
    const Descriptor reader(
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
    if (reader.get() < 0) return false;
    std::string piece(std::size_t{1} << 16, '\0');
    std::size_t offset = 0;
    while (offset < size) {
        const ssize_t got =
            ::pread(reader.get(), piece.data(), std::min(piece.size(), size - offset),
                    static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        const std::size_t length = static_cast<std::size_t>(got);
        if (bytes.substr(offset, length) != std::string_view(piece.data(), length)) return false;
        offset += length;
    }
    return true;
}

bool beyond_file_size_limit(std::size_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           size > limit.rlim_cur;
}

// Sets aside, without changing the file's length, the room that writing `size` bytes over its old
// ones takes beyond the blocks it holds: its holes before the new end and what lies past its old
// end. A full disk or quota is so told before any byte changes. The whole range is not asked for:
// XFS and btrfs would want room for the blocks the file already has again, and refuse a write
// that fits. 0 when the room is set aside, the error when there is no room or quota for it (with
// all that was set aside given back), CANNOT_RESERVE when the file system sets none aside. The
// file offset is left at the start.
constexpr int CANNOT_RESERVE = -2;

int reserve_room(int fd, const struct stat& file, std::size_t size) {
    // A range to set aside, and the end of the hole it lies in, to which it is given back; -1 for a
    // range that may hold data, which is never given back.
    struct Range {
        off_t from;
        off_t to;
        off_t hole_end;
    };
    const off_t end = static_cast<off_t>(size);
    const off_t kept = std::min(end, file.st_size);
    std::vector<Range> wanted;
    for (off_t at = 0; at < kept;) {
        const off_t hole = ::lseek(fd, at, SEEK_HOLE);
        if (hole < 0) {
            // Holes that cannot be found are taken to be everywhere, but what lies there may be
            // data (the file may have changed meanwhile), so none of it is punched out again.
            wanted.push_back({at, kept, -1});
            break;
        }
        if (hole >= kept) break;
        off_t data = ::lseek(fd, hole, SEEK_DATA);
        // No data after the hole: it reaches the end.
        if (data < 0 && errno == ENXIO) data = file.st_size;
        if (data < 0) {
            wanted.push_back({hole, kept, -1});
            break;
        }
        wanted.push_back({hole, std::min(data, kept), data});
        at = data;
    }
    if (end > file.st_size) wanted.push_back({file.st_size, end, end});
    ::lseek(fd, 0, SEEK_SET);

    std::size_t set = 0;
    int code = 0;
    while (set < wanted.size()) {
        const Range& range = wanted[set];
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, range.from, range.to - range.from) == 0) {
            ++set;
        } else if (errno != EINTR) {
            code = errno;
            break;
        }
    }
    if (code == 0) return 0;
    // The range that failed may be set aside in part, so it goes back too: a hole is a hole again,
    // and what lies past the end is cut off.
    for (std::size_t i = 0; i <= set && i < wanted.size(); ++i) {
        if (wanted[i].from >= file.st_size) break;
        if (wanted[i].hole_end < 0) continue;
        (void)::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, wanted[i].from,
                          wanted[i].hole_end - wanted[i].from);
    }
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_blocks > file.st_blocks) {
        (void)::ftruncate(fd, file.st_size);
    }
    return space_ran_out(code) || code == EFBIG ? code : CANNOT_RESERVE;
}

// File systems that write every change to new blocks, copying on write or appending to a log:
// btrfs, bcachefs, ZFS, NILFS. Room set aside there does not cover writing over old bytes.
constexpr std::uint32_t WRITES_TO_NEW_BLOCKS[] = {BTRFS_SUPER_MAGIC, 0xca451a4e, 0x2fc12fc1,
                                                  NILFS_SUPER_MAGIC};

// Whether a block among the file's first `length` bytes is shared with another file, as a reflink
// copy shares them on XFS: writing over it takes a new block. What cannot be asked counts as not
// shared, as on file systems that share no blocks.
bool shares_blocks(int fd, off_t length) {
    constexpr std::uint32_t EXTENTS = 64;
    alignas(struct fiemap) unsigned char
        buffer[sizeof(struct fiemap) + EXTENTS * sizeof(struct fiemap_extent)];
    const auto wanted = static_cast<std::uint64_t>(length);
    for (std::uint64_t at = 0; at < wanted;) {
        std::memset(buffer, 0, sizeof(struct fiemap));
        auto* map = reinterpret_cast<struct fiemap*>(buffer);
        map->fm_start = at;
        map->fm_length = wanted - at;
        map->fm_extent_count = EXTENTS;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0) return true;
            if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_LAST) != 0) return false;
        }
        const fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
        if (last.fe_logical + last.fe_length <= at) return false;
        at = last.fe_logical + last.fe_length;
    }
    return false;
}

// Whether writing over the file's first `length` bytes takes blocks it does not yet have.
bool overwrite_takes_room(int fd, off_t length) {
    struct statfs info {};
    if (::fstatfs(fd, &info) == 0) {
        for (const std::uint32_t type : WRITES_TO_NEW_BLOCKS) {
            if (static_cast<std::uint32_t>(info.f_type) == type) return true;
        }
    }
    return length > 0 && shares_blocks(fd, length);
}

// No copy of the new bytes can be cloned into the file here: no anonymous file can be made in its
// folder, or the file system clones no blocks between the two.
constexpr int CANNOT_CLONE = -3;

// Writes the new bytes to an anonymous file in the target's folder, then has the target take over
// its blocks by one clone: the target keeps its old bytes until all of the new ones are written,
// and a full disk or quota stops the copy, never the target. Only whole blocks are cloned into the
// middle of a longer file, so a copy for a shorter result ends on a block boundary or at the
// target's end, and the target is cut to the new length afterwards.
int write_by_clone(int fd, int folder, const struct stat& file, std::string_view bytes) {
    if (folder < 0) return CANNOT_CLONE;
    const off_t end = static_cast<off_t>(bytes.size());
    off_t copy_size = end;
    if (end < file.st_size) {
        struct statfs info {};
        const off_t block = ::fstatfs(fd, &info) == 0 && info.f_bsize > 0
                                ? static_cast<off_t>(info.f_bsize)
                                : static_cast<off_t>(file.st_blksize);
        copy_size = std::min((end + block - 1) / block * block, file.st_size);
    }
    if (beyond_file_size_limit(static_cast<std::size_t>(copy_size))) return CANNOT_CLONE;
    const Descriptor copy(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (copy.get() < 0) return space_ran_out(errno) ? errno : CANNOT_CLONE;
    // btrfs clones only between files that both copy on write, or both do not.
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_NOCOW_FL) != 0) {
        int copy_flags = 0;
        if (::ioctl(copy.get(), FS_IOC_GETFLAGS, &copy_flags) == 0) {
            copy_flags |= FS_NOCOW_FL;
            (void)::ioctl(copy.get(), FS_IOC_SETFLAGS, &copy_flags);
        }
    }
    int code = write_all(copy.get(), bytes);
    if (code == 0 && copy_size > end && ::ftruncate(copy.get(), copy_size) != 0) code = errno;
    if (code != 0) return code;
    if (::ioctl(fd, FICLONE, copy.get()) != 0) {
        code = errno;
        const bool unsupported =
            code == EOPNOTSUPP || code == ENOTTY || code == EXDEV || code == EINVAL;
        return unsupported ? CANNOT_CLONE : code;
    }
    if (std::max(copy_size, file.st_size) != end && ::ftruncate(fd, end) != 0) return errno;
    return 0;
}

// Where no room can be set aside and no copy cloned in, the file is cut and written, as a direct
// open does.
int cut_and_write(int fd, std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0) return errno;
    return write_all(fd, bytes);
}

// Writes the open regular file over its old bytes. What could stop the write halfway is asked
// first, before any byte changes: the file-size limit, then the room for the new bytes. Where
// writing over the old bytes takes new blocks, the new bytes come from a finished copy instead.
// `folder` holds the file, or is -1 when that is not known.
int write_in_place(int fd, int folder, const struct stat& file, std::string_view bytes) {
    if (beyond_file_size_limit(bytes.size())) return EFBIG;
    if (overwrite_takes_room(fd, std::min(static_cast<off_t>(bytes.size()), file.st_size))) {
        const int cloned = write_by_clone(fd, folder, file, bytes);
        return cloned != CANNOT_CLONE ? cloned : cut_and_write(fd, bytes);
    }
    const int room = reserve_room(fd, file, bytes.size());
    if (room == CANNOT_RESERVE) return cut_and_write(fd, bytes);
    if (room != 0) return room;
    int code = write_all(fd, bytes);
    if (code == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) code = errno;
    struct stat now {};
    if (code != 0 && static_cast<off_t>(bytes.size()) > file.st_size && ::fstat(fd, &now) == 0) {
        // The room set aside past the end goes back; the length and the bytes stay.
        (void)::ftruncate(fd, now.st_size);
    }
    return code;
}

// The regular file the system opened for a path whose links end as `end` says. It is replaced by a
// rename while its name still names it and a rename changes nothing but its bytes; else it is
// written in place, with the ending signals held back. A file that this run's open made and the
// write could not fill is removed again, unless someone else has written to it meanwhile.
int write_regular(const LinkEnd& end, Descriptor fd, const struct stat& file, bool created,
                  std::string_view bytes) {
    const std::optional<Place> place = place_of(end, file);
    // A file just made holds nothing to keep whole: it is filled as it is.
    if (place && !created && replaceable(fd.get(), file)) {
        if (const std::optional<int> replaced =
                replace(place->folder.get(), place->name, &file, bytes)) {
            return *replaced;
        }
    }
    const HeldSignals held;
    int code = write_in_place(fd.get(), place ? place->folder.get() : -1, file, bytes);
    const bool ours = created && (code == 0 || holds_only_a_start_of(fd.get(), bytes));
    if (const int closed = fd.close(); code == 0) code = closed;
    if (code != 0 && ours && place && names_file(place->folder.get(), place->name, file)) {
        ::unlinkat(place->folder.get(), place->name.c_str(), 0);
    }
    return code;
}

// The path is walked by the system first, so that a link it may not follow is refused as the
// shell refuses it; a descriptor that is not open is left to the write to report.
int write_descriptor(const std::string& path, int descriptor, std::string_view bytes) {
    const Descriptor walked(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (walked.get() < 0 && errno != ENOENT) return errno;
    std::fflush(stdout);
    return write_all(descriptor, bytes);
}

// A path opened for writing, and whether that open made the file.
struct Opened {
    Descriptor fd;
    bool made = false;
    int error = 0;
};

// Opens the path as the shell's `>` opens it, but cutting nothing, and tells whether the file is
// one this open made: only an exclusive create tells that, as another process may make the file
// at any moment. Where nothing stands at the name, the exclusive create is that very open. Behind
// a dangling link the file is made exclusively where the links end, when each of them is one the
// system follows under any protection; else, and for an existing file, the system's own open of
// the path decides, and the file counts as not made here.
Opened open_as_shell(const std::string& path, const LinkEnd& end) {
    constexpr int WRITE = O_WRONLY | O_CREAT | O_CLOEXEC;
    Descriptor fd(::open(path.c_str(), WRITE | O_EXCL, 0666));
    if (fd.get() >= 0) return {std::move(fd), true};
    struct stat seen {};
    if (errno == EEXIST && end.path && end.always_followed &&
        ::lstat(end.path->c_str(), &seen) != 0 && errno == ENOENT) {
        const Descriptor folder = open_folder(*end.path);
        if (folder.get() >= 0) {
            fd = Descriptor(
                ::openat(folder.get(), name_of(*end.path).c_str(), WRITE | O_EXCL, 0666));
            if (fd.get() >= 0) return {std::move(fd), true};
        }
    }
    fd = Descriptor(::open(path.c_str(), WRITE, 0666));
    if (fd.get() < 0) return {Descriptor(), false, errno};
    return {std::move(fd), false};
}

// The path is opened by the system as the shell's `>` opens it: following every link and
// creating the file where it is missing, but cutting nothing, so that the system's permissions
// and its protection of links and files in shared folders decide, and what that open refuses
// is refused with nothing changed. Only a path where nothing is yet is made from a hidden file
// renamed into place.
int write_to_path(const std::string& path, std::string_view bytes) {
    const LinkEnd end = follow_links(path);
    if (end.descriptor) return write_descriptor(path, *end.descriptor, bytes);
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 && errno == ENOENT && !name_of(path).empty()) {
        const Descriptor folder = open_folder(path);
        if (folder.get() >= 0) {
            if (const std::optional<int> made =
                    replace(folder.get(), name_of(path), nullptr, bytes)) {
                return *made;
            }
        }
    }
    Opened opened = open_as_shell(path, end);
    if (opened.fd.get() < 0) return opened.error;
    struct stat file {};
    if (::fstat(opened.fd.get(), &file) == 0 && S_ISREG(file.st_mode)) {
        return write_regular(end, std::move(opened.fd), file, opened.made, bytes);
    }
    // Devices and pipes take the bytes as they come.
    const int code = write_all(opened.fd.get(), bytes);
    const int closed = opened.fd.close();
    return code != 0 ? code : closed;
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
    const int code = write_to_path(*path, bytes);
    if (code != 0) return "Failed to write '" + *path + "': " + write_failure_text(code);
    std::fprintf(stderr, "Wrote %zu bytes -> %s\n", bytes.size(), path->c_str());
    return std::nullopt;
}

}  // namespace brenmoorwick::cli
