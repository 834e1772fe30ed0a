// Feeds arbitrary bytes, as a phone's reply would bring them, to every reader of contact
// and group records: the reply decoders of full records, short records and groups (the
// input's first byte is the reply header's record count), and the exported readers of the
// data classes. A reader must never leave the bytes it was given, and a full record that
// was read must write itself back to a record that reads again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/data/contact_records.h"
#include "korlib/data/contact_replies.h"
#include "korlib/data/record_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A few cached groups for membership rows to point at.
class Groups {
  public:
    Groups() {
        for (std::uint64_t id = 1; id <= 3; ++id) {
            groups_.push_back(std::make_unique<vexa::Group>());
            groups_.back()->SetId(id);
        }
    }
    GroupLookup Lookup() {
        return [this](std::uint64_t id) -> vexa::Group* {
            return id >= 1 && id <= groups_.size() ? groups_[id - 1].get() : nullptr;
        };
    }

  private:
    std::vector<std::unique_ptr<vexa::Group>> groups_;
};

void Fill(CPackageStream& stream, const void* data, std::size_t size) {
    stream.Write(data, size);
    stream.SeekToBegin();
}

std::string Written(vexa::Contact& contact) {
    CPackageStream stream;
    const std::uint32_t written = contact.Serialize(&stream);
    Check(written == stream.GetLength());
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

// What a contact writes is a record it reads back whole, and writes again unchanged.
void CheckRoundTrip(vexa::Contact& contact, const GroupLookup& groups) {
    const std::string first = Written(contact);
    CPackageStream stream;
    Fill(stream, first.data(), first.size());
    RecordReader reader(stream);
    vexa::Contact again;
    Check(ReadFullContactRecord(reader, again, groups));
    Check(stream.GetPosition() == stream.GetLength());
    Check(Written(again) == first);
}

PackageHeader Header(std::uint8_t module, std::uint32_t count) {
    PackageHeader header;
    header.module = module;
    header.count = count;
    return header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint32_t count = data[0];
    const std::uint8_t* body = data + 1;
    const std::size_t bodySize = size - 1;
    Groups groups;
    const GroupLookup lookup = groups.Lookup();
    {
        CPackageStream stream;
        Fill(stream, body, bodySize);
        std::vector<std::unique_ptr<vexa::Contact>> contacts;
        if (DecodeFullContactReply(Header(module_contact, count), stream, lookup, contacts)) {
            Check(contacts.size() == count);
            for (auto& contact : contacts) {
                CheckRoundTrip(*contact, lookup);
            }
        }
        Check(stream.GetPosition() <= stream.GetLength());
    }
    {
        CPackageStream stream;
        Fill(stream, body, bodySize);
        std::vector<std::unique_ptr<vexa::Contact>> contacts;
        if (DecodeShortContactReply(Header(module_contact, count), stream, lookup, contacts)) {
            Check(contacts.size() == count);
            for (auto& contact : contacts) {
                Check(!contact->IsLoadDetail());
                Written(*contact);
            }
        }
        Check(stream.GetPosition() <= stream.GetLength());
    }
    {
        CPackageStream stream;
        Fill(stream, body, bodySize);
        std::vector<std::unique_ptr<vexa::Group>> decoded;
        if (DecodeGroupReply(Header(module_group, count), stream, decoded)) {
            Check(decoded.size() == count);
            for (auto& group : decoded) {
                CPackageStream out;
                Check(group->Serialize(&out) == out.GetLength());
            }
        }
        Check(stream.GetPosition() <= stream.GetLength());
    }
    {
        // The exported readers, over the whole input.
        CPackageStream stream;
        Fill(stream, data, size);
        vexa::Contact contact;
        contact.Deserialize(&stream);
        stream.SeekToBegin();
        vexa::Contact listed;
        listed.DeserializeSimple(&stream);
        stream.SeekToBegin();
        vexa::Group group;
        group.Deserialize(&stream);
        stream.SeekToBegin();
        vexa::PhoneItem phone(&contact);
        phone.Deserialize(&stream);
        Check(stream.GetPosition() <= stream.GetLength());
    }
    return 0;
}
