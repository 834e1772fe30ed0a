/*
 * Serves the group list and its changes by translating between wire records and the store's
 * contacts section. A change is decoded first, without the lock; the store is then locked while
 * the section applies it, and the resulting group is sent back as the phone's record. All group
 * data stays in the section, so these handlers hold none.
 */
#include "phonesim/modules/groups_module.h"

#include <optional>
#include <string>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/contacts_section.h"

namespace vexa::phonesim {
namespace {

// The group module's operations, as the phone numbers them.
enum : std::uint8_t {
    kList = 1,
    kCreate = 2,
    kDelete = 3,
    kUpdate = 4,
};

// An empty optional means the section made no change to report, and the reply keeps its defaults.
Reply OneGroupOrNone(const std::optional<PhoneGroup>& group) {
    Reply reply;
    if (group) {
        reply.count = 1;
        reply.body = EncodePhoneGroup(*group);
    }
    return reply;
}

// The one group record the PC sends with a change.
std::optional<PhoneGroup> ReadGroup(const Request& request) {
    WireReader reader(request.body);
    PhoneGroup group;
    // Any count other than 1 is refused before decoding, so a request with two groups changes
    // nothing.
    if (request.header.count != 1 || !DecodePcGroup(reader, group)) {
        return std::nullopt;
    }
    return group;
}

ContactsSection& Contacts(PhoneStore& store) {
    return store.Section<ContactsSection>();
}

Reply List(const Request&, PhoneStore& store) {
    // Held until the last record is encoded, so that the count and the records describe the same
    // set of groups.
    auto lock = store.Lock();
    const auto& groups = Contacts(store).Groups();
    Reply reply;
    reply.count = static_cast<std::uint32_t>(groups.size());
    for (const auto& [id, group] : groups) {
        reply.body += EncodePhoneGroup(group);
    }
    return reply;
}

Reply Create(const Request& request, PhoneStore& store) {
    std::optional<PhoneGroup> asked = ReadGroup(request);
    if (!asked) {
        return {};
    }
    auto lock = store.Lock();
    // Whatever the PC sent, a group it creates is not a built-in one.
    asked->builtIn = false;
    return OneGroupOrNone(Contacts(store).AddGroup(std::move(*asked)));
}

Reply Delete(const Request& request, PhoneStore& store) {
    const std::optional<PhoneGroup> asked = ReadGroup(request);
    if (!asked) {
        return {};
    }
    auto lock = store.Lock();
    // Only the id of the sent record matters here; its other fields are ignored.
    return OneGroupOrNone(Contacts(store).DeleteGroup(asked->id));
}

Reply Update(const Request& request, PhoneStore& store) {
    const std::optional<PhoneGroup> asked = ReadGroup(request);
    if (!asked) {
        return {};
    }
    auto lock = store.Lock();
    return OneGroupOrNone(Contacts(store).UpdateGroup(*asked));
}

}  // namespace

void RegisterGroupsModule(HandlerRegistry& handlers) {
    handlers.Register(module_group, kList, List);
    handlers.Register(module_group, kCreate, Create);
    handlers.Register(module_group, kDelete, Delete);
    handlers.Register(module_group, kUpdate, Update);
}

}  // namespace vexa::phonesim
