/*
 * Converts message headers to and from their wire form. EncodeHeader builds one from a command and
 * its data, and DecodeHeader takes one apart and rejects malformed ones. DecodeHeader does not
 * verify the checksum, since it sees only the header; its caller does that with DataChecksum once
 * the data is there.
 */
#include "phonesim/adb/adb_message.h"

#include "phonesim/adb/byte_order.h"

namespace vexa::phonesim::adb {

std::uint32_t DataChecksum(std::string_view data) {
    std::uint32_t sum = 0;
    // Unsigned, so that bytes from 0x80 up are not sign-extended: 0x80 and 0x01 sum to 129.
    for (unsigned char byte : data) {
        sum += byte;
    }
    return sum;
}

std::array<char, kHeaderSize> EncodeHeader(Command command, std::uint32_t arg0, std::uint32_t arg1,
                                           std::string_view data, bool withChecksum) {
    const auto code = static_cast<std::uint32_t>(command);
    std::array<char, kHeaderSize> header{};
    StoreLittleEndian32(&header[0], code);
    StoreLittleEndian32(&header[4], arg0);
    StoreLittleEndian32(&header[8], arg1);
    StoreLittleEndian32(&header[12], static_cast<std::uint32_t>(data.size()));
    StoreLittleEndian32(&header[16], withChecksum ? DataChecksum(data) : 0);
    // The magic is the command with every bit flipped: OKAY, 0x59414b4f, gives 0xa6beb4b0.
    StoreLittleEndian32(&header[20], code ^ 0xffffffffu);
    return header;
}

std::optional<MessageHeader> DecodeHeader(const char* bytes, std::uint32_t maxData) {
    MessageHeader header;
    header.command = LoadLittleEndian32(bytes);
    header.arg0 = LoadLittleEndian32(bytes + 4);
    header.arg1 = LoadLittleEndian32(bytes + 8);
    header.dataLength = LoadLittleEndian32(bytes + 12);
    header.dataCheck = LoadLittleEndian32(bytes + 16);
    header.magic = LoadLittleEndian32(bytes + 20);
    // Bounds the length before a caller sizes a buffer by it; exactly maxData still passes.
    if (header.magic != (header.command ^ 0xffffffffu) || header.dataLength > maxData) {
        return std::nullopt;
    }
    switch (static_cast<Command>(header.command)) {
        case Command::Connect:
        case Command::Auth:
        case Command::Open:
        case Command::Okay:
        case Command::Close:
        case Command::Write:
            return header;
    }
    return std::nullopt;
}

std::string CommandName(std::uint32_t command) {
    std::string name(4, '\0');
    StoreLittleEndian32(name.data(), command);
    for (char& c : name) {
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test,
        // otherwise by the second.
        if (c < 0x20 || c > 0x7e) {
            c = '?';
        }
    }
    return name;
}

}  // namespace vexa::phonesim::adb
