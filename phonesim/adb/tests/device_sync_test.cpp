/*
 * Exercises file transfer with a simulated phone from two sides: by running adb push and pull as
 * commands, and by writing sync records by hand on a connection that goes through the server. Each
 * test attaches a phone first, then compares what the client was told with the files in the
 * phone's folder on the host. A hand-written session carries its requests one after another on a
 * single stream, so a test must read an answer to its end before it sends the next request. Such
 * sessions also reach what the command cannot easily produce, such as broken records or a client
 * that leaves in mid-transfer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "phonesim/adb/byte_order.h"
#include "phonesim/adb/tests/attached_phone.h"

namespace vexa::phonesim::adb::test {
namespace {

namespace fs = std::filesystem;

// The same size and seed give the same bytes on every run, so a failure can be repeated. Any byte
// value can occur, zero and line ends included, so a transfer that treated the content as text
// would show up.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

std::string Read(const std::string& path) {
    return vexa::test::TempFolders::ReadFile(path);
}

// Polls for a condition that another thread makes true soon.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        // The clock is looked at only after the condition has failed, so the condition gets at
        // least one try, and one more after the last sleep even if that sleep ran past the
        // deadline.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class DeviceSyncTest : public AttachedPhoneTest {
  protected:
    // A sync session opened as the suite's bridge client opens it.
    std::unique_ptr<HostClient> OpenSync() {
        auto client = std::make_unique<HostClient>(server_->Endpoint());
        // A failed open is only recorded here, because a fatal ASSERT needs a function that
        // returns void; the caller still gets the client, and its own ASSERT on the first exchange
        // ends the test.
        EXPECT_TRUE(client->OpenService(serial(), "sync:")) << client->failure();
        return client;
    }
};

class PushPullTest : public DeviceSyncTest, public ::testing::WithParamInterface<std::uint32_t> {};

// Files around the 64 KiB record size, through a small and a large message payload.
TEST_P(PushPullTest, FilesComeBackByteForByte) {
    AdbDeviceOptions options;
    options.maxPayload = GetParam();
    ASSERT_TRUE(AttachPhone(options));
    // 65536 bytes fill exactly one record, 65537 need a second one for a single byte, and 300000
    // make four full records and a rest of 37856 bytes. The empty file has no data to send and
    // must still appear on the phone.
    for (const std::size_t size : {0u, 1u, 65536u, 65537u, 300000u}) {
        SCOPED_TRACE(size);
        const std::string name = "f" + std::to_string(size);
        const std::string content = RandomBytes(size, static_cast<unsigned>(size));
        const std::string local = folders_.WriteFile("up/" + name, content);
        // The test does not make these folders itself, so the first push has to create them. The
        // space checks that the path arrives as one piece.
        const std::string phonePath = "/sdcard/new folder/sub/" + name;

        const platform::RunResult push = AdbOnPhone({"push", local, phonePath});
        ASSERT_EQ(push.exitCode, 0) << push.errorOutput;
        EXPECT_EQ(Read(PhoneFile(phonePath)), content);
        struct stat localStatus, phoneStatus;
        ASSERT_EQ(stat(local.c_str(), &localStatus), 0);
        ASSERT_EQ(stat(PhoneFile(phonePath).c_str(), &phoneStatus), 0);
        // Whole seconds are compared, since DONE has just one 32-bit word for the time.
        EXPECT_EQ(phoneStatus.st_mtime, localStatus.st_mtime) << "the time sent with DONE";

        const std::string back = folders_.root() + "/down-" + name;
        const platform::RunResult pull = AdbOnPhone({"pull", phonePath, back});
        ASSERT_EQ(pull.exitCode, 0) << pull.errorOutput;
        EXPECT_EQ(Read(back), content);
    }
}

// A full record with its 8-byte head is 65544 bytes, so at 4096 it is spread over at least 17
// messages and its end falls inside one; at 1 MiB it fits into a single message.
INSTANTIATE_TEST_SUITE_P(Payloads, PushPullTest, ::testing::Values(4096u, 1024u * 1024u));

TEST_F(DeviceSyncTest, NothingOutsideThePhoneTreeIsReachable) {
    ASSERT_TRUE(AttachPhone());
    folders_.WriteFile("outside/secret", "host data");
    fs::create_directories(PhoneFile("/sdcard"));
    // Both links point at things that exist on the host, so a lookup that followed them would
    // succeed and the test would notice.
    fs::create_directory_symlink(folders_.root() + "/outside", PhoneFile("/sdcard/out"));
    fs::create_symlink(folders_.root() + "/outside/secret", PhoneFile("/sdcard/secret"));
    const std::string local = folders_.WriteFile("up.txt", "phone data");

    for (const char* path : {"/../outside/secret", "/sdcard/out/secret", "/sdcard/secret"}) {
        const platform::RunResult pull = AdbOnPhone({"pull", path, folders_.root() + "/got"});
        EXPECT_NE(pull.exitCode, 0) << path;
        // A pull could fail after creating its target, so the exit code alone is not enough. The
        // three paths can share one target name because none of them may leave it behind.
        EXPECT_FALSE(fs::exists(folders_.root() + "/got")) << path << pull.output;
    }
    // In the last path the first .. leads from /sdcard to the phone's root and the second one
    // above it, to the folder where outside lies.
    for (const char* path : {"/../outside/new", "/sdcard/out/new", "/sdcard/../../outside/new"}) {
        const platform::RunResult push = AdbOnPhone({"push", local, path});
        EXPECT_NE(push.exitCode, 0) << path;
    }
    EXPECT_EQ(Read(folders_.root() + "/outside/secret"), "host data");
    EXPECT_FALSE(fs::exists(folders_.root() + "/outside/new"));
    EXPECT_FALSE(fs::exists(folders_.root() + "/new"));
}

TEST_F(DeviceSyncTest, PullOfAMissingFileFails) {
    ASSERT_TRUE(AttachPhone());
    const platform::RunResult pull =
        AdbOnPhone({"pull", "/sdcard/none.jpg", folders_.root() + "/got"});
    EXPECT_NE(pull.exitCode, 0);
    // The message may come on either stream, so both are searched as one text.
    EXPECT_NE((pull.output + pull.errorOutput).find("does not exist"), std::string::npos)
        << pull.errorOutput;
}

// The parts build on each other: SEND makes the file that STAT, RECV and LIST then report. As they
// share one session, a byte too many or too few in one answer would shift the next id and fail the
// part after it.
TEST_F(DeviceSyncTest, RecordsOfTheBridgeClient) {
    ASSERT_TRUE(AttachPhone());
    const std::string content = RandomBytes(10000, 7);
    auto sync = OpenSync();
    std::string id;
    std::uint32_t value = 0;

    // SEND in pieces of 4096 bytes, DONE with the time; the phone answers OKAY.
    const std::string description = "/data/local/tmp/vexaasst_temp.apk,33206";
    // The record's length covers path, comma and mode together. The mode is decimal: 33206 is
    // 0100666 in octal, a regular file that everyone may read and write.
    ASSERT_TRUE(
        sync->SendRecord("SEND", static_cast<std::uint32_t>(description.size()), description));
    // The 10000 bytes go out as 4096, 4096 and 1808; substr cuts the last piece to what is left.
    for (std::size_t offset = 0; offset < content.size(); offset += 4096) {
        const std::string piece = content.substr(offset, 4096);
        ASSERT_TRUE(sync->SendRecord("DATA", static_cast<std::uint32_t>(piece.size()), piece));
    }
    // The word of DONE is the modification time and not a length, so no bytes follow it.
    ASSERT_TRUE(sync->SendRecord("DONE", 1500000000));
    ASSERT_TRUE(sync->ReadRecord(&id, &value));
    EXPECT_EQ(id, "OKAY");
    EXPECT_EQ(Read(PhoneFile("/data/local/tmp/vexaasst_temp.apk")), content);

    // STAT: mode, size and time of the file; all zero for a missing one.
    const std::string path = "/data/local/tmp/vexaasst_temp.apk";
    ASSERT_TRUE(sync->SendRecord("STAT", static_cast<std::uint32_t>(path.size()), path));
    std::string stat;
    // This answer has three words after the id, at offsets 4, 8 and 12, so it is read as 16 bytes
    // instead of with ReadRecord, which takes only 8.
    ASSERT_TRUE(sync->ReadExact(16, &stat));
    EXPECT_EQ(stat.substr(0, 4), "STAT");
    EXPECT_TRUE(S_ISREG(LoadLittleEndian32(&stat[4])));
    EXPECT_EQ(LoadLittleEndian32(&stat[8]), content.size());
    EXPECT_EQ(LoadLittleEndian32(&stat[12]), 1500000000u);
    // A missing file is no failure of the session: the phone answers in the usual form, and the
    // zero mode tells the client that nothing is there.
    ASSERT_TRUE(sync->SendRecord("STAT", 8, "/missing"));
    ASSERT_TRUE(sync->ReadExact(16, &stat));
    EXPECT_EQ(stat, std::string("STAT") + std::string(12, '\0'));

    // RECV: DATA records of at most 64 KiB, then DONE.
    ASSERT_TRUE(sync->SendRecord("RECV", static_cast<std::uint32_t>(path.size()), path));
    std::string received;
    while (sync->ReadRecord(&id, &value) && id == "DATA") {
        // The length is checked before it is used to size the buffer for the bytes.
        ASSERT_LE(value, 0x10000u);
        std::string piece;
        ASSERT_TRUE(sync->ReadExact(value, &piece));
        received += piece;
    }
    EXPECT_EQ(id, "DONE");
    EXPECT_EQ(received, content);

    // LIST: one DENT per entry, then DONE with 16 zero bytes.
    ASSERT_TRUE(sync->SendRecord("LIST", 15, "/data/local/tmp"));
    std::vector<std::string> names;
    std::string dent;
    // A DENT head has mode, size and time after the id, then at offset 16 the length of the name
    // that follows. DONE has the same 20 bytes here, so one read size serves both and the loop
    // ends on the id.
    while (sync->ReadExact(20, &dent) && dent.substr(0, 4) == "DENT") {
        std::string name;
        ASSERT_TRUE(sync->ReadExact(LoadLittleEndian32(&dent[16]), &name));
        names.push_back(name);
    }
    EXPECT_EQ(dent, std::string("DONE") + std::string(16, '\0'));
    // The exact list also shows that . and .. are left out and that the upload left no second
    // file.
    EXPECT_EQ(names, std::vector<std::string>{"vexaasst_temp.apk"});

    ASSERT_TRUE(sync->SendRecord("QUIT", 0));
    EXPECT_EQ(sync->ReadToEnd(), "");
}

// A transfer that ends before its DONE (QUIT, or the client going away) leaves nothing on
// the phone, neither the file nor a part of it under another name.
TEST_F(DeviceSyncTest, UnfinishedPushLeavesNothing) {
    ASSERT_TRUE(AttachPhone());
    fs::create_directories(PhoneFile("/sdcard"));
    const std::string description = "/sdcard/big.bin,33206";
    // In the first round the phone reads a request to stop; in the second, the closed connection
    // is the only sign it gets.
    for (const bool quit : {true, false}) {
        auto sync = OpenSync();
        ASSERT_TRUE(
            sync->SendRecord("SEND", static_cast<std::uint32_t>(description.size()), description));
        ASSERT_TRUE(sync->SendRecord("DATA", 4096, std::string(4096, 'x')));
        if (quit) {
            ASSERT_TRUE(sync->SendRecord("QUIT", 0));
            sync->ReadToEnd();
        }
        sync.reset();
        // The phone notices the end on another thread, so the folder is polled. The whole folder
        // must be empty, which catches a partial file under any name.
        EXPECT_TRUE(Eventually([&] { return fs::is_empty(PhoneFile("/sdcard")); })) << quit;
    }
}

TEST_F(DeviceSyncTest, BrokenRecordsEndTheSessionWithAFailure) {
    ASSERT_TRUE(AttachPhone());
    struct Case {
        const char* name;
        std::string records;
        const char* message;
    };
    // Records are built in memory so that a case can join several and send them in one go. Where
    // bytes is left out, the phone sees only the head: 0x10001 is one more than 64 KiB and must be
    // refused from that word alone.
    const auto record = [](const char* id, std::uint32_t value, const std::string& bytes = {}) {
        std::string out(id);
        AppendLittleEndian32(out, value);
        return out + bytes;
    };
    const Case cases[] = {
        {"oversize data", record("SEND", 12, "/a.bin,33206") + record("DATA", 0x10001),
         "oversize data message"},
        {"unknown record in a transfer", record("SEND", 12, "/a.bin,33206") + record("XXXX", 0),
         "invalid data message"},
        {"unknown request", record("NOPE", 0), "unknown sync request"},
        {"path too long", record("STAT", 1025), "path too long"},
        {"send without mode", record("SEND", 6, "/a.bin"), "missing , in SEND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sync = OpenSync();
        ASSERT_TRUE(sync->Send(c.records));
        std::string id;
        std::uint32_t length = 0;
        // The word of a FAIL record is the length of the message after it.
        ASSERT_TRUE(sync->ReadRecord(&id, &length));
        EXPECT_EQ(id, "FAIL");
        std::string message;
        ASSERT_TRUE(sync->ReadExact(length, &message));
        EXPECT_EQ(message, c.message);
        // After a broken record the phone can no longer tell where the next one begins, so it has
        // to close instead of reading on.
        EXPECT_EQ(sync->ReadToEnd(), "") << "the session ends";
    }
    EXPECT_FALSE(fs::exists(PhoneFile("/a.bin")));
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
