/*
 * Runs single command lines against a simulated phone and compares the printed text, down to its
 * \r\n line ends. The fixture gives each test a new phone over an empty host folder; a test then
 * sets properties, a broadcast receiver or a package inspector, runs its lines and looks at the
 * text as well as at what the callbacks noted or the folder holds. The callbacks write to
 * variables of the test and must have run by the time the command returns. Refused lines are
 * followed by a check that they changed nothing.
 */
#include "phonesim/adb/shell_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "phonesim/adb/companion_switch.h"
#include "phonesim/adb/simulated_phone.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim::adb {
namespace {

namespace fs = std::filesystem;

class ShellCommandsTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        root_ = folders_.root() + "/phone";
        fs::create_directories(root_);
        phone_ = std::make_unique<SimulatedPhone>(root_);
    }

    std::string Run(const std::string& line) { return RunShellCommand(line, *phone_); }
    // The phone part of the path is the folder root_ names, so a file put here is the one the
    // phone sees at phonePath. The host path is returned for tests that compare it.
    std::string Put(const std::string& phonePath, const std::string& content = "x") {
        return folders_.WriteFile("phone" + phonePath, content);
    }

    std::string root_;
    std::unique_ptr<SimulatedPhone> phone_;
};

TEST_F(ShellCommandsTest, GetpropPrintsTheValueOrTheDefault) {
    phone_->SetProperty("ro.product.brand", "VEXA");
    // An unknown property prints an empty line and no error. The fallback counts only when the
    // property is missing: ro.hardware stays qcom although one is given.
    const std::pair<const char*, const char*> cases[] = {
        {"getprop ro.product.brand", "VEXA\r\n"},
        {"getprop ro.product.model", "Z1\r\n"},
        {"getprop ro.hardware", "qcom\r\n"},
        {"getprop ro.build.version.vexasdk", "1.6\r\n"},
        {"getprop no.such.property", "\r\n"},
        {"getprop no.such.property fallback", "fallback\r\n"},
        {"getprop ro.hardware fallback", "qcom\r\n"},
    };
    for (const auto& [line, output] : cases) {
        EXPECT_EQ(Run(line), output) << line;
    }
    // Without a name, all properties are listed. The test searches for two entries instead of
    // comparing the whole text, so it does not depend on the others or on their order.
    const std::string all = Run("getprop");
    EXPECT_NE(all.find("[ro.product.brand]: [VEXA]\r\n"), std::string::npos) << all;
    EXPECT_NE(all.find("[ro.hardware]: [qcom]\r\n"), std::string::npos) << all;
}

TEST_F(ShellCommandsTest, AmBroadcastDeliversTheIntentBeforeItReportsCompletion) {
    std::vector<BroadcastIntent> received;
    phone_->SetBroadcastReceiver(
        [&](const BroadcastIntent& intent) { received.push_back(intent); });

    // The flags are printed in short hexadecimal however they were written: 0x00000020 becomes
    // 0x20 and the decimal 16 becomes 0x10. Without -f the flg part is left out and the receiver
    // gets 0.
    EXPECT_EQ(Run("am broadcast -a android.intent.action.START_VEXA_SOCKET_SERVER -f 0x00000020"),
              "Broadcasting: Intent { act=android.intent.action.START_VEXA_SOCKET_SERVER "
              "flg=0x20 }\r\nBroadcast completed: result=0\r\n");
    EXPECT_EQ(Run("am broadcast -a android.intent.action.STOP_VEXA_FTP_SERVER"),
              "Broadcasting: Intent { act=android.intent.action.STOP_VEXA_FTP_SERVER }\r\n"
              "Broadcast completed: result=0\r\n");
    EXPECT_EQ(Run("am broadcast -a x -f 16"),
              "Broadcasting: Intent { act=x flg=0x10 }\r\nBroadcast completed: result=0\r\n");
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].action, "android.intent.action.START_VEXA_SOCKET_SERVER");
    EXPECT_EQ(received[0].flags, 0x20u);
    EXPECT_EQ(received[1].flags, 0u);
    EXPECT_EQ(received[2].flags, 16u);

    // The lines have an unknown option, an unreadable number, an option without its value, and an
    // am command other than broadcast.
    for (const char* bad :
         {"am broadcast -x y", "am broadcast -a x -f 0xZZ", "am broadcast -a", "am start -a x"}) {
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and leaves the wording after it open.
        EXPECT_EQ(Run(bad).rfind("Error: ", 0), 0u) << bad;
    }
    EXPECT_EQ(received.size(), 3u) << "a refused command broadcasts nothing";
}

