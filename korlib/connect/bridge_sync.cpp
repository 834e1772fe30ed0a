// File transfer over the bridge's sync service: records of a four-letter id and a 32-bit
// little-endian word, some followed by data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/partial_file.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace {

// DATA records gathered into one send while pushing.
constexpr std::size_t kPushBatchPieces = 16;

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void AppendRecordHead(std::string& out, const char (&id)[5], std::uint32_t value) {
    out.append(id, 4);
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

}  // namespace

bool BridgeSocket::SendSyncRecord(const char (&id)[5], std::uint32_t value, std::string_view data) {
    std::string record;
    record.reserve(8 + data.size());
    AppendRecordHead(record, id, value);
    record.append(data);
    return SendBytes(record.data(), record.size());
}

bool BridgeSocket::OpenSync(const std::wstring& serial) {
    return HostTransportRequest(serial) && SendRequest(L"sync:") && ReceiveOkay();
}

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
    SendSyncRecord("QUIT", 0);
}

bool BridgeSocket::FileExists(const std::wstring& serial, const std::wstring& phonePath) {
    std::uint32_t mode = 0;
    std::uint32_t size = 0;
    if (!OpenSync(serial) || !Stat(vexa::text::WideToUtf8(phonePath), &mode, &size)) {
        return false;
    }
    Quit();
    return mode != 0;
}

bool BridgeSocket::PushFile(void* user, ProgressCallback callback, const std::wstring& serial,
                            const std::wstring& localPath, const std::wstring& phonePath,
                            std::uint32_t mode) {
    const std::string phone = vexa::text::WideToUtf8(phonePath);
    std::uint32_t existingMode = 0;
    std::uint32_t existingSize = 0;
    if (!OpenSync(serial) || !Stat(phone, &existingMode, &existingSize)) {
        return false;
    }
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
    const std::string target = phone + "," + std::to_string(mode);
    if (!SendSyncRecord("SEND", static_cast<std::uint32_t>(target.size()), target)) {
        return false;
    }

    // Leaving without DONE drops the connection, so the phone discards the partial file.
    const auto abandon = [this] {
        Close();
        return false;
    };
    const std::int64_t total = status.st_size;
    std::int64_t done = 0;
    std::string batch;
    batch.reserve(kPushBatchPieces * (8 + kSyncSendPiece));
    char piece[kSyncSendPiece];
    for (;;) {
        const ssize_t got = read(file.get(), piece, sizeof(piece));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            LOG_Error("[BridgeSocket] read of %s failed(%d).%s:%d", local.c_str(), errno, __FILE__,
                      __LINE__);
            return abandon();
        }
        const bool atEnd = got == 0;
        if (!atEnd) {
            AppendRecordHead(batch, "DATA", static_cast<std::uint32_t>(got));
            batch.append(piece, static_cast<std::size_t>(got));
            done += got;
            if (callback && !callback(total, done, user)) {
                korSetLastError(err_user_cancelled);
                return abandon();
            }
        }
        if ((atEnd || batch.size() >= kPushBatchPieces * (8 + kSyncSendPiece)) && !batch.empty()) {
            if (!SendBytes(batch.data(), batch.size())) {
                return abandon();
            }
            batch.clear();
        }
        if (atEnd) {
            break;
        }
    }
    file.Close();

    unsigned char answer[8];
    if (!SendSyncRecord("DONE", static_cast<std::uint32_t>(std::time(nullptr))) ||
        !ReceiveData(sizeof(answer), answer)) {
        return false;
    }
    if (std::memcmp(answer, "OKAY", 4) != 0) {
        std::string message(std::min<std::uint32_t>(LittleEndian32(answer + 4), 1024), '\0');
        ReceiveData(message.size(), message.data());
        LOG_Error("[BridgeSocket] push to %s refused: %s.%s:%d", phone.c_str(), message.c_str(),
                  __FILE__, __LINE__);
        return false;
    }
    Quit();
    return true;
}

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
    if (size == 0) {
        Quit();
        return file.Commit();
    }
    if (!SendSyncRecord("RECV", static_cast<std::uint32_t>(phone.size()), phone)) {
        return false;
    }
    const auto fail = [this] {
        Quit();
        Close();
        return false;
    };
    const std::int64_t total = size;
    std::int64_t done = 0;
    std::string data;
    for (;;) {
        unsigned char head[8];
        if (!ReceiveData(sizeof(head), head)) {
            return fail();
        }
        const std::uint32_t length = LittleEndian32(head + 4);
        if (std::memcmp(head, "DONE", 4) == 0) {
            Quit();
            if (!file.Commit()) {
                LOG_Error("[BridgeSocket] cannot replace %s(%d).%s:%d", local.c_str(), errno,
                          __FILE__, __LINE__);
                return false;
            }
            return true;
        }
        if (std::memcmp(head, "DATA", 4) != 0 || length > kSyncReceiveMax) {
            LOG_Error("[BridgeSocket] pull of %s ended by a %.4s record of %u bytes.%s:%d",
                      phone.c_str(), reinterpret_cast<const char*>(head), length, __FILE__,
                      __LINE__);
            return fail();
        }
        data.resize(length);
        if (!ReceiveData(length, data.data())) {
            return fail();
        }
        if (!file.Write(data.data(), length)) {
            LOG_Error("[BridgeSocket] write to %s failed(%d).%s:%d", local.c_str(), errno, __FILE__,
                      __LINE__);
            return fail();
        }
        done += length;
        if (callback && !callback(total, done, user)) {
            korSetLastError(err_user_cancelled);
            return fail();
        }
    }
}
