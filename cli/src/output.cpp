#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "output/in_place.hpp"
#include "output/io.hpp"
#include "output/paths.hpp"
#include "output/replace.hpp"
#include "output/signals.hpp"

namespace brenmoorwick::cli {

namespace {

using namespace output;

std::string write_failure_text(int code) {
    return code == -1 ? std::string("failed to write whole buffer") : io_error_text(code);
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
    const Descriptor reader = reopen_for_reading(fd);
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

// The regular file the system opened for a path whose links end as `end` says. It is replaced by a
// rename while its name still names it and a rename changes nothing but its bytes; else it is
// written in place, with the ending signals held back. A file that this run's open made and the
// write could not fill is removed again, unless someone else has written to it meanwhile.
int write_regular(const LinkEnd& end, Descriptor fd, const struct stat& file, bool created,
                  std::string_view bytes) {
    const std::optional<Place> place = place_of(end, file);
    // A file just made holds nothing to keep whole: it is filled as it is. In a folder whose
    // entries stay, a hidden file could neither be renamed over the file nor removed again.
    if (place && !created && replaceable(fd.get(), file) && !entries_stay(place->folder.get())) {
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
    if (const int walked = system_walk(path); walked != 0 && walked != ENOENT) return walked;
    std::fflush(stdout);
    return write_all(descriptor, bytes);
}

// A path opened for writing, and whether that open made the file.
struct Opened {
    Descriptor fd;
    bool made = false;
    int error = 0;
};

constexpr int WRITE_NEW = O_WRONLY | O_CREAT | O_CLOEXEC;

// Makes the file `name` in the folder exclusively, as this run's own. In a folder whose entries
// stay, a file made there could not be removed again: a result beyond the file-size limit is
// refused before it is made.
Opened create_at(int folder, const std::string& name, std::size_t size) {
    if (beyond_file_size_limit(size) && entries_stay(folder)) return {Descriptor(), false, EFBIG};
    Descriptor fd(::openat(folder, name.c_str(), WRITE_NEW | O_EXCL, 0666));
    if (fd.get() < 0) return {Descriptor(), false, errno};
    return {std::move(fd), true};
}

// Opens the path as the shell's `>` opens it, but cutting nothing, and tells whether the file is
// one this open made: only an exclusive create tells that, as another process may make the file
// at any moment. Where nothing stands at the name, the exclusive create is that very open. Behind
// a dangling link the file is made exclusively where the links end, when each of them is one the
// system follows under any protection and the system's own walk of the path, which counts the
// links inside folder parts too, agrees that nothing stands there; a walk that fails (too many
// links in all) is refused as the system refuses it. Else, and for an existing file, the system's
// own open of the path decides, and the file counts as not made here.
Opened open_as_shell(const std::string& path, const LinkEnd& end, std::size_t size) {
    Descriptor fd(::open(path.c_str(), WRITE_NEW | O_EXCL, 0666));
    if (fd.get() >= 0) return {std::move(fd), true};
    struct stat seen {};
    if (errno == EEXIST && end.path && end.always_followed &&
        ::lstat(end.path->c_str(), &seen) != 0 && errno == ENOENT) {
        const int walked = system_walk(path);
        if (walked != 0 && walked != ENOENT) return {Descriptor(), false, walked};
        const Descriptor folder = walked == ENOENT ? open_folder(*end.path) : Descriptor();
        if (folder.get() >= 0) {
            Opened made = create_at(folder.get(), name_of(*end.path), size);
            if (made.fd.get() >= 0 || made.error == EFBIG) return made;
        }
    }
    fd = Descriptor(::open(path.c_str(), WRITE_NEW, 0666));
    if (fd.get() < 0) return {Descriptor(), false, errno};
    return {std::move(fd), false};
}

// The path is opened by the system as the shell's `>` opens it: following every link and
// creating the file where it is missing, but cutting nothing, so that the system's permissions
// and its protection of links and files in shared folders decide, and what that open refuses
// is refused with nothing changed. Only a path where nothing is yet is made from a hidden file
// renamed into place; in a folder whose entries stay, it is made at its name, and whatever takes
// the name meanwhile makes that fail.
int write_to_path(const std::string& path, std::string_view bytes) {
    const LinkEnd end = follow_links(path);
    if (end.descriptor) return write_descriptor(path, *end.descriptor, bytes);
    std::optional<Opened> opened;
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 && errno == ENOENT && !name_of(path).empty()) {
        const Descriptor folder = open_folder(path);
        if (folder.get() >= 0 && entries_stay(folder.get())) {
            opened = create_at(folder.get(), name_of(path), bytes.size());
        } else if (folder.get() >= 0) {
            if (const std::optional<int> made =
                    replace(folder.get(), name_of(path), nullptr, bytes)) {
                return *made;
            }
        }
    }
    if (!opened) opened = open_as_shell(path, end, bytes.size());
    if (opened->fd.get() < 0) return opened->error;
    struct stat file {};
    if (::fstat(opened->fd.get(), &file) == 0 && S_ISREG(file.st_mode)) {
        return write_regular(end, std::move(opened->fd), file, opened->made, bytes);
    }
    // Devices and pipes take the bytes as they come.
    const int code = write_all(opened->fd.get(), bytes);
    const int closed = opened->fd.close();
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
