#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "io.hpp"

namespace brenmoorwick::cli::output {

// The folder part of a path ("." where it has none, "/" for the root) and its last part.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

// Where a chain of links ends, read link by link: at one of the program's own descriptors, or
// at a path, which need not exist yet. Neither when the chain cannot be settled here (a link
// into /proc that is no descriptor of ours, a folder that cannot be read). `always_followed`
// tells whether the system follows each link read on the way whatever its protection of links
// in shared folders says.
struct LinkEnd {
    std::optional<int> descriptor = std::nullopt;
    std::optional<std::string> path = std::nullopt;
    bool always_followed = true;
};

LinkEnd follow_links(const std::string& path);

// The folder that holds `path`, reached as the walk of the path itself reaches it: the "/."
// keeps a link that names the folder an inner step of that walk, as it is there.
Descriptor open_folder(const std::string& path);

// Whether the folder keeps every entry it holds: an append-only or immutable folder, whose
// entries can be neither renamed nor removed, so a hidden file made there would stay for good.
// False where the folder's flags cannot be read.
bool entries_stay(int folder);

// What the system's own walk of the path finds at its end, every link followed and counted as
// the system counts them (the links inside folder parts too): ENOENT where nothing stands there,
// 0 where something does, else the error the walk gives (ELOOP past 40 links in all).
int system_walk(const std::string& path);

// Whether `name` in the folder is, right now, the very file `file` describes.
bool names_file(int folder, const std::string& name, const struct stat& file);

// A file's name in its folder.
struct Place {
    Descriptor folder;
    std::string name;
};

// The folder and name under which the open file is found at the end of the path's links, if
// it still is.
std::optional<Place> place_of(const LinkEnd& end, const struct stat& file);

}  // namespace brenmoorwick::cli::output
