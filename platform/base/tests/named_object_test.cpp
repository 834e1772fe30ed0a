/*
 * Tests a name that one holder at a time can own across processes, backed by a lock file in the
 * runtime folder. A forked helper takes a name and obeys one-byte commands over a pipe, so a test
 * can make another process hold, release, exit or die at a known moment. Each exchange with it
 * waits for a reply or for the process to end, so the checks that follow do not race with it.
 * Threads with short sleeps free the name while a wait is in progress.
 */
#include "platform/base/named_object.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/base/runtime_folder.h"
#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

using Result = NamedObject::CreateResult;
using Clock = std::chrono::steady_clock;

// Another process that takes a name at start and holds it until told to release it, until
// its command pipe closes (it then exits without releasing) or until it is killed.
class Holder {
  public:
    // Blocks until the child reports its Create result, so the name's state is settled when the
    // constructor returns. RunChild does not return, so the child never runs the parent's half.
    explicit Holder(std::string_view name) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The child must drop its copy of the write end, or its read would not see the end of
            // the pipe when the parent closes the other copy.
            close(toChild[1]);
            close(fromChild[0]);
            RunChild(name, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = toChild[1];
        replies_ = fromChild[0];
        char result = -1;
        if (read(replies_, &result, 1) != 1) {
            ADD_FAILURE() << "holder did not report";
        }
        result_ = static_cast<Result>(result);
    }
    ~Holder() {
        Kill();
        close(commands_);
        close(replies_);
    }

    Result result() const { return result_; }

    void Release() {
        char command = 'r', reply = 0;
        ASSERT_EQ(write(commands_, &command, 1), 1);
        // The child replies after its own Release has returned, so the name is free once this read
        // succeeds.
        ASSERT_EQ(read(replies_, &reply, 1), 1);
    }
    // Exits without releasing: the end of the process must release the name.
    void Exit() {
        close(commands_);
        // Keeps the destructor from closing a descriptor number that may have been reused since.
        commands_ = -1;
        Reap();
    }
    void Kill() {
        // The check matters: kill with pid -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Reap();
        }
    }

  private:
    [[noreturn]] static void RunChild(std::string_view name, int commands, int replies) {
        NamedObject object;
        const char result = static_cast<char>(object.Create(name));
        ssize_t ignored = write(replies, &result, 1);
        char command = 0;
        // A byte of any value means release; end of file, when the parent closes its end, leaves
        // the loop.
        while (read(commands, &command, 1) == 1) {
            object.Release();
            ignored = write(replies, &command, 1);
        }
        (void)ignored;
        _exit(0);  // no destructors: the process end alone lets go of the name
    }
    // Waiting for the process to be gone lets callers check the name at once. Clearing pid_ makes
    // a second call do nothing.
    void Reap() {
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int replies_ = -1;
    Result result_ = Result::Failed;
};

class NamedObjectTest : public vexa::test::TempFoldersTest {};

TEST_F(NamedObjectTest, NamesAreChecked) {
    const std::string longest(NamedObject::kMaxNameLength, 'n');
    struct Case {
        std::string name;
        bool valid;
    };
    // Valid names include non-ASCII UTF-8 bytes and a length of exactly kMaxNameLength; one more
    // is refused, as are slashes, two dots in a row and an embedded zero byte.
    const Case cases[] = {
        {std::string(object_names::kSingleInstance), true},
        {std::string(object_names::kInstallMutex), true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},
        {longest, true},
        {longest + "n", false},
        {"", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"..", false},
        {"a..b", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamedObject::IsValidName(c.name), c.valid) << c.name;
        NamedObject object;
        EXPECT_EQ(object.Create(c.name) == Result::Created, c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(object.Create(c.name), Result::Failed);
            EXPECT_FALSE(NamedObject::IsHeld(c.name));
            EXPECT_FALSE(NamedObject::WaitUntilFree(c.name, 0));
            // An invalid name must fail at once even with no time limit, or the test would hang.
            EXPECT_FALSE(object.Acquire(c.name, kInfinite));
        }
    }
    // Nothing was created outside the runtime folder.
    EXPECT_FALSE(std::filesystem::exists(folders_.runtimeFolder() + "/a"));
}

