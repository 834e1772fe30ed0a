// Module 5, the short messages: list (1), store (2), delete (3), update (4), send (7) and
// delete all (18), over the store's SmsSection. Sending delivers the message into the sent
// box at once; a message to a number without any digit fails and lands in the failed box.
#pragma once

#include <string>

#include "phonesim/modules/sms_section.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterSmsModule(HandlerRegistry& handlers);

// The short-message record as the phone writes it: id, date, read flag, status, storage, a
// flag always false, number, text.
std::string EncodeSmsRecord(const StoredSms& message);
void WriteSmsRecord(WireWriter& writer, const StoredSms& message);
// False when the record breaks off.
bool DecodeSmsRecord(WireReader& reader, StoredSms& message);

}  // namespace vexa::phonesim
