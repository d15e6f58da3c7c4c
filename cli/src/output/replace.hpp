#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace brenmoorwick::cli::output {

// Writes the whole result to a hidden file beside the target and renames it over the target
// once all of it is on the disk, so that a write that fails (a full disk, a file-size limit)
// leaves the target as it was. `old` is the existing target, whose owner, group and mode the
// new file takes. Returns no value when replacing is not possible or would change more than
// the bytes, and the file is to be written in place instead.
std::optional<int> replace(int folder, const std::string& name, const struct stat* old,
                           std::string_view bytes);

// Whether a rename would change nothing but the bytes of the open file: it has one name, no
// set-ID or sticky bit and no attribute a new file would lack.
bool replaceable(int fd, const struct stat& file);

}  // namespace brenmoorwick::cli::output
