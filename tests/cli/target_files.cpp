/*
 * Shared helpers for the tests of the program's `-o` targets. `runners` and `as_runner` pick the
 * users a case runs as and wrap a command line in setpriv for another user. `run_as` starts it
 * with its streams in per-process temporary files and collects the run. `Scratch`, `put`,
 * `make_folder` and `look` lay out files and snapshot them before and after. The ptrace helpers,
 * on x86_64 only, pause the program between two system calls. `ProtectionsLock` serialises cases
 * around the machine-wide `protected_regular` setting.
 */
#include "cli/target_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "brenmoorwick/brenmoorwick.hpp"

namespace brenmoorwick::testing::targets {

std::vector<Runner> runners(std::vector<std::string>& skipped) {
    // Without root no other user can be taken on, so the only runner is whoever runs the test.
    if (geteuid() != 0) return {{geteuid(), getegid(), "this user"}};
    std::vector<Runner> all = {{0, 0, "root"}};
    // The ordinary user needs setpriv; missing it is a failure only when tools are required, else
    // a skipped note.
    if (tool_available("setpriv --version")) {
        all.push_back({USER, USER_GROUP, "user " + std::to_string(USER)});
    } else if (tools_required()) {
        ADD_FAILURE() << "required tool missing: setpriv";
    } else {
        skipped.push_back("every case as an ordinary user: no setpriv");
    }
    return all;
}

std::vector<std::string> as_runner(const Runner& runner, std::vector<std::string> argv) {
    // A runner matching the effective uid runs directly, which covers root when the test runs as
    // root.
    if (runner.uid == geteuid()) return argv;
    // Clearing supplementary groups leaves only the runner's uid and gid to decide access.
    std::vector<std::string> line = {"setpriv", "--reuid=" + std::to_string(runner.uid),
                                     "--regid=" + std::to_string(runner.gid), "--clear-groups"};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

pid_t start(const std::vector<std::string>& argv, const std::string& out_path,
            const std::string& err_path, rlim_t file_size_limit) {
    return start_program(
        argv, out_path, err_path,
        {.file_size_limit = file_size_limit, .default_ending_signals = true, .umask = mode_t{022}});
}

std::string stream_file(const char* which) {
    // The pid and the counter keep names apart across processes and calls: pid 4242's third call
    // with ".out" gives TempDir plus "cli-targets-4242-2.out".
    static int counter = 0;
    return ::testing::TempDir() + "cli-targets-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + which;
}

std::string invoice_with_note(std::size_t size) {
    Invoice invoice = preset_b2b_de();
    // The note is `size` copies of 'n', so the JSON grows by about `size` bytes over the preset.
    invoice.notes.push_back(Note{std::nullopt, std::string(size, 'n')});
    std::string json = invoice_to_json(invoice);
    EXPECT_LE(json.size(), MAX_JSON_BYTES);
    return json;
}

ProgramRun run_as(const Runner& runner, const std::vector<std::string>& argv, rlim_t limit) {
    const std::string out = stream_file(".out"), err = stream_file(".err");
    return finish_program(start(as_runner(runner, argv), out, err, limit), out, err);
}

ShellAnswer shell_writes(const Runner& runner, const std::string& path) {
    // The path is passed as `$0`, not spliced into the script, so the shell never parses its
    // characters.
    const ProgramRun run = run_as(runner, {"sh", "-c", "printf x > \"$0\"", path});
    if (run.status == 0) return {true, ""};
    // Trailing newlines are cut, then the text after the last ": " is the reason, e.g. "sh: 1:
    // cannot create /t/x: Permission denied\n" gives "Permission denied".
    std::string reason = run.err.substr(0, run.err.find_last_not_of('\n') + 1);
    const std::size_t last = reason.rfind(": ");
    return {false, last == std::string::npos ? reason : reason.substr(last + 2)};
}

bool refused_for(const std::string& err, const std::string& path, const std::string& reason) {
    // Only the prefix is matched; the error number after "(os error " is not compared.
    return err.starts_with("error: Failed to write '" + path + "': " + reason + " (os error ");
}

Scratch::Scratch() {
    char name[] = "/tmp/brenmoorwick-targets-XXXXXX";
    // mkdtemp fills in the X's of `name` in place and creates the folder with mode 0700.
    root_ = mkdtemp(name);
    // Widened to 0755 so a runner other than the owner can enter it.
    chmod(name, 0755);
}

Scratch::~Scratch() {
    // Folders a case made read-only must let their files go.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
        // A link the system cannot follow (too many levels) is no folder, and must not throw.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            chmod(entry.path().c_str(), 0755);
        }
    }
    fs::remove_all(root_, ignored);
}

