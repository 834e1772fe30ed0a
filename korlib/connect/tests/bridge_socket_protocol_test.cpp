// The debug-bridge client's framing and its handling of answers that Debian's adb server
// gives only in bad moments: failures, broken framing, streams that end early, silence.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/korlib.h"
#include "korlib/connect/bridge_server.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/tests/scripted_bridge_server.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace korlib_test {
namespace {

using vexa::text::Utf8ToWide;

// Host protocol answers.
const std::string kOkay = "OKAY";
// The length counts bytes in four lower-case hex digits, so Fail("closed") gives FAIL0006closed.
// The buffer holds those digits and the terminator; a message of 65536 bytes or more would need a
// fifth digit, which snprintf cuts off, so messages must stay shorter.
std::string Fail(const std::string& message) {
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", message.size());
    return "FAIL" + std::string(length) + message;
}

// A peer that says OKAY to the transport and to one service request, sends the output and
// then ends the stream, or stays silent until the client leaves. The answers go out at
// once, before the requests are read, so that a short receive time-out on the client does
// not race the peer's thread.
Script ShellService(std::string output, bool thenClose) {
    return [output = std::move(output), thenClose](ScriptedPeer& peer) {
        peer.Send(kOkay + kOkay + output);
        // Both requests are taken in before the stream ends, since closing a TCP socket with
        // unread input resets the connection, and the client could then lose answers it has not
        // read yet.
        peer.ReadRequest();
        peer.ReadRequest();
        if (!thenClose) {
            peer.WaitForClientClose();
        }
    };
}

// Receive time-out of the client where a case waits through quiet spells. Such a client
// starts reading once the service has sent what it answers at once.
constexpr int kQuietSpellMs = 100;

// A sync service that answers STAT with this mode and size, then runs `rest`.
Script SyncService(std::uint32_t mode, std::uint32_t size, Script rest) {
    return [=](ScriptedPeer& peer) {
        peer.ReadRequest();
        peer.Send(kOkay);
        peer.ReadRequest();
        peer.Send(kOkay);
        std::uint32_t length = 0;
        // STAT's number is the length of the path behind it. Passing true takes that path off the
        // stream too, so that the next read starts at a record.
        peer.ReadRecord(&length, true);
        // A STAT answer is one id followed by three 32-bit numbers, 16 bytes in all: mode, size
        // and modification time. The last two are therefore added as bare numbers of four bytes.
        std::string stat = SyncRecord("STAT", mode);
        stat += SyncRecord("", size).substr(0, 4);
        stat += SyncRecord("", 1700000000).substr(0, 4);
        peer.Send(stat);
        rest(peer);
    };
}

class BridgeProtocolTest : public vexa::test::TempFoldersTest {
  protected:
    // Points the link settings at a scripted server with these scripts.
    ScriptedBridgeServer& Serve(std::vector<Script> scripts) {
        // The new server is built before the old one is destroyed, and a reference returned by an
        // earlier call is dead after this line.
        server_ = std::make_unique<ScriptedBridgeServer>(std::move(scripts));
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nPort=" + std::to_string(server_->port()) + "\n");
        return *server_;
    }

