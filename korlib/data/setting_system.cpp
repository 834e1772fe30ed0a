/*
 * Reads and applies phone settings, each call using a request of its own. A full listing and a
 * single load both empty the cache first and share ReadSetting to turn a record into an owned
 * Preference. Applying writes the record from the caller's object and then empties the cache as
 * well, so settings must be listed or loaded again afterwards. The loaded flag is independent of
 * this and can be true while the cache is empty.
 */
#include "korlib/data/setting_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <memory>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/preference_record.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::Preference;

enum SettingOperation : std::uint8_t {
    setting_list = 1,
    setting_apply = 9,
};

// True only for a complete reply; the wait's length is looked up by module and operation.
bool Exchange(CommandRequest& request, std::uint8_t operation, std::uint32_t count,
              CPackageStream* body = nullptr) {
    return request.Send(module_setting, operation, count, body) &&
           request.Wait(ReplyWaitMs(module_setting, operation)) == kReplyComplete;
}

// Reads one setting record into a new setting; null, with the last error set for a record
// that breaks off, when it cannot be read.
std::unique_ptr<Preference> ReadSetting(RecordReader& reader) {
    auto setting = std::make_unique<Preference>();
    switch (ReadSettingRecord(reader, *setting)) {
        case SettingRead::kRead:
            return setting;
        case SettingRead::kBrokenOff:
            korSetLastError(err_protocol_decode_failed);
            return nullptr;
        // This case leaves the last error as it was, so callers return false without a decode
        // error from here.
        case SettingRead::kValueless:
            return nullptr;
    }
    return nullptr;
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TSettingSystem>([](const DataSystemContext&) -> vexa::TSettingSystem* {
        return new TSettingSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TSettingSystemImpl::TSettingSystemImpl(RequestTarget& target) : target_(target) {}

void TSettingSystemImpl::Clear() {
    cache_.Clear();
}

bool TSettingSystemImpl::ListAll() {
    // From here on a failure leaves at most the settings read by this call, not those of an
    // earlier one.
    Clear();
    CommandRequest request(target_);
    if (!Exchange(request, setting_list, 0)) {
        return false;
    }
    const PackageHeader& header = request.ReplyHeader();
    // An answer to some other request is not parsed as settings; no last error is set for it here.
    if (header.module != module_setting || header.operation != setting_list) {
        return false;
    }
    RecordReader reader(request.Reply());
    // Bounds the phone's count by the bytes present before any record is read.
    if (!reader.CanHold(header.count, kMinSettingRecordBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // The settings read before a bad one stay cached.
    for (std::uint32_t i = 0; i < header.count; ++i) {
        std::unique_ptr<Preference> setting = ReadSetting(reader);
        if (!setting) {
            return false;
        }
        cache_.Add(std::move(setting));
    }
    // Reached when every counted record was read, which includes a reply that counts none.
    loaded_ = true;
    return true;
}

bool TSettingSystemImpl::LoadPreference(std::int32_t kind) {
    Clear();
    CommandRequest request(target_);
    CPackageStream body;
    body.WriteInt32(kind);
    // One kind is asked for with a count of 1 and the kind as body, where the full listing sends a
    // count of 0 and no body.
    if (!Exchange(request, setting_list, 1, &body) || request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    std::unique_ptr<Preference> setting = ReadSetting(reader);
    // A setting of another kind is dropped, which leaves the cache empty.
    if (!setting || setting->GetType() != kind) {
        return false;
    }
    cache_.Add(std::move(setting));
    return true;
}

bool TSettingSystemImpl::ApplyPreference(Preference* setting) {
    if (!setting) {
        return false;
    }
    // The record is written before the cache is emptied: a cached setting dies with it.
    const bool cached = cache_.Contains(setting);
    CPackageStream body;
    const bool written = WriteSettingRecord(body, *setting);
    // Runs even when the record could not be written, so each call with a setting empties the
    // cache, whatever its result.
    Clear();
    if (!written) {
        return false;
    }
    CommandRequest request(target_);
    if (!Exchange(request, setting_apply, 1, &body) || request.ReplyHeader().count != 1 ||
        !ReadOkStatusAnyCase(request.Reply())) {
        return false;
    }
    // A cached setting is gone since Clear and must not be touched; one the caller owns still
    // exists and has its list of set values cleared. The answer had to be taken before Clear,
    // after which the cache holds nothing.
    if (!cached) {
        setting->ClearSetValueList();
    }
    return true;
}
