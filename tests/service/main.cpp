#include <gtest/gtest.h>

#include "TestEnvironment.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Every per-user folder points into a temporary home: tests never touch the real one.
    ondtest::useTemporaryUserFolders();
    return RUN_ALL_TESTS();
}
