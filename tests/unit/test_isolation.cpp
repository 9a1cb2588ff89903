// Each test of the unit binary starts from what a fresh process would have, wherever a test
// leaves state behind that a later test's forked death-test child would act on: the verifier's
// records, whose summary an exiting child prints.
#include "verify.h"

#include <gtest/gtest.h>

namespace {

class forget_after_each_test : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override { verify_forget(); }
};

const bool listener_added = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new forget_after_each_test);
    return true;
}();

} // namespace
