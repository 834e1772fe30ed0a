// The contact operations of the contact system; the group operations are in
// contact_system_groups.cpp.
#include "korlib/data/contact_system_impl.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_replies.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/delete_all_wait.h"
#include "korlib/data/freed_memory.h"
#include "korlib/data/module_table.h"
#include "outside/jotter/jotter.h"

namespace {

using DecodedContacts = std::vector<std::unique_ptr<vexa::Contact>>;

bool Refuse(int lastError) {
    korSetLastError(lastError);
    return false;
}

// The list without repeats, in its order: a contact sent twice would be answered once and
// counted as a mismatch, or owned twice once created.
std::vector<vexa::Contact*> Distinct(const std::vector<vexa::Contact*>& contacts) {
    std::vector<vexa::Contact*> distinct;
    std::unordered_set<const vexa::Contact*> seen;
    for (vexa::Contact* contact : contacts) {
        // insert reports true just for the first sighting, so A, B, A becomes A, B. Pointers are
        // compared, not ids: two objects with one id both stay.
        if (seen.insert(contact).second) {
            distinct.push_back(contact);
        }
    }
    return distinct;
}

// The records follow each other without a separator, so the count given to Send has to be the size
// of this same list.
void WriteFullRecords(CPackageStream& body, const std::vector<vexa::Contact*>& contacts) {
    for (vexa::Contact* contact : contacts) {
        contact->Serialize(&body);
    }
}

// Decodes the full records of a reply, which must be exactly one record of contact `id`.
std::unique_ptr<vexa::Contact> DecodeSingleContact(CommandRequest& request,
                                                   const GroupLookup& groups,
                                                   std::uint64_t expectedId) {
    DecodedContacts decoded;
    // The size is tested before front() is called, which an empty list does not allow. A wrong
    // count or id sets no error in the decoder, so the code is set here for all three cases.
    if (!DecodeFullContactReply(request.ReplyHeader(), request.Reply(), groups, decoded) ||
        decoded.size() != 1 || decoded.front()->GetId() != expectedId) {
        korSetLastError(err_protocol_decode_failed);
        return nullptr;
    }
    return std::move(decoded.front());
}

// A session makes its contact system on first use; it reaches the phone through the
// connection manager's current session.
[[maybe_unused]] const bool kRegistered =
    RegisterDataSystem<vexa::TContactSystem>([](const DataSystemContext&) {
        // release() gives up ownership, so the object now belongs to whoever receives the pointer.
        return MakeContactSystem(std::make_unique<CurrentSessionRequestTarget>()).release();
    });

}  // namespace

TContactSystemImpl::TContactSystemImpl(std::unique_ptr<RequestTarget> target)
    : target_(std::move(target)) {}

TContactSystemImpl::~TContactSystemImpl() = default;

std::unique_ptr<vexa::TContactSystem> MakeContactSystem(std::unique_ptr<RequestTarget> target) {
    return std::make_unique<TContactSystemImpl>(std::move(target));
}

// The caller owns the new contact until CreateContact or CreateContacts has put it into the cache.
vexa::Contact* TContactSystemImpl::NewContact() {
    return new vexa::Contact;
}

vexa::Group* TContactSystemImpl::NewGroup() {
    return new vexa::Group;
}

void TContactSystemImpl::Clear() {
    // Membership rows point at cached groups, so the contacts go first and no cached contact is
    // left pointing at a group that is gone.
    cache_.ClearContacts();
    cache_.ClearGroups();
}

bool TContactSystemImpl::IsLoaded() {
    return cache_.ContactsLoaded() && cache_.GroupsLoaded();
}

bool TContactSystemImpl::IsGroupLoaded() {
    return cache_.GroupsLoaded();
}

void TContactSystemImpl::SetLoaded(bool loaded) {
    cache_.SetContactsLoaded(loaded);
    cache_.SetGroupsLoaded(loaded);
}

// Shared by the operations that work on a contact the phone already has. The missing id is
// reported ahead of the missing cache entry, so a new contact that was never created gets the more
// telling error.
bool TContactSystemImpl::CheckCachedAndStored(const vexa::Contact* contact) const {
    if (!contact || contact->IsTransient()) {
        return Refuse(err_item_without_id);
    }
    if (!cache_.Holds(contact)) {
        return Refuse(err_item_not_found);
    }
    return true;
}

// ---- loads

