// The storage figures that decide where Instorix installs a package, asked of the phone's
// companion through the forwarded phone channel: one connection per question, a bare
// request header of the system module, a reply read up to the length its header announces.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "apktool/core/install_command.h"
#include "platform/base/socket_endpoint.h"

enum class StorageKind : std::uint8_t {
    kPhoneStorage = 12,
    kSdCard = 13,
    kDataPartition = 53,
};

// The storage's state, or nothing when the phone did not answer in time or answered
// something else. Each read waits at most 5 s, the whole question at most 20 s.
std::optional<StorageState> QueryStorage(const vexa::platform::SocketEndpoint& phoneChannel,
                                         StorageKind kind);

// The reply body of one storage question, as the record encoding gives it. Nothing when
// it is cut short.
std::optional<StorageState> ParseStorageReply(StorageKind kind, std::uint8_t status,
                                              std::string_view body);

// A figure as the phone writes it: decimal text; empty, negative or unreadable gives 0.
std::uint64_t StorageFigure(std::string_view text);
