/*
 * Decodes Base64 text by dropping characters outside the alphabet, turning each four symbols into
 * three bytes and trimming what the padding added. The string variant turns a failure into an
 * empty text and stops at the first null byte.
 */
#include "store/base64.h"

#include <array>

namespace vexa::tivola {
namespace {

constexpr int kNotSymbol = -1;

constexpr std::array<int, 256> MakeSymbolValues() {
    std::array<int, 256> values{};
    for (int& value : values) {
        value = kNotSymbol;
    }
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = i;
    }
    // Padding counts as zero bits, so it passes the filter and fills its group.
    values['='] = 0;
    return values;
}

constexpr std::array<int, 256> kSymbolValues = MakeSymbolValues();

}  // namespace

std::optional<std::string> Base64Decode(std::string_view text) {
    std::string symbols;
    symbols.reserve(text.size());
    for (const char c : text) {
        if (kSymbolValues[static_cast<unsigned char>(c)] != kNotSymbol) {
            symbols += c;
        }
    }
    // Ruling out an empty input also keeps size() - 4 below from wrapping around.
    if (symbols.empty() || symbols.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    for (std::size_t i = 0; i < symbols.size(); i += 4) {
        unsigned group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            group = group << 6 | static_cast<unsigned>(
                                     kSymbolValues[static_cast<unsigned char>(symbols[i + j])]);
        }
        // "TWFu" has the values 19, 22, 5 and 46, which give the bytes of "Man".
        bytes += static_cast<char>(group >> 16 & 0xFF);
        bytes += static_cast<char>(group >> 8 & 0xFF);
        bytes += static_cast<char>(group & 0xFF);
    }
    const std::size_t last = symbols.size() - 4;
    // "TQ==" decodes to "M" and two zero bytes, which are cut here; "TWE=" loses one.
    if (symbols[last + 2] == '=') {
        bytes.resize(bytes.size() - 2);
    } else if (symbols[last + 3] == '=') {
        bytes.resize(bytes.size() - 1);
    }
    return bytes;
}

std::string Base64DecodeToString(std::string_view text) {
    std::string bytes = Base64Decode(text).value_or(std::string());
    return bytes.substr(0, bytes.find('\0'));
}

}  // namespace vexa::tivola
