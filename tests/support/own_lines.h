// The program's own lines of a run's standard error: those that begin "kestu: ", each with its
// newline (the emulated DOS names each file it did not find there too, in lines of its own).
#pragma once

#include <string>
#include <vector>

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

// The lines of a text, one string each, without their newlines.
inline std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

} // namespace kestu_test
