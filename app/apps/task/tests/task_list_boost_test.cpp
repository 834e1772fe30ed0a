// The task list file against the serialization library itself: its XML reader loads our
// file into equal objects, and its writer lays out the same objects byte for byte as ours
// does, apart from the archive version it stamps.
#include <gtest/gtest.h>

#include <boost/archive/xml_wiarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <fstream>
#include <regex>

#include "app/apps/task/task_list_file.h"
#include "app/apps/task/tests/task_fixtures.h"
#include "testsupport/temp_folders.h"

namespace boost::serialization {

// The names and the order given here become the XML elements, so they must match our own writer
// exactly. A field moved or renamed here breaks the byte comparison.
template <class Archive>
void save(Archive& archive, const vexa::task::TaskBase& task, unsigned) {
    std::wstring name = task.name, uri = task.internetUri, file = task.localFile;
    std::uint64_t size = task.localFileSize;
    int state = task.GetState(), error = task.taskError, code = task.errorCode;
    // The task holds percent as an atomic, which the archive cannot store, so a plain copy is
    // written. The library's text archives write an unsigned char as a number, so 42 appears as
    // the digits 42.
    unsigned char percent = task.percent.load();
    std::wstring completeTime = task.GetCompleteTime();
    archive << make_nvp("name", name) << make_nvp("internetUri", uri) << make_nvp("localFile", file)
            << make_nvp("localFileSize", size) << make_nvp("taskState", state)
            << make_nvp("taskError", error) << make_nvp("errorCode", code)
            << make_nvp("percent", percent) << make_nvp("completeTime", completeTime);
}

// Fields are read in the order save wrote them; the library compares each end tag with the name
// given here and throws on a mismatch.
template <class Archive>
void load(Archive& archive, vexa::task::TaskBase& task, unsigned) {
    int state = 0;
    unsigned char percent = 0;
    std::wstring completeTime;
    archive >> make_nvp("name", task.name) >> make_nvp("internetUri", task.internetUri) >>
        make_nvp("localFile", task.localFile) >> make_nvp("localFileSize", task.localFileSize) >>
        make_nvp("taskState", state) >> make_nvp("taskError", task.taskError) >>
        make_nvp("errorCode", task.errorCode) >> make_nvp("percent", percent) >>
        make_nvp("completeTime", completeTime);
    // State and completion time go through locals because they can be put into a task only
    // together, through Restore, once both have been read.
    task.percent = percent;
    vexa::task::TaskRecordAccess::Restore(task, state, completeTime);
}

// The library looks for a single serialize function; this one passes the call on to save or load,
// depending on the archive's direction.
template <class Archive>
void serialize(Archive& archive, vexa::task::TaskBase& task, unsigned version) {
    split_free(archive, task, version);
}

// The base fields form a nested TaskBase element that comes before the version. Calling
// base_object also tells the library how the two classes are related, which it needs when a
// package is stored through a TaskBase pointer.
template <class Archive>
void serialize(Archive& archive, vexa::task::TaskPackage& task, unsigned) {
    archive& make_nvp("TaskBase", base_object<vexa::task::TaskBase>(task));
    archive& make_nvp("appVersion", task.appVersion);
}

// For the classes that store nothing beyond the base fields. Each still needs its own function, so
// that the library can tell it apart by its class id.
#define VEXA_BARE_TASK(Kind)                                                    \
    template <class Archive>                                                    \
    void serialize(Archive& archive, vexa::task::Kind& task, unsigned) {        \
        archive& make_nvp("TaskBase", base_object<vexa::task::TaskBase>(task)); \
    }
VEXA_BARE_TASK(TaskTheme)
VEXA_BARE_TASK(TaskWallpaper)
VEXA_BARE_TASK(TaskFirmware)
#undef VEXA_BARE_TASK

}  // namespace boost::serialization

