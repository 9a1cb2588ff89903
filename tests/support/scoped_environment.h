// Environment variables set (or unset, for a null value) for one test and restored afterwards.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kestu_test {

// It can't be copied, since a copy's destructor would restore the same variables a second time.
class scoped_environment {
  public:
    explicit scoped_environment(
        std::initializer_list<std::pair<const char *, const char *>> values) {
        for (const auto &[name, value] : values) {
            const char *old = std::getenv(name);
            // The old value is copied before the change, since setenv or unsetenv may invalidate
            // what getenv returned; was_set tells an empty variable from an unset one.
            saved.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~scoped_environment() {
        // Newest first, so a name listed twice ends as it began: unset, then 1, then 2 goes back
        // to 1, then to unset.
        for (auto s = saved.rbegin(); s != saved.rend(); ++s) {
            if (s->was_set) {
                setenv(s->name, s->value.c_str(), 1);
            } else {
                unsetenv(s->name);
            }
        }
    }
    scoped_environment(const scoped_environment &) = delete;
    scoped_environment &operator=(const scoped_environment &) = delete;

  private:
    struct saved_value {
        // Kept as the caller's pointer, so the name must outlive this object.
        const char *name;
        std::string value;
        bool was_set;
    };
    std::vector<saved_value> saved;
};

} // namespace kestu_test
