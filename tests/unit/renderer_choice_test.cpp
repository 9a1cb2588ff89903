// The renderer's choice at boot from the environment.
#include "process_state.h"
#include "renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs the renderer's choice through a table of environment settings. For each row the test writes
// or unsets the five variables, calls renderer_choose with stderr captured, and compares the name
// and the warning. Two further tests look up renderers by name and let renderer_select set the
// global renderer_current. Both the environment and that global belong to the whole process, so
// the tests put them under keepers before changing them.
struct choice_case {
    const char *name;
    const char *renderer, *hd, *verify, *original, *dos_program;
    const char *expected;
    const char *warning; // part of the stderr line, or "" for none
};

// A null pointer means the variable is unset, which differs from "0": with nothing set the choice
// is tee, with HD 0 it is vga. A wrong renderer name falls back to what the other variables give,
// so HD=0 turns the unknown name into vga, and no HD value turns it into tee.
const choice_case cases[] = {
    {"nothing set", nullptr, nullptr, nullptr, nullptr, nullptr, "tee", ""},
    {"verify alone", nullptr, nullptr, "all", nullptr, nullptr, "vga", ""},
    {"verify with HD 4", nullptr, "4", "all", nullptr, nullptr, "tee", ""},
    {"HD 0", nullptr, "0", nullptr, nullptr, nullptr, "vga", ""},
    // Another HD value is the default scale's (the start-up check of the settings says so).
    {"HD 1", nullptr, "1", nullptr, nullptr, nullptr, "tee", ""},
    {"HD 5", nullptr, "5", nullptr, nullptr, nullptr, "tee", ""},
    {"HD 9", nullptr, "9", nullptr, nullptr, nullptr, "tee", ""},
    {"HD 9 under verify", nullptr, "9", "all", nullptr, nullptr, "vga", ""},
    {"hd forced to tee by original", "hd", nullptr, nullptr, "x", nullptr, "tee",
     "kestu: KESTU_RENDERER=hd: the x86 code's pixels are needed (KESTU_VERIFY, KESTU_ORIGINAL or "
     "KESTU_DOS_PROGRAM); taken as tee\n"},
    {"hd forced to tee by a DOS program", "hd", nullptr, nullptr, nullptr, "A.EXE", "tee",
     "taken as tee"},
    {"hd chosen", "hd", nullptr, nullptr, nullptr, nullptr, "hd", ""},
    {"upper case is not a name", "HD", "0", nullptr, nullptr, nullptr, "vga",
     "kestu: KESTU_RENDERER=HD: not one of vga/tee/hd; taken as vga\n"},
    {"a word that is no renderer", "fast", nullptr, nullptr, nullptr, nullptr, "tee",
     "kestu: KESTU_RENDERER=fast: not one of vga/tee/hd; taken as tee\n"},
    {"vga over HD 4", "vga", "4", nullptr, nullptr, nullptr, "vga", ""},
};

void set(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(RendererChoice, Table) {
    // All five variables are registered before the loop's first write, because every row
    // overwrites or unsets each of them.
    kestu_test::kept_values as_found;
    as_found.at_end(glue_flags_forget);
    for (const char *v :
         {"KESTU_RENDERER", "KESTU_HD", "KESTU_VERIFY", "KESTU_ORIGINAL", "KESTU_DOS_PROGRAM"})
        as_found.keep_environment(v);
    for (const choice_case &c : cases) {
        set("KESTU_RENDERER", c.renderer);
        set("KESTU_HD", c.hd);
        set("KESTU_VERIFY", c.verify);
        set("KESTU_ORIGINAL", c.original);
        set("KESTU_DOS_PROGRAM", c.dos_program);
        // Only one stderr capture can be open at a time, so each row opens its own and ends it
        // before the checks; a warning can then not be counted for the next row.
        testing::internal::CaptureStderr();
        const std::string choice = renderer_choose();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(choice, c.expected) << c.name;
        // A row without a warning demands an entirely empty stderr, not just the absence of a
        // known text.
        if (*c.warning)
            EXPECT_NE(err.find(c.warning), std::string::npos) << c.name << ": " << err;
        else
            EXPECT_EQ(err, "") << c.name;
    }
}

TEST(RendererChoice, TablesKeepTheirNames) {
    for (const char *name : {"vga", "tee", "hd"}) {
        ASSERT_NE(renderer_by_name(name), nullptr);
        EXPECT_STREQ(renderer_by_name(name)->name, name);
    }
    // The lookup is case-sensitive, in line with the table's row for the upper-case name.
    EXPECT_EQ(renderer_by_name("HD"), nullptr);
    EXPECT_EQ(renderer_vga_ops.presents_itself(), 0);
}

TEST(RendererChoice, SelectVgaRunsItsInit) {
    // Taken before renderer_select, which points this global at the chosen table.
    const kestu_test::scoped_value renderer(renderer_current);
    const kestu_test::scoped_environment vga({{"KESTU_RENDERER", "vga"}});
    renderer_select();
    EXPECT_EQ(renderer_current, &renderer_vga_ops);
}

} // namespace
