/*
 * Turns the body of a phone reply into a list of new contacts or groups. The three decoders differ
 * in the module they expect, the least size of a record and the call that reads one; the shared
 * template does the checking, counting and clearing up. A caller gets either exactly as many
 * objects as the header announces or an empty list and an error code.
 */
#include "korlib/data/contact_replies.h"

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/data/record_reader.h"

namespace {

bool RefuseReply() {
    korSetLastError(err_protocol_decode_failed);
    return false;
}

// Reads header.count records with `read`, each into a new T.
template <typename T, typename Read>
bool DecodeRecords(const PackageHeader& header, std::uint8_t module, CPackageStream& body,
                   std::size_t minRecordBytes, std::vector<std::unique_ptr<T>>& out, Read read) {
    // Cleared before the checks, so that a refused header does not leave older objects in the
    // list.
    out.clear();
    RecordReader reader(body);
    if (header.module != module || !reader.CanHold(header.count, minRecordBytes)) {
        return RefuseReply();
    }
    // The memory is reserved only after the count has passed the size check. For short contacts of
    // at least 25 bytes, a body of 100 bytes allows four at most.
    out.reserve(header.count);
    for (std::uint32_t i = 0; i < header.count; ++i) {
        auto object = std::make_unique<T>();
        if (!read(reader, *object)) {
            out.clear();
            return RefuseReply();
        }
        out.push_back(std::move(object));
    }
    return true;
}

}  // namespace

bool DecodeFullContactReply(const PackageHeader& header, CPackageStream& body,
                            const GroupLookup& groups,
                            std::vector<std::unique_ptr<vexa::Contact>>& out) {
    return DecodeRecords(header, module_contact, body, kMinFullContactRecordBytes, out,
                         [&](RecordReader& reader, vexa::Contact& contact) {
                             return ReadFullContactRecord(reader, contact, groups);
                         });
}

bool DecodeShortContactReply(const PackageHeader& header, CPackageStream& body,
                             const GroupLookup& groups,
                             std::vector<std::unique_ptr<vexa::Contact>>& out) {
    return DecodeRecords(header, module_contact, body, kMinShortContactRecordBytes, out,
                         [&](RecordReader& reader, vexa::Contact& contact) {
                             return ReadShortContactRecord(reader, contact, groups);
                         });
}

bool DecodeGroupReply(const PackageHeader& header, CPackageStream& body,
                      std::vector<std::unique_ptr<vexa::Group>>& out) {
    // The group reads straight from the body, the same stream that the template's reader was built
    // on, so its own reader argument goes unused.
    return DecodeRecords(
        header, module_group, body, kMinPhoneGroupRecordBytes, out,
        [&](RecordReader&, vexa::Group& group) { return group.Deserialize(&body); });
}
