// The simulated phone's own encoder and decoder of contact and group records, written on
// the phone's wire codec and kept apart from the device library's, so that each checks the
// other. A contact is a set of data rows grouped by category, as the phone's contact store
// keeps them; the simulator does not interpret the rows beyond what the records need.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

// Category codes of the contact record's blocks.
enum ContactRowKind : std::uint8_t {
    kRowName = 1,
    kRowNickname = 2,
    kRowPhone = 3,
    kRowEmail = 4,
    kRowIm = 5,
    kRowAddress = 6,
    kRowOrganisation = 7,
    kRowWeb = 8,
    kRowMembership = 9,
    kRowNote = 10,
    kRowEvent = 11,
};
inline constexpr int kContactRowKinds = 11;
inline constexpr int kContactRowColumns = 15;

struct ContactRow {
    std::int64_t rowId = 0;
    std::int64_t contactId = 0;
    std::uint8_t type = 0;
    std::string label;                                   // UTF-8
    std::array<std::string, kContactRowColumns> data{};  // data1 ... data15, UTF-8

    // Columns numbered from 1, as the phone names them.
    std::string& Data(int column) { return data[column - 1]; }
    const std::string& Data(int column) const { return data[column - 1]; }

    bool operator==(const ContactRow&) const = default;
};

struct PhoneContact {
    std::int64_t id = 0;
    bool hasPhoto = false;
    std::int64_t photoRowId = 0;
    std::string photo;
    std::array<std::vector<ContactRow>, kContactRowKinds> rows{};  // by kind, from kRowName
    std::string ring;
    std::uint8_t favourite = 0;
    std::uint8_t storage = 0;
    std::uint8_t voiceMail = 0;

    std::vector<ContactRow>& Rows(ContactRowKind kind) { return rows[kind - 1]; }
    const std::vector<ContactRow>& Rows(ContactRowKind kind) const { return rows[kind - 1]; }

    bool operator==(const PhoneContact&) const = default;
};

// The full record: id, the marker 12, the photo, blocks 1 to 9, ring and flags, blocks 10
// and 11.
std::string EncodeFullContact(const PhoneContact& contact);
// The short record of the contact list: id, the name, phone and membership blocks,
// favourite and storage.
std::string EncodeShortContact(const PhoneContact& contact);
// False on a wrong marker or block code or when the record breaks off.
bool DecodeFullContact(WireReader& reader, PhoneContact& contact);

struct PhoneGroup {
    std::int64_t id = 0;
    std::string icon;
    std::string name;  // UTF-8
    bool builtIn = false;

    bool operator==(const PhoneGroup&) const = default;
};

// The group record as the phone writes it, with the built-in flag at its end.
std::string EncodePhoneGroup(const PhoneGroup& group);
// The group record as the PC writes it (no built-in flag); false when it breaks off.
bool DecodePcGroup(WireReader& reader, PhoneGroup& group);

}  // namespace vexa::phonesim
