// The debug-bridge client against Debian's adb server and simulated phones attached to it.
#include "korlib/connect/bridge_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "platform/base/text_convert.h"
#include "testsupport/adb_server.h"

namespace korlib_test {
namespace {

namespace fs = std::filesystem;
using vexa::phonesim::adb::BroadcastIntent;
using vexa::phonesim::adb::InstallOutcome;
using vexa::phonesim::adb::InstallRequest;
using vexa::text::Utf8ToWide;

std::string ReadWhole(const std::string& path) {
    return vexa::test::TempFolders::ReadFile(path);
}

// Content of a given size that differs from piece to piece.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The second term raises the start of each 4096-byte piece by one: byte 0 is 0, byte 4096
        // is 1 and byte 8192 is 2. Pieces that were swapped, lost or sent twice therefore change
        // the content.
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    }
    return bytes;
}

// Records every progress call; cancels at the call numbered cancelAt (from 1), if any.
struct Progress {
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    // 0 never cancels, because the count is at least 1 by the time it is compared.
    std::size_t cancelAt = 0;

    // Static, so that it can be passed as a plain function pointer with the object as `user`. The
    // call is recorded before the decision: with cancelAt 3, calls 1 and 2 return true and call 3
    // returns false and is still in the list.
    static bool Report(std::int64_t total, std::int64_t done, void* user) {
        auto* self = static_cast<Progress*>(user);
        self->calls.emplace_back(total, done);
        return self->calls.size() != self->cancelAt;
    }
};

class BridgeSocketTest : public BridgeTest {
  protected:
    // One operation on a fresh connection, as every caller of the client works.
    template <typename Operation>
    bool OnNewConnection(Operation&& operation) {
        // The connection lives for this one call. False means that either connecting or the
        // operation failed, so tests that need the reason also look at the last error or at what
        // is on the phone.
        BridgeSocket bridge;
        return bridge.Connect() && operation(bridge);
    }

    std::string LocalFile(const std::string& name) const { return folders_.root() + "/" + name; }

    // Puts a file on the phone by pushing it, as the suite does.
    void PushToPhone(BridgePhone& phone, const std::string& content, const std::wstring& path) {
        // Each call overwrites the same local file, so its content is good only until the next
        // push.
        const std::string local = folders_.WriteFile("to-push", content);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
            return b.PushFile(nullptr, nullptr, phone.wserial(), Utf8ToWide(local), path);
        }));
    }
};

TEST_F(BridgeSocketTest, ListsReadyDevicesOnlyAndReadsTheirProperties) {
    BridgePhone& first = AddPhone();
    BridgePhone& second = AddPhone();
    // Text beyond ASCII shows that the value is converted from the phone's UTF-8 to wide
    // characters and not copied byte by byte.
    second.phone().SetProperty("ro.product.model", "\u5C0F\u7C73 Z2");
    AddPhone(DeviceMode::Offline);
    AddPhone(DeviceMode::Unauthorized);

    std::vector<std::wstring> serials;
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) { return b.GetDevices(serials); }));
    // Compared as sets, because the order of the list is not fixed. The offline and the
    // unauthorized phone must both be missing.
    EXPECT_EQ(std::set<std::wstring>(serials.begin(), serials.end()),
              (std::set<std::wstring>{first.wserial(), second.wserial()}));

    std::wstring value;
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.GetProperty(first.wserial(), L"ro.product.brand", value);
    }));
    EXPECT_EQ(value, L"vexa");
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.GetProperty(second.wserial(), L"ro.product.model", value);
    }));
    EXPECT_EQ(value, L"\u5C0F\u7C73 Z2");
    ASSERT_TRUE(OnNewConnection(
        [&](BridgeSocket& b) { return b.GetProperty(first.wserial(), L"ro.no.such", value); }));
    // A property that does not exist is a success with an empty value. `value` still held the
    // model from the call before, so it must have been cleared.
    EXPECT_EQ(value, L"");

    // A phone the server does not know refuses the transport.
    korSetLastError(0);
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.GetProperty(L"127.0.0.1:1", L"ro.product.brand", value);
    }));
}

