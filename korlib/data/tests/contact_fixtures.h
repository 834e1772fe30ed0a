// Contacts as the simulated phone holds them, for the record tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "phonesim/modules/contacts_codec.h"

namespace vexa::test {

// A row with the given texts in its numbered columns.
inline phonesim::ContactRow Row(std::int64_t rowId, std::int64_t contactId, std::uint8_t type,
                                std::string label,
                                std::initializer_list<std::pair<int, std::string>> columns) {
    // Columns that the list does not name keep what a new ContactRow holds, which is how the
    // expected rows of the tests stay short.
    phonesim::ContactRow row;
    row.rowId = rowId;
    row.contactId = contactId;
    row.type = type;
    row.label = std::move(label);
    for (const auto& [column, text] : columns) {
        // Column numbers count from 1: the pair {5, "3"} fills data5, which a test that indexes
        // the array directly finds at data[4].
        row.Data(column) = text;
    }
    return row;
}

inline constexpr std::int64_t kStoredContactId = 77;
// As a signed 32-bit number this id would turn into -1294967296, so an id that is cut on its way
// shows up.
inline constexpr std::uint64_t kFriendsGroupId = 3000000000;  // beyond 31 bits
inline constexpr std::uint64_t kFamilyGroupId = 5;

// A stored contact that uses every kind of row, as the phone sends it.
inline phonesim::PhoneContact StoredContact() {
    using namespace phonesim;
    constexpr std::int64_t id = kStoredContactId;
    PhoneContact c;
    c.id = id;
    c.hasPhoto = true;
    c.photoRowId = 900;
    // The length is given because the fifth byte is zero; without it the string would end after
    // four bytes instead of ten.
    c.photo = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    // Column 1 holds the whole name and the others its parts, with the family name U+674E in
    // UTF-8. The PC composes its full name from the parts, so the "Dr." of column 1 does not
    // appear there.
    c.Rows(kRowName) = {Row(101, id, 1, "",
                            {{1, "Dr. Ann Q \xE6\x9D\x8E, Jr."},
                             {2, "Ann"},
                             {3, "\xE6\x9D\x8E"},
                             {4, "Dr."},
                             {5, "Q"},
                             {6, "Jr."},
                             {7, "AN"},
                             {8, "K"},
                             {9, "LI"}})};
    c.Rows(kRowNickname) = {Row(102, id, 1, "", {{1, "Annie"}})};
    // Row 12 has the custom type 0 with its own label, and a second column that must survive a
    // read and a write although the tests reach it through no getter.
    c.Rows(kRowPhone) = {Row(11, id, 2, "", {{1, "+8613800138000"}}),
                         Row(12, id, 0, "Boat", {{1, "555*1#"}, {2, "extra column"}}),
                         Row(13, id, 3, "", {{1, "010-12345678"}})};
    c.Rows(kRowEmail) = {Row(21, id, 2, "", {{1, "ann@example.org"}})};
    // The protocol is the text "3" in column 5, which reads as im_skype; the type byte beside it
    // does not decide it.
    c.Rows(kRowIm) = {Row(31, id, 3, "", {{1, "ann.skype"}, {5, "3"}})};
    c.Rows(kRowAddress) = {Row(41, id, 1, "",
                               {{1, "1 Main St, Springfield"},
                                {4, "1 Main St"},
                                {7, "Springfield"},
                                {8, "IL"},
                                {9, "62701"},
                                {10, "USA"}})};
    c.Rows(kRowOrganisation) = {Row(51, id, 1, "", {{1, "Vexa"}, {4, "Engineer"}, {5, "R&D"}})};
    c.Rows(kRowWeb) = {Row(61, id, 1, "", {{1, "https://ann.example.org"}})};
    c.Rows(kRowMembership) = {Row(71, id, 0, "", {{1, std::to_string(kFriendsGroupId)}}),
                              Row(72, id, 0, "", {{1, std::to_string(kFamilyGroupId)}})};
    c.ring = "/sdcard/Ringtones/ann.ogg";
    c.favourite = 1;
    c.storage = 1;
    c.voiceMail = 1;
    // The second note has no text at all and still counts as a note after a read.
    c.Rows(kRowNote) = {Row(81, id, 0, "", {{1, "likes tea"}}), Row(82, id, 0, "", {})};
    c.Rows(kRowEvent) = {Row(91, id, 3, "", {{1, "1990-01-02"}, {2, "3"}})};
    return c;
}

}  // namespace vexa::test
