// Every test of the unit binary runs under the isolation listener (isolation_listener.h): the
// state it shares with the others is put back after it, a part it left changed fails it, and its
// emulated code runs under the test's budget of instructions.
#include "isolation_listener.h"

#include <gtest/gtest.h>

namespace {

const bool listener_added = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new kestu_test::isolation_listener);
    return true;
}();

} // namespace
