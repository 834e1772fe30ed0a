// The typed value that the compiled formats store for an attribute or a resource entry.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::apsis {

enum ValueType : std::uint8_t {
    kValueNull = 0x00,
    kValueReference = 0x01,
    kValueAttribute = 0x02,
    kValueString = 0x03,  // data: index into the string pool of the value's document
    kValueFloat = 0x04,
    kValueIntDec = 0x10,
    kValueIntHex = 0x11,
    kValueBoolean = 0x12,
};

// A stored value is eight bytes: size (16 bits), zero, type, data (32 bits).
constexpr std::size_t kTypedValueSize = 8;

struct TypedValue {
    std::uint8_t type = kValueNull;
    std::uint32_t data = 0;
};

}  // namespace vexa::apsis
