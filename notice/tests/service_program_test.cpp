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
#include "testsupport/temp_folders.h"

namespace {

using namespace std::chrono_literals;
using vexa::platform::Process;

class ServiceProgramTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        program_ = std::string(std::getenv("VEXA_BIN_DIR")) + "/VexaDeviceService";
        // No adb server answers here; the watch just waits for one.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
    }
    void TearDown() override {
        if (vexa::platform::NamedObject::IsHeld("VexaDeviceService")) {
            for (const auto& entry : vexa::platform::ListProcesses()) {
                if (entry.name == "VexaDeviceService" && Started(entry.pid)) {
                    vexa::platform::KillProcess(entry.pid, SIGTERM);
                }
            }
        }
    }
    bool Started(pid_t pid) const {
        for (pid_t own : started_) {
            if (own == pid) {
                return true;
            }
        }
        return false;
    }
    bool WaitHeld(bool held, std::chrono::milliseconds timeout = 5s) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (vexa::platform::NamedObject::IsHeld("VexaDeviceService") != held) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    std::string Log() const {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() +
                                                 "/log/VexaDeviceService.log");
    }

    std::string program_;
    std::vector<pid_t> started_;
};

TEST_F(ServiceProgramTest, InstallFlagsWriteAndRemoveTheAutostartEntry) {
    const std::string entry =
        folders_.homeFolder() + "/.config/autostart/VexaDeviceService.desktop";
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-I"}, 10000).Succeeded());
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-i"}, 10000).Succeeded());
    EXPECT_NE(vexa::test::TempFolders::ReadFile(entry).find("Exec="), std::string::npos);
    EXPECT_FALSE(vexa::platform::NamedObject::IsHeld("VexaDeviceService")) << "-i starts nothing";
    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-u"}, 10000).Succeeded());
    struct stat status {};
    EXPECT_NE(::stat(entry.c_str(), &status), 0);
}

TEST_F(ServiceProgramTest, OneInstanceThatEndsOnSigtermWithinASecond) {
    Process service;
    ASSERT_TRUE(service.Start({program_}));
    started_.push_back(service.Pid());
    ASSERT_TRUE(WaitHeld(true));

    const auto second = vexa::platform::RunAndCapture({program_}, 5000);
    EXPECT_TRUE(second.Succeeded()) << "a second instance ends at once";
    EXPECT_FALSE(service.HasEnded());

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(service.Signal(SIGTERM));
    ASSERT_TRUE(service.Wait(3000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(service.ExitCode(), 0);
}

TEST_F(ServiceProgramTest, UnknownFlagIsLoggedAndRunsAsTheService) {
    Process service;
    ASSERT_TRUE(service.Start({program_, "-x"}));
    started_.push_back(service.Pid());
    ASSERT_TRUE(WaitHeld(true));
    EXPECT_NE(Log().find("Don't recognise the args"), std::string::npos);
    service.Signal(SIGTERM);
    EXPECT_TRUE(service.Wait(3000));
}

TEST_F(ServiceProgramTest, StartFlagInstallsAndStartsOneDetachedService) {
    const auto first = vexa::platform::RunAndCapture({program_, "-o"}, 10000);
    EXPECT_TRUE(first.Succeeded());
    ASSERT_TRUE(WaitHeld(true)) << "the service runs on after -o has ended";
    pid_t running = 0;
    for (const auto& entry : vexa::platform::ListProcesses()) {
        if (entry.name == "VexaDeviceService") {
            running = entry.pid;
            started_.push_back(entry.pid);
        }
    }
    ASSERT_GT(running, 0);
    EXPECT_EQ(::getsid(running), running) << "a session of its own";
    EXPECT_NE(vexa::test::TempFolders::ReadFile(folders_.homeFolder() +
                                                "/.config/autostart/VexaDeviceService.desktop")
                  .find("Exec="),
              std::string::npos);

    EXPECT_TRUE(vexa::platform::RunAndCapture({program_, "-O"}, 10000).Succeeded());
    std::this_thread::sleep_for(300ms);
    int count = 0;
    for (const auto& entry : vexa::platform::ListProcesses()) {
        count += entry.name == "VexaDeviceService" ? 1 : 0;
    }
    EXPECT_EQ(count, 1) << "a running service is not started twice";
    vexa::platform::KillProcess(running, SIGTERM);
    EXPECT_TRUE(WaitHeld(false, 2s));
}

}  // namespace
