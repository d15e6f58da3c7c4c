#pragma once

namespace brenmoorwick::testing::targets {

// A new `-o` name in a sticky folder everyone may write, as /tmp is, which another user takes
// while the run writes its hidden file: with a link to root's file, a dangling link or a file of
// its own. The finished file is renamed over what was planted, never opened through it: as root
// the name ends as the run's file with all its bytes; as an ordinary user the folder refuses the
// rename, the run fails and the planted name stays. Nothing a link names changes, and nothing is
// made where a dangling link points. Runs with the kernel's protections as they are set now.
void check_names_planted_during_the_write();

}  // namespace brenmoorwick::testing::targets