int TContactSystemImpl::LoadSimpleAll() {
    // Without a phone the cache stays as it was; the caller must not take it for loaded.
    CommandRequest groupRequest(*target_);
    if (!groupRequest.Opened()) {
        return vexa::kContactsLoadFailed;
    }
    // From here on a failure does not bring the old cache back. Groups are fetched before contacts
    // because the short records name their groups by id, and those ids are looked up in the cache.
    Clear();
    if (!groupRequest.Send(module_group, group_list, 0)) {
        return vexa::kContactsLoadFailed;
    }
    // Passing the slot makes this wait the one that CancelLoadGroups ends. The contact wait
    // further down has a slot of its own, so each half of the load is cancelled separately.
    int waited = groupRequest.Wait(ReplyWaitMs(module_group, group_list), pending_, kGroupListSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TContactSystemImpl::LoadSimpleAll failed(%d). %s:%d", waited, __FILE__,
                  __LINE__);
        // The result of the wait is passed on unchanged, so the caller can tell it from the
        // general kContactsLoadFailed.
        return waited;
    }
    std::vector<std::unique_ptr<vexa::Group>> groups;
    if (!DecodeGroupReply(groupRequest.ReplyHeader(), groupRequest.Reply(), groups)) {
        return vexa::kContactsLoadFailed;
    }
    // This has to happen before the contacts are decoded: with no groups in the cache, each
    // membership row would be dropped.
    cache_.ReplaceGroups(std::move(groups));
    // The groups are objects of their own by now, so the first request can be let go before the
    // second is made.
    groupRequest.Release();

    CommandRequest contactRequest(*target_);
    if (!contactRequest.Opened() || !contactRequest.Send(module_contact, contact_short_list, 0)) {
        return vexa::kContactsLoadFailed;
    }
    waited = contactRequest.Wait(ReplyWaitMs(module_contact, contact_short_list), pending_,
                                 kContactListSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TContactSystemImpl::LoadSimpleAll failed(%d). %s:%d", waited, __FILE__,
                  __LINE__);
        return waited;
    }
    DecodedContacts contacts;
    // If this fails, the new groups stay in the cache without contacts, and SetLoaded is not
    // reached.
    if (!DecodeShortContactReply(contactRequest.ReplyHeader(), contactRequest.Reply(),
                                 cache_.Groups(), contacts)) {
        return vexa::kContactsLoadFailed;
    }
    contactRequest.Release();  // the reply's bytes are not held beside the cache
    cache_.AdoptLoaded(std::move(contacts));
    // Sorting follows the adoption because it works on the cached list; the null group means that
    // no single group is singled out.
    cache_.Sort(vexa::contact_list_every, nullptr);
    // Both flags are raised together and only here, after both lists have arrived.
    SetLoaded(true);
    vexa::ReturnFreedMemory();  // the old cache and the decoding's scratch
    return vexa::kContactsLoaded;
}

// Replaces the short record of a cached contact by the full one. The object stays the same, so
// pointers that callers hold see the details appear in place.
bool TContactSystemImpl::LoadDetail(vexa::Contact* contact) {
    CommandRequest request(*target_);
    if (!request.Opened() || !CheckCachedAndStored(contact)) {
        return false;
    }
    CPackageStream body;
    // Only the id is sent, eight bytes, as the phone needs nothing else to find the record.
    body.WriteInt64(static_cast<std::int64_t>(contact->GetId()));
    if (!request.Send(module_contact, contact_full_record, 0, &body) ||
        request.Wait(ReplyWaitMs(module_contact, contact_full_record)) != kReplyComplete) {
        return false;
    }
    const auto stored = DecodeSingleContact(request, cache_.Groups(), contact->GetId());
    if (!stored) {
        return false;
    }
    contact->CopyFrom(stored.get());
    // A contact from the short list has its details marked as not loaded; the mark is set once the
    // full record has been copied in.
    contact->SetLoadDetail(true);
    // Comes after the copy, since the new values decide in which views the contact belongs.
    cache_.Reconcile(contact);
    return true;
}

// The argument is not used. Only the contact list wait of LoadSimpleAll is registered under this
// slot, so a running LoadDetail or UpdateContact goes on.
void TContactSystemImpl::CancelLoadContacts(int) {
    pending_.Cancel(kContactListSlot);
}

// Works like CancelLoadContacts, for the group half of LoadSimpleAll. LoadGroups waits without a
// slot and is not affected.
void TContactSystemImpl::CancelLoadGroups(int) {
    pending_.Cancel(kGroupListSlot);
}

// ---- changes