TEST_F(BridgeSocketTest, SdkVersionIsReadAsMajorAndMinor) {
    BridgePhone& phone = AddPhone();
    const struct {
        const char* property;
        int major;
        // Both parts are needed: "2" without a minor number counts as unreadable and gives 0 and
        // 0, not 2 and 0. The minor part is a whole number, so "2.10" gives 10 and not 1.
        int minor;
    } cases[] = {{"1.6", 1, 6}, {"2", 0, 0}, {"2.10", 2, 10}, {"", 0, 0}, {"x.y", 0, 0}};
    for (const auto& c : cases) {
        phone.phone().SetProperty("ro.build.version.vexasdk", c.property);
        // Starting at -1 shows that both numbers are written for unreadable text too, where the
        // call still returns true.
        int major = -1;
        int minor = -1;
        ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
            return b.GetSdkVersion(phone.wserial(), &major, &minor);
        })) << c.property;
        EXPECT_EQ(major, c.major) << c.property;
        EXPECT_EQ(minor, c.minor) << c.property;
    }
}

TEST_F(BridgeSocketTest, BroadcastsReachThePhone) {
    BridgePhone& phone = AddPhone();
    std::vector<BroadcastIntent> received;
    phone.phone().SetBroadcastReceiver(
        [&](const BroadcastIntent& intent) { received.push_back(intent); });
    for (const wchar_t* intent : {kStartSocketServerIntent, kStopSocketServerIntent,
                                  kStopSocketServerIntentAll, kStopFtpServerIntent}) {
        ASSERT_TRUE(
            OnNewConnection([&](BridgeSocket& b) { return b.Broadcast(intent, phone.wserial()); }));
    }
    // Stops the test here if a broadcast is missing, since the lines below index the list in the
    // order of the loop above.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].action, "android.intent.action.START_VEXA_SOCKET_SERVER");
    EXPECT_EQ(received[0].flags, 0x20u);
    EXPECT_EQ(received[1].action, "android.intent.action.STOP_VEXA_SOCKET_SERVER");
    EXPECT_EQ(received[1].flags, 0u);
    // The two intents that stop the socket server are told apart by their flags: 0 for the plain
    // one and 0x20 for this one.
    EXPECT_EQ(received[2].flags, 0x20u);
    EXPECT_EQ(received[3].action, "android.intent.action.STOP_VEXA_FTP_SERVER");
}

TEST_F(BridgeSocketTest, ForwardsALocalEndToTheCompanionPortAndRemovesIt) {
    BridgePhone& phone = AddPhone();
    const auto file =
        vexa::platform::SocketEndpoint::UnixFile(folders_.runtimeFolder() + "/f.sock");
    const auto port = vexa::platform::SocketEndpoint::Loopback(47123);
    // Both kinds of local end are forwarded on the same phone at once, so that the removal below
    // can show that it takes only the one it names.
    for (const auto& local : {file, port}) {
        ASSERT_TRUE(OnNewConnection(
            [&](BridgeSocket& b) { return b.ForwardPort(phone.wserial(), local); }));
    }
    auto forwards = server_.Query("host:list-forward");
    ASSERT_TRUE(forwards);
    // Each entry of the server's list is the serial, the local end and the phone's end. The
    // phone's end is port 8961 for both.
    EXPECT_NE(forwards->find(phone.serial() + " localfilesystem:" + file.path + " tcp:8961"),
              std::string::npos)
        << *forwards;
    EXPECT_NE(forwards->find(phone.serial() + " tcp:47123 tcp:8961"), std::string::npos)
        << *forwards;

    ASSERT_TRUE(
        OnNewConnection([&](BridgeSocket& b) { return b.RemoveForward(phone.wserial(), file); }));
    forwards = server_.Query("host:list-forward");
    EXPECT_EQ(forwards->find(file.path), std::string::npos) << *forwards;
    // The forward on the port has to survive the removal of the one on the socket file.
    EXPECT_NE(forwards->find("tcp:47123"), std::string::npos) << *forwards;
    EXPECT_FALSE(
        OnNewConnection([&](BridgeSocket& b) { return b.ForwardPort(L"127.0.0.1:1", file); }));
}

