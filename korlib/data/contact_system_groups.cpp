// The group operations of the contact system.
#include <utility>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_replies.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/module_table.h"

namespace {

bool Refuse(int lastError) {
    korSetLastError(lastError);
    return false;
}

// What the phone keeps of a group: its picture, id and name.
void TakeStoredFields(vexa::Group& group, vexa::Group& stored) {
    // The fields are copied into the existing object instead of swapping it for the decoded one,
    // so pointers to the group stay good.
    group.SetIcon(stored.GetIcon(), stored.GetIconSize());
    group.SetId(stored.GetId());
    group.SetName(stored.GetName());
}

}  // namespace

// Create, update and delete each expect one group back. None or two is a failure as well, and
// since the decoder itself succeeded in that case, the error has to be set here.
std::unique_ptr<vexa::Group> TContactSystemImpl::DecodeSingleGroup(CommandRequest& request) {
    std::vector<std::unique_ptr<vexa::Group>> decoded;
    if (!DecodeGroupReply(request.ReplyHeader(), request.Reply(), decoded) || decoded.size() != 1) {
        korSetLastError(err_protocol_decode_failed);
        return nullptr;
    }
    return std::move(decoded.front());
}

bool TContactSystemImpl::LoadGroups() {
    CommandRequest request(*target_);
    std::vector<std::unique_ptr<vexa::Group>> groups;
    // The steps depend on each other and stop at the first that fails. Any failure, a failed send
    // included, empties the cached groups, so the caller is not left with an outdated list.
    if (!request.Send(module_group, group_list, 0) ||
        request.Wait(ReplyWaitMs(module_group, group_list)) != kReplyComplete ||
        !DecodeGroupReply(request.ReplyHeader(), request.Reply(), groups)) {
        cache_.ClearGroups();
        return false;
    }
    // Cached contacts keep their memberships of the groups that are still there.
    cache_.ReplaceGroups(std::move(groups));
    // Only the groups' flag is set; IsLoaded stays false until the contacts are loaded as well.
    cache_.SetGroupsLoaded(true);
    return true;
}

bool TContactSystemImpl::ClearGroups() {
    cache_.ClearGroups();
    return true;
}

// Ownership changes hands with the result. After true the cache owns the very object that was
// passed in; after false it is still the caller's to delete or to send again.
bool TContactSystemImpl::CreateGroup(vexa::Group* group) {
    if (!group) {
        return Refuse(err_invalid_param);
    }
    if (!group->IsTransient()) {
        return Refuse(err_item_has_id);
    }
    CommandRequest request(*target_);
    CPackageStream body;
    group->Serialize(&body);
    if (!request.Send(module_group, group_create, 1, &body) ||
        request.Wait(ReplyWaitMs(module_group, group_create)) != kReplyComplete) {
        return false;
    }
    const auto stored = DecodeSingleGroup(request);
    if (!stored) {
        return false;
    }
    // A reply without id, or with the id of a cached group, leaves the caller's group as
    // it was and the caller's.
    if (stored->IsTransient() || cache_.FindGroup(stored->GetId())) {
        return Refuse(err_protocol_decode_failed);
    }
    // The phone's id must be in the group before it enters the cache, which finds groups by id.
    TakeStoredFields(*group, *stored);
    // The raw pointer is wrapped in the last step. No return of false lies behind it, so a failed
    // call cannot free the caller's group.
    cache_.AddGroup(std::unique_ptr<vexa::Group>(group));
    return true;
}

// Sends the group as it stands and takes over what the phone stored. The object is changed in
// place, so the cache needs no call; after a failure the caller's edits are still in it.
bool TContactSystemImpl::UpdateGroup(vexa::Group* group) {
    if (!group) {
        return Refuse(err_invalid_param);
    }
    CommandRequest request(*target_);
    CPackageStream body;
    group->Serialize(&body);
    if (!request.Send(module_group, group_update, 1, &body) ||
        request.Wait(ReplyWaitMs(module_group, group_update)) != kReplyComplete) {
        return false;
    }
    const auto stored = DecodeSingleGroup(request);
    if (!stored) {
        return false;
    }
    // The cache finds its groups by id: a reply about another group changes nothing.
    if (stored->IsTransient() || stored->GetId() != group->GetId()) {
        return Refuse(err_protocol_decode_failed);
    }
    TakeStoredFields(*group, *stored);
    return true;
}

bool TContactSystemImpl::DeleteGroup(vexa::Group* group) {
    CommandRequest request(*target_);
    if (!request.Opened()) {
        return false;
    }
    if (!group || group->IsTransient()) {
        return Refuse(err_item_without_id);
    }
    // The test is on the pointer, so a copy with the same id is refused: EraseGroup below needs
    // the cache's own object.
    if (!cache_.HoldsGroup(group)) {
        return Refuse(err_item_not_found);
    }
    CPackageStream body;
    group->Serialize(&body);
    if (!request.Send(module_group, group_delete, 1, &body) ||
        request.Wait(ReplyWaitMs(module_group, group_delete)) != kReplyComplete) {
        return false;
    }
    // Tested ahead of the decoding, which would report a wrong count as a decode failure instead
    // of a mismatch.
    if (request.ReplyHeader().count != 1) {
        return Refuse(err_record_count_mismatch);
    }
    const auto deleted = DecodeSingleGroup(request);
    if (!deleted) {
        return false;
    }
    if (deleted->GetId() != group->GetId()) {
        return Refuse(err_protocol_decode_failed);
    }
    // The group leaves the cache only once the phone has named it as deleted. The caller should
    // not use the pointer after true.
    cache_.EraseGroup(group);
    return true;
}

int TContactSystemImpl::GetGroupCount() {
    return cache_.GroupCount();
}

vexa::Group* TContactSystemImpl::GetGroup(int i) {
    return cache_.GroupAt(i);
}

vexa::Group* TContactSystemImpl::FindGroupById(std::uint64_t id) {
    return cache_.FindGroup(id);
}

vexa::Group* TContactSystemImpl::FindGroupByName(const wchar_t* name) {
    return name ? cache_.FindGroupByName(name) : nullptr;
}
