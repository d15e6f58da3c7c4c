#include "cli/test_disks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>

#include "cli/target_files.hpp"
#include "support/test_support.hpp"

namespace brenmoorwick::testing::targets {

TestDisk::TestDisk(const std::string& type, const std::string& mkfs, off_t size,
                   const fs::path& image, const fs::path& at)
    : image_(image), at_(at) {
    make_folder(at, 0755, 0, 0);
    std::string device = "tmpfs";
    std::string options;
    if (mkfs.empty()) {
        options = "size=" + std::to_string(size);
    } else {
        image_fd_ = open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (image_fd_ < 0 || ftruncate(image_fd_, size) != 0) {
            failure_ = "no image file: " + std::string(std::strerror(errno));
            return;
        }
        int status = -1;
        const std::string said =
            testing::run_command(mkfs + " '" + image.string() + "' 2>&1", "", &status);
        if (status != 0) {
            failure_ = mkfs + " failed: " + said;
            return;
        }
        device = attach();
        if (device.empty()) return;
    }
    if (mount(device.c_str(), at.c_str(), type.c_str(), 0, options.c_str()) != 0) {
        failure_ = "no " + type + " mount: " + std::strerror(errno);
        return;
    }
    mounted_ = true;
    root_ = open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    filler_ = open((at / "filler").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (root_ < 0 || filler_ < 0) failure_ = "no filler: " + std::string(std::strerror(errno));
}

TestDisk::~TestDisk() {
    if (filler_ >= 0) close(filler_);
    if (root_ >= 0) close(root_);
    if (mounted_ && umount(at_.c_str()) != 0) umount2(at_.c_str(), MNT_DETACH);
    if (loop_ >= 0) {
        ioctl(loop_, LOOP_CLR_FD);
        close(loop_);
    }
    if (image_fd_ >= 0) {
        close(image_fd_);
        std::error_code ignored;
        fs::remove(image_, ignored);
    }
}

namespace {

std::uint64_t room_now(int root) {
    syncfs(root);
    struct statvfs info {};
    if (fstatvfs(root, &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::string bytes(std::uint64_t count) {
    return std::to_string(count) + " B";
}

}  // namespace

std::uint64_t TestDisk::free_room() const {
    // A freeze runs what XFS has queued to free, which a sync leaves queued; tmpfs and ramfs,
    // which cannot be frozen, free at once.
    std::uint64_t last = room_now(root_);
    for (int reading = 0; reading < 100; ++reading) {
        if (ioctl(root_, FIFREEZE, 0) == 0) ioctl(root_, FITHAW, 0);
        const std::uint64_t now = room_now(root_);
        if (now == last) return now;
        last = now;
    }
    ADD_FAILURE() << "the free room of " << at_ << " never stopped changing";
    return last;
}

TestDisk::Level TestDisk::fill_until(std::uint64_t left, std::uint64_t close_enough) {
    const auto near = [&](std::uint64_t room) {
        return room <= left + close_enough && room + close_enough >= left;
    };
    Level level{free_room(), ""};
    const std::uint64_t at_first = level.room;
    // What the blocks that map the filler take beside it, learnt from the last growth.
    std::uint64_t overhead = 0;
    off_t grown_from = filled_;
    for (int round = 0; round < 16 && !near(level.room) && level.failure.empty(); ++round) {
        if (level.room < left) {
            // Only the last growth is given back, and all of it: btrfs frees an extent only once
            // no byte of it is in use.
            if (filled_ == grown_from) break;
            if (ftruncate(filler_, grown_from) != 0) {
                level.failure = "the filler cannot be cut: " + std::string(std::strerror(errno));
            }
            filled_ = grown_from;
            level.room = free_room();
            continue;
        }
        const std::uint64_t wanted = level.room - left;
        const off_t by = static_cast<off_t>(
            std::max<std::uint64_t>(wanted > overhead ? wanted - overhead : 0, 4096));
        grown_from = filled_;
        level.failure = grow_filler(by);
        const std::uint64_t before = level.room;
        level.room = free_room();
        const std::uint64_t taken = before > level.room ? before - level.room : 0;
        const std::uint64_t grown = static_cast<std::uint64_t>(filled_ - grown_from);
        overhead = taken > grown ? taken - grown : 0;
    }
    if (!near(level.room)) {
        level.failure = "the disk cannot be put at " + bytes(left) + " free (within " +
                        bytes(close_enough) + "): " + bytes(at_first) +
                        " free before it was filled, " + bytes(level.room) + " after" +
                        (level.failure.empty() ? "" : ", " + level.failure);
    }
    return level;
}

// Room is taken from the end of the filler on, so that a growth given back frees all it took.
std::string TestDisk::grow_filler(off_t by) {
    for (off_t asked = by;; asked /= 2) {
        if (fallocate(filler_, 0, filled_, asked) == 0) {
            filled_ += asked;
            return "";
        }
        const int error = errno;
        if (error == EOPNOTSUPP) break;
        // What a refused call took (XFS beyond the end of the file, ext4 within it) is cut away.
        if (ftruncate(filler_, filled_) != 0 || error != ENOSPC || asked <= 4096) {
            return "the filler takes no " + bytes(static_cast<std::uint64_t>(asked)) +
                   " more: " + std::strerror(error);
        }
    }
    // A file without extents (ext3) takes no room set aside: zeros are written instead, up to
    // what the disk holds.
    const std::string zeros(std::size_t{1} << 20, '\0');
    off_t written = 0;
    while (written < by) {
        const ssize_t put = pwrite(filler_, zeros.data(),
                                   static_cast<std::size_t>(std::min<off_t>(
                                       by - written, static_cast<off_t>(zeros.size()))),
                                   filled_ + written);
        if (put <= 0) break;
        written += put;
    }
    filled_ += written;
    return written > 0 ? "" : "the filler takes no zeros: " + std::string(std::strerror(errno));
}

void TestDisk::empty() {
    if (filler_ >= 0 && ftruncate(filler_, 0) == 0) filled_ = 0;
}

// The loop device over the image, which detaches by itself once nothing holds it, as when the
// end of the test's process takes its mounts away: its path, or nothing.
std::string TestDisk::attach() {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        failure_ = "no loop devices: " + std::string(std::strerror(errno));
        return "";
    }
    std::string device;
    // Another process may take the free device first, and where many tests attach devices at
    // once, again and again.
    for (int attempt = 0; attempt < 100 && device.empty(); ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) break;
        const std::string path = "/dev/loop" + std::to_string(number);
        loop_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (loop_ < 0) continue;
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(image_fd_);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(loop_, LOOP_CONFIGURE, &config) == 0) {
            device = path;
        } else {
            close(loop_);
            loop_ = -1;
        }
    }
    if (device.empty()) failure_ = "no free loop device: " + std::string(std::strerror(errno));
    close(control);
    return device;
}

bool mounted_at(const fs::path& path) {
    struct stat here {
    }, above{};
    return stat(path.c_str(), &here) == 0 && stat((path / "..").c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

LayerMount::LayerMount(Layer layer, const fs::path& below, const fs::path& at) : at_(at) {
    make_folder(at, 0755, 0, 0);
    if (layer == Layer::Overlay) {
        for (const char* part : {"lower", "upper", "work"}) make_folder(below / part, 0755, 0, 0);
        const std::string options = "lowerdir=" + (below / "lower").string() +
                                    ",upperdir=" + (below / "upper").string() +
                                    ",workdir=" + (below / "work").string();
        mounted_ = mount("overlay", at.c_str(), "overlay", 0, options.c_str()) == 0;
        if (!mounted_) failure_ = "no overlay mount: " + std::string(std::strerror(errno));
        return;
    }
    if (layer != Layer::Bindfs) return;
    // The mount table tells when the daemon has mounted: a change since it was opened wakes poll.
    const int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    daemon_ = fork();
    if (daemon_ == 0) {
        // The daemon ends with the test's process, which takes its mount namespace with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("bindfs", "bindfs", "-f", "-o", "allow_other", below.c_str(), at.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    while (daemon_ > 0 && table >= 0 && !mounted_at(at)) {
        int status = 0;
        if (waitpid(daemon_, &status, WNOHANG) == daemon_) {
            daemon_ = -1;
            break;
        }
        // A ceiling against a daemon that neither mounts nor ends, never a measure of time.
        pollfd change{table, POLLPRI, 0};
        if (poll(&change, 1, 30000) == 0) break;
    }
    if (table >= 0) close(table);
    mounted_ = mounted_at(at);
    if (!mounted_) failure_ = "bindfs mounted nothing at " + at.string();
}

LayerMount::~LayerMount() {
    if (mounted_ && umount(at_.c_str()) != 0) umount2(at_.c_str(), MNT_DETACH);
    if (daemon_ > 0) {
        // Unmounted, the daemon ends by itself; the signal ends one that did not mount.
        kill(daemon_, SIGTERM);
        int status = 0;
        waitpid(daemon_, &status, 0);
    }
}

}  // namespace brenmoorwick::testing::targets
