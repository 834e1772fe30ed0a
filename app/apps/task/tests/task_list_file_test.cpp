// "tasks.dat": the exact layout (golden files), texts that need escaping, damaged and foreign
// files, and a missing file.
#include <gtest/gtest.h>

#include <functional>

#include "app/apps/task/task_list_file.h"
#include "app/apps/task/tests/task_fixtures.h"
#include "testsupport/temp_folders.h"

namespace vexa::task {
namespace {

using vexa::test::TempFolders;

std::string Golden(const std::string& name) {
    return TempFolders::ReadFile(std::string(TASK_LIST_GOLDEN_DIR) + "/" + name);
}

void FillNothing(TaskList&, TaskList&) {}

// The second package repeats a class already in the list, so the file refers back to it by
// class_id_reference. It also has an empty address.
void FillTwoPackages(TaskList& doing, TaskList& complete) {
    test::FillPackageAndTheme(doing, complete);
    auto second = test::MakeTask<TaskPackage>(L"QQ", TASK_STATE_INSTALL_PAUSED);
    second->internetUri.clear();
    second->localFile = L"/home/user/apps/qq.apk";
    doing.push_back(std::move(second));
}

// Three tasks of three classes in the running list, one in the finished list.
void FillMixed(TaskList& doing, TaskList& complete) {
    FillTwoPackages(doing, complete);
    doing.push_back(test::MakeTask<TaskWallpaper>(L"山", TASK_STATE_WAIT_DOWNLOAD));
}

// Each case is checked in both directions: the text written must equal the golden file, and the
// golden file itself, not our own output, is then parsed.
TEST(TaskListFileTest, TheLayoutMatchesTheGoldenFilesAndReadsBack) {
    const struct {
        const char* golden;
        std::function<void(TaskList&, TaskList&)> fill;
    } cases[] = {
        {"empty_lists.dat", FillNothing},
        {"package_then_theme.dat", test::FillPackageAndTheme},
        {"two_packages.dat", FillTwoPackages},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        TaskList doing;
        TaskList complete;
        c.fill(doing, complete);
        EXPECT_EQ(TaskListText(doing, complete), Golden(c.golden));

        TaskList readDoing;
        TaskList readComplete;
        // A leftover task shows that parsing replaces what the list held; if it were kept, the
        // comparison below would fail on the size.
        readDoing.push_back(test::MakeTask<TaskTheme>(L"stale", TASK_STATE_COMPLETE));
        ASSERT_TRUE(ParseTaskListText(Golden(c.golden), readDoing, readComplete));
        EXPECT_TRUE(test::SameLists(doing, readDoing));
        EXPECT_TRUE(test::SameLists(complete, readComplete));
    }
}

TEST(TaskListFileTest, MarkupCharactersAndChineseSurviveTheRoundTrip) {
    TaskList doing;
    TaskList complete;
    auto task = test::MakeTask<TaskPackage>(L"Tom & Jerry <\"经典\"> 'Ω'", TASK_STATE_ERROR);
    task->localFile = L"/home/user/a&b/<x>.apk";
    task->appVersion = L"1.0 & \"beta\"";
    doing.push_back(std::move(task));
    const std::string text = TaskListText(doing, complete);
    // All five markup characters must be written as entities, while the Chinese text and the Greek
    // letter stay as plain UTF-8.
    EXPECT_NE(text.find("<name>Tom &amp; Jerry &lt;&quot;经典&quot;&gt; &apos;Ω&apos;</name>"),
              std::string::npos);

    TaskList readDoing;
    TaskList readComplete;
    ASSERT_TRUE(ParseTaskListText(text, readDoing, readComplete));
    EXPECT_TRUE(test::SameLists(doing, readDoing));
}

// Tries every cut length and checks that the parser reports failure each time yet keeps the
// complete records. The number of tasks read may only grow with the length, so one more byte must
// not lose a task that was already read.
TEST(TaskListFileTest, AFileCutAnywhereKeepsTheTasksReadWholeBeforeTheCut) {
    TaskList doing;
    TaskList complete;
    FillMixed(doing, complete);
    const std::string text = TaskListText(doing, complete);
    std::size_t readBefore = 0;
    // Only the line feed after the root's end tag may go.
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        TaskList readDoing;
        TaskList readComplete;
        ASSERT_FALSE(ParseTaskListText(text.substr(0, length), readDoing, readComplete)) << length;
        // The tasks read are the first ones of the file, never a task cut short.
        const std::size_t read = readDoing.size() + readComplete.size();
        ASSERT_GE(read, readBefore) << length;
        readBefore = read;
        // Tasks of the running list are compared in order from its start, so a skipped or
        // half-filled record would fail here. For the finished list only the number is checked.
        auto expected = doing.begin();
        for (const auto& task : readDoing)
            ASSERT_TRUE(test::SameTask(**expected++, *task)) << length;
        ASSERT_LE(readComplete.size(), complete.size());
    }
    // A file cut after its last task still gives every task, but reports the damage.
    EXPECT_EQ(readBefore, doing.size() + complete.size());
}

// Each case damages one spot of a valid file with four tasks, in the order package, package,
// wallpaper, theme. The records before the damage must be returned and the result must be false.
TEST(TaskListFileTest, AForeignHeaderOrAnUnknownClassGivesWhatWasRead) {
    TaskList doing;
    TaskList complete;
    FillMixed(doing, complete);
    const std::string text = TaskListText(doing, complete);
    // Only the first match is changed, which decides the expected count. The first percent of 42
    // belongs to the first package, so nothing is read; the name QQ is in the second, so one task
    // is.
    const auto replaced = [&text](const std::string& from, const std::string& to) {
        std::string changed = text;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        std::size_t tasksRead;
    } cases[] = {
        {replaced("serialization::archive", "other::archive"), 0},
        {replaced("<!DOCTYPE boost_serialization>", "<!DOCTYPE html>"), 0},
        {"{\"doingList\": []}", 0},
        {"", 0},
        {replaced("<item class_id=\"0\"", "<item class_id=\"6\""), 3},  // the finished theme
        {replaced("class_id_reference=\"1\"", "class_id_reference=\"2\""), 1},  // never seen
        {replaced("<percent>42</percent>", "<percent>x</percent>"), 0},
        {replaced("<taskState>8</taskState>", "<taskState>8"), 1},
        {replaced("<name>QQ</name>", "<name>Q&bogus;Q</name>"), 1},
    };
    for (const auto& c : cases) {
        TaskList readDoing;
        TaskList readComplete;
        const bool whole = ParseTaskListText(c.text, readDoing, readComplete);
        EXPECT_EQ(readDoing.size() + readComplete.size(), c.tasksRead) << c.text.substr(0, 300);
        // No case expects all four tasks, so each of them must report failure.
        EXPECT_EQ(whole, c.tasksRead == 4);
    }
}

TEST(TaskListFileTest, AMissingFileGivesTwoEmptyListsAndWritingReplacesTheFile) {
    TempFolders folders;
    const std::string path = folders.programFolder() + "/tasks.dat";
    TaskList doing;
    TaskList complete;
    // The lists are filled first, so finding them empty after the failed read proves that reading
    // cleared them.
    FillMixed(doing, complete);
    EXPECT_FALSE(ReadTaskListFile(path, doing, complete));
    EXPECT_TRUE(doing.empty());
    EXPECT_TRUE(complete.empty());

    folders.WriteFile("program/tasks.dat", "old content");
    // The failed read emptied both lists, so they are filled again before being written over the
    // old content.
    FillMixed(doing, complete);
    ASSERT_TRUE(WriteTaskListFile(path, doing, complete));
    TaskList readDoing;
    TaskList readComplete;
    ASSERT_TRUE(ReadTaskListFile(path, readDoing, readComplete));
    EXPECT_TRUE(test::SameLists(doing, readDoing));
    EXPECT_TRUE(test::SameLists(complete, readComplete));
}

}  // namespace
}  // namespace vexa::task