TEST_F(ShellCommandsTest, CompanionSwitchFollowsTheStartAndStopIntents) {
    std::vector<bool> switches;
    // Four broadcasts give three calls, because the intent that stops the FTP server does not
    // concern the switch. The second stop is passed on like the first, so a callback must cope
    // with being told the same state twice.
    phone_->SetBroadcastReceiver(CompanionServerSwitch([&](bool on) { switches.push_back(on); }));
    Run("am broadcast -a android.intent.action.START_VEXA_SOCKET_SERVER -f 0x00000020");
    Run("am broadcast -a android.intent.action.STOP_VEXA_FTP_SERVER");
    Run("am broadcast -a android.intent.action.STOP_VEXA_SOCKET_SERVER -f 0x00000020");
    Run("am broadcast -a android.intent.action.STOP_VEXA_SOCKET_SERVER");
    EXPECT_EQ(switches, (std::vector<bool>{true, false, false}));
}

TEST_F(ShellCommandsTest, PmInstallHandsThePushedFileToTheInspector) {
    const std::string host = Put("/data/local/tmp/vexaasst_temp.apk");
    std::vector<InstallRequest> seen;
    // An outcome with both fields empty counts as success.
    phone_->SetPackageInspector([&](const InstallRequest& request) {
        seen.push_back(request);
        return InstallOutcome{};
    });
    EXPECT_EQ(Run("pm install -r -f /data/local/tmp/vexaasst_temp.apk"),
              "\tpkg: /data/local/tmp/vexaasst_temp.apk\r\nSuccess\r\n");
    EXPECT_EQ(Run("pm install -s /data/local/tmp/vexaasst_temp.apk"),
              "\tpkg: /data/local/tmp/vexaasst_temp.apk\r\nSuccess\r\n");
    ASSERT_EQ(seen.size(), 2u);
    // The inspector gets the host path, under which it can open the file, and the phone path as
    // the command named it.
    EXPECT_EQ(seen[0].hostPath, fs::path(host));
    EXPECT_EQ(seen[0].phonePath, "/data/local/tmp/vexaasst_temp.apk");
    EXPECT_TRUE(seen[0].replace);
    EXPECT_FALSE(seen[0].onSdCard);
    // Each option sets its own field: the second line has -s without -r, so replace must be false
    // again.
    EXPECT_FALSE(seen[1].replace);
    EXPECT_TRUE(seen[1].onSdCard);
}

TEST_F(ShellCommandsTest, PmInstallReportsFailuresInBrackets) {
    Put("/data/local/tmp/old.apk");
    Put("/data/local/tmp/app.apk");
    // The first field of an outcome is the failure code and the second the package name, which the
    // phone notes as installed when the code is empty.
    phone_->SetPackageInspector([](const InstallRequest& request) {
        if (request.phonePath == "/data/local/tmp/old.apk") {
            return InstallOutcome{"INSTALL_FAILED_OLDER_SDK", ""};
        }
        return InstallOutcome{"", "com.example.app"};
    });
    // The order matters: app.apk is installed, then refused because its package is present, then
    // accepted again with -r. The pkg line comes before success and failure alike, but not when
    // the command line itself is wrong. A path above the root is reported just like a missing
    // file.
    const std::pair<const char*, const char*> cases[] = {
        {"pm install /data/local/tmp/missing.apk",
         "\tpkg: /data/local/tmp/missing.apk\r\nFailure [INSTALL_FAILED_INVALID_URI]\r\n"},
        {"pm install /../../etc/passwd",
         "\tpkg: /../../etc/passwd\r\nFailure [INSTALL_FAILED_INVALID_URI]\r\n"},
        {"pm install -r /data/local/tmp/old.apk",
         "\tpkg: /data/local/tmp/old.apk\r\nFailure [INSTALL_FAILED_OLDER_SDK]\r\n"},
        {"pm install /data/local/tmp/app.apk", "\tpkg: /data/local/tmp/app.apk\r\nSuccess\r\n"},
        {"pm install /data/local/tmp/app.apk",
         "\tpkg: /data/local/tmp/app.apk\r\nFailure [INSTALL_FAILED_ALREADY_EXISTS]\r\n"},
        {"pm install -r /data/local/tmp/app.apk", "\tpkg: /data/local/tmp/app.apk\r\nSuccess\r\n"},
        {"pm install", "Error: no package specified\r\n"},
        {"pm install -z /data/local/tmp/app.apk", "Error: Unknown option: -z\r\n"},
    };
    for (const auto& [line, output] : cases) {
        EXPECT_EQ(Run(line), output) << line;
    }
    // Two successful installs of one package leave a single entry, and the refused old.apk leaves
    // none.
    EXPECT_EQ(phone_->InstalledPackages(), std::set<std::string>{"com.example.app"});
}

