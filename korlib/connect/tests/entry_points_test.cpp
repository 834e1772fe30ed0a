#include <gtest/gtest.h>

#include "common/korlib.h"
#include "testsupport/temp_folders.h"

namespace {

TEST(LastError, StartsAtZeroAndKeepsTheLastCodeSet) {
    EXPECT_EQ(korGetLastError(), 0);
    EXPECT_EQ(korSetLastError(err_file_open_failed), 20024);
    EXPECT_EQ(korGetLastError(), 20024);
    // Nothing but another failure replaces it.
    korGetBridge();
    EXPECT_EQ(korGetLastError(), 20024);
    korSetLastError(0);
}

// The bridge program is missing here, so the manager starts and stops no server.
TEST(Bridge, ExistsFromInitializeToCleanup) {
    vexa::test::TempFolders folders;
    folders.WriteFile("program/Korlib.ini", "[bridge]\nProgram=no-such-bridge/adb\n");
    EXPECT_EQ(korGetBridge(), nullptr);
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(korGetBridge(), bridge);
    EXPECT_EQ(korInitialize(), bridge);
    EXPECT_EQ(korCleanup(), 0);
    EXPECT_EQ(korGetBridge(), nullptr);
    EXPECT_EQ(korCleanup(), 0);
}

}  // namespace
