#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenmoorwick::cli {

// Success, or the message printed after "error: ".
using Outcome = std::optional<std::string>;

// The operating system's text for an error number, as "{text} (os error {n})".
std::string io_error_text(int error_number);

// The value after the first argument equal to `name`, if any.
std::optional<std::string> find_option(const std::vector<std::string>& args, std::string_view name);

// The largest input file read: eight times the XML and JSON text limits, room for a PDF that
// carries such a text uncompressed, and little enough that a device such as /dev/zero is
// refused instead of read forever.
inline constexpr std::size_t MAX_INPUT_FILE_BYTES = std::size_t{256} << 20;

// Reads the whole file into `bytes`; the message names the path and the system's reason, or
// says that the file is larger than MAX_INPUT_FILE_BYTES.
Outcome read_input(const std::string& path, std::string& bytes);

// Writes the bytes to the file named by `-o`, or to standard output when there is none.
Outcome write_output(const std::optional<std::string>& path, std::string_view bytes);

}  // namespace brenmoorwick::cli
