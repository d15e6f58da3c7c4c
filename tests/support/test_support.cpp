/*
 * Gives tests shared helpers for running outside programs and handling files. start_program forks
 * a child with its output and error streams sent to files and optional signal, umask, file-size
 * and tracing settings; finish_program waits for it, then reads and removes those files.
 * run_command and tool_available go through the shell, schema_complaints runs xmllint through
 * run_command, and zlib_fixed_huffman builds a zlib stream by hand, optionally ending in a long
 * run of one byte. tools_required turns missing tools or corpus into test failures when the
 * environment asks for them.
 */
#include "support/test_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brenmoorwick::testing {

// Only the exact value "1" counts; unset or any other value means missing tools may be skipped.
bool tools_required() {
    const char* value = std::getenv("BRENMOORWICK_REQUIRE_TOOLS");
    return value != nullptr && std::string(value) == "1";
}

// An empty result means found; otherwise the text says whether no folder was given or the given
// one is absent.
std::string corpus_missing(std::string_view found, std::string_view wanted) {
    if (!found.empty()) return "";
    if (wanted.empty()) {
        return "no folder given (BRENMOORWICK_CORPUS_DIR; make gives ../shared/corpus beside the "
               "checkout)";
    }
    return std::string(wanted) + " is not there";
}

bool corpus_found(std::string_view found, std::string_view wanted) {
    const std::string missing = corpus_missing(found, wanted);
    // A missing corpus fails the test only when tools are required; otherwise the caller just gets
    // false.
    if (!missing.empty() && tools_required())
        ADD_FAILURE() << "required corpus missing: " << missing;
    return missing.empty();
}

bool own_mount_namespace() {
    // Tried once per process: unshare gives the process its own mount namespace and the recursive
    // private remount keeps later mounts from spreading out of it; false if either step fails.
    static const bool own = unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

pid_t start_program(const std::vector<std::string>& argv, const std::string& out_path,
                    const std::string& err_path, const ChildSettings& settings) {
    std::vector<char*> pointers;
    // execvp wants mutable char pointers; the strings in argv outlive the exec, and the trailing
    // null ends the list.
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    const pid_t child = fork();
    // The parent gets the child's pid, or -1 if fork failed, which finish_program treats as never
    // started.
    if (child != 0) return child;
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The files are opened with 0600, so only the owner can read the captured streams.
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (settings.default_ending_signals) {
        // Restores default handling of these signals, which the child may have inherited as
        // ignored.
        for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            std::signal(signal_number, SIG_DFL);
        }
        // A SIGQUIT leaves no core file behind.
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
    }
    if (settings.umask) umask(*settings.umask);
    if (settings.file_size_limit != 0) {
        const rlimit limit{settings.file_size_limit, settings.file_size_limit};
        // 126 tells a failed setup apart from 127, a failed exec, as shells do.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (settings.traced) {
        // The leak check of a sanitized build cannot run under a tracer.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string untraced_checks = std::string(options ? options : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", untraced_checks.c_str(), 1);
        // The child asks to be traced by its parent before exec, so the parent can watch the
        // program from its first instruction.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    }
    execvp(pointers[0], pointers.data());
    _exit(127);
}

ProgramRun finish_program(pid_t child, const std::string& out_path, const std::string& err_path) {
    ProgramRun run;
    if (child <= 0) return run;  // never started: no stream files either
    int status = 0;
    if (waitpid(child, &status, 0) == child) {
        // A run ended by a signal reports 128 plus its number, so SIGKILL gives 137; if waitpid
        // fails, status keeps its initial value.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return run;
}

bool tool_available(const std::string& command_line_probe) {
    std::string command = "(" + command_line_probe + ") >/dev/null 2>&1";
    // Only exit status 0 counts; the probe's output is discarded.
    return std::system(command.c_str()) == 0;
}

// Writes a zlib stream (header 78 01) of one final block with fixed Huffman codes: every byte of
// data as a literal, then repeats more copies of its last byte, as matches of 258 at distance 1
// and the remainder as literals. For example 600 repeats give two matches (516 bytes) and 84
// literals. The trailer is the Adler-32 of all bytes, big-endian.
std::string zlib_fixed_huffman(std::string_view data, std::size_t repeats) {
    std::string out = "\x78\x01";
    std::uint32_t bits = 0;
    int count = 0;
    // Bits are packed from the low end of each output byte; whole bytes leave as soon as eight are
    // held.
    auto put = [&](std::uint32_t value, int length) {  // LSB first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    auto put_code = [&](std::uint32_t code, int length) {  // Huffman codes go MSB first
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        put(reversed, length);
    };
    auto put_literal = [&](unsigned char c) {
        // Fixed codes: bytes 0 to 143 are the 8-bit codes from 0x30, bytes 144 to 255 the 9-bit
        // codes from 0x190.
        if (c < 144)
            put_code(0x30u + c, 8);
        else
            put_code(0x190u + (c - 144u), 9);
    };
    put(1, 1);  // final block
    put(1, 2);  // fixed codes
    std::uint64_t a = 1, b = 0;
    auto add = [&](unsigned char c) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    };
    for (unsigned char c : data) {
        put_literal(c);
        add(c);
    }
    if (repeats > 0 && data.empty()) throw std::invalid_argument("nothing to repeat");
    const unsigned char last = repeats > 0 ? static_cast<unsigned char>(data.back()) : 0;
    for (std::size_t i = 0; i < repeats / 258; ++i) {
        // Code 0xC5 of 8 bits is symbol 285, length 258 with no extra bits; the 5-bit distance
        // code 0 means distance 1.
        put_code(0xC5, 8);  // length 258 (symbol 285)
        put(0, 5);          // distance 1
    }
    for (std::size_t i = 0; i < repeats % 258; ++i) put_literal(last);
    // The checksum of the repeated bytes in closed form: n more bytes c add n*c to a and, to b,
    // n*a plus c*n*(n+1)/2.
    const std::uint64_t n = repeats % 65521;
    // Both factors are taken modulo 2 * 65521, which keeps their parity, so the product stays even
    // and halving it gives n(n+1)/2 modulo 65521 without overflow.
    const std::uint64_t triangle = (repeats % (2 * 65521)) * ((repeats + 1) % (2 * 65521)) / 2;
    // b is updated before a because its term needs a before the run.
    b = (b + n * a + last * (triangle % 65521)) % 65521;
    a = (a + n * last) % 65521;
    put_code(0, 7);  // end of block
    // Pads the last partial byte with zero bits before the checksum.
    if (count > 0) put(0, 8 - count);
    const std::uint32_t adler = static_cast<std::uint32_t>((b << 16) | a);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Throws when the file cannot be opened, rather than giving empty text.
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // errno is taken right after fwrite, before fclose can change it.
    const int write_error = written == bytes.size() ? 0 : errno;
    if (std::fclose(file) != 0 || write_error != 0) {
        throw std::runtime_error("cannot write " + path + ": " +
                                 std::strerror(write_error != 0 ? write_error : errno));
    }
}

// The pid alone would not do: a test ended by a timeout leaves its folder, and with few pids a
// later test process may be given the same one and find what the first left there.
TempFolder::TempFolder(const std::string& prefix) {
    // The folder name is the prefix, the pid and six characters that mkdtemp replaces with a
    // unique suffix.
    std::string name = (std::filesystem::path(::testing::TempDir()) /
                        (prefix + "-" + std::to_string(getpid()) + "-XXXXXX"))
                           .string();
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + name + ": " + std::strerror(errno));
    }
    // mkdtemp keeps the folder to its owner; a test may run the program as another user in it.
    chmod(name.c_str(), 0755);
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Removes the folder and all it holds; errors are ignored, since a destructor must not throw.
    std::filesystem::remove_all(path_, ignored);
}

