/*
 * Runs the phone's side of a file transfer session over one stream, one request after another.
 * Each request is an eight-byte head and a path, which Run checks and hands to Serve; the handler
 * then writes its reply or, for SEND, first reads the records that follow. Handlers return true to
 * go on to the next request and false to end the session, so a missing file in STAT keeps it alive
 * while a failed RECV closes it. No state passes from one request to the next except the position
 * in the stream.
 */
#include "phonesim/adb/sync_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "phonesim/adb/byte_order.h"

namespace vexa::phonesim::adb {

namespace {

// Packs the letters with the first in the lowest byte, so that a little-endian store puts them on
// the wire in reading order: "STAT" (53 54 41 54) becomes 0x54415453. The array of five is four
// letters and the closing zero, so an id of another length does not compile. The step through
// unsigned char keeps a negative char from filling the higher bytes with ones.
constexpr std::uint32_t Id(const char (&letters)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(letters[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(letters[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(letters[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(letters[3])) << 24;
}

// How many bytes of DATA records go to the stream at once.
constexpr std::size_t kSendBatch = 1024 * 1024;

constexpr std::uint32_t kStat = Id("STAT");
constexpr std::uint32_t kList = Id("LIST");
constexpr std::uint32_t kSend = Id("SEND");
constexpr std::uint32_t kRecv = Id("RECV");
constexpr std::uint32_t kQuit = Id("QUIT");
constexpr std::uint32_t kData = Id("DATA");
constexpr std::uint32_t kDone = Id("DONE");
constexpr std::uint32_t kDent = Id("DENT");
constexpr std::uint32_t kOkay = Id("OKAY");
constexpr std::uint32_t kFail = Id("FAIL");

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// A record id and its word.
struct RecordHead {
    std::uint32_t id = 0;
    std::uint32_t value = 0;
};

class SyncSession {
  public:
    SyncSession(Stream& stream, const PhoneFiles& files)
        : stream_(stream), reader_(stream), files_(files) {}

    void Run() {
        RecordHead request;
        // The order of checks matters: the id decides whether a path follows at all, and the
        // length is tested before that many bytes are read, so a wild length never leads to a
        // large allocation. A path of 1024 bytes passes, one of 1025 does not.
        while (ReadHead(&request)) {
            if (request.id == kQuit) {
                return;
            }
            if (request.id != kStat && request.id != kList && request.id != kSend &&
                request.id != kRecv) {
                Fail("unknown sync request");
                return;
            }
            if (request.value > kSyncPathMax) {
                Fail("path too long");
                return;
            }
            std::string path;
            if (!reader_.ReadExact(request.value, &path) || !Serve(request.id, path)) {
                return;
            }
        }
    }

  private:
    // False ends the session.
    bool Serve(std::uint32_t id, const std::string& path) {
        switch (id) {
            case kStat:
                return SendStat(path);
            case kList:
                return SendList(path);
            case kSend:
                return ReceiveFile(path);
            // Run lets only four ids through, so what remains here is RECV.
            default:
                return SendFile(path);
        }
    }

    bool ReadHead(RecordHead* head) {
        char bytes[8];
        if (!reader_.ReadExact(bytes, sizeof(bytes))) {
            return false;
        }
        head->id = LoadLittleEndian32(bytes);
        head->value = LoadLittleEndian32(bytes + 4);
        return true;
    }

    static void AppendHead(std::string& out, std::uint32_t id, std::uint32_t value) {
        AppendLittleEndian32(out, id);
        AppendLittleEndian32(out, value);
    }

    // One 32-bit word each for mode, size and time, in this order. The size is cut to its low 32
    // bits: a file of 5 GiB is reported as 1 GiB.
    static void AppendStatus(std::string& out, const struct stat& status) {
        AppendLittleEndian32(out, status.st_mode);
        AppendLittleEndian32(out, static_cast<std::uint32_t>(status.st_size));
        AppendLittleEndian32(out, static_cast<std::uint32_t>(status.st_mtime));
    }

    // Reports a failure; the session ends after it.
    bool Fail(const std::string& message) {
        std::string record;
        AppendHead(record, kFail, static_cast<std::uint32_t>(message.size()));
        // The result of the write is not needed, since the session ends either way; returning
        // false lets a handler end with "return Fail(...)".
        stream_.Write(record + message);
        return false;
    }

    bool SendStat(const std::string& path) {
        struct stat status {};
        // A path that cannot be read is a normal answer here: its three words are zero, and mode 0
        // tells the host that nothing is there.
        if (files_.Stat(path, &status) != 0) {
            status = {};
        }
        std::string reply;
        AppendLittleEndian32(reply, kStat);
        AppendStatus(reply, status);
        return stream_.Write(reply);
    }

    bool SendList(const std::string& path) {
        std::vector<DirectoryEntry> entries;
        files_.List(path, &entries);  // an unreadable folder lists as empty
        std::string reply;
        for (const DirectoryEntry& entry : entries) {
            AppendLittleEndian32(reply, kDent);
            AppendStatus(reply, entry.status);
            AppendLittleEndian32(reply, static_cast<std::uint32_t>(entry.name.size()));
            reply += entry.name;
        }
        AppendLittleEndian32(reply, kDone);
        // Zeros take the place of mode, size, time and name length, so the closing record is 20
        // bytes long, like a DENT before its name.
        reply.append(16, '\0');
        return stream_.Write(reply);
    }

    bool SendFile(const std::string& path) {
        platform::UniqueFd file;
        if (const int error = files_.OpenForReading(path, &file); error != 0) {
            return Fail("open failed: " + ErrorText(error));
        }
        // Records go out in batches, so that each message to the host is full.
        std::string batch;
        for (;;) {
            const std::size_t start = batch.size();
            // Room for a head and a full record is added first, so the file is read straight to
            // its final place behind the head. The batch is then cut to what arrived: a read of
            // 100 bytes leaves a record of 108. At the end of the file the unused room is dropped
            // again.
            batch.resize(start + 8 + kSyncDataMax);
            const ssize_t got = read(file.get(), batch.data() + start + 8, kSyncDataMax);
            if (got < 0 && errno == EINTR) {
                batch.resize(start);
                continue;
            }
            if (got < 0) {
                return Fail("read failed: " + ErrorText(errno));
            }
            batch.resize(got == 0 ? start : start + 8 + static_cast<std::size_t>(got));
            if (got == 0) {
                break;
            }
            StoreLittleEndian32(batch.data() + start, kData);
            StoreLittleEndian32(batch.data() + start + 4, static_cast<std::uint32_t>(got));
            // A full record takes 65544 bytes, so the batch goes out after 16 of them, with
            // 1048704 bytes.
            if (batch.size() >= kSendBatch) {
                if (!stream_.Write(batch)) {
                    return false;
                }
                batch.clear();
            }
        }
        // An empty file is answered with this record alone.
        AppendHead(batch, kDone, 0);
        return stream_.Write(batch);
    }

    // SEND "path,mode", then DATA records up to DONE.
    bool ReceiveFile(const std::string& description) {
        // The last comma is the separator, so the path may contain commas: "/sdcard/a,b.txt,33188"
        // gives "/sdcard/a,b.txt" and mode 33188, which is octal 0100644. Base 0 below also reads
        // a mode written in octal with a leading 0.
        const std::size_t comma = description.rfind(',');
        if (comma == std::string::npos) {
            return Fail("missing , in SEND");
        }
        const std::string path = description.substr(0, comma);
        const auto mode =
            static_cast<mode_t>(std::strtoul(description.c_str() + comma + 1, nullptr, 0));

        // Holds the first failure until DONE; while it is set, data is read and dropped, and
        // Commit is not called.
        std::string failure;
        NewFile file;
        if (S_ISLNK(mode)) {
            failure = "symbolic links are not accepted";
        } else if (const int error = files_.CreateFile(path, mode, &file); error != 0) {
            failure = "couldn't create file: " + ErrorText(error);
        }
        // The host sends the whole file before it looks for an answer, so the records are
        // read to the end even when the file cannot be written.
        std::string data;
        RecordHead head;
        while (ReadHead(&head)) {
            if (head.id == kDone) {
                if (failure.empty()) {
                    // In the sync protocol the word of DONE is the modification time of the file,
                    // not a length.
                    if (const int error = file.Commit(head.value); error != 0) {
                        failure = "couldn't move file into place: " + ErrorText(error);
                    }
                }
                if (!failure.empty()) {
                    return Fail(failure);
                }
                std::string okay;
                AppendHead(okay, kOkay, 0);
                return stream_.Write(okay);
            }
            // After a wrong id or length the start of the next record is unknown, so the session
            // ends at once instead of reading on to DONE.
            if (head.id != kData || head.value > kSyncDataMax) {
                return Fail(head.id != kData ? "invalid data message" : "oversize data message");
            }
            if (!reader_.ReadExact(head.value, &data)) {
                return false;
            }
            if (failure.empty() && !WriteAll(file.fd(), data)) {
                // errno is turned into text before the file is replaced, since closing the old one
                // may change it. The partial file is given up here, not at DONE.
                failure = "write failed: " + ErrorText(errno);
                file = NewFile();
            }
        }
        // The stream ended before DONE: the file goes out of scope without a Commit, and no answer
        // is sent.
        return false;
    }

    // write may take only part of the bytes: if it takes 40000 of 65536, the next round offers the
    // other 25536. A result of 0 counts as failure, which keeps the loop from running forever.
    static bool WriteAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Replies go through stream_ and input through reader_, both on the same stream. The stream
    // and the file tree must outlive the session.
    Stream& stream_;
    StreamReader reader_;
    const PhoneFiles& files_;
};

}  // namespace

void RunSyncService(Stream& stream, const PhoneFiles& files) {
    SyncSession(stream, files).Run();
}

}  // namespace vexa::phonesim::adb
