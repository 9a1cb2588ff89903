// KESTU_FIXES: the names, "all" and "none", and the set decided once per run.
#include "fixes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Fixes, ParseTable) {
    const struct {
        const char *value;
        int expected; // -1: every fix
        const char *reported;
    } rows[] = {
        {nullptr, -1, nullptr},
        {"all", -1, nullptr},
        {"none", 0, nullptr},
        {"random,path", FIX_RANDOM | FIX_PATH, nullptr},
        {"tribe distillery, demotion", FIX_TRIBE | FIX_DISTILLERY | FIX_DEMOTION, nullptr},
        {"privateer,,pioneer", FIX_PRIVATEER | FIX_PIONEER, nullptr},
        // A name that is no fix (a typo) makes the value the default, every fix, as any other
        // setting's bad value is taken as its default: one line says so.
        {"all,path", -1, "kestu: KESTU_FIXES=all,path: no fix named all; taken as all\n"},
        {"Random", -1, "kestu: KESTU_FIXES=Random: no fix named Random; taken as all\n"},
        {"bogus", -1, "kestu: KESTU_FIXES=bogus: no fix named bogus; taken as all\n"},
        {"path,\nbogus", -1,
         "kestu: KESTU_FIXES=path,\\x0Abogus: no fix named \\x0Abogus; taken as all\n"},
        {"tribe,bogus,path,x", -1,
         "kestu: KESTU_FIXES=tribe,bogus,path,x: no fix named bogus, x; taken as all\n"},
        // An empty value, or one of separators only, is not "none": the default, with its
        // line.
        {"", -1, "kestu: KESTU_FIXES=: names no fix (none turns them all off); taken as all\n"},
        {" ,", -1, "kestu: KESTU_FIXES= ,: names no fix (none turns them all off); taken as all\n"},
    };
    for (const auto &row : rows) {
        testing::internal::CaptureStderr();
        const int set = fix_parse(row.value);
        const std::string err = testing::internal::GetCapturedStderr();
        const char *label = row.value ? row.value : "(unset)";
        if (row.expected == -1) {
            for (int bit = 1; bit <= FIX_PATH; bit <<= 1) EXPECT_NE(set & bit, 0) << label;
        } else {
            EXPECT_EQ(set, row.expected) << label;
        }
        EXPECT_EQ(err, row.reported ? row.reported : "") << label;
    }
}

TEST(Fixes, OnlyTheFirst255CharactersAreRead) {
    std::string value(252, ',');
    value += "path"; // reaches past character 255: only "pat" is read
    testing::internal::CaptureStderr();
    EXPECT_EQ(fix_parse(value.c_str()), ~0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: KESTU_FIXES=" + value + ": no fix named pat; taken as all\n");
}

TEST(FixesDeathTest, DecidedAtTheFirstCall) {
    // The set is decided once per process: a fresh process, not a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "random,path", 1);
            const int both = fix_enabled(65);
            const int tribe = fix_enabled(FIX_TRIBE);
            setenv("KESTU_FIXES", "none", 1);
            const int later = fix_enabled(FIX_PATH);
            std::exit(both == 1 && tribe == 0 && later == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
