// VexaDeviceService as a program: its flags, one instance per user and its end on SIGTERM.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/base/named_object.h"
#include "platform/base/process.h"
#include "testsupport/free_port.h"
#include "testsupport/own_processes.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::platform::Process;

constexpr const char* kService = "VexaDeviceService";

class ServiceProgramTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        // VEXA_BIN_DIR has to be set in the environment of the test run, as the real program is
        // started from there.
        program_ = std::string(std::getenv("VEXA_BIN_DIR")) + "/VexaDeviceService";
        // No adb server answers here; the watch just waits for one.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
    }
    // Runs once, before the first test starts a service. TearDown and the descendant counts find a
    // detached service only if it stays below this program after its starter has ended.
    static void SetUpTestSuite() { ASSERT_TRUE(vexa::test::AdoptLeftProcesses()); }
    // The services that "-o" started detached stayed below this program.
    void TearDown() override { vexa::test::EndDescendantsNamed(kService); }
    // The held name stands for a running service: true waits until one is up, false until it has
    // let the name go.
    static bool WaitHeld(bool held) {
        return vexa::test::WaitUntil(
            [held] { return vexa::platform::NamedObject::IsHeld(kService) == held; });
    }
    // Reads the file afresh on each call, so the text is as new as the call.
    std::string Log() const {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() +
                                                 "/log/VexaDeviceService.log");
    }

    std::string program_;
};

TEST_F(ServiceProgramTest, InstallFlagsWriteAndRemoveTheAutostartEntry) {
    const std::string entry =
        folders_.homeFolder() + "/.config/autostart/VexaDeviceService.desktop";
    // Both spellings run one after the other, so the second also shows that installing over an
    // existing entry succeeds.
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-I"}, 60000).Succeeded());
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-i"}, 60000).Succeeded());
    EXPECT_NE(vexa::test::TempFolders::ReadFile(entry).find("Exec="), std::string::npos);
    EXPECT_FALSE(vexa::platform::NamedObject::IsHeld(kService)) << "-i starts nothing";
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-u"}, 60000).Succeeded());
    struct stat status {};
    // A failing stat shows that the entry file itself is gone, not just emptied.
    EXPECT_NE(::stat(entry.c_str(), &status), 0);
}

TEST_F(ServiceProgramTest, OneInstanceThatEndsOnSigterm) {
    Process service;
    ASSERT_TRUE(service.Start({program_}));
    // The first service must hold the name before another starts; otherwise the second could win
    // the name and the roles would be swapped.
    ASSERT_TRUE(WaitHeld(true));

    const auto second = vexa::platform::RunAndCapture({program_}, 60000);
    EXPECT_TRUE(second.Succeeded()) << "a second instance ends at once";
    EXPECT_FALSE(service.HasEnded());

    // Wait would accept an end after up to 60 seconds, so the time is taken separately to hold the
    // service to less than 10.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(service.Signal(SIGTERM));
    ASSERT_TRUE(service.Wait(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "at once, not at a later poll";
    EXPECT_EQ(service.ExitCode(), 0);
}

TEST_F(ServiceProgramTest, UnknownFlagIsLoggedAndRunsAsTheService) {
    Process service;
    ASSERT_TRUE(service.Start({program_, "-x"}));
    ASSERT_TRUE(WaitHeld(true));
    // The log is read just once, so the message has to be written by the time the name is held.
    EXPECT_NE(Log().find("Don't recognise the args"), std::string::npos);
    service.Signal(SIGTERM);
    EXPECT_TRUE(service.Wait(60000));
}

TEST_F(ServiceProgramTest, StartFlagInstallsAndStartsOneDetachedService) {
    // This returns when the "-o" process itself ends; the service it started is a different
    // process and is looked up by name below.
    const auto first = vexa::platform::RunAndCapture({program_, "-o"}, 60000);
    EXPECT_TRUE(first.Succeeded());
    ASSERT_TRUE(WaitHeld(true)) << "the service runs on after -o has ended";
    const auto started = vexa::test::RunningDescendantsNamed(kService);
    ASSERT_EQ(started.size(), 1u);
    const pid_t running = started.front();
    // A session's id is the process id of its leader, so equality means that the service leads its
    // own session and is not tied to the one of its starter.
    EXPECT_EQ(::getsid(running), running) << "a session of its own";
    EXPECT_NE(vexa::test::TempFolders::ReadFile(folders_.homeFolder() +
                                                "/.config/autostart/VexaDeviceService.desktop")
                  .find("Exec="),
              std::string::npos);

    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-O"}, 60000).Succeeded());
    // A second service that "-O" started would be below this program now, running or
    // ended, as its starter has ended.
    EXPECT_EQ(vexa::test::DescendantsNamed(kService).size(), 1u)
        << "a running service is not started twice";
    // There is no Process object for a detached service, so it is signalled by its id and its end
    // is seen by the released name.
    ASSERT_TRUE(vexa::platform::KillProcess(running, SIGTERM));
    EXPECT_TRUE(WaitHeld(false));
}

}  // namespace
