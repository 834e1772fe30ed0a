/*
 * Writes and reads one call record as nine fields in a fixed order, so a change to one function
 * needs the same change in the other.
 */
#include "phonesim/modules/call_log_codec.h"

namespace vexa::phonesim {

std::string EncodePhoneCall(const PhoneCall& call) {
    return WireWriter()
        .Int64(call.id)
        .Text(call.number)
        .Int64(call.date)
        .Int32(call.duration)
        .Byte(call.type)
        .Text(call.name)
        .Byte(call.numberType)
        .Text(call.numberLabel)
        .Text(call.numberFrom)
        .Take();
}

// The chain stops at the first field that can't be read, so call may be partly filled on false.
bool DecodePhoneCall(WireReader& reader, PhoneCall& call) {
    return reader.Int64(call.id) && reader.Text(call.number) && reader.Int64(call.date) &&
           reader.Int32(call.duration) && reader.Byte(call.type) && reader.Text(call.name) &&
           reader.Byte(call.numberType) && reader.Text(call.numberLabel) &&
           reader.Text(call.numberFrom);
}

}  // namespace vexa::phonesim
