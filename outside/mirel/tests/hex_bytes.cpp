/*
 * Turns hexadecimal text into bytes and bytes into such text; malformed text throws, so a typo in
 * a test can't pass as a shorter message.
 */
#include "outside/mirel/tests/hex_bytes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace mirel::test {

std::string Hex(std::string_view text) {
    std::string bytes;
    // The first digit of a pair, or -1 when none waits: "8C" stores 8, then adds 8 * 16 + 12 =
    // 140.
    int high = -1;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            throw std::invalid_argument("not a hex digit");
        }
        const int value = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hex digits");
    }
    return bytes;
}

std::string ToHex(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // Two digits, a space and the NUL fill it exactly.
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

}  // namespace mirel::test
