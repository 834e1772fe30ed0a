// Feeds arbitrary bytes to the bulk channels as the phone's answers: a phone on a loopback
// port of the target's own takes each request and sends the input (after the first byte)
// back, then ends the connection. The first byte picks the channel: a file download (the
// reply header and the file's bytes), an upload's reply, the backup stream (its status part
// and data) or a restore's reply. A channel must end with a result, take no more than the
// header announces, and publish a download only when it is whole and its header is a file's.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/package_stream.h"
#include "fuzz/korlib/loopback_peer.h"
#include "korlib/connect/backup_channels.h"
#include "korlib/connect/file_channels.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

LoopbackPeer peer;
std::uint16_t phonePort = 0;

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bulk_replies_fuzz.XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        setenv("VEXA_PROGRAM_DIR", pattern.c_str(), 1);
        std::ofstream(pattern + "/Korlib.ini") << "[bulk]\nPauseMs=0\n";
        std::ofstream(pattern + "/upload.bin") << std::string(5000, 'u');
        std::ofstream(pattern + "/restore.bin") << std::string(3000, 'r');
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void StartPhone() {
    static const bool started = [] {
        Folder();
        phonePort = peer.Start();
        return true;
    }();
    (void)started;
}

void Download(std::string_view sent) {
    const std::filesystem::path local = Folder() / "download.bin";
    std::filesystem::remove(local);
    {
        CDownloadSocket channel("127.0.0.1", phonePort);
        if (!channel.Connect() || !channel.RequestFile(L"/sdcard/a.bin", local)) {
            return;
        }
        if (channel.WaitDone() != kBulkComplete) {
            Check(!std::filesystem::exists(local));
            return;
        }
    }
    // Published: the reply began with a file header of that many bytes, all of them here.
    Check(sent.size() >= kPackageHeaderSize && sent[0] == '4' && sent[1] == '%');
    Check(std::filesystem::file_size(local) <= sent.size() - kPackageHeaderSize);
}

void Upload() {
    CUploadSocket channel("127.0.0.1", phonePort);
    if (!channel.Connect() || !channel.SendFile(Folder() / "upload.bin", L"/sdcard/u.bin")) {
        return;
    }
    PackageHeader header;
    CPackageStream reply;
    if (channel.GetReply(&header, &reply) == kBulkComplete) {
        Check(header.length >= kPackageHeaderSize);
        Check(reply.GetLength() == header.length - kPackageHeaderSize);
        reply.ReadString();
    }
}

void Backup() {
    CBackupSocket channel("127.0.0.1", phonePort);
    if (!channel.Connect()) {
        return;
    }
    channel.SetDataCallback([](std::int64_t length, std::int64_t, const void* data, const wchar_t*,
                               void*) { Check(length > 0 && data != nullptr); },
                            nullptr);
    if (channel.SendBackupRequest(0)) {
        channel.WaitDone(500);
    }
}

void Restore() {
    CRestoreSocket channel("127.0.0.1", phonePort);
    if (!channel.Connect() || !channel.SendRestoreFile(Folder() / "restore.bin")) {
        return;
    }
    PackageHeader header;
    CPackageStream reply;
    if (channel.GetReply(&header, &reply, 500) == kBulkComplete) {
        Check(reply.GetLength() == header.length - kPackageHeaderSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    StartPhone();
    const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);
    peer.SetAnswers({std::string(sent)});
    switch (data[0] % 4) {
        case 0:
            Download(sent);
            break;
        case 1:
            Upload();
            break;
        case 2:
            Backup();
            break;
        default:
            Restore();
            break;
    }
    return 0;
}
