/*
 * Turns byte strings into base64 text and back, and reads typed members out of JSON objects. The
 * readers test a value's type before converting it and assign the output only on success, so a
 * failed call leaves the caller's variable as it was. The ReadMember overloads all look up through
 * Member, which presents a missing member as null, so that one type check covers both an absent
 * and a mistyped value.
 */
#include "phonesim/json_fields.h"

#include <array>

namespace vexa::phonesim {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

// The member, or a null value when the object has none (or is not an object).
const Json::Value& Member(const Json::Value& object, const char* name) {
    // Static because a reference to it is returned. The isObject test comes first, as jsoncpp's
    // isMember is not meant for strings, numbers or arrays.
    static const Json::Value kNone;
    return object.isObject() && object.isMember(name) ? object[name] : kNone;
}

}  // namespace

Json::Value BytesToJson(const std::string& bytes) {
    std::string text;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The cast to unsigned keeps bytes from 0x80 up from spreading their sign bit over the
        // group. A lone "M" (0x4D) gives 0x4D0000, whose first two sextets are 19 and 16, hence
        // "TQ==".
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1) {
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        if (left > 2) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

bool BytesFromJson(const Json::Value& value, std::string& bytes) {
    if (!value.isString()) {
        return false;
    }
    const std::string text = value.asString();
    // Empty text passes this test and decodes to no bytes.
    if (text.size() % 4 != 0) {
        return false;
    }
    std::string decoded;
    decoded.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is recognised in the last group only; an '=' anywhere else reaches SextetOf and
        // is refused. "TQ==" has padding 2 and yields one byte, while "TQ=A" counts as padding 1
        // and fails on its third character.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        std::array<int, 4> sextets{};
        for (int k = 0; k < 4 - padding; ++k) {
            sextets[k] = SextetOf(text[i + k]);
            if (sextets[k] < 0) {
                return false;
            }
        }
        const std::uint32_t group =
            sextets[0] << 18 | sextets[1] << 12 | sextets[2] << 6 | sextets[3];
        decoded += static_cast<char>(group >> 16 & 0xFF);
        if (padding < 2) {
            decoded += static_cast<char>(group >> 8 & 0xFF);
        }
        if (padding < 1) {
            decoded += static_cast<char>(group & 0xFF);
        }
    }
    bytes = std::move(decoded);
    return true;
}

bool ReadMember(const Json::Value& object, const char* name, std::int64_t& out) {
    const Json::Value& value = Member(object, name);
    if (!value.isInt64()) {
        return false;
    }
    out = value.asInt64();
    return true;
}

bool ReadMember(const Json::Value& object, const char* name, std::int32_t& out) {
    const Json::Value& value = Member(object, name);
    if (!value.isInt()) {
        return false;
    }
    out = value.asInt();
    return true;
}

bool ReadMember(const Json::Value& object, const char* name, std::uint8_t& out) {
    const Json::Value& value = Member(object, name);
    // -1 fails isUInt and 256 fails the range test, so the cast below loses no bits.
    if (!value.isUInt() || value.asUInt() > 0xFF) {
        return false;
    }
    out = static_cast<std::uint8_t>(value.asUInt());
    return true;
}

bool ReadMember(const Json::Value& object, const char* name, bool& out) {
    const Json::Value& value = Member(object, name);
    if (!value.isBool()) {
        return false;
    }
    out = value.asBool();
    return true;
}

bool ReadMember(const Json::Value& object, const char* name, std::string& out) {
    const Json::Value& value = Member(object, name);
    if (!value.isString()) {
        return false;
    }
    out = value.asString();
    return true;
}

}  // namespace vexa::phonesim
