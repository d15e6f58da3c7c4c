#include "in_place.hpp"

#include <fcntl.h>
#include <sys/resource.h>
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
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "io.hpp"

namespace brenmoorwick::cli::output {

bool beyond_file_size_limit(std::size_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           size > limit.rlim_cur;
}

namespace {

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

// File systems known to write a change over the very blocks that hold the old bytes: ext2, ext3
// and ext4 (one type), XFS, tmpfs, ramfs. Room set aside there covers writing over the old bytes of
// a file that shares no blocks, and cutting a file frees its blocks (ramfs sets nothing aside and
// counts no free room at all). Anywhere else it may not: btrfs, bcachefs and ZFS copy on write,
// NILFS and F2FS append to a log, and overlay, FUSE, NFS and SMB do not tell what lies beneath
// them.
constexpr std::uint32_t WRITES_IN_PLACE[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, TMPFS_MAGIC,
                                             RAMFS_MAGIC};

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

// Whether writing over the file's first `length` bytes is known to take no block the file does not
// hold already, and cutting it is known to free its blocks.
bool writes_in_place(int fd, off_t length) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return std::find(std::begin(WRITES_IN_PLACE), std::end(WRITES_IN_PLACE), type) !=
               std::end(WRITES_IN_PLACE) &&
           !(length > 0 && shares_blocks(fd, length));
}

// Whether the free room an ordinary user may take holds `size` bytes whole.
bool room_holds(int fd, std::size_t size) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const auto unit = static_cast<std::uint64_t>(info.f_frsize > 0 ? info.f_frsize : info.f_bsize);
    if (unit == 0) return false;
    return (static_cast<std::uint64_t>(size) + unit - 1) / unit <=
           static_cast<std::uint64_t>(info.f_bavail);
}

// An anonymous file in the target's folder, on the target's own file system, or none (-1): the
// folder takes no anonymous file, is not known, or lies on another file system (a file
// bind-mounted into it), where room proves nothing for the target and no clone reaches it. A
// full disk or quota that keeps even an empty file from the target's folder is told in `error`.
Descriptor anonymous_beside(int fd, int folder, const struct stat& file, int& error) {
    error = 0;
    if (folder < 0) return Descriptor();
    Descriptor made(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    struct stat seen {};
    if (made.get() < 0) {
        if (space_ran_out(errno)) {
            const int code = errno;
            if (::fstat(folder, &seen) == 0 && seen.st_dev == file.st_dev) error = code;
        }
        return Descriptor();
    }
    if (::fstat(made.get(), &seen) != 0 || seen.st_dev != file.st_dev) return Descriptor();
    // btrfs clones only between files that both copy on write, or both do not.
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_NOCOW_FL) != 0) {
        int made_flags = 0;
        if (::ioctl(made.get(), FS_IOC_GETFLAGS, &made_flags) == 0) {
            made_flags |= FS_NOCOW_FL;
            (void)::ioctl(made.get(), FS_IOC_SETFLAGS, &made_flags);
        }
    }
    return made;
}

// No copy can be cloned into the file here: the file system clones no blocks between the two.
constexpr int CANNOT_CLONE = -3;

// `to` takes all of the blocks of `from` by one clone, and its length.
int clone_into(int to, int from) {
    if (::ioctl(to, FICLONE, from) == 0) return 0;
    const int code = errno;
    const bool unsupported =
        code == EOPNOTSUPP || code == ENOTTY || code == EXDEV || code == EINVAL;
    return unsupported ? CANNOT_CLONE : code;
}

