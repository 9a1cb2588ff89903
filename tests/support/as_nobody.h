// Runs a part of a test as another user than the folders' owner: in a forked child that becomes
// the user nobody when the test runs as root (whose rights would let it write anywhere). Tests
// that need the other user skip when they do not run as root.
#pragma once

#include "temp_folder.h"

#include <functional>
#include <string>

#include <sys/types.h>

namespace kestu_test {

// The user and group ids of nobody.
constexpr unsigned NOBODY_ID = 65534;
// The exit status of a child that could not become nobody.
constexpr int NOT_NOBODY = 200;

// Runs body in a forked child as nobody (as itself when not root) and gives its exit status
// (body's result, or the status the code under test ended it with) and what it wrote to the
// standard error stream.
run_result run_as_nobody(const std::function<int()> &body);

// Sets the file's mode, and gives it to nobody when nobodys (and the test runs as root, who
// alone may): true when each change took.
bool file_owned(const std::string &path, bool nobodys, mode_t mode);

} // namespace kestu_test
