#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.hpp"

// What the tests of `-o` targets share: the users a case runs as, a scratch folder every user
// can reach, and what is compared of a file before and after a run.
namespace brenmoorwick::testing::targets {

namespace fs = std::filesystem;

// Two ordinary users, by number: they need no entry in /etc/passwd.
inline constexpr uid_t USER = 65534;
inline constexpr gid_t USER_GROUP = 65534;
inline constexpr uid_t OTHER = 65533;
inline constexpr gid_t OTHER_GROUP = 65533;

struct Runner {
    uid_t uid;
    gid_t gid;
    std::string name;
    bool root() const { return uid == 0; }
};

// Root and an ordinary user (by setpriv) when the test runs as root, else the user it runs as;
// what cannot be run here is added to `skipped`, or fails the test when tools are required.
std::vector<Runner> runners(std::vector<std::string>& skipped);

// The command line that runs `argv` as the runner: through setpriv when that is another user.
std::vector<std::string> as_runner(const Runner& runner, std::vector<std::string> argv);

// Starts `argv` (found on PATH) with the output streams in the named files, the ending signals
// at their defaults whatever the test runner ignores, the umask 022 and, when not 0, a
// file-size limit.
pid_t start(const std::vector<std::string>& argv, const std::string& out_path,
            const std::string& err_path, rlim_t file_size_limit = 0);

// A file of the test's own for a stream of a run, which no runner needs to reach.
std::string stream_file(const char* which);

// The canonical JSON of an example invoice that carries a note of `size` bytes: what `parse`
// writes for it, about that long.
std::string invoice_with_note(std::size_t size);

ProgramRun run_as(const Runner& runner, const std::vector<std::string>& argv, rlim_t limit = 0);

// What the shell's `>` answers when the runner writes a byte to `path`: whether it wrote, and
// else the system's reason as the shell prints it ("Operation not permitted").
struct ShellAnswer {
    bool wrote;
    std::string reason;
};
ShellAnswer shell_writes(const Runner& runner, const std::string& path);

// Whether the program's message refuses to write `path` for the system's `reason`.
bool refused_for(const std::string& err, const std::string& path, const std::string& reason);

// A folder under /tmp that every user can reach (the build folder may not be), removed at the
// end with all in it.
class Scratch {
  public:
    Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch();
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

void put(const fs::path& path, const std::string& bytes, mode_t mode, uid_t uid, gid_t gid);
void make_folder(const fs::path& path, mode_t mode, uid_t uid, gid_t gid);

// What the tests compare of a file before and after a run.
struct Look {
    bool exists = false;
    ino_t inode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::string bytes;
};
Look look(const std::string& path);

std::set<std::string> names_in(const fs::path& folder);

// The ACL as getfacl prints it, owners by number and without the header that names the file.
std::string acl_of(const std::string& path);
bool have_acl_tools();
// Why an ACL cannot be set in this folder, or nothing when it can.
std::string acl_support(const fs::path& folder);

// Whether the shell command succeeds; its output is dropped.
bool succeeds(const std::string& command);

std::string attribute_of(const std::string& path, const char* name);

#if defined(__x86_64__)
// When another process steps in around the run's creating open.
enum class Moment {
    BeforeTheCreate,  // at the entry of the first open that may create a file
    AfterTheCreate,   // at the first call after an open that may create a file has opened one
};

// Runs `argv` under ptrace with a file-size limit and calls `step_in` once, at `moment`: as
// another process acting in the window between two of the program's system calls would. The
// program may be started through setpriv (as_runner).
ProgramRun run_with_another_process(const std::vector<std::string>& argv, rlim_t limit,
                                    Moment moment, const std::function<void()>& step_in);

// Runs `argv` under ptrace and calls `step_in` once, with the program's process, when the first
// write into a file whose path (as /proc names it) `into` accepts has returned. That write is cut
// to half of its bytes, as the system may cut any write, so that the file then holds a part of
// them and the rest is still to come: the program stands in the middle of writing it, whatever
// the machine's load. The program may be started through setpriv or env.
ProgramRun run_stopped_in_a_write(const std::vector<std::string>& argv,
                                  const std::function<bool(const std::string& path)>& into,
                                  const std::function<void(pid_t process)>& step_in);
#endif

// The kernel's protections of files and links in sticky folders (fs.protected_regular,
// fs.protected_symlinks) are the whole machine's. The tests that change them hold this lock
// alone, those whose cases depend on them hold it beside one another, whichever build of the
// tests runs them: so the protections stand still while a case runs.
class ProtectionsLock {
  public:
    enum Kind { Steady, Changing };
    explicit ProtectionsLock(Kind kind);
    ProtectionsLock(const ProtectionsLock&) = delete;
    ProtectionsLock& operator=(const ProtectionsLock&) = delete;
    ~ProtectionsLock();

  private:
    int fd_ = -1;
};

// Whether the kernel refuses to open another user's file in a sticky folder that everyone may
// write for a run that could create it (fs.protected_regular).
bool regular_files_protected();

// The names that whatever runs the test prints in the end, one reason a line.
void report_skipped(const std::vector<std::string>& skipped);

}  // namespace brenmoorwick::testing::targets
