// Helpers of the sound tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

// A temporary file name of the running test: ctest runs the cases as parallel processes, so
// the name carries the case's name and the process id.
inline std::string sound_test_path(const std::string &name) {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "kestu_";
    if (t) path += std::string(t->test_suite_name()) + "_" + t->name() + "_";
    return path + std::to_string(getpid()) + "_" + name;
}
