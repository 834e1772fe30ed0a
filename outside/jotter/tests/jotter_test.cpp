/*
 * Logs through the public functions into a temporary program folder, then reads the file back as
 * text. One test covers levels, trimming and the time before and after the file is open; the other
 * covers lines written by threads at once. Both call LOG_Free before reading.
 */
#include "outside/jotter/jotter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "testsupport/temp_folders.h"

namespace {

std::string LogText(const vexa::test::TempFolders& folders) {
    for (const auto& entry :
         std::filesystem::directory_iterator(folders.programFolder() + "/log")) {
        // Returns the first file found, which is enough as long as the folder holds a single log.
        return vexa::test::TempFolders::ReadFile(entry.path());
    }
    return {};
}

TEST(Jotter, WritesLevelledLinesIntoTheProgramFolder) {
    vexa::test::TempFolders folders;
    LOG_Info("dropped before init %d", 1);
    ASSERT_EQ(LOG_Init(), 1);
    LOG_Info("[CCommonUtil] GlobalAlloc failed.%s:%d", "util.cpp", 42);
    LOG_Verbose("verbose is above level 3");
    LOG_Error("[AndriodZunari] trailing break\n ");
    LOG_Level(5);
    LOG_Verbose("now verbose shows");
    // The level belongs to the process and outlives LOG_Free, so it is put back for later tests.
    LOG_Level(3);
    LOG_Free();
    LOG_Error("dropped after free");

    const std::string text = LogText(folders);
    EXPECT_NE(text.find(" I [CCommonUtil] GlobalAlloc failed.util.cpp:42\n"), std::string::npos);
    // The message ended in a line break and a space; finding the break directly after "break"
    // shows that both were trimmed.
    EXPECT_NE(text.find(" E [AndriodZunari] trailing break\n"), std::string::npos);
    EXPECT_NE(text.find("now verbose shows"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.find("above level 3"), std::string::npos);
}

TEST(Jotter, LinesFromManyThreadsStayWhole) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                LOG_Info("[T%d] line %d end", t, i);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    LOG_Free();
    const std::string text = LogText(folders);
    size_t lines = 0;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ++lines;
        // Each message ends in "end", so a line cut or mixed with another thread's would fail
        // here.
        EXPECT_EQ(text.compare(end - 3, 3, "end"), 0);
    }
    // 8 threads with 200 lines each.
    EXPECT_EQ(lines, 1600u);
}

}  // namespace
