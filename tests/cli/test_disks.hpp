#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

// Small file systems of a test's own, in its own mounts (see own_mount_namespace): each is put
// away when it goes, however the test ends.
namespace brenmoorwick::testing::targets {

namespace fs = std::filesystem;

// A file system at `at`: a tmpfs (or a ramfs), or what `mkfs` makes on a sparse image attached to a
// loop device. Unmounted, detached and removed when it goes.
class TestDisk {
  public:
    TestDisk(const std::string& type, const std::string& mkfs, off_t size, const fs::path& image,
             const fs::path& at);
    TestDisk(const TestDisk&) = delete;
    TestDisk& operator=(const TestDisk&) = delete;
    ~TestDisk();

    // Why the file system could not be had, or nothing.
    const std::string& failure() const { return failure_; }
    const fs::path& at() const { return at_; }

    // The room left for an ordinary user's file once the system has stopped changing it: XFS and
    // btrfs give back what was freed some time after the call that freed it.
    std::uint64_t free_room() const;

    // Where fill_until left the disk: its free room, or why it could not be put there.
    struct Level {
        std::uint64_t room = 0;
        std::string failure;
    };

    // Takes room until `left` is free, within `close_enough`, by growing the one filler the disk
    // was made with: on a nearly full XFS a new file finds no room for its inode.
    Level fill_until(std::uint64_t left, std::uint64_t close_enough = 8192);

    // Gives back what fill_until took.
    void empty();

  private:
    std::string attach();
    std::string grow_filler(off_t by);

    fs::path image_;
    fs::path at_;
    int image_fd_ = -1;
    int loop_ = -1;
    int root_ = -1;
    bool mounted_ = false;
    int filler_ = -1;
    off_t filled_ = 0;
    std::string failure_;
};

// A layer over a folder, mounted at `at`: FUSE (bindfs, a daemon of the test's own that ends with
// the test's process), or an overlay whose upper layer is the folder (the lower one empty).
enum class Layer { None, Bindfs, Overlay };

class LayerMount {
  public:
    LayerMount(Layer layer, const fs::path& below, const fs::path& at);
    LayerMount(const LayerMount&) = delete;
    LayerMount& operator=(const LayerMount&) = delete;
    ~LayerMount();

    const std::string& failure() const { return failure_; }

  private:
    fs::path at_;
    pid_t daemon_ = -1;
    bool mounted_ = false;
    std::string failure_;
};

// Whether something is mounted right at `path`.
bool mounted_at(const fs::path& path);

}  // namespace brenmoorwick::testing::targets