std::string run_command(const std::string& command, std::string_view input, int* exit_status) {
    char input_path[] = "/tmp/brenmoorwick-test-input-XXXXXX";
    // The input goes to a temporary file that the shell redirects into the command, so the command
    // can read it at its own pace.
    int fd = mkstemp(input_path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    // A full temporary folder must not pass the command part of its input as if it were all.
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(fd, input.data() + written, input.size() - written);
        // An interrupted write is retried; a write of zero bytes is treated as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
            close(fd);
            unlink(input_path);
            throw std::runtime_error("cannot write the input of `" + command + "` to " +
                                     input_path + ": " + reason);
        }
        written += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(input_path);
        throw std::runtime_error("cannot write the input of `" + command + "` to " + input_path +
                                 ": " + reason);
    }
    // Only the command's standard output is captured; callers add 2>&1 for its errors.
    std::string full = "(" + command + ") < " + input_path;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    unlink(input_path);
    // -1 when the shell did not exit normally.
    if (exit_status != nullptr) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string schema_complaints(const std::vector<std::string>& documents, const std::string& xsd) {
    // With no documents xmllint is not run and there are no complaints.
    if (documents.empty()) return "";
    std::string command = "xmllint --noout --nonet --schema '" + xsd + "'";
    for (const std::string& document : documents) command += " '" + document + "'";
    int status = 0;
    const std::string output = run_command(command + " 2>&1", "", &status);
    std::string complaints;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        // Every output line but a document's " validates" line counts as a complaint.
        if (!line.ends_with(" validates")) complaints += line + "\n";
        start = end + 1;
    }
    // A failure that printed nothing still yields a complaint, so an empty result always means
    // every document passed.
    if (status != 0 && complaints.empty())
        complaints = "xmllint exit status " + std::to_string(status);
    return complaints;
}

}  // namespace brenmoorwick::testing
