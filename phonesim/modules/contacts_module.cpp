/*
 * Answers the phone's contact requests from the ContactsSection held in the store.
 * RegisterContactsModule binds operation numbers to handlers and adds a counter for the summary. A
 * handler that needs input decodes it first, then takes the store's lock, calls the section and
 * builds its reply while the lock is still held. Replies take two forms: a count with that many
 * encoded contacts, or a single text of OK or FAIL. Unreadable input therefore never reaches the
 * section; it is answered with a count of zero, or with FAIL when starring.
 */
#include "phonesim/modules/contacts_module.h"

#include <string_view>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/summary_counts.h"

namespace vexa::phonesim {
namespace {

// The contact module's operations, as the phone numbers them.
enum : std::uint8_t {
    kCreate = 2,
    kDelete = 3,
    kUpdate = 4,
    kDeleteAll = 18,
    kShortList = 34,
    kFullRecord = 35,
    kStar = 41,
    kUnstar = 48,
};

// The count is passed separately because the body is a plain run of encoded bytes that does not
// show how many records it holds.
Reply Records(std::uint32_t count, std::string body) {
    Reply reply;
    reply.count = count;
    reply.body = std::move(body);
    return reply;
}

// A status text counts as one record, so even FAIL goes out with a count of 1, unlike the zero
// count of an empty record reply.
Reply Status(std::string_view text) {
    return Records(1, WireWriter().Text(text).Take());
}

// The request's full records, as many as its header counts; false when one breaks off.
bool ReadContacts(const Request& request, std::vector<PhoneContact>& contacts) {
    WireReader reader(request.body);
    // Records read before a broken one stay in the vector, but the callers drop them and answer
    // with no records, so a request is either read whole or not applied at all.
    for (std::uint32_t i = 0; i < request.header.count; ++i) {
        PhoneContact contact;
        if (!DecodeFullContact(reader, contact)) {
            return false;
        }
        contacts.push_back(std::move(contact));
    }
    return true;
}

bool ReadContactId(const Request& request, std::int64_t& id) {
    WireReader reader(request.body);
    return reader.Int64(id);
}

// The reference points into the store, so the handlers call this only after taking the lock and
// keep the lock until they return.
ContactsSection& Contacts(PhoneStore& store) {
    return store.Section<ContactsSection>();
}

Reply Create(const Request& request, PhoneStore& store) {
    std::vector<PhoneContact> asked;
    if (!ReadContacts(request, asked)) {
        return Records(0, {});
    }
    auto lock = store.Lock();
    std::string body;
    for (PhoneContact& contact : asked) {
        // AddContact returns a reference to the stored contact, so the encoded record carries the
        // new contact, row and display name values rather than those sent.
        body += EncodeFullContact(Contacts(store).AddContact(std::move(contact)));
    }
    return Records(static_cast<std::uint32_t>(asked.size()), std::move(body));
}

Reply Delete(const Request& request, PhoneStore& store) {
    std::vector<PhoneContact> asked;
    if (!ReadContacts(request, asked)) {
        return Records(0, {});
    }
    auto lock = store.Lock();
    std::uint32_t count = 0;
    std::string body;
    for (const PhoneContact& contact : asked) {
        // Only the id of each sent record matters. Ids 5, 5 and 9 with just 5 stored give a count
        // of 1, since the second 5 finds nothing.
        if (const auto deleted = Contacts(store).DeleteContact(contact.id)) {
            body += EncodeFullContact(*deleted);
            ++count;
        }
    }
    return Records(count, std::move(body));
}

Reply Update(const Request& request, PhoneStore& store) {
    std::vector<PhoneContact> asked;
    // The count test comes first and makes asked.front() valid: once ReadContacts succeeds, the
    // vector holds exactly one contact.
    if (request.header.count != 1 || !ReadContacts(request, asked)) {
        return Records(0, {});
    }
    auto lock = store.Lock();
    const PhoneContact* stored = Contacts(store).UpdateContact(asked.front());
    return stored ? Records(1, EncodeFullContact(*stored)) : Records(0, {});
}

Reply DeleteAll(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    Contacts(store).DeleteAllContacts();
    return Status("OK");
}

Reply ShortList(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const auto& contacts = Contacts(store).Contacts();
    std::string body;
    for (const auto& [id, contact] : contacts) {
        body += EncodeShortContact(contact);
    }
    return Records(static_cast<std::uint32_t>(contacts.size()), std::move(body));
}

Reply FullRecord(const Request& request, PhoneStore& store) {
    std::int64_t id = 0;
    if (!ReadContactId(request, id)) {
        return Records(0, {});
    }
    auto lock = store.Lock();
    const PhoneContact* contact = Contacts(store).FindContact(id);
    return contact ? Records(1, EncodeFullContact(*contact)) : Records(0, {});
}

// One factory serves both operations. The flag is captured by value because the handler is called
// long after this function has returned.
Handler StarHandler(bool favourite) {
    return [favourite](const Request& request, PhoneStore& store) {
        std::int64_t id = 0;
        if (!ReadContactId(request, id)) {
            return Status("FAIL");
        }
        auto lock = store.Lock();
        return Status(Contacts(store).SetFavourite(id, favourite) ? "OK" : "FAIL");
    };
}

}  // namespace

void RegisterContactsModule(HandlerRegistry& handlers) {
    handlers.Register(module_contact, kCreate, Create);
    handlers.Register(module_contact, kDelete, Delete);
    handlers.Register(module_contact, kUpdate, Update);
    handlers.Register(module_contact, kDeleteAll, DeleteAll);
    handlers.Register(module_contact, kShortList, ShortList);
    handlers.Register(module_contact, kFullRecord, FullRecord);
    handlers.Register(module_contact, kStar, StarHandler(true));
    handlers.Register(module_contact, kUnstar, StarHandler(false));
    // Every contact of every storage, as the contacts page lists them.
    RegisterSummaryCounter(module_contact, [](PhoneStore& store) {
        return static_cast<std::int32_t>(store.Section<ContactsSection>().Contacts().size());
    });
}

}  // namespace vexa::phonesim
