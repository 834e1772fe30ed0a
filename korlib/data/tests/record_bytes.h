// What a data object writes, as bytes and as the phone simulator reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/package_stream.h"
#include "phonesim/modules/contacts_codec.h"

namespace vexa::test {

template <typename Object>
std::string SerializedBytes(Object& object) {
    CPackageStream stream;
    const std::uint32_t written = object.Serialize(&stream);
    EXPECT_EQ(written, stream.GetLength());
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

// A stream positioned at the start of the bytes.
inline void Fill(CPackageStream& stream, const std::string& bytes) {
    stream.Write(bytes.data(), bytes.size());
    stream.SeekToBegin();
}

// The full record as the simulated phone decodes it; the record must decode whole.
template <typename Contact>
phonesim::PhoneContact DecodedByPhone(Contact& contact) {
    const std::string bytes = SerializedBytes(contact);
    phonesim::WireReader reader(bytes);
    phonesim::PhoneContact decoded;
    EXPECT_TRUE(phonesim::DecodeFullContact(reader, decoded));
    EXPECT_TRUE(reader.AtEnd());
    return decoded;
}

}  // namespace vexa::test