namespace vexa::task {
namespace {

using RawList = std::list<TaskBase*>;

// The library numbers classes in the order of registration: theme 0, package 1, wallpaper 2,
// firmware 3. Reader and writer both call this before touching a list, and a changed order would
// give the file other ids than ours.
template <class Archive>
void RegisterTaskClasses(Archive& archive) {
    archive.template register_type<TaskTheme>();
    archive.template register_type<TaskPackage>();
    archive.template register_type<TaskWallpaper>();
    archive.template register_type<TaskFirmware>();
}

// The pointers are borrowed, so the tasks must outlive the returned list.
RawList Raw(const TaskList& tasks) {
    RawList raw;
    for (const auto& task : tasks)
        raw.push_back(task.get());
    return raw;
}

// Takes over every pointer, so it may be called only once for a list and the raw pointers must not
// be deleted afterwards.
TaskList Owned(const RawList& raw) {
    TaskList tasks;
    for (TaskBase* task : raw)
        tasks.emplace_back(task);
    return tasks;
}

// The two lists together hold all four classes. The second package makes the file refer back to a
// class it has already described, and its name holds all five characters that XML escapes.
class TaskListBoostTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        test::FillPackageAndTheme(doing_, complete_);
        auto second = test::MakeTask<TaskPackage>(L"A&B <\"'>", TASK_STATE_ERROR);
        second->taskError = TASK_ERROR_INSTALL;
        second->errorCode = 17;
        // Five billion does not fit into 32 bits (at most 4,294,967,295), so a size cut short on
        // the way would show up.
        second->localFileSize = 5'000'000'000ULL;
        doing_.push_back(std::move(second));
        doing_.push_back(test::MakeTask<TaskFirmware>(L"ROM 固件", TASK_STATE_DOWNLOAD_PAUSED));
        complete_.push_back(test::MakeTask<TaskWallpaper>(L"海", TASK_STATE_COMPLETE));
        path_ = folders_.root() + "/tasks.dat";
    }

    TaskList doing_;
    TaskList complete_;
    std::string path_;
};

TEST_F(TaskListBoostTest, TheLibrarysReaderLoadsOurFileIntoEqualTasks) {
    ASSERT_TRUE(WriteTaskListFile(path_, doing_, complete_));
    RawList doing;
    RawList complete;
    {
        // The wide archive installs its own UTF-8 conversion on the stream, so the Chinese names
        // load whatever the locale.
        std::wifstream file(path_);
        boost::archive::xml_wiarchive archive(file);
        RegisterTaskClasses(archive);
        archive >> boost::serialization::make_nvp("doingList", doing) >>
            boost::serialization::make_nvp("completeList", complete);
    }
    // The library allocated these tasks while loading; the owning lists free them at the end of
    // the test.
    const TaskList loadedDoing = Owned(doing);
    const TaskList loadedComplete = Owned(complete);
    EXPECT_TRUE(test::SameLists(doing_, loadedDoing));
    EXPECT_TRUE(test::SameLists(complete_, loadedComplete));
}

TEST_F(TaskListBoostTest, TheLibrarysWriterLaysOutTheSameBytesButForItsVersion) {
    const std::string boostPath = path_ + ".boost";
    {
        // The block must end before the file is read back: the archive writes the root's end tag
        // in its destructor, and closing the stream flushes the rest.
        std::wofstream file(boostPath);
        boost::archive::xml_woarchive archive(file);
        RegisterTaskClasses(archive);
        const RawList doing = Raw(doing_);
        const RawList complete = Raw(complete_);
        archive << boost::serialization::make_nvp("doingList", doing)
                << boost::serialization::make_nvp("completeList", complete);
    }
    const std::string theirs = vexa::test::TempFolders::ReadFile(boostPath);
    const std::string ours = TaskListText(doing_, complete_);
    // The pattern includes the end of the archive signature, so only the header's number is
    // replaced, for example 19 by 5, and the class versions further down are still compared.
    EXPECT_EQ(std::regex_replace(theirs, std::regex("archive\" version=\"[0-9]+\""),
                                 "archive\" version=\"5\""),
              ours);
    // And our reader takes the library's own, later version.
    TaskList doing;
    TaskList complete;
    ASSERT_TRUE(ParseTaskListText(theirs, doing, complete));
    EXPECT_TRUE(test::SameLists(doing_, doing));
    EXPECT_TRUE(test::SameLists(complete_, complete));
}

}  // namespace
}  // namespace vexa::task
