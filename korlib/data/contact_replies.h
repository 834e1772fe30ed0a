// Decoders of the phone's replies that carry contacts (module 3) and groups (module 4).
// Each checks the reply header's module byte and reads as many records as the header's
// count, each into a new object. The count must fit in the body: a reply that announces
// more records than its bytes can hold, or whose records break off, fails as a whole and
// sets err_protocol_decode_failed.
#pragma once

#include <memory>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"
#include "common/package_header.h"
#include "korlib/data/contact_records.h"

class CPackageStream;

// On failure `out` is left empty.
bool DecodeFullContactReply(const PackageHeader& header, CPackageStream& body,
                            const GroupLookup& groups,
                            std::vector<std::unique_ptr<vexa::Contact>>& out);
bool DecodeShortContactReply(const PackageHeader& header, CPackageStream& body,
                             const GroupLookup& groups,
                             std::vector<std::unique_ptr<vexa::Contact>>& out);
bool DecodeGroupReply(const PackageHeader& header, CPackageStream& body,
                      std::vector<std::unique_ptr<vexa::Group>>& out);

// The least a group record from the phone takes: id, empty icon, three empty texts, flag.
inline constexpr std::size_t kMinPhoneGroupRecordBytes = 8 + 4 + 3 * 4 + 1;