TEST_F(BridgeSocketTest, PushAndPullCarryTheFileWithProgress) {
    BridgePhone& phone = AddPhone();
    // Three full pieces and a short one, 12,388 bytes, so that both a full and a partial piece are
    // sent.
    const std::string content = Pattern(3 * 4096 + 100);
    const std::string local = folders_.WriteFile("photo.jpg", content);
    const std::wstring phonePath = L"/sdcard/DCIM/\u7167\u7247 1.jpg";

    Progress pushed;
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.PushFile(&pushed, &Progress::Report, phone.wserial(), Utf8ToWide(local),
                          phonePath);
    }));
    const std::int64_t total = static_cast<std::int64_t>(content.size());
    // One call for each piece, with the bytes done so far and not the size of the piece: 4096,
    // 8192, 12,288 and at last the total of 12,388.
    const decltype(pushed.calls) pieces = {
        {total, 4096}, {total, 8192}, {total, 12288}, {total, total}};
    EXPECT_EQ(pushed.calls, pieces);
    EXPECT_EQ(ReadWhole(phone.HostPath("/sdcard/DCIM/\u7167\u7247 1.jpg")), content);
    // The mask leaves only the owner's rights: reading and writing, but not executing. Those of
    // the group and of others are not compared.
    EXPECT_EQ(fs::status(phone.HostPath("/sdcard/DCIM/\u7167\u7247 1.jpg")).permissions() &
                  fs::perms::owner_all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(
        OnNewConnection([&](BridgeSocket& b) { return b.FileExists(phone.wserial(), phonePath); }));
    // A folder counts as existing too, so a true result does not mean that the path can be pulled
    // as a file.
    EXPECT_TRUE(OnNewConnection(
        [&](BridgeSocket& b) { return b.FileExists(phone.wserial(), L"/sdcard/DCIM"); }));
    EXPECT_FALSE(OnNewConnection(
        [&](BridgeSocket& b) { return b.FileExists(phone.wserial(), L"/sdcard/none.jpg"); }));

    Progress pulled;
    const std::string back = LocalFile("back.jpg");
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        // The order of the arguments differs from PushFile: the user pointer comes first but the
        // callback last.
        return b.PullFile(&pulled, phone.wserial(), Utf8ToWide(back), phonePath, &Progress::Report);
    }));
    EXPECT_EQ(ReadWhole(back), content);
    ASSERT_FALSE(pulled.calls.empty());
    // Only the last call is compared: it must report everything as done. The number and size of
    // the steps before it are left open.
    EXPECT_EQ(pulled.calls.back(), std::make_pair(total, total));
}

TEST_F(BridgeSocketTest, PushRefusesToReplaceAFileAndNeedsItsLocalFile) {
    BridgePhone& phone = AddPhone();
    PushToPhone(phone, "first", L"/sdcard/a.txt");
    const std::string second = folders_.WriteFile("second", "second");
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.PushFile(nullptr, nullptr, phone.wserial(), Utf8ToWide(second), L"/sdcard/a.txt");
    }));
    // The refusal must come before anything is written: the old content is still whole.
    EXPECT_EQ(ReadWhole(phone.HostPath("/sdcard/a.txt")), "first");

    korSetLastError(0);
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.PushFile(nullptr, nullptr, phone.wserial(), Utf8ToWide(LocalFile("missing")),
                          L"/sdcard/b.txt");
    }));
    EXPECT_EQ(korGetLastError(), err_file_open_failed);
    // The local file is opened before the phone is asked to make anything, or at least nothing
    // remains there when the opening fails.
    EXPECT_FALSE(fs::exists(phone.HostPath("/sdcard/b.txt")));

    // An empty file on the phone may be replaced.
    PushToPhone(phone, "", L"/sdcard/empty.txt");
    PushToPhone(phone, "filled", L"/sdcard/empty.txt");
    EXPECT_EQ(ReadWhole(phone.HostPath("/sdcard/empty.txt")), "filled");
}

