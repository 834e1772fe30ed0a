// The backup and restore channels against a scripted phone on a loopback address of their own.
#include "korlib/connect/backup_channels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/tests/scripted_phone.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr const char* kAddress = "127.0.0.64";
constexpr int kQuietMs = 2000;  // generous: everything here moves at once on loopback

using vexa::test::ReceiveAll;
using vexa::test::ReceivedRequest;
using vexa::test::ScriptedPhone;
using vexa::test::SendAll;

// The index is mixed with the number of its 256-byte block, so neighbouring blocks differ and a
// lost or repeated piece shows in a comparison. Byte 0 is 0, byte 1 is 37 and byte 256 is 1; the
// pattern repeats only after 65,536 bytes.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 8));
    }
    return bytes;
}

// The phone's status part in front of the backup data.
std::vector<std::uint8_t> StatusPart(const wchar_t* status) {
    // The order of the writes is the layout: a number, the status text, then a second text that
    // stays empty here. The result is a copy, because the stream and its buffer end with this
    // function.
    CPackageStream part;
    part.WriteInt32(0);
    part.WriteString(status);
    part.WriteString(L"");
    return {part.GetBuffer(), part.GetBuffer() + part.GetLength()};
}

// The length field of a package counts the header as well, so callers pass the length of the body
// alone. A body length of 0 announces a reply that is nothing but its header.
void SendHeader(int fd, std::uint8_t module, std::uint8_t operation, std::uint64_t bodyLength) {
    CPackageStream head;
    WritePackageHeader(head,
                       PackageHeader{module, operation, bodyLength + kPackageHeaderSize, 1, 1});
    SendAll(fd, head.GetBuffer(), head.GetLength());
}

struct Collected {
    std::vector<std::uint8_t> data;
    // Stays -1 as long as the callback has not been called, which no real total can be.
    std::int64_t total = -1;
};

void Collect(std::int64_t length, std::int64_t total, const void* data, const wchar_t*,
             void* user) {
    // `user` is the Collected given to SetDataCallback. Pieces are appended in the order of the
    // calls, while the total is overwritten, so the value of the last call remains.
    auto* collected = static_cast<Collected*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    collected->data.insert(collected->data.end(), bytes, bytes + length);
    collected->total = total;
}

