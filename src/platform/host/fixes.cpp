// Game rule fixes and KESTU_FIXES.
#include "fixes.h"

#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct fix_name {
    const char *name;
    int bit;
};

const fix_name fix_names[] = {
    {"random", FIX_RANDOM},     {"tribe", FIX_TRIBE},         {"distillery", FIX_DISTILLERY},
    {"demotion", FIX_DEMOTION}, {"privateer", FIX_PRIVATEER}, {"pioneer", FIX_PIONEER},
    {"path", FIX_PATH},
};

constexpr int FIXES_ALL = ~0;

} // namespace

int fix_parse(const char *value) {
    if (!value || std::strcmp(value, "all") == 0) return FIXES_ALL;
    // At most 255 characters of the value are read.
    char text[256];
    std::snprintf(text, sizeof text, "%s", value);
    int set = 0;
    int words = 0;
    std::string unknown;
    char *saved = nullptr;
    for (char *word = strtok_r(text, ", ", &saved); word; word = strtok_r(nullptr, ", ", &saved)) {
        ++words;
        if (std::strcmp(word, "none") == 0) continue;
        bool known = false;
        for (const fix_name &fix : fix_names) {
            if (std::strcmp(word, fix.name) == 0) {
                set |= fix.bit;
                known = true;
            }
        }
        if (!known) unknown += std::string(unknown.empty() ? "" : ", ") + word;
    }
    if (words == 0) {
        // An empty value is not unset, and not "none" either: the default, with its line, as
        // for every setting (README.md, "Settings").
        std::fprintf(stderr,
                     "kestu: KESTU_FIXES=%s: names no fix (none turns them all off); taken as "
                     "all\n",
                     settings_shown(value).c_str());
        return FIXES_ALL;
    }
    if (!unknown.empty()) {
        // A list with a name that is no fix is not what was meant: the default, every fix, as
        // for any other setting's bad value; one line names the value and what is taken.
        std::fprintf(stderr, "kestu: KESTU_FIXES=%s: no fix named %s; taken as all\n",
                     settings_shown(value).c_str(), settings_shown(unknown).c_str());
        return FIXES_ALL;
    }
    return set;
}

namespace {
bool fixes_read = false;
int fixes_on = 0;
} // namespace

int fix_enabled(int mask) {
    if (!fixes_read) {
        fixes_on = fix_parse(std::getenv("KESTU_FIXES"));
        fixes_read = true;
    }
    return (mask & fixes_on) != 0 ? 1 : 0;
}

void fixes_forget() {
    fixes_read = false;
}
