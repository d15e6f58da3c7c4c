#include "paths.hpp"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace brenmoorwick::cli::output {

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

namespace {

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

// The system refuses to follow a link in a sticky folder that others may write (/tmp) when the
// protection is on and the link belongs neither to the follower nor to the folder's owner. Any
// other link it follows, and no one but its owner, the folder's owner or root can change it.
bool followed_under_any_protection(const std::string& link, const struct stat& info) {
    struct stat folder {};
    if (::stat(directory_of(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || info.st_uid == ::geteuid() || info.st_uid == folder.st_uid;
}

}  // namespace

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

// The folder that holds `path`, reached as the walk of the path itself reaches it: the "/."
// keeps a link that names the folder an inner step of that walk, as it is there.
Descriptor open_folder(const std::string& path) {
    return Descriptor(
        ::open((directory_of(path) + "/.").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool entries_stay(int folder) {
#if defined(__linux__)
    constexpr unsigned long long FIXED = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    // statx reads the flags through the folder's O_PATH descriptor, so a folder that others may
    // drop files into but not list (0733) is told too.
    struct statx info {};
    if (::statx(folder, "", AT_EMPTY_PATH, 0, &info) == 0 &&
        (info.stx_attributes_mask & FIXED) == FIXED) {
        return (info.stx_attributes & FIXED) != 0;
    }
    // The ioctl takes no O_PATH descriptor: it needs the folder opened for reading.
    const Descriptor readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return readable.get() >= 0 && ::ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
    (void)folder;
    return false;
#endif
}

int system_walk(const std::string& path) {
    const Descriptor walked(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return walked.get() >= 0 ? 0 : errno;
}

// Whether `name` in the folder is, right now, the very file `file` describes.
bool names_file(int folder, const std::string& name, const struct stat& file) {
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           now.st_dev == file.st_dev && now.st_ino == file.st_ino;
}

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

}  // namespace brenmoorwick::cli::output
