// The file download and upload channels against a scripted phone on a loopback address of
// their own.
#include "korlib/connect/file_channels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/package_stream.h"
#include "korlib/connect/tests/scripted_phone.h"
#include "platform/base/process.h"
#include "testsupport/child_lifetime.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr const char* kAddress = "127.0.0.63";

using vexa::test::ReceiveAll;
using vexa::test::ReceivedRequest;
using vexa::test::ScriptedPhone;
using vexa::test::SendAll;

// Reads the path as the request's first string. The rewind is needed because writing leaves the
// position at the end, and the returned std::wstring owns its text, so it outlives the local
// stream.
std::wstring PhonePathOf(const ReceivedRequest& request) {
    CPackageStream body;
    body.Write(request.body.data(), request.body.size());
    body.SeekToBegin();
    return body.ReadString();
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The product alone repeats every 256 bytes; the shifted index changes it every 512, so
        // byte 0 is 0 and byte 512 is 1. Blocks that arrive swapped or twice therefore do not
        // compare equal to their neighbours.
        bytes[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
    }
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which a comparison with a non-empty
    // pattern turns into a failure.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void SendHeader(int fd, std::uint8_t operation, std::uint64_t bodyLength, std::uint32_t count) {
    CPackageStream head;
    // The package length includes the header, so kPackageHeaderSize is added to the body's length;
    // the 1 after it is the status.
    WritePackageHeader(head, PackageHeader{kFileChannelModule, operation,
                                           bodyLength + kPackageHeaderSize, 1, count});
    SendAll(fd, head.GetBuffer(), head.GetLength());
}

// The phone sends `sent` of the file's bytes in pieces, announcing all of them.
ScriptedPhone::Script SendFileBytes(std::vector<std::uint8_t> file, std::size_t sent) {
    // `sent` must not exceed the file's size, or the pieces would read behind the vector. With
    // less than the size the script ends early, and the channel has been promised bytes that never
    // come.
    return [file = std::move(file), sent](int fd, const ReceivedRequest&) {
        SendHeader(fd, kDownloadOperation, file.size(), 1);
        for (std::size_t at = 0; at < sent; at += 7000) {
            // The last piece is cut to what is left: 100'000 bytes go out as 14 pieces of 7000 and
            // one of 2000.
            SendAll(fd, file.data() + at, std::min<std::size_t>(7000, sent - at));
        }
    };
}

// What the latest progress call reported, and how many calls there were; -1 in total or done means
// that none has come yet.
struct Progress {
    std::int64_t total = -1;
    std::int64_t done = -1;
    int calls = 0;
    int stopAfter = -1;  // the call that returns false; -1 never
    std::chrono::steady_clock::time_point last;  // of the latest call
};

bool RecordProgress(std::int64_t total, std::int64_t done, void* user) {
    auto* progress = static_cast<Progress*>(user);
    progress->total = total;
    progress->done = done;
    progress->last = std::chrono::steady_clock::now();
    // Counts first and then compares, so stopAfter = 2 makes the second call return false. The
    // count is never negative, so -1 lets every call go on.
    return ++progress->calls != progress->stopAfter;
}

class FileChannelTest : public ::testing::Test {
  protected:
    // Files leave unpaced unless a test sets the pace.
    FileChannelTest() { SetPace("[bulk]\nPauseMs=0\n"); }
    void SetPace(const std::string& settings) const {
        // A later call replaces the whole settings file, so a test that wants another pace calls
        // this before it creates its channel.
        folders_.WriteFile("program/Korlib.ini", settings);
    }
    std::filesystem::path Local(const char* name) const {
        return std::filesystem::path(folders_.homeFolder()) / name;
    }

    vexa::test::TempFolders folders_;
};