TEST(BackupChannelTest, StreamsTheDataAfterTheStatusPart) {
    const std::vector<std::uint8_t> backup = Pattern(500'000);
    ScriptedPhone phone(kAddress, [&](int fd, const ReceivedRequest&) {
        const std::vector<std::uint8_t> status = StatusPart(L"OK");
        // Status part and backup travel as one package body, so the header announces the sum of
        // both and nothing in it tells where the data begins.
        SendHeader(fd, module_system, kBackupOperation, status.size() + backup.size());
        // The status part and the first data share a send; the rest follows in pieces.
        std::vector<std::uint8_t> first = status;
        // The end of the status part falls inside this send. The channel has to find it from the
        // bytes themselves and pass the 100 bytes behind it on as data.
        first.insert(first.end(), backup.begin(), backup.begin() + 100);
        SendAll(fd, first.data(), first.size());
        // The 499,900 bytes that are left go out as 55 pieces of 9000 and a last one of 4900; the
        // minimum keeps that last send inside the buffer.
        for (std::size_t at = 100; at < backup.size(); at += 9000) {
            SendAll(fd, backup.data() + at, std::min<std::size_t>(9000, backup.size() - at));
        }
        std::vector<std::uint8_t> sink;
        ReceiveAll(fd, sink, 1);  // holds the connection until the PC closes it
    });
    auto* channel = new CBackupSocket(kAddress, phone.Port());
    ASSERT_TRUE(channel->Connect());
    Collected collected;
    // Set before the request goes out, so no data can arrive while there is no callback to take
    // it.
    channel->SetDataCallback(&Collect, &collected);
    ASSERT_TRUE(channel->SendBackupRequest(0x01020304));
    ASSERT_EQ(channel->WaitDone(kQuietMs), kBulkComplete);
    // The channel holds the address of `collected`, so it is released while that object still
    // exists. The pointer must not be used after this.
    ReleaseBackupSocket(channel);

    const ReceivedRequest& request = phone.Request();
    EXPECT_EQ(request.header.module, module_system);
    EXPECT_EQ(request.header.operation, kBackupOperation);
    // The length counts the header too: 15 bytes of it and the 4 bytes of the body.
    EXPECT_EQ(request.header.length, 19u);
    EXPECT_EQ(request.header.count, 0u);
    // The argument 0x01020304 travels with its most significant byte first.
    EXPECT_EQ(request.body, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(collected.data, backup);
    // The total given to the callback is that of the backup alone, 500,000, although the package
    // announced the status part as well.
    EXPECT_EQ(collected.total, static_cast<std::int64_t>(backup.size()));
}

TEST(BackupChannelTest, RefusalsAndBreaksEndAsFailed) {
    struct Case {
        const char* name;
        std::function<void(int fd)> phone;
    };
    const Case cases[] = {
        {"status FAILED",
         [](int fd) {
             const std::vector<std::uint8_t> status = StatusPart(kBackupFailedStatus);
             // Ten bytes of data are announced but never sent, and the connection stays open. So
             // the failure can come neither from a closed connection nor from a finished body,
             // only from the status text.
             SendHeader(fd, module_system, kBackupOperation, status.size() + 10);
             SendAll(fd, status.data(), status.size());
         }},
        {"reply without body", [](int fd) { SendHeader(fd, module_system, kBackupOperation, 0); }},
        {"closed mid-stream",
         [](int fd) {
             const std::vector<std::uint8_t> status = StatusPart(L"OK");
             // After the status OK, 1000 bytes are promised and 7 arrive, so an end of the
             // connection must not pass for the end of the backup.
             SendHeader(fd, module_system, kBackupOperation, status.size() + 1000);
             SendAll(fd, status.data(), status.size());
             SendAll(fd, "partial", 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPhone phone(kAddress, [&](int fd, const ReceivedRequest&) {
            c.phone(fd);
            // The name decides how a case ends: only this one returns at once, while the others
            // stay until the PC's side closes. Renaming the case without changing this comparison
            // would change what it tests.
            if (std::string(c.name) != "closed mid-stream") {
                std::vector<std::uint8_t> sink;
                ReceiveAll(fd, sink, 1);
            }
        });
        CBackupSocket channel(kAddress, phone.Port());
        ASSERT_TRUE(channel.Connect());
        ASSERT_TRUE(channel.SendBackupRequest(0));
        EXPECT_EQ(channel.WaitDone(kQuietMs), kBulkFailed);
    }
}

TEST(BackupChannelTest, StopEndsAWaitingBackup) {
    ScriptedPhone phone(kAddress, [](int fd, const ReceivedRequest&) {
        std::vector<std::uint8_t> sink;
        ReceiveAll(fd, sink, 1);  // says nothing until the PC goes
    });
    CBackupSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    ASSERT_TRUE(channel.SendBackupRequest(0));
    // WaitDone blocks this thread, so the stop comes from another. Either may run first: a Stop
    // that comes before the wait must give the same result as one that interrupts it.
    std::thread stopper([&] { channel.Stop(); });
    EXPECT_EQ(channel.WaitDone(kQuietMs), kBulkStopped);
    // The thread uses `channel` by reference, so it has to finish before the channel goes; a
    // std::thread destroyed without a join would also end the whole program.
    stopper.join();
}

class RestoreChannelTest : public vexa::test::TempFoldersTest {
  protected:
    std::filesystem::path WriteBackup(const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path =
            std::filesystem::path(folders_.homeFolder()) / "phone backup.bak";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

bool StopAtOnce(std::int64_t, std::int64_t, void*) {
    // A progress callback that returns false asks the channel to stop, here at its very first
    // call.
    return false;
}

TEST_F(RestoreChannelTest, SendsTheBackupAfterFourZeroBytesAndTakesTheReply) {
    const std::vector<std::uint8_t> backup = Pattern(700'000);
    ScriptedPhone phone(kAddress, [](int fd, const ReceivedRequest&) {
        CPackageStream body;
        body.WriteString(L"OK");
        SendHeader(fd, module_system, kRestoreOperation, body.GetLength());
        SendAll(fd, body.GetBuffer(), body.GetLength());
    });
    CRestoreSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    ASSERT_TRUE(channel.SendRestoreFile(WriteBackup(backup)));
    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(channel.GetReply(&header, &reply, kQuietMs), kBulkComplete);
    EXPECT_STREQ(reply.ReadString(), L"OK");

    const ReceivedRequest& request = phone.Request();
    EXPECT_EQ(request.header.operation, kRestoreOperation);
    EXPECT_EQ(request.header.length, backup.size() + kPackageHeaderSize);
    std::vector<std::uint8_t> expected = backup;
    // The zeros take the place of the file's first four bytes and are not put in front of them:
    // the body is as long as the file, 700,000 bytes. The pattern begins 0, 37, 74, 111, so a file
    // sent unchanged would not compare equal.
    std::fill_n(expected.begin(), 4, 0);
    EXPECT_EQ(request.body, expected);
}

TEST_F(RestoreChannelTest, CallbackStopsTheRestore) {
    ScriptedPhone phone(kAddress, [](int fd, const ReceivedRequest&) {
        std::vector<std::uint8_t> sink;
        ReceiveAll(fd, sink, 1);
    });
    CRestoreSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    channel.SetProgressCallback(&StopAtOnce, nullptr);
    EXPECT_FALSE(channel.SendRestoreFile(WriteBackup(Pattern(2'000'000))));
    // SendRestoreFile only says that it did not finish; the reason is still there to be asked for
    // afterwards. Both pointers are null because no reply is expected.
    EXPECT_EQ(channel.GetReply(nullptr, nullptr, kQuietMs), kBulkStopped);
}

}  // namespace
