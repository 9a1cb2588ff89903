// The files driver replaces every driver file only under KESTU_MUSIC=files, spelt exactly.
#include "files_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct music_case {
    const char *value; // null: unset
    int forced;
};

TEST(FilesDriver, ForcedOnlyByTheExactWordFiles) {
    const char *saved = std::getenv("KESTU_MUSIC");
    const std::string kept = saved ? saved : "";
    const music_case cases[] = {{nullptr, 0},  {"files", 1}, {"", 0},      {"Files", 0},
                                {"files ", 0}, {"file", 0},  {"adlib", 0}, {"0x10", 0}};
    for (const music_case &c : cases) {
        if (c.value)
            setenv("KESTU_MUSIC", c.value, 1);
        else
            unsetenv("KESTU_MUSIC");
        EXPECT_EQ(files_driver_forced(), c.forced) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        setenv("KESTU_MUSIC", kept.c_str(), 1);
    else
        unsetenv("KESTU_MUSIC");
}

} // namespace
