#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string_view>

namespace brenmoorwick::cli::output {

// Whether a file of `size` bytes is beyond the process's file-size limit.
bool beyond_file_size_limit(std::size_t size);

// Writes the open regular file over its old bytes. What could stop the write halfway is asked
// first, before any byte changes: the file-size limit, then the room for the new bytes. Room set
// aside is trusted only where writing over old bytes is known to take no new block; elsewhere the
// new bytes come from a finished copy on the file's own file system, and where none can be had the
// file is cut only when that frees its blocks or the free room holds the whole result. `folder`
// holds the file, or is -1 when that is not known.
int write_in_place(int fd, int folder, const struct stat& file, std::string_view bytes);

}  // namespace brenmoorwick::cli::output
