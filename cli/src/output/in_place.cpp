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

}  // namespace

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

}  // namespace brenmoorwick::cli::output