TEST_F(NamedObjectTest, LockFileLivesInThePrivateRuntimeFolder) {
    NamedObject object;
    ASSERT_EQ(object.Create(object_names::kInstallMutex), Result::Created);
    EXPECT_EQ(object.Name(), "Instorix.exe");
    const std::string folder = folders_.runtimeFolder() + "/VexaPhoneZunari";
    EXPECT_TRUE(std::filesystem::exists(folder + "/Instorix.exe.lock"));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(NamedObjectTest, AHoldInAnotherProcessIsSeenAndItsReleaseToo) {
    Holder holder(object_names::kSingleInstance);
    ASSERT_EQ(holder.result(), Result::Created);
    EXPECT_TRUE(NamedObject::IsHeld(object_names::kSingleInstance));
    EXPECT_FALSE(NamedObject::IsHeld(object_names::kNotice));

    NamedObject mine;
    EXPECT_EQ(mine.Create(object_names::kSingleInstance), Result::AlreadyExists);
    EXPECT_FALSE(mine.IsHolding());

    holder.Release();
    EXPECT_FALSE(NamedObject::IsHeld(object_names::kSingleInstance));
    ASSERT_EQ(mine.Create(object_names::kSingleInstance), Result::Created);
    // This child is forked while mine holds the name, so it starts with copies of the parent's
    // descriptors, yet its own Create must be refused.
    Holder second(object_names::kSingleInstance);
    EXPECT_EQ(second.result(), Result::AlreadyExists);
}

TEST_F(NamedObjectTest, TheEndOfTheHolderReleasesTheName) {
    struct Case {
        const char* how;
        void (Holder::*end)();
    };
    // Both ways end the process without a Release call, so only the end of the process can free
    // the name.
    for (const Case& c : {Case{"killed", &Holder::Kill}, Case{"exited", &Holder::Exit}}) {
        Holder holder(object_names::kConnecting);
        ASSERT_EQ(holder.result(), Result::Created) << c.how;
        ASSERT_TRUE(NamedObject::IsHeld(object_names::kConnecting)) << c.how;
        (holder.*c.end)();
        EXPECT_FALSE(NamedObject::IsHeld(object_names::kConnecting)) << c.how;
        NamedObject next;
        EXPECT_EQ(next.Create(object_names::kConnecting), Result::Created) << c.how;
    }
}

TEST_F(NamedObjectTest, WaitingEndsWhenTheNameIsFreedOrTimesOut) {
    Holder holder(object_names::kInitOver);
    ASSERT_EQ(holder.result(), Result::Created);
    const auto start = Clock::now();
    EXPECT_FALSE(NamedObject::WaitUntilFree(object_names::kInitOver, 60));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        holder.Release();
    });
    EXPECT_TRUE(NamedObject::WaitUntilFree(object_names::kInitOver, 5000));
    releaser.join();
    // A wait that succeeds does not take the name: this next one, with no time to spare, succeeds
    // as well.
    EXPECT_TRUE(NamedObject::WaitUntilFree(object_names::kInitOver, 0));
    EXPECT_TRUE(NamedObject::WaitUntilFree("never-created", 0));
}

TEST_F(NamedObjectTest, AcquireWaitsForTheHolderThenTakes) {
    Holder holder(object_names::kInstallMutex);
    ASSERT_EQ(holder.result(), Result::Created);
    NamedObject mine;
    EXPECT_FALSE(mine.Acquire(object_names::kInstallMutex, 30));
    EXPECT_FALSE(mine.IsHolding());

    // Here the holder dies instead of releasing, and the endless Acquire must still wake and take
    // the name.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        holder.Kill();
    });
    EXPECT_TRUE(mine.Acquire(object_names::kInstallMutex, kInfinite));
    killer.join();
    EXPECT_TRUE(mine.IsHolding());
    Holder late(object_names::kInstallMutex);
    EXPECT_EQ(late.result(), Result::AlreadyExists);
}

TEST_F(NamedObjectTest, OneHolderPerNameWithinAProcess) {
    NamedObject first, second;
    ASSERT_EQ(first.Create(object_names::kBrowserControl), Result::Created);
    // Two objects in one process must exclude each other just as two processes do.
    EXPECT_EQ(second.Create(object_names::kBrowserControl), Result::AlreadyExists);

    NamedObject moved(std::move(first));
    EXPECT_TRUE(moved.IsHolding());
    EXPECT_FALSE(first.IsHolding());
    // A move passes the one hold along: it is neither dropped nor doubled, so second is still
    // refused.
    EXPECT_EQ(second.Create(object_names::kBrowserControl), Result::AlreadyExists);

    first = std::move(moved);
    EXPECT_EQ(first.Name(), "VexaZunariaActiveX");
    first.Release();
    EXPECT_EQ(second.Create(object_names::kBrowserControl), Result::Created);
    // Taking another name lets go of the first.
    EXPECT_EQ(second.Create(object_names::kNotice), Result::Created);
    EXPECT_FALSE(NamedObject::IsHeld(object_names::kBrowserControl));
}

TEST_F(NamedObjectTest, LookingAtANameNeverMakesATakeFail) {
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t prober = fork();
    if (prober == 0) {
        close(ready[0]);
        NamedObject::IsHeld(object_names::kSingleInstance);
        ssize_t ignored = write(ready[1], "x", 1);
        (void)ignored;
        for (;;) {
            NamedObject::IsHeld(object_names::kSingleInstance);
        }
    }
    close(ready[1]);
    char byte = 0;
    // The byte arrives after one full probe, so the takes below overlap with a prober already
    // running.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    int refused = 0;
    for (int i = 0; i < 500; ++i) {
        // Each object is destroyed before the next is made, so a refusal would point to a probe
        // that held the lock for a moment.
        NamedObject object;
        if (object.Create(object_names::kSingleInstance) != Result::Created) {
            ++refused;
        }
    }
    kill(prober, SIGKILL);
    waitpid(prober, nullptr, 0);
    EXPECT_EQ(refused, 0);
}

TEST_F(NamedObjectTest, ARuntimeFolderOpenToOthersIsNotUsed) {
    const std::string folder = folders_.runtimeFolder() + "/VexaPhoneZunari";
    ASSERT_TRUE(EnsurePrivateFolder(folder));
    // chmod ignores the umask, so the folder really becomes writable by everyone. The endless
    // waits below must fail at once instead of blocking.
    chmod(folder.c_str(), 0777);
    NamedObject object;
    EXPECT_EQ(object.Create(object_names::kSingleInstance), Result::Failed);
    EXPECT_FALSE(NamedObject::IsHeld(object_names::kSingleInstance));
    EXPECT_FALSE(NamedObject::WaitUntilFree(object_names::kSingleInstance, kInfinite));
    EXPECT_FALSE(object.Acquire(object_names::kSingleInstance, kInfinite));
}

}  // namespace
}  // namespace vexa::platform
