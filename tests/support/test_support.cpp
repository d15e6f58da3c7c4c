#include "support/test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace brenmoorwick::testing {

bool tools_required() {
    const char* value = std::getenv("BRENMOORWICK_REQUIRE_TOOLS");
    return value != nullptr && std::string(value) == "1";
}

bool tool_available(const std::string& command_line_probe) {
    std::string command = "(" + command_line_probe + ") >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string run_command(const std::string& command, std::string_view input, int* exit_status) {
    char input_path[] = "/tmp/brenmoorwick-test-input-XXXXXX";
    int fd = mkstemp(input_path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(fd, input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    std::string full = "(" + command + ") < " + input_path;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    unlink(input_path);
    if (exit_status != nullptr) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

}  // namespace brenmoorwick::testing
