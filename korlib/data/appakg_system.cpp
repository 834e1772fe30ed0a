/*
 * Keeps the list of a phone's packages and carries out listing, installing, moving and
 * uninstalling on it. Each operation asks the link for the session first, and installs and
 * uninstalls then take the debug bridge over USB or a command request over Wi-Fi. The list owns
 * its packages, and callers work with raw pointers into it, so what destroys an entry also ends
 * those pointers. Where both locks are needed, the install lock is taken before the list mutex,
 * and the list mutex is held only for short steps in memory.
 */
#include "korlib/data/appakg_system.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string_view>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/app_operations.h"
#include "korlib/data/app_session_link.h"
#include "korlib/data/appakg_record.h"
#include "korlib/data/appakg_wifi_install.h"
#include "korlib/data/command_request.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/install_failure_code.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

using vexa::Appakg;
using vexa::AppakgAccess;
using vexa::AppakgFields;

constexpr int kRequestSlot = 0;
constexpr int kFailed = 1;
// The location argument that prefers the SD card.
constexpr int kLocationSdCard = 1;

int WaitOf(std::uint8_t operation) {
    return ReplyWaitMs(module_app, operation);
}

// Compares the reply's module and operation with what was asked, so the answer to another request
// is not parsed as this one's.
bool IsReplyTo(const CommandRequest& request, std::uint8_t operation) {
    return request.ReplyHeader().module == module_app &&
           request.ReplyHeader().operation == operation;
}

// Installs the package file at the phone path with the package manager; *onSd tells where
// it went (0 phone memory, 1 SD card).
bool RunPackageManagerInstall(const std::wstring& serial, const std::wstring& phonePath,
                              int location, int* onSd, std::wstring& failureText) {
    // This opens a bridge connection of its own. When it cannot connect, *onSd and the failure
    // text stay as the caller set them.
    BridgeSocket bridge;
    if (!bridge.Connect()) {
        return false;
    }
    *onSd = location == kLocationSdCard ? 1 : 0;
    return location == kLocationSdCard
               ? bridge.InstallPackageToSdCard(serial, phonePath, onSd, false, failureText)
               : bridge.InstallPackage(serial, phonePath, onSd, false, failureText);
}

// Being a function-local static, the link is built on first use and lasts until the program ends,
// which meets the constructor's demand that it outlive the systems using it.
AppSessionLink& TheCurrentSessionAppLink() {
    static CurrentSessionAppLink link;
    return link;
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TAppakgSystem>([](const DataSystemContext&) -> vexa::TAppakgSystem* {
        // The factory keeps this lambda from static initialisation on; the constant above exists
        // so that its initialiser makes the registration.
        return new TAppakgSystemImpl(TheCurrentSessionTarget(), TheCurrentSessionAppLink());
    });

}  // namespace

TAppakgSystemImpl::TAppakgSystemImpl(RequestTarget& target, AppSessionLink& link)
    : target_(target), link_(link) {}

TAppakgSystemImpl::~TAppakgSystemImpl() {
    Clear();
}

// Destroys the listed and the replaced packages alike, so pointers handed out by GetAt or kept
// from before a replacement are dead afterwards.
void TAppakgSystemImpl::Clear() {
    std::lock_guard lock(listMutex_);
    packages_.clear();
    replaced_.clear();
    loaded_ = false;
}

int TAppakgSystemImpl::GetCount() {
    std::lock_guard lock(listMutex_);
    return static_cast<int>(packages_.size());
}

// An index below zero or past the end gives null. The list still owns what is returned, and the
// mutex covers only the lookup, not the caller's later use.
Appakg* TAppakgSystemImpl::GetAt(int i) {
    std::lock_guard lock(listMutex_);
    return i >= 0 && static_cast<std::size_t>(i) < packages_.size() ? packages_[i].get() : nullptr;
}

// Compares addresses and does not look inside the argument, so a pointer to a package that is
// already gone can be tested as well.
bool TAppakgSystemImpl::InList(const Appakg* package) const {
    std::lock_guard lock(listMutex_);
    return std::any_of(packages_.begin(), packages_.end(),
                       [package](const auto& held) { return held.get() == package; });
}

// Reaches the waits that were given pending_ and this slot, which are those of the listing and the
// path query. The waits for a move, an uninstall or a Wi-Fi install do not register there.
void TAppakgSystemImpl::CancelRequest() {
    pending_.Cancel(kRequestSlot);
}

void TAppakgSystemImpl::RemovePhoneFile(const wchar_t* serial, const wchar_t* phonePath) {
    // The link takes wstring references, and building a wstring from a null pointer is undefined,
    // so both pointers are checked first.
    if (serial && phonePath) {
        link_.RemovePhoneFile(serial, phonePath);
    }
}

