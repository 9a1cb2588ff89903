// The program's own lines of a run's standard error: those that begin "kestu: ", each with its
// newline (the emulated DOS names each file it did not find there too, in lines of its own).
#pragma once

#include <string>

namespace kestu_test {

inline std::string own_lines(const std::string &err) {
    std::string said;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = err.find('\n', at);
        const std::string line = err.substr(at, end == std::string::npos ? end : end - at + 1);
        if (line.rfind("kestu: ", 0) == 0) said += line;
        at = end == std::string::npos ? err.size() : end + 1;
    }
    return said;
}

} // namespace kestu_test
