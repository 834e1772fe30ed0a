/*
 * Lists, deletes, uploads and selects ring tones, and keeps a cache that follows what the phone
 * has confirmed. ListAll fills the cache from the reply's records, while deleting and choosing the
 * default both go through SendPath, which accepts only rings the cache holds. An upload goes
 * through the storage helper and then adds its ring to the cache without a new listing.
 */
#include "korlib/data/ring_system.h"

#include <memory>
#include <string>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/media_records.h"
#include "korlib/data/media_upload.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"

namespace {

enum RingOperation : std::uint8_t {
    ring_list = 1,
    ring_delete = 3,
    ring_set_default = 9,
};

// A failed send skips the wait. The reply stays inside the request, so callers read its header and
// body while the request is alive.
bool Exchange(CommandRequest& request, std::uint8_t operation, std::uint32_t count,
              CPackageStream* body = nullptr) {
    return request.Send(module_ring, operation, count, body) &&
           request.Wait(ReplyWaitMs(module_ring, operation)) == kReplyComplete;
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TRingSystem>([](const DataSystemContext&) -> vexa::TRingSystem* {
        return new TRingSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TRingSystemImpl::TRingSystemImpl(RequestTarget& target) : target_(target) {}

bool TRingSystemImpl::ListAll() {
    // Cleared before the request, so a failed listing leaves the cache empty instead of showing
    // the earlier rings.
    cache_.Clear();
    CommandRequest request(target_);
    if (!Exchange(request, ring_list, 0)) {
        return false;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // The count comes from the phone and is checked against the bytes present before it sizes an
    // allocation.
    if (!reader.CanHold(count, kMinRingRecordBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Records gather here first, so one that breaks off does not leave the cache half filled.
    std::vector<std::unique_ptr<vexa::Ring>> rings;
    rings.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<vexa::Ring> ring = ReadRingRecord(reader);
        if (!ring) {
            return RefuseWith(err_protocol_decode_failed);
        }
        rings.push_back(std::move(ring));
    }
    for (auto& ring : rings) {
        cache_.Add(std::move(ring));
    }
    return true;
}

bool TRingSystemImpl::SendPath(vexa::Ring* ring, std::uint8_t operation, std::uint32_t count) {
    CommandRequest request(target_);
    if (!request.Opened()) {
        return false;
    }
    // Comes before the first use of ring, so a pointer the cache does not hold is not dereferenced
    // here.
    if (!cache_.Contains(ring)) {
        return RefuseWith(err_item_not_found);
    }
    CPackageStream body;
    body.WriteString(ring->GetFullPath());
    if (!Exchange(request, operation, count, &body)) {
        return false;
    }
    // The answer must count one record even when the request was sent with a count of 0, as
    // SetDefaultRing does.
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    RecordReader reader(request.Reply());
    std::wstring answered;
    if (!reader.Text(answered) || !SamePhonePath(answered, ring->GetFullPath())) {
        return RefuseWith(err_protocol_decode_failed);
    }
    return true;
}

bool TRingSystemImpl::DeleteRing(vexa::Ring* ring) {
    if (!SendPath(ring, ring_delete, 1)) {
        return false;
    }
    // Erased only after the phone's confirmation, so a refused delete keeps the ring listed.
    cache_.Erase(ring);
    return true;
}

bool TRingSystemImpl::SetDefaultRing(vexa::Ring* ring) {
    // The phone takes the path of the ring tone to use without a record count.
    return SendPath(ring, ring_set_default, 0);
}

bool TRingSystemImpl::UploadRing(const wchar_t* localPath, vexa::Ring** uploaded, void*) {
    std::wstring phonePath;
    if (!UploadIntoStorage(localPath, L"/ringtones/", UploadRoom::kNeeded, phonePath)) {
        return false;
    }
    auto ring = std::make_unique<vexa::Ring>();
    ring->SetFullPath(phonePath.c_str());
    vexa::Ring* cached = cache_.Add(std::move(ring));
    // The cache owns the ring; the caller gets a borrowed pointer, or passes null when it does not
    // want one.
    if (uploaded) {
        *uploaded = cached;
    }
    return true;
}