// The file takes the blocks of the finished copy by one clone, and with them its length. A clone
// that ends at the end of its source may not end inside a longer file (where the copy's last block
// would come to lie in the middle), and cutting a file after the clone would rewrite its last
// block, taking room when that block is shared or copied on write. So for a shorter result the
// file is emptied first, which takes no room, and its old bytes stay in another anonymous file to
// be put back if the clone fails. Where no such file can share the old bytes (a file-size limit
// below the old length, a file the user may not read, no room for even that), or they cannot be
// put back, CANNOT_CLONE.
int take_blocks(int fd, int folder, const struct stat& file, int copy, std::size_t size) {
    if (static_cast<off_t>(size) >= file.st_size) return clone_into(fd, copy);
    // A clone reads its source, and the file is open for writing only.
    const Descriptor old_bytes = reopen_for_reading(fd);
    int error = 0;
    const Descriptor saved = anonymous_beside(fd, folder, file, error);
    if (old_bytes.get() < 0 || saved.get() < 0 ||
        ::ioctl(saved.get(), FICLONE, old_bytes.get()) != 0) {
        return CANNOT_CLONE;
    }
    const int code = ::ftruncate(fd, 0) == 0 ? clone_into(fd, copy) : errno;
    if (code == 0) return 0;
    // The old bytes go back; where not even they can, the file is written from the room the
    // copy gives back.
    if (::ioctl(fd, FICLONE, saved.get()) != 0) return CANNOT_CLONE;
    return code;
}

// Where the room is known, or proved and given back, the file is cut and written, as a direct open
// does.
int cut_and_write(int fd, std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0) return errno;
    return write_all(fd, bytes);
}

// Writes the new bytes to a copy beside the file first: the room for all of them is proved before
// the file changes, and a full disk or quota stops the copy, never the file. The file then takes
// the copy's blocks; where it cannot, the copy is dropped, and the file is cut and written into
// the room that gave back. Without a copy, CANNOT_CLONE.
int write_by_copy(int fd, int folder, const struct stat& file, std::string_view bytes) {
    int code = 0;
    Descriptor copy = anonymous_beside(fd, folder, file, code);
    if (code != 0) return code;
    if (copy.get() < 0) return CANNOT_CLONE;
    code = write_all(copy.get(), bytes);
    if (code != 0) return code;
    code = take_blocks(fd, folder, file, copy.get(), bytes.size());
    if (code != CANNOT_CLONE) return code;
    (void)copy.close();
    return cut_and_write(fd, bytes);
}

// Writes over the old bytes into the room set aside for the new ones, then cuts the file to their
// length; what was set aside past the end goes back if the write fails.
int write_over(int fd, const struct stat& file, std::string_view bytes) {
    int code = write_all(fd, bytes);
    if (code == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) code = errno;
    struct stat now {};
    if (code != 0 && static_cast<off_t>(bytes.size()) > file.st_size && ::fstat(fd, &now) == 0) {
        // The length and the bytes stay.
        (void)::ftruncate(fd, now.st_size);
    }
    return code;
}

}  // namespace

// Writes the open regular file over its old bytes. What could stop the write halfway is asked
// first, before any byte changes: the file-size limit, then the room for the new bytes. Room set
// aside is trusted only where writing over old bytes is known to take no new block; elsewhere the
// room is proved by a finished copy, and where no copy can be had, a cut that may free nothing is
// made only when the free room holds the whole result. `folder` holds the file, or is -1 when that
// is not known.
int write_in_place(int fd, int folder, const struct stat& file, std::string_view bytes) {
    if (beyond_file_size_limit(bytes.size())) return EFBIG;
    const bool in_place =
        writes_in_place(fd, std::min(static_cast<off_t>(bytes.size()), file.st_size));
    if (in_place) {
        const int room = reserve_room(fd, file, bytes.size());
        if (room == 0) return write_over(fd, file, bytes);
        // Cutting frees the file's blocks here (a file without extents on ext3 takes no room set
        // aside): a copy would ask for room that the cut gives, and refuse a write that fits.
        return room == CANNOT_RESERVE ? cut_and_write(fd, bytes) : room;
    }
    const int copied = write_by_copy(fd, folder, file, bytes);
    if (copied != CANNOT_CLONE) return copied;
    if (room_holds(fd, bytes.size())) return cut_and_write(fd, bytes);
    return ENOSPC;
}

}  // namespace brenmoorwick::cli::output
