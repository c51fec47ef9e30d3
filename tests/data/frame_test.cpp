#include <gtest/gtest.h>

#include "data/UniqueQueue.h"

// Placeholder until the records land; replaced by the records tests.
TEST(Frame, Builds) { SUCCEED(); }