TEST_F(FileChannelTest, DownloadWritesTheWholeFileUnderItsNameAndReportsProgress) {
    const std::vector<std::uint8_t> file = Pattern(300'000);
    ScriptedPhone phone(kAddress, SendFileBytes(file, file.size()));
    CDownloadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    Progress progress;
    channel.SetProgressCallback(&RecordProgress, &progress);
    // Characters outside ASCII and spaces in the path must reach the phone unchanged.
    const std::wstring phonePath = L"/sdcard/照片 2024/a b.jpg";

    // RequestFile only starts the download; the local file is complete under its name once
    // WaitDone has returned kBulkComplete.
    ASSERT_TRUE(channel.RequestFile(phonePath, Local("a b.jpg")));
    ASSERT_EQ(channel.WaitDone(), kBulkComplete);

    EXPECT_EQ(phone.Request().header.module, kFileChannelModule);
    EXPECT_EQ(phone.Request().header.operation, kDownloadOperation);
    EXPECT_EQ(phone.Request().header.count, 1u);
    EXPECT_EQ(PhonePathOf(phone.Request()), phonePath);
    EXPECT_EQ(ReadFile(Local("a b.jpg")), file);
    EXPECT_FALSE(std::filesystem::exists(Local("a b.jpg.part")));
    EXPECT_EQ(progress.total, static_cast<std::int64_t>(file.size()));
    // For a download, total is the file's size alone while done also counts the package header, so
    // done ends above total.
    EXPECT_EQ(progress.done, static_cast<std::int64_t>(file.size() + kPackageHeaderSize));
}

TEST_F(FileChannelTest, DownloadOfAnEmptyFileCompletes) {
    ScriptedPhone phone(kAddress, SendFileBytes({}, 0));
    CDownloadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    ASSERT_TRUE(channel.RequestFile(L"/sdcard/empty", Local("empty")));
    // Only a header arrives, with no body byte to trigger a write, and the empty file must still
    // appear under its name.
    ASSERT_EQ(channel.WaitDone(), kBulkComplete);
    EXPECT_TRUE(std::filesystem::exists(Local("empty")));
    EXPECT_EQ(std::filesystem::file_size(Local("empty")), 0u);
}

// A download that does not end whole leaves no file under the local name, and an older
// file of that name stays as it was.
TEST_F(FileChannelTest, UnfinishedDownloadLeavesNoPartialFile) {
    const std::vector<std::uint8_t> file = Pattern(200'000);
    struct Case {
        const char* name;
        std::size_t sent;
        int stopAfter;
        int status;
    };
    // The first row gets half of the announced 200'000 bytes. In the second the phone sends them
    // all and the callback's second call ends the transfer, so the two must give different
    // statuses.
    const Case cases[] = {
        {"closed by the phone", 100'000, -1, kBulkFailed},
        {"stopped by the callback", file.size(), 2, kBulkStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path local = Local("old.bin");
        std::ofstream(local) << "older copy";
        {
            ScriptedPhone phone(kAddress, SendFileBytes(file, c.sent));
            auto* channel = new CDownloadSocket(kAddress, phone.Port());
            ASSERT_TRUE(channel->Connect());
            Progress progress;
            progress.stopAfter = c.stopAfter;
            channel->SetProgressCallback(&RecordProgress, &progress);
            ASSERT_TRUE(channel->RequestFile(L"/sdcard/x.bin", local));
            EXPECT_EQ(channel->WaitDone(), c.status);
            // Released before the folder is listed, so the listing shows what remains once the
            // channel is gone.
            ReleaseDownloadSocket(channel);
        }
        std::vector<std::filesystem::path> left;
        for (const auto& entry :
             std::filesystem::directory_iterator(Local("old.bin").parent_path())) {
            left.push_back(entry.path());
        }
        // Comparing the whole folder, not one expected name, catches a leftover temporary file
        // whatever it is called.
        EXPECT_EQ(left, std::vector<std::filesystem::path>{local});  // no temporary file stays
        std::ifstream older(local);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older copy");
    }
}

TEST_F(FileChannelTest, DownloadIntoAMissingFolderFailsAtOnce) {
    ScriptedPhone phone(kAddress, [](int, const ReceivedRequest&) {});
    CDownloadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    // The missing folder shows up in RequestFile already, so the caller has nothing to wait for.
    EXPECT_FALSE(channel.RequestFile(L"/sdcard/x", Local("no such folder") / "x"));
}

TEST_F(FileChannelTest, UploadSendsPathAndBytesAndTakesTheReply) {
    const std::vector<std::uint8_t> file = Pattern(1'000'000);
    std::ofstream(Local("up.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    std::vector<std::uint8_t> arrived;
    ScriptedPhone phone(kAddress, [&](int fd, const ReceivedRequest&) {
        // Takes exactly the file's length before answering. The test reads arrived after GetReply
        // has succeeded, and as the reply is sent after this call, the bytes are complete by then.
        ReceiveAll(fd, arrived, file.size());
        CPackageStream body;
        body.WriteString(L"OK");
        SendHeader(fd, kUploadOperation, body.GetLength(), 1);
        SendAll(fd, body.GetBuffer(), body.GetLength());
    });
    CUploadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    Progress progress;
    channel.SetProgressCallback(&RecordProgress, &progress);
    const std::wstring phonePath = L"/sdcard/下载/with space.bin";

    ASSERT_TRUE(channel.SendFile(Local("up.bin"), phonePath));
    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(channel.GetReply(&header, &reply), kBulkComplete);

    EXPECT_STREQ(reply.ReadString(), L"OK");
    EXPECT_EQ(header.operation, kUploadOperation);
    EXPECT_EQ(phone.Request().header.operation, kUploadOperation);
    EXPECT_EQ(PhonePathOf(phone.Request()), phonePath);
    EXPECT_EQ(arrived, file);
    EXPECT_EQ(progress.total, static_cast<std::int64_t>(file.size()));
    // An upload counts the file's bytes only, so done ends equal to total, unlike a download.
    EXPECT_EQ(progress.done, static_cast<std::int64_t>(file.size()));
}

TEST_F(FileChannelTest, UploadEndsWhenTheCallbackStopsOrTheFileIsMissing) {
    std::ofstream(Local("up.bin"), std::ios::binary) << std::string(2'000'000, 'x');
    ScriptedPhone phone(kAddress, [](int fd, const ReceivedRequest&) {
        std::vector<std::uint8_t> sink;
        ReceiveAll(fd, sink, 2'000'000);
    });
    CUploadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    // A missing local file fails the call but leaves the channel usable: the next SendFile goes
    // over the same connection and gets as far as a progress call.
    EXPECT_FALSE(channel.SendFile(Local("missing.bin"), L"/sdcard/m"));

    Progress progress;
    progress.stopAfter = 1;
    channel.SetProgressCallback(&RecordProgress, &progress);
    // The callback's false ends the upload as a failure, so SendFile returns false although the
    // connection still works and the phone is still reading.
    EXPECT_FALSE(channel.SendFile(Local("up.bin"), L"/sdcard/up.bin"));
    // The callback is not called again once it has returned false.
    EXPECT_EQ(progress.calls, 1);
}

// Pieces of the link settings' size, one per pause counted from the first piece.
TEST_F(FileChannelTest, AnUploadKeepsThePaceOfTheLinkSettings) {
    using Clock = std::chrono::steady_clock;
    SetPace("[bulk]\nPieceSize=4096\nPauseMs=30\n");
    // Five full pieces and a rest of 100 bytes, 20580 in all, which makes the six progress calls
    // expected below.
    constexpr std::size_t kSize = 5 * 4096 + 100;
    std::ofstream(Local("paced.bin"), std::ios::binary) << std::string(kSize, 'p');
    ScriptedPhone phone(kAddress, [&](int fd, const ReceivedRequest&) {
        std::vector<std::uint8_t> sink;
        ReceiveAll(fd, sink, kSize);
        CPackageStream body;
        body.WriteString(L"OK");
        SendHeader(fd, kUploadOperation, body.GetLength(), 1);
        SendAll(fd, body.GetBuffer(), body.GetLength());
    });
    CUploadSocket channel(kAddress, phone.Port());
    ASSERT_TRUE(channel.Connect());
    struct Seen {
        // Starts the clock when seen is created, before SendFile, so the measured times can only
        // be longer than those since the first piece.
        Clock::time_point start = Clock::now();
        std::vector<std::pair<std::int64_t, Clock::duration>> calls;
    } seen;
    channel.SetProgressCallback(
        [](std::int64_t, std::int64_t done, void* user) {
            auto* s = static_cast<Seen*>(user);
            s->calls.emplace_back(done, Clock::now() - s->start);
            return true;
        },
        &seen);
    ASSERT_TRUE(channel.SendFile(Local("paced.bin"), L"/sdcard/paced.bin"));
    ASSERT_EQ(channel.GetReply(nullptr, nullptr), kBulkComplete);
    ASSERT_EQ(seen.calls.size(), 6u);
    for (std::size_t n = 0; n < seen.calls.size(); ++n) {
        // done after each piece is 4096, 8192 and so on up to 20480, and the last value is held at
        // 20580 by the min.
        EXPECT_EQ(seen.calls[n].first, static_cast<std::int64_t>(std::min(kSize, (n + 1) * 4096)));
        // Piece n may not leave before n pauses have passed: the first has no wait, the sixth at
        // least 150 ms. Only the lower bound is checked, so a slow machine cannot fail it.
        EXPECT_GE(seen.calls[n].second, std::chrono::milliseconds(30) * n) << "piece " << n;
    }
}

// The phonesim program, stopped (not killed) once the upload's connection is up: it takes
// no more bytes, and the upload must give up by itself instead of waiting for ever.
TEST_F(FileChannelTest, AnUploadToAStoppedPhoneEndsWithAnError) {
    using namespace std::chrono_literals;
    constexpr const char* kStoppedPhone = "127.0.0.64";
    const int port = vexa::test::FreeTcpPort(kStoppedPhone);
    ASSERT_GT(port, 0);
    const char* binFolder = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(binFolder, nullptr) << "run under CTest, which names the program folder";
    vexa::platform::Process phone;
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    ASSERT_TRUE(phone.Start(
        vexa::test::EndingWithThisProgram({std::string(binFolder) + "/phonesim", "--address",
                                           kStoppedPhone, "--port", std::to_string(port)}),
        options))
        << phone.StartError();
    std::unique_ptr<CUploadSocket> channel;
    const auto startDeadline = std::chrono::steady_clock::now() + 60s;
    // The program needs a moment before it listens, so a fresh socket is tried every 25 ms until
    // one connects or the deadline passes.
    while (!channel && std::chrono::steady_clock::now() < startDeadline) {
        channel = std::make_unique<CUploadSocket>(kStoppedPhone, static_cast<std::uint16_t>(port));
        if (!channel->Connect()) {
            channel.reset();
            std::this_thread::sleep_for(25ms);
        }
    }
    ASSERT_TRUE(channel);
    // A stopped process keeps its connection open while reading nothing, so the sender sees
    // neither a close nor a reset, just buffers that fill up.
    ASSERT_TRUE(phone.Signal(SIGSTOP));

    // Far more than the socket buffers of both ends hold; a sparse file costs no disk.
    const std::filesystem::path local = Local("large.bin");
    std::ofstream(local).close();
    // 256 MiB. The size has to exceed what the buffers take, or SendFile could hand over every
    // byte and never block.
    std::filesystem::resize_file(local, std::uint64_t{256} << 20);
    Progress progress;
    channel->SetProgressCallback(&RecordProgress, &progress);
    // Runs on a thread of its own so that the test can limit the wait and end the phone if the
    // upload hangs.
    auto sent = std::async(std::launch::async,
                           [&] { return channel->SendFile(local, L"/sdcard/large.bin"); });
    // Filling the socket buffers takes long on a loaded machine; what counts is the time the
    // upload waits once nothing moves any more.
    const bool ended = sent.wait_for(120s) == std::future_status::ready;
    // Taken before the kill, so the time it takes to end the phone is not counted as time the
    // upload waited.
    const auto endedAt = std::chrono::steady_clock::now();
    phone.Kill();  // also frees a send that is still blocked
    phone.Wait();
    EXPECT_TRUE(ended);
    // get() waits for the upload's thread to finish, which makes it sound to read progress in the
    // checks that follow.
    EXPECT_FALSE(sent.get());
    EXPECT_GT(progress.calls, 0);
    EXPECT_LT(progress.done, progress.total);
    // Measured from the last progress call and not from the start, so the time spent filling the
    // buffers does not count.
    EXPECT_LT(endedAt - progress.last, 20s) << "gave up soon after the last piece went out";
}

}  // namespace
