// The simulated phone's own encoder and decoder of calendar event records (module 8),
// kept apart from the device library's: Int64 id, Int64 calendar id, String title,
// location and description, Int64 start and end, Byte all day, Int32 reminder count, per
// reminder Int64 id, Int64 event id and Int32 minutes, String rule, String time zone.
#pragma once

#include <cstddef>
#include <string>

#include "phonesim/modules/calendar_section.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

// An event record with every text empty and no reminders.
inline constexpr std::size_t kMinPhoneEventBytes = 8 + 8 + 3 * 4 + 8 + 8 + 1 + 4 + 2 * 4;

std::string EncodePhoneEvent(const PhoneEvent& event);
// False when the record breaks off or counts more reminders than its bytes hold.
bool DecodePhoneEvent(WireReader& reader, PhoneEvent& event);

}  // namespace vexa::phonesim