// Ownership is given only as root, the only runner able to chown; the mode is set in every case,
// after the write.
void put(const fs::path& path, const std::string& bytes, mode_t mode, uid_t uid, gid_t gid) {
    write_file(path.string(), bytes);
    if (geteuid() == 0) {
        EXPECT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
    }
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Like `put`: chown only as root, then the mode, whether or not the folder already existed.
void make_folder(const fs::path& path, mode_t mode, uid_t uid, gid_t gid) {
    fs::create_directory(path);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), uid, gid), 0) << path;
    }
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path;
}

Look look(const std::string& path) {
    Look seen;
    struct stat info {};
    // A path that cannot be stat'ed gives a Look with `exists` false and every other field zero or
    // empty.
    if (stat(path.c_str(), &info) != 0) return seen;
    return Look{true,
                info.st_ino,
                info.st_uid,
                info.st_gid,
                static_cast<mode_t>(info.st_mode & 07777),
                read_file(path)};
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string acl_of(const std::string& path) {
    int status = -1;
    std::string text =
        run_command("getfacl --omit-header --numeric --absolute-names '" + path + "'", "", &status);
    // A fixed text stands in for the ACL when getfacl exits non-zero.
    return status == 0 ? text : "getfacl failed";
}

bool have_acl_tools() {
    // Probed once per process; later calls reuse the answer.
    static const bool have =
        tool_available("setfacl --version") && tool_available("getfacl --version");
    return have;
}

std::string acl_support(const fs::path& folder) {
    if (!have_acl_tools()) return "no setfacl/getfacl (Debian acl)";
    const std::string probe = (folder / "probe").string();
    // An empty probe file, owned by root when the test runs as root.
    put(probe, "", 0600, 0, 0);
    // Granting the OTHER user read succeeds only where the filesystem stores ACLs.
    const bool works = succeeds("setfacl -m u:" + std::to_string(OTHER) + ":r '" + probe + "'");
    fs::remove(probe);
    return works ? "" : "the filesystem of " + folder.string() + " takes no ACL";
}

bool succeeds(const std::string& command) {
    int status = -1;
    // stderr is folded into the dropped output so failed probes print nothing.
    run_command(command + " 2>&1", "", &status);
    return status == 0;
}

std::string attribute_of(const std::string& path, const char* name) {
    char value[256];
    // At most 256 bytes are read; a missing attribute, or a longer one (ERANGE), gives "none".
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("none") : std::string(value, static_cast<std::size_t>(size));
}

#if defined(__x86_64__)
namespace {

// A traced program stopped at the entry or the return of a system call. Registers changed here
// are given back to it when `changed` is set.
struct CallStop {
    pid_t process;
    bool entering;
    // Read at every stop; written back only when `changed` is set.
    user_regs_struct regs;
    bool changed = false;
};

// Runs `argv` under ptrace with a file-size limit, calling `at_call` at each system call's entry
// and return; the signals that come are passed on to the program.
ProgramRun traced_run(const std::vector<std::string>& argv, rlim_t limit,
                      const std::function<void(CallStop&)>& at_call) {
    const std::string out_file = stream_file(".out"), err_file = stream_file(".err");
    const pid_t child = start_program(argv, out_file, err_file,
                                      {.file_size_limit = limit,
                                       .default_ending_signals = true,
                                       .umask = mode_t{022},
                                       .traced = true});
    ProgramRun run;
    int status = 0;
    // The stop at the program's start, where the tracing begins.
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return run;
    // TRACESYSGOOD marks system-call stops as SIGTRAP|0x80 so they differ from real signals;
    // EXITKILL kills the program if the tracer ends; TRACEEXEC reports each exec as an event stop.
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    // Stops alternate entry and return, so one flag toggled per call stop tracks which this is;
    // the first is an entry.
    bool entering = true;
    int passed_signal = 0;
    for (;;) {
        // Resumes to the next call stop, handing on a signal caught at the last stop exactly once.
        ptrace(PTRACE_SYSCALL, child, nullptr, passed_signal);
        passed_signal = 0;
        // An exit or a kill ends the loop, and `status` then tells which.
        if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            // The program that setpriv or env starts is a second exec: its stop is no signal to
            // pass on.
            if (status >> 16 != PTRACE_EVENT_EXEC) passed_signal = WSTOPSIG(status);
            continue;
        }
        CallStop stop{child, entering, {}};
        ptrace(PTRACE_GETREGS, child, nullptr, &stop.regs);
        at_call(stop);
        if (stop.changed) ptrace(PTRACE_SETREGS, child, nullptr, &stop.regs);
        entering = !entering;
    }
    // A kill is reported as a shell would, e.g. SIGXFSZ (25) gives 153.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    std::remove(out_file.c_str());
    std::remove(err_file.c_str());
    return run;
}

std::string path_of_descriptor(pid_t process, unsigned long long fd) {
    std::error_code unreadable;
    // The /proc link names the file open on that descriptor; an unreadable one gives an empty
    // path.
    const fs::path path = fs::read_symlink(
        "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd), unreadable);
    return unreadable ? std::string() : path.string();
}

}  // namespace

ProgramRun run_with_another_process(const std::vector<std::string>& argv, rlim_t limit,
                                    Moment moment, const std::function<void()>& step_in) {
    bool opened_one = false, stepped_in = false;
    unsigned long long call = 0, flags = 0;
    const ProgramRun run = traced_run(argv, limit, [&](CallStop& stop) {
        if (stop.entering) {
            // At entry `orig_rax` holds the call's number and `rdx` its third argument, openat's
            // flags; both are kept for the return stop.
            call = stop.regs.orig_rax;
            flags = stop.regs.rdx;
            const bool creating = call == SYS_openat && (flags & O_CREAT) != 0;
            if (!stepped_in && ((moment == Moment::BeforeTheCreate && creating) ||
                                (moment == Moment::AfterTheCreate && opened_one))) {
                step_in();
                stepped_in = true;
            }
        } else if (call == SYS_openat && (flags & O_CREAT) != 0 &&
                   static_cast<long long>(stop.regs.rax) >= 0) {
            // With AfterTheCreate, the step-in then comes at the entry of the program's next call.
            opened_one = true;
        }
    });
    EXPECT_TRUE(stepped_in) << "the moment never came";
    return run;
}

ProgramRun run_stopped_in_a_write(const std::vector<std::string>& argv,
                                  const std::function<bool(const std::string& path)>& into,
                                  const std::function<void(pid_t process)>& step_in) {
    bool cut = false, stepped_in = false;
    // A limit of 0 sets no file-size limit.
    const ProgramRun run = traced_run(argv, 0, [&](CallStop& stop) {
        // After the step-in the program runs on untouched.
        if (stepped_in) return;
        if (stop.entering) {
            // `rdi` is the descriptor and `rdx` the count; a count above 1 keeps the half nonzero,
            // e.g. 10 bytes becomes 5 and the program must write the other 5 itself.
            if (stop.regs.orig_rax == SYS_write && stop.regs.rdx > 1 &&
                into(path_of_descriptor(stop.process, stop.regs.rdi))) {
                stop.regs.rdx /= 2;
                stop.changed = cut = true;
            }
        } else if (cut) {
            step_in(stop.process);
            stepped_in = true;
        }
    });
    EXPECT_TRUE(stepped_in) << "the program wrote no part of a file the test waits for";
    return run;
}
#endif

ProtectionsLock::ProtectionsLock(Kind kind) {
    // The lock is taken on the setting's own file, which every test run on the machine sees and
    // which leaves nothing behind; the system keeps one inode for it while any run holds it open.
    fd_ = open("/proc/sys/fs/protected_regular", O_RDONLY | O_CLOEXEC);
    // Where the setting's file cannot be opened, the case runs without a lock.
    if (fd_ < 0) return;
    // Shared for steady cases, exclusive for changing ones; the wait is retried only when a signal
    // interrupts it.
    while (flock(fd_, kind == Changing ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

ProtectionsLock::~ProtectionsLock() {
    if (fd_ >= 0) close(fd_);
}

bool regular_files_protected() {
    try {
        // Any content but "0\n" counts as protected, so "1\n" and "2\n" both do; an unreadable
        // setting counts as unprotected.
        return read_file("/proc/sys/fs/protected_regular") != "0\n";
    } catch (...) {
        return false;
    }
}

void report_skipped(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return;
    std::string note = "skipped here:";
    for (const std::string& reason : skipped) note += "\n  " + reason;
    // The note goes to standard output and is also recorded as a test property.
    std::printf("%s\n", note.c_str());
    ::testing::Test::RecordProperty("skipped", note);
}

}  // namespace brenmoorwick::testing::targets
