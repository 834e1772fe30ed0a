// The simulated phone's own encoder and decoder of call records (module 7), written on the
// phone's wire codec and kept apart from the device library's: Int64 id, String number,
// Int64 date, Int32 duration, Byte type, String name, Byte number type, String number label,
// String number location.
#pragma once

#include <string>

#include "phonesim/modules/call_log_section.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

std::string EncodePhoneCall(const PhoneCall& call);
// False when the record breaks off.
bool DecodePhoneCall(WireReader& reader, PhoneCall& call);

}  // namespace vexa::phonesim
