#include "replace.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>

#include "io.hpp"
#include "paths.hpp"
#include "signals.hpp"

namespace brenmoorwick::cli::output {

namespace {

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

}  // namespace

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

}  // namespace brenmoorwick::cli::output