    std::unique_ptr<ScriptedBridgeServer> server_;
};

TEST_F(BridgeProtocolTest, RequestsCarryTheByteLengthOfTheirUtf8Form) {
    ScriptedBridgeServer& server = Serve({[](ScriptedPeer& peer) { peer.WaitForClientClose(); }});
    {
        // The inner scope closes the connection before the received bytes are read; the script
        // ends only when the client leaves.
        BridgeSocket bridge;
        ASSERT_TRUE(bridge.Connect());
        EXPECT_TRUE(bridge.SendRequest(L"host:devices!"));      // 13 ASCII characters
        EXPECT_TRUE(bridge.SendRequest(L"host:versi\u00F6n"));  // 12 characters, 13 bytes
        EXPECT_FALSE(bridge.SendRequest(L""));
        EXPECT_FALSE(bridge.SendRequest(static_cast<const wchar_t*>(nullptr)));
        EXPECT_FALSE(bridge.SendRequest(std::wstring(0x10000, L'x')));  // beyond four digits
        EXPECT_TRUE(bridge.SendRequest(std::wstring(0xFFFF, L'x')));
    }
    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    // The ö takes two bytes in UTF-8, so both requests announce 13, or 000d. The ffff of the last
    // one follows at once, which shows that the three refused requests put nothing on the stream.
    // In the literal, the n ends the \xB6 escape, as it is no hex digit.
    const std::string expected = "000dhost:devices!000dhost:versi\xC3\xB6nffff";
    EXPECT_EQ(received[0].substr(0, expected.size()), expected);
    EXPECT_EQ(received[0].size(), expected.size() + 0xFFFF);
}

// The last error is set when the stream ends inside the four-byte status or before the length that
// must follow FAIL. Once a length has been read, the answer counts as the server's refusal, even
// if its message is cut short: FAIL0010short announces 16 bytes and brings 5, and the error stays
// 0.
TEST_F(BridgeProtocolTest, AnswersOtherThanOkayFail) {
    const struct {
        std::string answer;
        bool okay;
        int lastError;  // 0: left alone
    } cases[] = {
        {"OKAY", true, 0},
        {Fail("device offline!!"), false, 0},  // length 0010, 16 bytes, then the end
        {"FAIL0010short", false, 0},           // the stream ends inside the message
        {"FAIL", false, err_socket_receive_failed},
        {"OKA", false, err_socket_receive_failed},
        {"", false, err_socket_receive_failed},
    };
    for (const auto& c : cases) {
        Serve({[answer = c.answer](ScriptedPeer& peer) { peer.Send(answer); }});
        BridgeSocket bridge;
        ASSERT_TRUE(bridge.Connect());
        // Cleared after Connect, so whatever is found below comes from ReceiveOkay alone.
        korSetLastError(0);
        EXPECT_EQ(bridge.ReceiveOkay(), c.okay) << c.answer;
        EXPECT_EQ(korGetLastError(), c.lastError) << c.answer;
    }
}

// To be kept, a server must answer OKAY, the length 0004 and four hex digits worth at least 0x1f,
// which is 31. A refusal, a malformed length or number and an empty stream all give the same
// false.
TEST_F(BridgeProtocolTest, OnlyAServerTellingAVersionItSpeaksIsKept) {
    const struct {
        std::string answer;
        bool kept;
    } cases[] = {
        {"OKAY00040029", true},   // 41, Debian's adb
        {"OKAY0004001f", true},   // 31, the oldest spoken
        {"OKAY0004001e", false},  // 30
        {"OKAY00030029", false},  // not four digits
        {"OKAY0004zz29", false}, {Fail("unknown host service"), false}, {"", false},
    };
    for (const auto& c : cases) {
        Serve({[answer = c.answer](ScriptedPeer& peer) {
            peer.Send(answer);
            peer.ReadRequest();
        }});
        // The 7 is only a mark: the query must leave the caller's last error as it was, even when
        // it fails.
        korSetLastError(7);
        EXPECT_EQ(BridgeServerAnswers(), c.kept) << c.answer;
        EXPECT_EQ(korGetLastError(), 7) << c.answer;
        EXPECT_EQ(server_->Received(), std::vector<std::string>{"000chost:version"}) << c.answer;
    }
    server_.reset();
    EXPECT_FALSE(BridgeServerAnswers());  // nothing listens
}

// The announced length covers the whole list. In the first case 002e is 46: 22 bytes for the
// emulator's line and 24 for the other. The fourth case announces 0020, which is 32, but brings 14
// bytes, and a partial list is refused rather than read.
TEST_F(BridgeProtocolTest, DeviceListAnswers) {
    const struct {
        std::string answer;
        bool listed;
        std::vector<std::wstring> serials;
    } cases[] = {
        {"OKAY002eemulator-5554\toffline\n0123456789ABCDEF\tdevice\n", true, {L"0123456789ABCDEF"}},
        {"OKAY0000", true, {}},
        {"OKAYzz10serial\tdevice\n", false, {}},
        {"OKAY0020serial\tdevice\n", false, {}},  // shorter than announced
        {Fail("protocol fault"), false, {}},
    };
    for (const auto& c : cases) {
        // The script keeps its own copy: the server may outlive this iteration.
        Serve({[answer = c.answer](ScriptedPeer& peer) {
            EXPECT_EQ(peer.ReadRequest(), "host:devices");
            peer.Send(answer);
        }});
        BridgeSocket bridge;
        ASSERT_TRUE(bridge.Connect());
        // The stale entry shows that GetDevices drops what the list held before, on failure too.
        std::vector<std::wstring> serials{L"stale"};
        EXPECT_EQ(bridge.GetDevices(serials), c.listed) << c.answer;
        EXPECT_EQ(serials, c.serials) << c.answer;
    }
}

// A missing verdict is a failure, and failureText tells two kinds apart: it stays empty when the
// package manager's output ended or went quiet, and reads INSTALL_FAILED_UNKNOWN when the bridge
// refused the transport or the service. A code that was cut off, such as INSTALL_FAI, is not
// passed on.
TEST_F(BridgeProtocolTest, InstallWithoutAVerdictFails) {
    const struct {
        const char* what;
        Script script;
        bool companion;
        const wchar_t* failureText;
    } cases[] = {
        // The stream ends: no verdict can come any more.
        {"ended after pkg", ShellService("\tpkg: /data/local/tmp/a.apk\r\n", true), true, L""},
        {"ended at once", ShellService("", true), false, L""},
        {"ended inside the code",
         ShellService("\tpkg: /data/local/tmp/a.apk\r\nFailure [INSTALL_FAI", true), true, L""},
        // Quiet: without a connected session an ordinary install stops waiting; the
        // companion's stops when the package manager never named the package.
        {"quiet, no session", ShellService("\tpkg: /data/local/tmp/a.apk\r\n", false), false, L""},
        {"quiet companion", ShellService("", false), true, L""},
        // The bridge fails.
        {"transport refused",
         [](ScriptedPeer& peer) {
             peer.Send(Fail("device 'x' not found"));
             peer.ReadRequest();
         },
         false, L"INSTALL_FAILED_UNKNOWN"},
        {"service refused",
         [](ScriptedPeer& peer) {
             peer.Send(kOkay + Fail("closed"));
             peer.ReadRequest();
             peer.ReadRequest();
         },
         false, L"INSTALL_FAILED_UNKNOWN"},
    };
    for (const auto& c : cases) {
        ScriptedBridgeServer& server = Serve({c.script});
        {
            BridgeSocket bridge(kQuietSpellMs);
            ASSERT_TRUE(bridge.Connect());
            ASSERT_TRUE(server.WaitUntilSent()) << c.what;
            std::wstring failureText;
            EXPECT_FALSE(bridge.InstallFunction(L"shell:pm install -r -f '/data/local/tmp/a.apk'",
                                                failureText, L"serial", c.companion))
                << c.what;
            EXPECT_EQ(failureText, c.failureText) << c.what;
        }
        const std::vector<std::string> received = server.Received();
        ASSERT_EQ(received.size(), 1u) << c.what;  // tried once, on one connection
        EXPECT_TRUE(received[0].starts_with("0015host:transport:serial")) << c.what;
    }
}

TEST_F(BridgeProtocolTest, UninstallSucceedsOnlyWhenThePhoneSaysSo) {
    const struct {
        Script script;
        bool uninstalled;
    } cases[] = {
        {ShellService("Success\r\n", true), true},
        {ShellService("Failure [not installed for 0]\r\n", true), false},
        {ShellService("", true), false},       // ended without a word
        {ShellService("Succ", false), false},  // quiet, and no session to wait for
        {ShellService("/system/bin/sh: pm: not found\r\n", true), false},
    };
    for (const auto& c : cases) {
        ScriptedBridgeServer& server = Serve({c.script});
        {
            BridgeSocket bridge(kQuietSpellMs);
            ASSERT_TRUE(bridge.Connect());
            ASSERT_TRUE(server.WaitUntilSent());
            EXPECT_EQ(bridge.UninstallPackage(L"com.vexa.zunaria", L"serial"), c.uninstalled);
        }
        const std::vector<std::string> received = server.Received();
        ASSERT_EQ(received.size(), 1u);
        // 0023 is 35, the bytes from "shell:" to the end of the package name, which goes out
        // unquoted.
        EXPECT_EQ(received[0], "0015host:transport:serial0023shell:pm uninstall com.vexa.zunaria");
    }

    // A name outside the package-name rule never reaches the phone.
    ScriptedBridgeServer& server = Serve({[](ScriptedPeer& peer) { peer.WaitForClientClose(); }});
    {
        BridgeSocket bridge;
        ASSERT_TRUE(bridge.Connect());
        // Unquoted in the shell command, the semicolon would end the uninstall and run reboot as a
        // second command.
        EXPECT_FALSE(bridge.UninstallPackage(L"com.vexa;reboot", L"serial"));
        EXPECT_FALSE(bridge.UninstallPackage(L"", L"serial"));
    }
    EXPECT_EQ(server.Received(), std::vector<std::string>{""});
}

// PullFile may replace the local file only after a complete transfer, meaning DATA records closed
// by DONE. In the third case all 100 bytes arrive, as many as STAT announced, and the pull still
// fails for want of DONE. The oversized record announces 65537 bytes, one above the limit of
// 65536.
TEST_F(BridgeProtocolTest, BrokenPullLeavesTheLocalFileAlone) {
    const std::string data(100, 'd');
    const struct {
        const char* what;
        std::string afterRecv;
    } cases[] = {
        {"oversized record", SyncRecord("DATA", 0x10001)},
        {"ends inside data", SyncRecord("DATA", 100, "only part")},
        {"ends before DONE", SyncRecord("DATA", 100, data)},
        {"failure record", SyncRecord("FAIL", 6, "denied")},
        {"unknown record", SyncRecord("DENT", 0)},
    };
    for (const auto& c : cases) {
        const std::string local = folders_.WriteFile("local.bin", "kept");
        Serve({SyncService(0100644, 100, [&](ScriptedPeer& peer) {
            std::uint32_t length = 0;
            EXPECT_EQ(peer.ReadRecord(&length, true), "RECV");
            peer.Send(c.afterRecv);
        })});
        BridgeSocket bridge;
        ASSERT_TRUE(bridge.Connect());
        EXPECT_FALSE(
            bridge.PullFile(nullptr, L"serial", Utf8ToWide(local), L"/sdcard/a.bin", nullptr))
            << c.what;
        EXPECT_EQ(vexa::test::TempFolders::ReadFile(local), "kept") << c.what;
    }
}

// The 307323 bytes make 75 records of 4096 and one of 123, so 76 in all.
TEST_F(BridgeProtocolTest, ALargePushGoesOutInRecordsOf4096Bytes) {
    std::string content(300 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The first term repeats every 256 bytes, which would make all full records alike. Adding
        // the record number shifts each by one more, so a lost, doubled or swapped record changes
        // the result.
        content[i] = static_cast<char>(i * 31 + i / 4096);
    }
    const std::string local = folders_.WriteFile("large.bin", content);
    std::string arrived;
    std::vector<std::uint32_t> sizes;
    Serve({SyncService(0, 0, [&](ScriptedPeer& peer) {
        std::uint32_t value = 0;
        EXPECT_EQ(peer.ReadRecord(&value, true), "SEND");
        // Passing false leaves the payload to peer.Read below. The loop ends at the first record
        // other than DATA, whose number must not be taken for a length: with DONE it is the file's
        // modification time.
        while (peer.ReadRecord(&value, false) == "DATA") {
            sizes.push_back(value);
            arrived += peer.Read(value);
        }
        // Sent after the last change to sizes and arrived, so a PushFile that has seen this answer
        // returns when both are complete.
        peer.Send(SyncRecord("OKAY", 0));
    })});
    BridgeSocket bridge;
    ASSERT_TRUE(bridge.Connect());
    EXPECT_TRUE(bridge.PushFile(nullptr, nullptr, L"serial", Utf8ToWide(local), L"/sdcard/a.bin"));
    EXPECT_EQ(arrived, content);
    ASSERT_EQ(sizes.size(), 76u);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 4096u), 75);
    EXPECT_EQ(sizes.back(), 123u);
}

