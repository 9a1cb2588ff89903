#include <gtest/gtest.h>
TEST(VideoPlayer, Placeholder) {}