bool TContactSystemImpl::CreateContact(vexa::Contact* contact) {
    // Both checks on the contact come before the request is made, so a bad argument costs no
    // exchange with the phone.
    if (!contact) {
        return Refuse(err_invalid_param);
    }
    if (!contact->IsTransient()) {
        return Refuse(err_item_has_id);
    }
    CommandRequest request(*target_);
    if (!request.Opened()) {
        return false;
    }
    CPackageStream body;
    contact->Serialize(&body);
    if (!request.Send(module_contact, contact_create, 1, &body)) {
        LOG_Error("[CreateContact] err_socket_send_failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_contact, contact_create)) != kReplyComplete) {
        return false;
    }
    DecodedContacts decoded;
    // The reply must hold exactly one record: none leaves no id to take over, and with two it
    // would be open which one is meant.
    if (!DecodeFullContactReply(request.ReplyHeader(), request.Reply(), cache_.Groups(), decoded) ||
        decoded.size() != 1) {
        LOG_Error("[CreateContact] err_protocol_decode_failed.%s:%d", __FILE__, __LINE__);
        return Refuse(err_protocol_decode_failed);
    }
    // A record without id is refused before it is copied: the caller keeps its contact as
    // it was.
    if (decoded.front()->IsTransient()) {
        LOG_Error("[CreateContact] err_protocol_decode_failed %lld.%s:%d",
                  static_cast<long long>(decoded.front()->GetId()), __FILE__, __LINE__);
        return Refuse(err_protocol_decode_failed);
    }
    // The copy gives the caller's contact the phone's id and stored values, and the cache takes
    // the object right after. Nothing can return false behind this point, so a contact is the
    // caller's after false and the cache's after true.
    contact->CopyFrom(decoded.front().get());
    cache_.Adopt(std::unique_ptr<vexa::Contact>(contact));
    return true;
}

bool TContactSystemImpl::CreateContacts(const std::vector<vexa::Contact*>& list) {
    // A single null refuses the whole list. This has to come first, as the test for ids below
    // calls a method on each contact.
    if (std::find(list.begin(), list.end(), nullptr) != list.end()) {
        return Refuse(err_invalid_param);
    }
    const std::vector<vexa::Contact*> contacts = Distinct(list);
    if (std::any_of(contacts.begin(), contacts.end(),
                    [](const vexa::Contact* contact) { return !contact->IsTransient(); })) {
        return Refuse(err_item_has_id);
    }
    // Nothing to create counts as success, and the phone is not asked.
    if (contacts.empty()) {
        return true;
    }
    CommandRequest request(*target_);
    CPackageStream body;
    WriteFullRecords(body, contacts);
    // Counted after the repeats are gone: a list of A, B, A goes out as two records and expects
    // two back.
    const auto count = static_cast<std::uint32_t>(contacts.size());
    if (!request.Send(module_contact, contact_create, count, &body) ||
        request.Wait(ReplyWaitMs(module_contact, contact_create, true)) != kReplyComplete) {
        return false;
    }
    // This check also carries the loop below: the decoder yields exactly as many records as the
    // header says, so decoded[i] exists for each contact sent.
    if (request.ReplyHeader().count != count) {
        return Refuse(err_record_count_mismatch);
    }
    DecodedContacts decoded;
    if (!DecodeFullContactReply(request.ReplyHeader(), request.Reply(), cache_.Groups(), decoded)) {
        return false;
    }
    // Answers are matched by position, because a new contact has no id by which it could be found.
    // The reply therefore has to keep the order of the request.
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // A contact the phone gave no id stays the caller's, as it was.
        if (!decoded[i]->IsTransient()) {
            contacts[i]->CopyFrom(decoded[i].get());
            cache_.Adopt(std::unique_ptr<vexa::Contact>(contacts[i]));
        }
    }
    // True means that the exchange worked, not that each contact was stored. A caller that needs
    // to know asks IsTransient: those still without id are its own, the others belong to the
    // cache.
    return true;
}