TEST_F(ShellCommandsTest, PmUninstallSucceedsOnlyForAnInstalledPackage) {
    phone_->AddInstalledPackage("com.vexa.zunaria.apk");
    // The same line fails the second time, which shows that the first one really removed the
    // entry.
    EXPECT_EQ(Run("pm uninstall com.vexa.zunaria.apk"), "Success\r\n");
    EXPECT_EQ(Run("pm uninstall com.vexa.zunaria.apk"), "Failure\r\n");
    EXPECT_EQ(Run("pm uninstall"), "Error: no package specified\r\n");
    EXPECT_TRUE(phone_->InstalledPackages().empty());
}

TEST_F(ShellCommandsTest, RmRemovesQuotedPathsAndReportsFailures) {
    Put("/sdcard/a.txt");
    // The space and the ; belong to the file name, so the command has to quote it to keep it one
    // word.
    Put("/sdcard/my file;x.txt");
    Put("/sdcard/keep");
    fs::create_directories(root_ + "/sdcard/folder");

    EXPECT_EQ(Run("rm /sdcard/a.txt"), "");
    EXPECT_EQ(Run("rm '/sdcard/my file;x.txt'"), "");
    EXPECT_EQ(Run("rm /sdcard/a.txt"),
              "rm failed for /sdcard/a.txt, No such file or directory\r\n");
    // With -f a missing file is passed over in silence, where the line before reports it.
    EXPECT_EQ(Run("rm -f /sdcard/a.txt"), "");
    EXPECT_EQ(Run("rm /sdcard/folder"), "rm failed for /sdcard/folder, Is a directory\r\n");
    // Climbing above the root has a message of its own and is not reported as a missing file.
    EXPECT_EQ(Run("rm /sdcard/../../outside"),
              "rm failed for /sdcard/../../outside, Permission denied\r\n");
    EXPECT_EQ(Run("rm"), "rm: missing operand\r\n");
    // An unquoted separator is not run as two commands.
    EXPECT_EQ(Run("rm /sdcard/x;rm /sdcard/keep"),
              "/system/bin/sh: unsupported shell syntax: ;\r\n");

    EXPECT_FALSE(fs::exists(root_ + "/sdcard/a.txt"));
    EXPECT_FALSE(fs::exists(root_ + "/sdcard/my file;x.txt"));
    // This file was named after the ; in the refused line, so it would be gone if the second half
    // had been run.
    EXPECT_TRUE(fs::exists(root_ + "/sdcard/keep"));
    EXPECT_TRUE(fs::is_directory(root_ + "/sdcard/folder"));
}

TEST_F(ShellCommandsTest, OtherCommandsAreNotFound) {
    // Each level reports what it does not know: the shell an unknown program, pm an unknown
    // subcommand. A line of spaces has no words and prints nothing.
    EXPECT_EQ(Run("ls /sdcard"), "/system/bin/sh: ls: not found\r\n");
    EXPECT_EQ(Run("pm list packages"), "Error: unknown command 'list'\r\n");
    EXPECT_EQ(Run("   "), "");
}

}  // namespace
}  // namespace vexa::phonesim::adb