// Returns 0 on success, kFailed, or the wait's own code when no complete reply came. A failure
// before the install lock is taken keeps the old list; a later one leaves the list empty and not
// loaded, because Clear runs before the request is sent.
int TAppakgSystemImpl::ListPackages() {
    if (!link_.Session()) {
        return kFailed;
    }
    CommandRequest request(target_);
    if (!request.Opened()) {
        return kFailed;
    }
    std::lock_guard install(installLock_);
    Clear();
    if (!request.Send(module_app, app_list, 0)) {
        return kFailed;
    }
    const int waited = request.Wait(WaitOf(app_list), pending_, kRequestSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TAppakgSystemImpl::ListPackages failed(%d). %s:%d", waited, __FILE__, __LINE__);
        return waited;
    }
    if (!IsReplyTo(request, app_list)) {
        return kFailed;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // The count comes from the reply, so it is checked against the smallest possible record before
    // the loop trusts it: at 45 bytes each, a count of 1000 needs at least 45000 bytes.
    if (!reader.CanHold(count, kMinAppakgRecordBytes)) {
        return kFailed;
    }
    // Records collect in a local list, so a bad one in the middle drops them all and no half-read
    // list is shown.
    std::vector<std::unique_ptr<Appakg>> listed;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto package = std::make_unique<Appakg>();
        AppakgFields& fields = AppakgAccess::Fields(*package);
        if (!ReadAppakgRecord(reader, fields)) {
            return kFailed;
        }
        // Unlisted packages and the companion app itself are skipped only after their record is
        // read, since the reader must move past it to reach the next. The list can therefore be
        // shorter than count.
        if (fields.type != Appakg::kNotListed && fields.package != kCompanionPackage) {
            listed.push_back(std::move(package));
        }
    }
    request.Release();
    std::lock_guard lock(listMutex_);
    packages_ = std::move(listed);
    loaded_ = true;
    return 0;
}

// The result runs the other way round from most: true means that no path was stored, false that
// the package now has the phone's answer.
bool TAppakgSystemImpl::RefreshPackagePath(Appakg* package) {
    constexpr bool kNotStored = true;
    if (!package || !link_.Session()) {
        return kNotStored;
    }
    std::lock_guard install(installLock_);
    CommandRequest request(target_);
    CPackageStream body;
    body.WriteString(package->GetPackage());
    if (!request.Send(module_app, app_path, 1, &body) ||
        request.Wait(WaitOf(app_path), pending_, kRequestSlot) != kReplyComplete) {
        return kNotStored;
    }
    request.Release();
    if (!IsReplyTo(request, app_path)) {
        return kNotStored;
    }
    RecordReader reader(request.Reply());
    // The answer is a whole package record, but only its path is taken; the package's other fields
    // stay as they are.
    AppakgFields answered;
    if (!ReadAppakgRecord(reader, answered)) {
        return kNotStored;
    }
    package->SetPath(answered.path.c_str());
    return false;
}

// Copies through the wire format, rewinding the stream between writing and reading. The copy thus
// has no description, since that field is not on the wire, and the caller keeps its own package.
void TAppakgSystemImpl::AddCopy(Appakg& package) {
    CPackageStream stream;
    package.Serialize(&stream);
    stream.SeekToBegin();
    auto copy = std::make_unique<Appakg>();
    copy->Deserialize(&stream);
    std::lock_guard lock(listMutex_);
    const auto same = std::find_if(packages_.begin(), packages_.end(), [&](const auto& held) {
        return std::wcscmp(held->GetPackage(), copy->GetPackage()) == 0;
    });
    if (same != packages_.end()) {
        // The earlier entry is parked and not destroyed, so pointers to it stay valid until the
        // next Clear. This also covers an install whose package argument is itself the listed
        // entry.
        replaced_.push_back(std::move(*same));
        packages_.erase(same);
    }
    packages_.push_back(std::move(copy));
}

void TAppakgSystemImpl::TakeInstalled(Appakg& package, int onSd) {
    package.SetStorage(onSd + 1);
    // The path must be asked for before the copy is made, or the list would hold the old one. If
    // the query fails, the package is still added with the path it had.
    RefreshPackagePath(&package);
    AddCopy(package);
}

bool TAppakgSystemImpl::InstallApk(const wchar_t* localPath, int location, Appakg* package,
                                   ProgressCallback callback, void* user) {
    if (!localPath || !package) {
        return false;
    }
    std::lock_guard install(installLock_);
    // The session facts are fetched once and used throughout, so the choice of link and the serial
    // belong to the same session.
    const std::optional<AppSessionFacts> session = link_.Session();
    if (!session) {
        return false;
    }
    if (!session->wifi) {
        return InstallOverUsb(session->serial, session->tempApkPath, localPath, location, *package,
                              callback, user);
    }
    // Over Wi-Fi the location argument is not used, and neither storage nor path is refreshed; a
    // package of type kUser is copied into the list as the caller filled it.
    if (!InstallApkOverWifi(target_, link_.Upload(), localPath, callback, user)) {
        return false;
    }
    if (package->GetType() == Appakg::kUser) {
        AddCopy(*package);
    }
    return true;
}