bool TContactSystemImpl::UpdateContact(vexa::Contact* contact) {
    CommandRequest request(*target_);
    // The contact is checked before it is used, which also means that GetId below yields a real id
    // to compare the reply with.
    if (!request.Opened() || !CheckCachedAndStored(contact)) {
        return false;
    }
    // The record carries the rows removed since the last update; the contact forgets them
    // only once the phone has confirmed, so that a failed update can be sent again.
    CPackageStream body;
    contact->Serialize(&body);
    if (!request.Send(module_contact, contact_update, 1, &body)) {
        LOG_Error("[UpdateContact] err_socket_send_failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_contact, contact_update)) != kReplyComplete) {
        return false;
    }
    const auto stored = DecodeSingleContact(request, cache_.Groups(), contact->GetId());
    if (!stored) {
        LOG_Error("[UpdateContact] err_protocol_decode_failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    // The phone's version wins over the local one, since it may have given ids to new rows or
    // changed values. Pointers to the contact stay good, but its content is replaced.
    contact->CopyFrom(stored.get());
    // An edit can move the contact into or out of a view, so this runs after the new values are
    // in.
    cache_.Reconcile(contact);
    contact->ClearDeledGroupList();
    return true;
}

bool TContactSystemImpl::DeleteContact(vexa::Contact* contact) {
    CommandRequest request(*target_);
    if (!request.Opened() || !CheckCachedAndStored(contact)) {
        return false;
    }
    CPackageStream body;
    contact->Serialize(&body);
    if (!request.Send(module_contact, contact_delete, 1, &body) ||
        request.Wait(ReplyWaitMs(module_contact, contact_delete)) != kReplyComplete) {
        return false;
    }
    // Tested before the decoding so that a wrong count is reported as a mismatch and not as a
    // decode failure.
    if (request.ReplyHeader().count != 1) {
        return Refuse(err_record_count_mismatch);
    }
    // The decoded record serves only as proof that the phone deleted this contact; it is dropped
    // at once.
    if (!DecodeSingleContact(request, cache_.Groups(), contact->GetId())) {
        return false;
    }
    // The contact leaves the cache only after the phone's answer. The caller must not use the
    // pointer after true.
    cache_.Free({contact});
    return true;
}

bool TContactSystemImpl::DeleteContacts(const std::vector<vexa::Contact*>& list) {
    if (std::find(list.begin(), list.end(), nullptr) != list.end()) {
        return false;  // not a cached contact
    }
    const std::vector<vexa::Contact*> contacts = Distinct(list);
    if (contacts.empty()) {
        return true;
    }
    CommandRequest request(*target_);
    if (!request.Opened()) {
        return false;
    }
    // The cache is asked about each pointer before this method calls anything on a contact, so one
    // that the cache does not hold is turned away unread. One such pointer refuses the whole list.
    if (!std::all_of(contacts.begin(), contacts.end(),
                     [this](const vexa::Contact* contact) { return cache_.Holds(contact); })) {
        return false;
    }
    if (std::any_of(contacts.begin(), contacts.end(),
                    [](const vexa::Contact* contact) { return contact->IsTransient(); })) {
        return Refuse(err_item_without_id);
    }
    CPackageStream body;
    WriteFullRecords(body, contacts);
    const auto count = static_cast<std::uint32_t>(contacts.size());
    if (!request.Send(module_contact, contact_delete, count, &body)) {
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_contact, contact_delete, true)) != kReplyComplete) {
        // Whatever ended the wait is reported as a receive failure here, whereas DeleteContact
        // leaves the error as the wait set it.
        return Refuse(err_socket_receive_failed);
    }
    if (request.ReplyHeader().count != count) {
        return Refuse(err_record_count_mismatch);
    }
    DecodedContacts decoded;
    if (!DecodeFullContactReply(request.ReplyHeader(), request.Reply(), cache_.Groups(), decoded)) {
        return false;
    }
    // The phone answers with the records of the contacts it deleted: those sent, as a rule.
    std::unordered_map<std::uint64_t, const vexa::Contact*> sentById;
    // The map lets each answered id be found without a pass over the sent list. The ids were
    // checked above, so no contact without one gets in.
    for (const vexa::Contact* contact : contacts) {
        sentById.emplace(contact->GetId(), contact);
    }
    // A set, so that a record the phone repeats does not free the same contact twice.
    std::unordered_set<const vexa::Contact*> deleted;
    for (const auto& record : decoded) {
        const auto sent = sentById.find(record->GetId());
        // Suppose 5 and 6 were sent and the phone answers 5 and 9. Then 5 is freed, 9 too if it is
        // cached, and 6 stays because the phone did not confirm it. An id known to neither side is
        // passed over.
        if (sent != sentById.end()) {
            deleted.insert(sent->second);
        } else if (const vexa::Contact* cached = cache_.FindById(record->GetId())) {
            deleted.insert(cached);
        }
    }
    // Freed together after the matching, as the lookups in the loop still need the cache complete.
    // The pointers of the confirmed contacts are not to be used afterwards.
    cache_.Free(deleted);
    return true;
}

bool TContactSystemImpl::DeleteAllContacts() {
    // The waiting time depends on how many contacts there are to delete. A cache that is not
    // loaded cannot tell, so no number is given instead of a misleading zero. The time is worked
    // out before the request is made, as the helper takes the target itself.
    const int waitMs = DeleteAllWaitMs(
        *target_, module_contact,
        cache_.ContactsLoaded() ? std::optional<int>(cache_.Count()) : std::nullopt);
    CommandRequest request(*target_);
    if (!request.Send(module_contact, contact_delete_all, 0) ||
        request.Wait(waitMs) != kReplyComplete) {
        return false;
    }
    // The reply is a status, not a list of records, so there is nothing to match against the
    // cache.
    if (!ReadOkStatus(request.Reply())) {
        return Refuse(err_reply_not_ok);
    }
    // Only the contacts go; the cached groups remain.
    cache_.ClearContacts();
    return true;
}

// The operation does two jobs: it is the command sent to the phone, and it decides the new value
// of the flag. The contact needs an id but does not have to be cached.
bool TContactSystemImpl::SendFavoriteChange(vexa::Contact* contact, std::uint8_t operation) {
    if (!contact) {
        return Refuse(err_invalid_param);
    }
    if (contact->IsTransient()) {
        return Refuse(err_item_has_id);
    }
    CommandRequest request(*target_);
    CPackageStream body;
    // The id alone is sent, so other unsaved edits of the contact do not reach the phone with a
    // favourite change.
    body.WriteInt64(static_cast<std::int64_t>(contact->GetId()));
    if (!request.Send(module_contact, operation, 1, &body) ||
        request.Wait(ReplyWaitMs(module_contact, operation)) != kReplyComplete) {
        return false;
    }
    if (!ReadOkStatus(request.Reply())) {
        return Refuse(err_protocol_decode_failed);
    }
    // The flag follows the phone: it changes only after the OK, so a failed call leaves it as it
    // was. Adding sets it, removing clears it.
    contact->SetFavorite(operation == contact_add_favorite);
    // Only a cached contact joins or leaves the favourites view.
    cache_.Reconcile(contact);
    return true;
}

bool TContactSystemImpl::AddToFavorites(vexa::Contact* contact) {
    return SendFavoriteChange(contact, contact_add_favorite);
}

bool TContactSystemImpl::RemoveFromFavorites(vexa::Contact* contact) {
    return SendFavoriteChange(contact, contact_remove_favorite);
}

// ---- views

int TContactSystemImpl::GetContactCount(unsigned store) {
    // contact_store_all asks for the whole cache, a smaller value for one storage, and a larger
    // one matches nothing and gives 0.
    if (store == vexa::contact_store_all) {
        return cache_.Count();
    }
    return store < vexa::contact_store_all ? cache_.CountInStorage(static_cast<std::uint8_t>(store))
                                           : 0;
}

// Splits the values of `store` as GetContactCount does, so an index below that count belongs to
// the same list. A value above contact_store_all gives null.
vexa::Contact* TContactSystemImpl::GetContact(unsigned store, int index) {
    if (store == vexa::contact_store_all) {
        return cache_.At(index);
    }
    return store < vexa::contact_store_all
               ? cache_.InStorage(static_cast<std::uint8_t>(store), index)
               : nullptr;
}

int TContactSystemImpl::GetUngroupedCount() {
    return static_cast<int>(cache_.Ungrouped().size());
}

vexa::Contact* TContactSystemImpl::GetUngroupedContact(int i) {
    const auto& view = cache_.Ungrouped();
    // The sign is tested before the cast to the unsigned type. An index outside the view gives
    // null, so a caller whose count is outdated after a change gets no contact instead of a wrong
    // read.
    return i >= 0 && static_cast<std::size_t>(i) < view.size() ? view[i] : nullptr;
}

int TContactSystemImpl::GetFavoriteCount() {
    return static_cast<int>(cache_.Favourites().size());
}

vexa::Contact* TContactSystemImpl::GetFavoriteContact(int i) {
    const auto& view = cache_.Favourites();
    return i >= 0 && static_cast<std::size_t>(i) < view.size() ? view[i] : nullptr;
}

// Compares the text exactly, without evening out spaces or prefixes: "+49 30" does not find
// "+4930". The search runs in cache order and stops at the first match, so when two contacts share
// a number, sorting can change which one is returned.
vexa::Contact* TContactSystemImpl::FindContactByNumber(const wchar_t* number) {
    if (!number) {
        return nullptr;
    }
    // The view only points into the caller's text, which has to stay in place during the call.
    const std::wstring_view wanted(number);
    for (int i = 0; i < cache_.Count(); ++i) {
        vexa::Contact* contact = cache_.At(i);
        // The short record includes the phone block, so numbers are found without LoadDetail
        // having been called.
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            if (contact->GetPhone(p)->GetNumber() == wanted) {
                return contact;
            }
        }
    }
    return nullptr;
}

// Reorders the cache itself, so an index used with GetContact before the sort may name another
// contact after it, while pointers are the steadier handle.
void TContactSystemImpl::SortContacts(int which, vexa::Group* group) {
    cache_.Sort(which, group);
}
