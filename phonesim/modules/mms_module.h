// Module 6, the multimedia messages: list the headers (34), hand out a body (35), store (2),
// delete (3), update (4) and send (7), over the store's MmsSection. Sending delivers the
// message into the sent box at once; a message without a recipient that holds a digit fails
// and lands in the failed box.
#pragma once

#include <string>

#include "phonesim/modules/mms_section.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterMmsModule(HandlerRegistry& handlers);

// id, status, box, subject, date in seconds, from, to.
std::string EncodeMmsHeaderRecord(const StoredMms& message);
// id, status, box, body.
std::string EncodeMmsMessageRecord(const StoredMms& message);
bool DecodeMmsMessageRecord(WireReader& reader, StoredMms& message);

}  // namespace vexa::phonesim
