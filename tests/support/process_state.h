// The process-wide state that a test may change and must put back as it found it: the seams
// between the modules (hooks, needs and operation tables), the settings read at start-up, the
// glue's answers to KESTU_ORIGINAL and KESTU_VERIFY, the lines said once a run, the environment
// and the working folder.
// The unit binary takes it before every test and puts it back after every test, failing the
// test that left a part changed (tests/unit/test_isolation.cpp), so that no test acts on what
// another left behind, whatever the order.
#pragma once

#include "dispatch.h"
#include "scoped_environment.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestu_test {

// One part of the state: its name ("glue_poll_hook", "the environment", ...), and what compares
// the part with the copy it holds, puts the copy back and names what differed (a part put back
// without a word names nothing).
struct state_part {
    std::string name;
    std::function<void(std::vector<std::string> &)> put_back;
};

// What process_state_take saw. Restoring puts each part back and names the parts that differed.
class process_state {
  public:
    // The names of what differed from what was taken ("glue_poll_hook",
    // "environment KESTU_MUSIC", ...); each part is put back.
    std::vector<std::string> restore() const;
    // The parts taken, by name, in the order restore puts them back.
    std::vector<std::string> part_names() const;

  private:
    friend process_state process_state_take();
    std::vector<state_part> parts;
};

process_state process_state_take();

// Variables a fixture sets for its test, each put back as it was found: by restore (a
// TearDown may call it) or at the latest when the fixture goes. Puts back in the reverse order
// of the sets, so that a SetUp run twice still ends with the values found before the first.
//   as_found.set(renderer_current, &renderer_vga_ops);
class kept_values {
  public:
    kept_values() = default;
    ~kept_values() { restore(); }
    kept_values(const kept_values &) = delete;
    kept_values &operator=(const kept_values &) = delete;

    template <typename T> void keep(T &variable) {
        if constexpr (std::is_array_v<T>) {
            static_assert(std::is_trivially_copyable_v<T>);
            std::string old(reinterpret_cast<const char *>(&variable), sizeof variable);
            saved.push_back([&variable, old] { std::memcpy(&variable, old.data(), old.size()); });
        } else {
            saved.push_back([&variable, old = variable] { variable = old; });
        }
    }
    template <typename T> void set(T &variable, const std::type_identity_t<T> &value) {
        keep(variable);
        variable = value;
    }
    // A text array (a folder of folder_set) set to text, cut to the array's size.
    template <std::size_t N> void set_text(char (&variable)[N], const std::string &text) {
        keep(variable);
        std::snprintf(variable, N, "%s", text.c_str());
    }
    // The four folders of folder_set (an empty text: none).
    void set_folders(const std::string &game, const std::string &custom = "",
                     const std::string &asset = "", const std::string &openvast = "") {
        set_text(folder_set.game, game);
        set_text(folder_set.custom, custom);
        set_text(folder_set.asset, asset);
        set_text(folder_set.openvast, openvast);
    }
    // An environment variable as it is now, put back even when the test sets it.
    void keep_environment(const char *name) {
        const char *old = std::getenv(name);
        saved.push_back([name = std::string(name), was_set = old != nullptr,
                         old_value = std::string(old ? old : "")] {
            if (was_set)
                setenv(name.c_str(), old_value.c_str(), 1);
            else
                unsetenv(name.c_str());
        });
    }
    // An environment variable set (or unset, for a null value).
    void set_environment(const char *name, const char *value) {
        keep_environment(name);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Switches the glue reads once per function (KESTU_ORIGINAL, KESTU_VERIFY), set as
    // set_environment sets them; the glue's answers are forgotten now and again once the
    // switches are put back.
    void set_switches(std::initializer_list<std::pair<const char *, const char *>> values) {
        at_end(glue_flags_forget);
        for (const auto &[name, value] : values) set_environment(name, value);
        glue_flags_forget();
    }
    // Done when the values are put back, before the values set earlier are.
    void at_end(std::function<void()> action) { saved.push_back(std::move(action)); }
    void restore() {
        while (!saved.empty()) {
            saved.back()();
            saved.pop_back();
        }
    }

  private:
    std::vector<std::function<void()>> saved;
};

// A copy of the run-time dispatch table: its rows and the overlay placement of its last build.
class dispatch_table_copy {
  public:
    dispatch_table_copy();
    // Whether the table now is the one copied; restore builds the one copied again.
    bool unchanged() const;
    void restore() const;

  private:
    std::vector<dispatch_row> rows;
    std::vector<u16> overlays;
};

// The dispatch table as it was when the guard was made, built again when the guard goes: for
// a test that builds its own.
class scoped_dispatch_table {
  public:
    scoped_dispatch_table() = default;
    ~scoped_dispatch_table() {
        if (!taken.unchanged()) taken.restore();
    }
    scoped_dispatch_table(const scoped_dispatch_table &) = delete;
    scoped_dispatch_table &operator=(const scoped_dispatch_table &) = delete;

  private:
    dispatch_table_copy taken;
};

// Switches the glue reads once per function (KESTU_ORIGINAL, KESTU_VERIFY) set for a scope as
// scoped_environment sets them, the glue's answers forgotten when they are set and again when
// they are put back.
class scoped_switches {
  public:
    explicit scoped_switches(std::initializer_list<std::pair<const char *, const char *>> values) {
        environment.emplace(values);
        glue_flags_forget();
    }
    ~scoped_switches() {
        environment.reset();
        glue_flags_forget();
    }
    scoped_switches(const scoped_switches &) = delete;
    scoped_switches &operator=(const scoped_switches &) = delete;

  private:
    std::optional<scoped_environment> environment;
};

// A variable set for a scope and put back at its end:
//   const scoped_value keep(glue_poll_hook, no_poll);
template <typename T> class scoped_value {
  public:
    explicit scoped_value(T &kept) : variable(kept), saved(kept) {}
    scoped_value(T &kept, const std::type_identity_t<T> &value) : variable(kept), saved(kept) {
        variable = value;
    }
    ~scoped_value() { variable = saved; }
    scoped_value(const scoped_value &) = delete;
    scoped_value &operator=(const scoped_value &) = delete;

  private:
    T &variable;
    T saved;
};

} // namespace kestu_test
