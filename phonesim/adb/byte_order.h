// Little-endian 32-bit words, as the debug bridge's messages and sync records carry them.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::phonesim::adb {

inline void StoreLittleEndian32(char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

inline std::uint32_t LoadLittleEndian32(const char* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    }
    return value;
}

inline void AppendLittleEndian32(std::string& out, std::uint32_t value) {
    char word[4];
    StoreLittleEndian32(word, value);
    out.append(word, 4);
}

}  // namespace vexa::phonesim::adb