TEST_F(BridgeSocketTest, CancelledPushLeavesNothingOnThePhone) {
    BridgePhone& phone = AddPhone();
    const std::string local = folders_.WriteFile("big", Pattern(10 * 4096));
    Progress progress;
    // The file has ten pieces, so the push is cancelled with 12,288 of 40,960 bytes reported, when
    // part of it has already been sent.
    progress.cancelAt = 3;
    korSetLastError(0);
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.PushFile(&progress, &Progress::Report, phone.wserial(), Utf8ToWide(local),
                          L"/sdcard/big.bin");
    }));
    EXPECT_EQ(korGetLastError(), err_user_cancelled);
    // After the callback returned false it is not called again.
    EXPECT_EQ(progress.calls.size(), 3u);
    EXPECT_FALSE(OnNewConnection(
        [&](BridgeSocket& b) { return b.FileExists(phone.wserial(), L"/sdcard/big.bin"); }));
    // So a second attempt is not refused.
    PushToPhone(phone, "again", L"/sdcard/big.bin");
}

TEST_F(BridgeSocketTest, FailedPullLeavesTheLocalFileAsItWas) {
    BridgePhone& phone = AddPhone();
    PushToPhone(phone, Pattern(5 * 4096), L"/sdcard/movie.mp4");
    const std::string local = folders_.WriteFile("movie.mp4", "what was here before");

    // A phone path that names nothing is a failure, not an empty file.
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.PullFile(nullptr, phone.wserial(), Utf8ToWide(local), L"/sdcard/none.mp4",
                          nullptr);
    }));
    Progress progress;
    // Cancelled at the first report of a file of five pieces, so the pull has begun but cannot be
    // complete.
    progress.cancelAt = 1;
    korSetLastError(0);
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.PullFile(&progress, phone.wserial(), Utf8ToWide(local), L"/sdcard/movie.mp4",
                          &Progress::Report);
    }));
    EXPECT_EQ(korGetLastError(), err_user_cancelled);
    // Neither the missing phone file nor the cancelled pull may touch the old content, so the
    // local file is replaced only by a complete one.
    EXPECT_EQ(ReadWhole(local), "what was here before");
    // Nothing of the attempts is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folders_.root())) {
        names.push_back(entry.path().filename().string());
    }
    // The one match is the file itself. Comparing the beginning of the name also finds a partial
    // file that carries the same name with something added.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.starts_with("movie.mp4"); }),
              1);

    // An empty phone file gives an empty local file.
    PushToPhone(phone, "", L"/sdcard/empty.txt");
    const std::string empty = folders_.WriteFile("empty.txt", "old");
    // Unlike a path that names nothing, an existing file of length 0 is a success, and the old
    // local content has to go.
    EXPECT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.PullFile(nullptr, phone.wserial(), Utf8ToWide(empty), L"/sdcard/empty.txt",
                          nullptr);
    }));
    EXPECT_EQ(ReadWhole(empty), "");
}

