// File transfer over the bridge's sync service: records of a four-letter id and a 32-bit
// little-endian word, some followed by data.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/partial_file.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace {

// Pieces read from the file with one call and sent with one call while pushing: the wire
// keeps its records of 4096 bytes, the PC makes few system calls for them.
constexpr std::size_t kPushBlockPieces = 256;
constexpr std::size_t kRecordHeadBytes = 8;
// What a pull receives with one call at most.
constexpr std::size_t kPullReceiveBytes = 512 * 1024;

// Widens each byte to 32 bits before shifting, so a top byte of 0x80 or more never lands in the
// sign bit of an int. The bytes 00 10 00 00 give 0x1000, which is 4096.
std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Copies four letters and leaves out the terminator that makes the id five characters long. The
// word is written byte by byte, lowest first, so the result does not depend on the byte order of
// the PC. The caller provides eight writable bytes at out.
void PutRecordHead(char* out, const char (&id)[5], std::uint32_t value) {
    std::memcpy(out, id, 4);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void AppendRecordHead(std::string& out, const char (&id)[5], std::uint32_t value) {
    char head[kRecordHeadBytes];
    PutRecordHead(head, id, value);
    out.append(head, sizeof head);
}

// Reads up to kPushBlockPieces pieces of the file straight into their places in the block,
// each behind room for its record head; the bytes read, 0 at the end, -1 on failure.
ssize_t ReadPushBlock(int file, std::vector<char>& block) {
    // Each slot is 4104 bytes, 8 for the head and 4096 for data, so piece 2 starts at byte 8216 of
    // the block. The heads are filled in afterwards, once the number of bytes read is known. The
    // block must hold all 256 slots, because readv may fill every one of them.
    iovec pieces[kPushBlockPieces];
    for (std::size_t i = 0; i < kPushBlockPieces; ++i) {
        pieces[i].iov_base =
            block.data() + i * (kRecordHeadBytes + kSyncSendPiece) + kRecordHeadBytes;
        pieces[i].iov_len = kSyncSendPiece;
    }
    for (;;) {
        const ssize_t got = readv(file, pieces, static_cast<int>(kPushBlockPieces));
        // Only a read interrupted by a signal is repeated. Any other failure returns with errno
        // still set for the caller's log line.
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace

// Builds head and data in one buffer so that both leave with a single SendBytes call. The value is
// sent as given and not checked against data: for STAT, RECV and SEND the caller must pass the
// byte length of the data, while DONE carries a time and QUIT a 0.
bool BridgeSocket::SendSyncRecord(const char (&id)[5], std::uint32_t value, std::string_view data) {
    std::string record;
    record.reserve(8 + data.size());
    AppendRecordHead(record, id, value);
    record.append(data);
    return SendBytes(record.data(), record.size());
}

// The order is fixed: the transport request picks the phone, and only then can "sync:" reach the
// service on it. After the "OKAY" the connection carries sync records instead of host requests, so
// one object cannot go back to a host request.
bool BridgeSocket::OpenSync(const std::wstring& serial) {
    return HostTransportRequest(serial) && SendRequest(L"sync:") && ReceiveOkay();
}

// The length sent is that of the UTF-8 path, in bytes. The reply is always 16 bytes: id, mode,
// size and modification time, the last of which is read to keep the stream in step but not handed
// out. Mode and size are written only on success, and a path that names nothing shows as mode 0 in
// a successful reply.
bool BridgeSocket::Stat(const std::string& phonePath, std::uint32_t* mode, std::uint32_t* size) {
    unsigned char reply[16];
    if (!SendSyncRecord("STAT", static_cast<std::uint32_t>(phonePath.size()), phonePath) ||
        !ReceiveData(sizeof(reply), reply)) {
        return false;
    }
    if (std::memcmp(reply, "STAT", 4) != 0) {
        LOG_Error("[BridgeSocket] STAT answered by another record.%s:%d", __FILE__, __LINE__);
        return false;
    }
    *mode = LittleEndian32(reply + 4);
    *size = LittleEndian32(reply + 8);
    return true;
}

void BridgeSocket::Quit() {
    // No answer is awaited and a failed send is ignored, because the outcome of the operation is
    // settled by the time this is called.
    SendSyncRecord("QUIT", 0);
}

// False also covers a bridge that failed, so a caller cannot take it as proof that the path is
// free.
bool BridgeSocket::FileExists(const std::wstring& serial, const std::wstring& phonePath) {
    std::uint32_t mode = 0;
    std::uint32_t size = 0;
    if (!OpenSync(serial) || !Stat(vexa::text::WideToUtf8(phonePath), &mode, &size)) {
        return false;
    }
    Quit();
    return mode != 0;
}

// Runs in one sync session: STAT to look at the target, SEND with path and mode, DATA records
// until the local file ends, then DONE and the phone's verdict. Exits before SEND say QUIT. Once
// SEND is out, a failed read, a failed send or a cancel must close the connection instead, since
// an orderly end could leave a cut file in place.
bool BridgeSocket::PushFile(void* user, ProgressCallback callback, const std::wstring& serial,
                            const std::wstring& localPath, const std::wstring& phonePath,
                            std::uint32_t mode) {
    const std::string phone = vexa::text::WideToUtf8(phonePath);
    std::uint32_t existingMode = 0;
    std::uint32_t existingSize = 0;
    if (!OpenSync(serial) || !Stat(phone, &existingMode, &existingSize)) {
        return false;
    }
    // Looks at the size alone, so a missing file and an empty one both let the push go on.
    if (existingSize != 0) {
        LOG_Error("[BridgeSocket] %s exists on the phone already.%s:%d", phone.c_str(), __FILE__,
                  __LINE__);
        Quit();
        return false;
    }
    const std::string local = vexa::text::WideToUtf8(localPath);
    vexa::platform::UniqueFd file(open(local.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.valid() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        LOG_Error("[BridgeSocket] cannot read %s(%d).%s:%d", local.c_str(), errno, __FILE__,
                  __LINE__);
        Quit();
        korSetLastError(err_file_open_failed);
        return false;
    }
    // The mode follows the path as a decimal number: 0100666 becomes ",33206" and 0100644 becomes
    // ",33188".
    const std::string target = phone + "," + std::to_string(mode);
    if (!SendSyncRecord("SEND", static_cast<std::uint32_t>(target.size()), target)) {
        return false;
    }

    // Leaving without DONE drops the connection, so the phone discards the partial file.
    const auto abandon = [this] {
        Close();
        return false;
    };
    // The total is the size when the file was opened, while the loop below reads to the end of the
    // file. If the file grows meanwhile, done can pass total in the callback.
    const std::int64_t total = status.st_size;
    std::int64_t done = 0;
    std::vector<char> block(kPushBlockPieces * (kRecordHeadBytes + kSyncSendPiece));
    for (;;) {
        const ssize_t got = ReadPushBlock(file.get(), block);
        if (got < 0) {
            LOG_Error("[BridgeSocket] read of %s failed(%d).%s:%d", local.c_str(), errno, __FILE__,
                      __LINE__);
            return abandon();
        }
        if (got == 0) {
            break;
        }
        // The pieces read are 4096 bytes each but the last, which a short read may cut.
        std::size_t left = static_cast<std::size_t>(got);
        std::size_t blockBytes = 0;
        // Puts a head in front of each piece where it already lies, so no data is copied. A read
        // of 10000 bytes gives records of 4096, 4096 and 1808 bytes, and blockBytes ends at 2 *
        // 4104 + 8 + 1808 = 10024. Only the last record may be short, otherwise a gap of unused
        // bytes would go out between two records.
        for (char* record = block.data(); left > 0; record += kRecordHeadBytes + kSyncSendPiece) {
            const std::size_t piece = std::min(left, kSyncSendPiece);
            PutRecordHead(record, "DATA", static_cast<std::uint32_t>(piece));
            left -= piece;
            blockBytes = static_cast<std::size_t>(record - block.data()) + kRecordHeadBytes + piece;
            done += static_cast<std::int64_t>(piece);
            // The callback runs before the block is sent, so done can be up to 1 MiB ahead of the
            // wire. A cancel here drops the whole block, including pieces already reported.
            if (callback && !callback(total, done, user)) {
                korSetLastError(err_user_cancelled);
                return abandon();
            }
        }
        if (!SendBytes(block.data(), blockBytes)) {
            return abandon();
        }
    }
    file.Close();

    unsigned char answer[8];
    // The word of DONE is the modification time the phone gives the file, in seconds, and not a
    // length. The push counts as done only after the answer to this record.
    if (!SendSyncRecord("DONE", static_cast<std::uint32_t>(std::time(nullptr))) ||
        !ReceiveData(sizeof(answer), answer)) {
        return false;
    }
    if (std::memcmp(answer, "OKAY", 4) != 0) {
        // The length comes from the other end, so it is capped at 1024 bytes before memory is
        // taken for it. A longer message is cut in the log. Whether the text arrives does not
        // matter, as the push has failed either way.
        std::string message(std::min<std::uint32_t>(LittleEndian32(answer + 4), 1024), '\0');
        ReceiveData(message.size(), message.data());
        LOG_Error("[BridgeSocket] push to %s refused: %s.%s:%d", phone.c_str(), message.c_str(),
                  __FILE__, __LINE__);
        return false;
    }
    Quit();
    return true;
}

// Asks for the file with STAT and RECV, then alternates between filling a buffer and writing out
// the DATA records that lie whole in it, until DONE. The bytes go to a PartialFile, and only
// Commit puts them in place of the local file, so each return before it leaves that file as it
// was.
bool BridgeSocket::PullFile(void* user, const std::wstring& serial, const std::wstring& localPath,
                            const std::wstring& phonePath, ProgressCallback callback) {
    const std::string phone = vexa::text::WideToUtf8(phonePath);
    std::uint32_t mode = 0;
    std::uint32_t size = 0;
    if (!OpenSync(serial) || !Stat(phone, &mode, &size)) {
        return false;
    }
    if (mode == 0) {
        LOG_Error("[BridgeSocket] %s not found on the phone.%s:%d", phone.c_str(), __FILE__,
                  __LINE__);
        Quit();
        return false;
    }
    const std::string local = vexa::text::WideToUtf8(localPath);
    PartialFile file(local);
    if (!file.Create()) {
        LOG_Error("[BridgeSocket] cannot create %s(%d).%s:%d", local.c_str(), errno, __FILE__,
                  __LINE__);
        Quit();
        return false;
    }
    // An empty phone file needs no RECV: the freshly created partial file is committed as it is.
    if (size == 0) {
        Quit();
        return file.Commit();
    }
    if (!SendSyncRecord("RECV", static_cast<std::uint32_t>(phone.size()), phone)) {
        return false;
    }
    // The phone may still be sending records at this point, so the stream cannot serve another
    // exchange and the connection is closed after QUIT.
    const auto fail = [this] {
        Quit();
        Close();
        return false;
    };
    const std::int64_t total = size;
    std::int64_t done = 0;
    // Records are taken out of large receives; the data of those received whole is written
    // straight from the receive buffer with one call.
    std::vector<char> received(kPullReceiveBytes);
    std::size_t begin = 0;
    std::size_t end = 0;
    // Makes sure that at least the wanted bytes lie between begin and end, receiving more if
    // needed. It may move the buffered bytes, so pointers into the buffer, including those in
    // spans, are invalid after a call. Callers ask for 65544 bytes at most, a head and the largest
    // record.
    const auto have = [&](std::size_t wanted) {
        // What is left moves to the front while it is short (never more than one record),
        // so that every receive has room for a record or more.
        if (begin > 0 && received.size() - end < kRecordHeadBytes + kSyncReceiveMax) {
            std::memmove(received.data(), received.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        while (end - begin < wanted) {
            const long got = ReceiveSome(received.data() + end, received.size() - end);
            // A stream that ends is as bad as an error here, because a record is still owed.
            if (got <= 0) {
                korSetLastError(err_socket_receive_failed);
                return false;
            }
            end += static_cast<std::size_t>(got);
        }
        return true;
    };
    std::vector<iovec> spans;
    for (;;) {
        if (!have(kRecordHeadBytes)) {
            return fail();
        }
        // Every record that lies whole in the buffer; the one cut by its end waits for more.
        bool finished = false;
        spans.clear();
        while (end - begin >= kRecordHeadBytes) {
            const auto* head = reinterpret_cast<const unsigned char*>(received.data() + begin);
            const std::uint32_t length = LittleEndian32(head + 4);
            // DONE is tested before the length check because its word does not announce data to
            // wait for.
            if (std::memcmp(head, "DONE", 4) == 0) {
                finished = true;
                break;
            }
            // A FAIL record from the phone ends the pull here too. The limit on length also
            // guarantees that a whole record fits into the buffer, on which the waiting below
            // relies.
            if (std::memcmp(head, "DATA", 4) != 0 || length > kSyncReceiveMax) {
                LOG_Error("[BridgeSocket] pull of %s ended by a %.4s record of %u bytes.%s:%d",
                          phone.c_str(), reinterpret_cast<const char*>(head), length, __FILE__,
                          __LINE__);
                return fail();
            }
            // Stops without moving begin, so the head is read again once the rest has arrived.
            if (end - begin < kRecordHeadBytes + length) {
                break;
            }
            spans.push_back({received.data() + begin + kRecordHeadBytes, length});
            begin += kRecordHeadBytes + length;
            done += length;
            if (callback && !callback(total, done, user)) {
                korSetLastError(err_user_cancelled);
                return fail();
            }
        }
        // Must come before the next call of have, which may move or overwrite the bytes the spans
        // point to.
        if (!file.WriteSpans(spans.data(), static_cast<int>(spans.size()))) {
            LOG_Error("[BridgeSocket] write to %s failed(%d).%s:%d", local.c_str(), errno, __FILE__,
                      __LINE__);
            return fail();
        }
        if (finished) {
            Quit();
            if (!file.Commit()) {
                LOG_Error("[BridgeSocket] cannot replace %s(%d).%s:%d", local.c_str(), errno,
                          __FILE__, __LINE__);
                return false;
            }
            return true;
        }
        // The inner loop has already checked this head, so it is a DATA record of acceptable
        // length. With fewer than eight bytes left, the wait at the top of the loop completes the
        // head instead.
        if (end - begin >= kRecordHeadBytes) {
            // A record cut by the end of the buffer: its whole length is waited for.
            const std::uint32_t length =
                LittleEndian32(reinterpret_cast<const unsigned char*>(received.data() + begin) + 4);
            if (!have(kRecordHeadBytes + length)) {
                return fail();
            }
        }
    }
}