bool TAppakgSystemImpl::InstallOverUsb(const std::wstring& serial,
                                       const std::wstring& defaultTarget,
                                       const std::wstring& localPath, int location, Appakg& package,
                                       ProgressCallback callback, void* user) {
    // The staging path is settled once, because the push, the install and the removals must all
    // name the same file.
    const std::wstring staged = ChooseApkStagingPath(defaultTarget, link_.StagingStorage());
    {
        // The scope closes the push connection before the package manager step opens its own.
        BridgeSocket bridge;
        if (!bridge.Connect()) {
            return false;
        }
        RemovePhoneFile(serial.c_str(), staged.c_str());
        // Only its owner may change the file while it waits for the package manager.
        if (!bridge.PushFile(user, callback, serial, localPath, staged, kPushedFileOwnerWritable)) {
            // A failed push may leave part of the file behind, so removal is requested here too.
            RemovePhoneFile(serial.c_str(), staged.c_str());
            return false;
        }
    }
    int onSd = 0;
    std::wstring failureText;
    const bool installed = RunPackageManagerInstall(serial, staged, location, &onSd, failureText);
    if (installed) {
        TakeInstalled(package, onSd);
    } else {
        LOG_Error("[TAppakgSystemImpl] install of %s failed. %s:%d",
                  vexa::text::WideToUtf8(package.GetPackage()).c_str(), __FILE__, __LINE__);
    }
    // The staged file is needed only for the install, so it goes whether that worked or not.
    RemovePhoneFile(serial.c_str(), staged.c_str());
    return installed;
}

// Works over USB only; a Wi-Fi session gets kInstallFailed. Once the package manager step has been
// tried, the file at phonePath is removed on success and failure alike, so the caller must not
// count on it afterwards.
int TAppakgSystemImpl::InstallPhoneApk(const wchar_t* phonePath, int location, Appakg* package) {
    if (!phonePath || !package) {
        return kInstallFailed;
    }
    std::lock_guard install(installLock_);
    const std::optional<AppSessionFacts> session = link_.Session();
    if (!session || session->wifi) {
        return kInstallFailed;
    }
    int onSd = 0;
    std::wstring failureText;
    const bool installed =
        RunPackageManagerInstall(session->serial, phonePath, location, &onSd, failureText);
    if (installed) {
        TakeInstalled(*package, onSd);
    }
    RemovePhoneFile(session->serial.c_str(), phonePath);
    if (installed) {
        return kInstalled;
    }
    // Without a failure text there is nothing to translate, as when the bridge did not connect,
    // and the general code is returned.
    return failureText.empty() ? kInstallFailed : InstallFailureCode(failureText);
}

// Uninstalls by package name, so the package need not come from the list. If it does, success
// destroys it and the caller's pointer must not be used again.
bool TAppakgSystemImpl::UninstallApk(Appakg* package) {
    if (!package) {
        return false;
    }
    const std::optional<AppSessionFacts> session = link_.Session();
    if (!session) {
        return false;
    }
    if (session->wifi) {
        CommandRequest request(target_);
        CPackageStream body;
        body.WriteString(package->GetPackage());
        if (!request.Send(module_app, app_uninstall, 1, &body) ||
            request.Wait(WaitOf(app_uninstall)) != kReplyComplete) {
            return false;
        }
        request.Release();
        if (!ReadOkStatusAnyCase(request.Reply())) {
            return false;
        }
    } else {
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.UninstallPackage(package->GetPackage(), session->serial)) {
            return false;
        }
    }
    std::lock_guard lock(listMutex_);
    // Matches by address and not by name: a caller's own package object with the same name leaves
    // the listed entry in place.
    const auto held = std::find_if(packages_.begin(), packages_.end(),
                                   [package](const auto& item) { return item.get() == package; });
    if (held != packages_.end()) {
        packages_.erase(held);
    }
    return true;
}

// Accepts only a package that is in the list, and refuses the companion app. The result is the
// number the phone answered, 0 when the move could not be asked for or the reply did not fit, or
// the wait's code when no complete reply came.
int TAppakgSystemImpl::MoveApk(Appakg* package, int target) {
    constexpr int kNotMoved = 0;
    if (!package || !InList(package) ||
        std::wstring_view(package->GetPackage()) == kCompanionPackage) {
        return kNotMoved;
    }
    if (!link_.Session()) {
        return kNotMoved;
    }
    CommandRequest request(target_);
    CPackageStream body;
    body.WriteString(package->GetPackage());
    body.WriteInt32(target);
    if (!request.Send(module_app, app_move, 1, &body)) {
        return kNotMoved;
    }
    const int waited = request.Wait(WaitOf(app_move));
    if (waited != kReplyComplete) {
        return waited;
    }
    request.Release();
    std::int32_t moved = 0;
    RecordReader reader(request.Reply());
    if (!IsReplyTo(request, app_move) || !reader.Int32(moved)) {
        return kNotMoved;
    }
    // A move can change where the package lies, so the path is asked for again. Its outcome does
    // not alter the result.
    RefreshPackagePath(package);
    return moved;
}