TEST_F(BridgeSocketTest, InstallsWithTheQuotedPathAndReportsTheFailureCode) {
    BridgePhone& phone = AddPhone();
    std::vector<InstallRequest> requests;
    std::string failure;
    // `failure` is captured by reference, so changing it later changes the answer to the installs
    // that follow. While it is empty the install succeeds.
    phone.phone().SetPackageInspector([&](const InstallRequest& request) {
        requests.push_back(request);
        return InstallOutcome{failure, "com.vexa.game"};
    });
    // The apostrophe, the spaces and the semicolon all have a meaning in a shell. The path must
    // reach the package manager as one argument, or the part after the semicolon would run as a
    // command of its own.
    const std::wstring path = L"/data/local/tmp/it's a game; rm -rf x.apk";
    PushToPhone(phone, "package bytes", path);

    // 7 is neither a yes nor a no, so it shows below whether the call wrote to the variable. This
    // install leaves it alone.
    int onSd = 7;
    std::wstring failureText;
    ASSERT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.InstallPackage(phone.wserial(), path, &onSd, false, failureText);
    }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].phonePath, vexa::text::WideToUtf8(path));
    EXPECT_TRUE(requests[0].replace);
    EXPECT_FALSE(requests[0].onSdCard);  // no session to tell the free storage: phone memory
    EXPECT_EQ(onSd, 7);
    EXPECT_EQ(failureText, L"");

    // Phone memory first: a refusal is final when no SD card is known.
    failure = "INSTALL_FAILED_OLDER_SDK";
    requests.clear();
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.InstallPackage(phone.wserial(), path, &onSd, false, failureText);
    }));
    EXPECT_EQ(failureText, L"INSTALL_FAILED_OLDER_SDK");
    // A single request: the refusal is not followed by a second attempt.
    EXPECT_EQ(requests.size(), 1u);

    // SD card first: without room known there it goes to phone memory, and a refusal is
    // tried once more in phone memory.
    requests.clear();
    failureText.clear();
    // Set to 7 again, so that the 0 expected below must have been written by the call, telling
    // that the package was not meant for the SD card in the end.
    onSd = 7;
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.InstallPackageToSdCard(phone.wserial(), path, &onSd, false, failureText);
    }));
    EXPECT_EQ(onSd, 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].onSdCard);
    EXPECT_FALSE(requests[1].onSdCard);

    // A package file that is not on the phone.
    failureText.clear();
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.InstallPackage(phone.wserial(), L"/data/local/tmp/none.apk", &onSd, true,
                                failureText);
    }));
    // The phone's own failure code is handed on when the package file is missing, just as for a
    // package that was refused.
    EXPECT_EQ(failureText, L"INSTALL_FAILED_INVALID_URI");
}

TEST_F(BridgeSocketTest, UninstallSucceedsOnlyForAnInstalledPackage) {
    BridgePhone& phone = AddPhone();
    // The name ends in .apk but is a package name here, and it is passed on in full.
    phone.phone().AddInstalledPackage("com.vexa.zunaria.apk");
    EXPECT_TRUE(OnNewConnection([&](BridgeSocket& b) {
        return b.UninstallPackage(L"com.vexa.zunaria.apk", phone.wserial());
    }));
    EXPECT_TRUE(phone.phone().InstalledPackages().empty());
    // Not installed (any more): the phone says "Failure", and no session is needed to
    // believe it.
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        return b.UninstallPackage(L"com.vexa.zunaria.apk", phone.wserial());
    }));
    phone.phone().AddInstalledPackage("com.vexa.x");
    EXPECT_FALSE(OnNewConnection([&](BridgeSocket& b) {
        // The semicolon must not split the name in the phone's shell. If it did, the part before
        // it would uninstall the package that was just added; the check below finds it still
        // there.
        return b.UninstallPackage(L"com.vexa.x; rm -r /", phone.wserial());
    }));
    EXPECT_EQ(phone.phone().InstalledPackages(), std::set<std::string>{"com.vexa.x"});
}

TEST_F(BridgeSocketTest, ConnectFailsWithoutAServer) {
    server_.Stop();
    korSetLastError(0);
    // Connect is called directly instead of through OnNewConnection, so that the false result can
    // only be that of connecting.
    BridgeSocket bridge;
    EXPECT_FALSE(bridge.Connect());
    EXPECT_EQ(korGetLastError(), err_socket_connect_failed);
}

}  // namespace
}  // namespace korlib_test
