/*
 * Turns contacts and groups into wire records and back. A contact record is built from blocks, one
 * per row kind, each made of a kind code, a row count and the rows; the Put and Take helpers
 * handle the same fields in the same order and must change together. The decoders stop at the
 * first mismatch or short read and return false, with the output possibly partly filled.
 */
#include "phonesim/modules/contacts_codec.h"

namespace vexa::phonesim {
namespace {

constexpr std::uint8_t kFullRecordMarker = 12;

// No column count is written, so all 15 data texts go out even when empty. A row without any text
// takes 8 + 8 + 1 + 4 + 15 * 4 = 81 bytes.
void PutRow(WireWriter& out, const ContactRow& row) {
    out.Int64(row.rowId).Int64(row.contactId).Byte(row.type).Text(row.label);
    for (const std::string& text : row.data) {
        out.Text(text);
    }
}

// A kind without rows still writes its code and a count of 0, since TakeBlock expects the block in
// its place.
void PutBlock(WireWriter& out, const PhoneContact& contact, ContactRowKind kind) {
    const std::vector<ContactRow>& rows = contact.Rows(kind);
    out.Byte(kind).Int32(static_cast<std::int32_t>(rows.size()));
    for (const ContactRow& row : rows) {
        PutRow(out, row);
    }
}

bool TakeRow(WireReader& in, ContactRow& row) {
    if (!in.Int64(row.rowId) || !in.Int64(row.contactId) || !in.Byte(row.type) ||
        !in.Text(row.label)) {
        return false;
    }
    for (std::string& text : row.data) {
        if (!in.Text(text)) {
            return false;
        }
    }
    return true;
}

bool TakeBlock(WireReader& in, PhoneContact& contact, ContactRowKind kind) {
    std::uint8_t code = 0;
    std::int32_t count = 0;
    if (!in.Byte(code) || code != kind || !in.Int32(count) || count < 0) {
        return false;
    }
    std::vector<ContactRow>& rows = contact.Rows(kind);
    rows.clear();
    // The list grows as rows are read instead of being sized from count, so a count larger than
    // the data ends in false at the first row that can't be read.
    for (std::int32_t i = 0; i < count; ++i) {
        ContactRow row;
        if (!TakeRow(in, row)) {
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

}  // namespace

std::string EncodeFullContact(const PhoneContact& contact) {
    WireWriter out;
    out.Int64(contact.id).Byte(kFullRecordMarker).Int32(contact.hasPhoto ? 1 : 0);
    // The flag just written tells the decoder whether to expect these two fields.
    if (contact.hasPhoto) {
        out.Int64(contact.photoRowId).Block(contact.photo);
    }
    // Relies on kinds 1 to 9 being consecutive values; notes and events, 10 and 11, must follow
    // the flags.
    for (int kind = kRowName; kind <= kRowMembership; ++kind) {
        PutBlock(out, contact, static_cast<ContactRowKind>(kind));
    }
    out.Text(contact.ring).Byte(contact.favourite).Byte(contact.storage).Byte(contact.voiceMail);
    PutBlock(out, contact, kRowNote);
    PutBlock(out, contact, kRowEvent);
    return out.Take();
}

std::string EncodeShortContact(const PhoneContact& contact) {
    WireWriter out;
    out.Int64(contact.id);
    PutBlock(out, contact, kRowName);
    PutBlock(out, contact, kRowPhone);
    PutBlock(out, contact, kRowMembership);
    out.Byte(contact.favourite).Byte(contact.storage);
    return out.Take();
}

bool DecodeFullContact(WireReader& in, PhoneContact& contact) {
    // Clears what a reused object held, since the photo fields are not read when the flag is 0.
    contact = PhoneContact{};
    std::uint8_t marker = 0;
    std::int32_t photoFlag = 0;
    if (!in.Int64(contact.id) || !in.Byte(marker) || marker != kFullRecordMarker ||
        !in.Int32(photoFlag)) {
        return false;
    }
    contact.hasPhoto = photoFlag != 0;
    if (contact.hasPhoto && (!in.Int64(contact.photoRowId) || !in.Block(contact.photo))) {
        return false;
    }
    for (int kind = kRowName; kind <= kRowMembership; ++kind) {
        if (!TakeBlock(in, contact, static_cast<ContactRowKind>(kind))) {
            return false;
        }
    }
    return in.Text(contact.ring) && in.Byte(contact.favourite) && in.Byte(contact.storage) &&
           in.Byte(contact.voiceMail) && TakeBlock(in, contact, kRowNote) &&
           TakeBlock(in, contact, kRowEvent);
}

std::string EncodePhoneGroup(const PhoneGroup& group) {
    return WireWriter()
        .Int64(group.id)
        .Block(group.icon)
        .Text(group.name)
        .Text("")
        .Text("")
        .Bool(group.builtIn)
        .Take();
}

// The two reserved texts are read only to get past them, and builtIn stays false from the reset.
bool DecodePcGroup(WireReader& in, PhoneGroup& group) {
    group = PhoneGroup{};
    std::string reserved;
    return in.Int64(group.id) && in.Block(group.icon) && in.Text(group.name) && in.Text(reserved) &&
           in.Text(reserved);
}

}  // namespace vexa::phonesim
