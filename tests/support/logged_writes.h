// The host's flushes and renames said on the standard error stream as they come, for tests of the
// order of a write's steps: "[file flushed]", "[folder flushed]" and "[renamed NAME]" (NAME the
// new name without its folder). A folder's flush fails with EIO while folder_flush_fails is set.
#pragma once

#include "host_files.h"

namespace kestu_test {

extern bool folder_flush_fails;
int logged_sync(int fd);
int logged_rename(const char *from, const char *to);
// host_writes_default with the two above in its place.
host_writes_table logged_writes();

} // namespace kestu_test