// Eleven of the 16 records hold the largest size, 65536. The empty record in fourth place must
// neither end the transfer nor count as an error; only DONE ends it.
TEST_F(BridgeProtocolTest, APullTakesRecordsOfEverySizeUpToTheLimit) {
    std::string content;
    std::string records;
    for (const std::uint32_t size : {65536u, 1u, 4096u, 0u, 65536u, 65536u, 777u, 65536u, 65536u,
                                     65536u, 65536u, 65536u, 65536u, 65536u, 65536u, 12u}) {
        std::string piece(size, '\0');
        for (std::size_t i = 0; i < piece.size(); ++i) {
            piece[i] = static_cast<char>(content.size() + i * 7);
        }
        records += SyncRecord("DATA", size, piece);
        content += piece;
    }
    records += SyncRecord("DONE", 0);
    const std::string local = folders_.WriteFile("local.bin", "old");
    // STAT announces the sum of all pieces, 725782 bytes, so the size and the data agree.
    Serve(
        {SyncService(0100644, static_cast<std::uint32_t>(content.size()), [&](ScriptedPeer& peer) {
            std::uint32_t length = 0;
            EXPECT_EQ(peer.ReadRecord(&length, true), "RECV");
            peer.Send(records);
        })});
    BridgeSocket bridge;
    ASSERT_TRUE(bridge.Connect());
    EXPECT_TRUE(bridge.PullFile(nullptr, L"serial", Utf8ToWide(local), L"/sdcard/a.bin", nullptr));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(local), content);
}

// Having sent everything is not yet success: 5000 bytes go out as 4096 and 904, then DONE, and the
// answer that follows DONE decides.
TEST_F(BridgeProtocolTest, PushRefusedAtTheEndFails) {
    const std::string local = folders_.WriteFile("local.bin", std::string(5000, 'p'));
    Serve({SyncService(0, 0, [](ScriptedPeer& peer) {
        std::uint32_t value = 0;
        EXPECT_EQ(peer.ReadRecord(&value, true), "SEND");
        EXPECT_EQ(peer.ReadRecord(&value, true), "DATA");
        EXPECT_EQ(value, 4096u);
        EXPECT_EQ(peer.ReadRecord(&value, true), "DATA");
        EXPECT_EQ(value, 904u);
        EXPECT_EQ(peer.ReadRecord(&value, false), "DONE");
        peer.Send(SyncRecord("FAIL", 9, "disk full"));
    })});
    BridgeSocket bridge;
    ASSERT_TRUE(bridge.Connect());
    EXPECT_FALSE(bridge.PushFile(nullptr, nullptr, L"serial", Utf8ToWide(local), L"/sdcard/a.bin"));
}

}  // namespace
}  // namespace korlib_test
