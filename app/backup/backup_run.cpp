/*
 * Writes the chosen kinds of phone data as files in a staging folder and packs them into one
 * backup package. WriteAll takes the kinds in turn, and each writer registers its files and count
 * with the package through Done; Pack then writes what was registered, so it has to come after
 * WriteAll. Cancel flags are checked between items, and setting the flag of the running kind also
 * interrupts its request in flight. A kind that fails or is cancelled does not stop the ones after
 * it, and progress and outcomes go to the sink.
 */
#include "app/backup/backup_run.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/contacts/csv/call_record_csv.h"
#include "app/contacts/vcard/vcard_mapping.h"
#include "app/files/backup/backup_package.h"
#include "app/files/backup/backup_records.h"
#include "app/files/backup/mms_record.h"
#include "app/files/backup/record_stream_file.h"
#include "app/messages/files/sms_csv_file.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/bookmark_system.h"
#include "common/calendar_system.h"
#include "common/call_record_system.h"
#include "common/clock_system.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/file_system.h"
#include "common/media_msg_system.h"
#include "common/mms.h"
#include "common/package_stream.h"
#include "common/session.h"
#include "common/setting_system.h"
#include "common/short_msg_system.h"
#include "outside/brisk/brisk.h"
#include "outside/jotter/jotter.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"

namespace vexa::backup {

namespace {

// The contact store that holds every contact.
constexpr unsigned kAllContacts = 3;

// Lets a unique_ptr free the card list through the library's own function on each early return of
// the contact writer.
struct VCardListDeleter {
    void operator()(VCardList* list) const { LVCARD_FreeMultiContactVcard(list); }
};

// The result of unlink is ignored, so a file that was never created does no harm.
void RemoveFile(const std::wstring& path) {
    ::unlink(text::WideToUtf8(path).c_str());
}

// The context is the sink that Pack registers. The index counts from 0 and the sink from 1, so
// index 0 of 3 members is reported as 1 of 3.
void PackageProgressToSink(void* context, std::uint32_t memberCount, std::uint32_t index,
                           std::uint32_t, std::uint32_t) {
    static_cast<BackupRunSink*>(context)->PackingProgress(static_cast<int>(index) + 1,
                                                          static_cast<int>(memberCount));
}

}  // namespace

// Stores the flag first and looks at the running kind second, while Running does the reverse.
// Whichever side comes later therefore sees the other's change. A kind that is not running just
// gets its flag, so the request of another kind is not cut off.
void BackupCancelFlags::Set(int kind) {
    kinds[kind] = true;
    if (running_ == kind) {
        inFlight_.Interrupt();
    }
}

// Marks a kind as running for as long as the object lives, so that Set can interrupt its requests.
BackupCancelFlags::Running::Running(const BackupCancelFlags& flags, int kind)
    : flags_(flags), scope_(flags.inFlight_) {
    flags_.running_ = kind;
    // Clears what an earlier interrupt left behind. This has to precede the flag check below, as a
    // reset after it would wipe out an interrupt that is due.
    flags_.inFlight_.Reset();
    // A flag set meanwhile was checked against the kind before it ran.
    if (flags_.IsSet(kind)) {
        flags_.inFlight_.Interrupt();
    }
}

// No kind has the number -1, so from here on Set raises no interrupt. The reset follows, so that
// an interrupt meant for this kind does not end the next request.
BackupCancelFlags::Running::~Running() {
    flags_.running_ = -1;
    flags_.inFlight_.Reset();
}

// Flags outside the mask do not count: for mask 5, contacts and the call log, both of their flags
// must be set and the one for messages is ignored. A mask without kinds gives false, as nothing
// was cancelled.
bool BackupCancelFlags::AllSet(int mask) const {
    bool any = false;
    for (int kind = 0; kind < kBackupKindCount; ++kind) {
        if (mask & KindBit(kind)) {
            if (!IsSet(kind)) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

BackupRun::BackupRun(TSession* session, int kindMask, std::string stagingFolder,
                     const BackupCancelFlags& cancel, BackupRunSink& sink)
    : session_(session),
      mask_(kindMask),
      staging_(std::move(stagingFolder)),
      cancel_(cancel),
      sink_(sink),
      package_(BackupPackage::Create()) {}

// Releases the package that the constructor created; packages are given back through Release and
// not deleted.
BackupRun::~BackupRun() {
    package_->Release();
}

// A null session counts as not connected, which keeps WriteKind from counting or writing through
// it.
bool BackupRun::IsConnected() const {
    return session_ && session_->IsConnected();
}

std::wstring BackupRun::StagingPath(const std::wstring& name) const {
    return text::Utf8ToWide(staging_) + L"/" + name;
}

// Follows the shared order, so apps come before the call log. Kinds outside the mask are passed
// over without a report; the others report their outcome and count, whether they succeeded or not.
void BackupRun::WriteAll() {
    for (const int kind : kBackupKindOrder) {
        const int state = WriteKind(kind);
        if (state != kItemSkipped) {
            sink_.KindEnded(kind, state, counts_[kind]);
        }
    }
}

// Settles the outcomes that need no writer, then runs the writer. The steps are ordered: the count
// is taken before the cancel check, and the cancel check comes before the connection check, so a
// cancelled kind is reported as cancelled even when the phone is gone.
int BackupRun::WriteKind(int kind) {
    if (kind < 0 || kind >= kBackupKindCount || !(mask_ & KindBit(kind))) {
        return kItemSkipped;
    }
    // A kind cancelled before it started still shows how many items it had.
    if (IsConnected()) {
        counts_[kind] = ItemCount(kind);
    }
    if (Cancelled(kind)) {
        return kItemCancelled;
    }
    if (!IsConnected()) {
        return kItemFailed;
    }
    const int total = counts_[kind];
    sink_.KindStarted(kind, total);
    // Stands until the writer has returned, so Set can interrupt any request the writer makes.
    const BackupCancelFlags::Running running(cancel_, kind);
    const int state = RunWriter(kind, total);
    // A request that the cancel ended fails the writer: the kind was cancelled.
    return state == kItemFailed && Cancelled(kind) ? kItemCancelled : state;
}

// Gives the total for the progress and for the loops of most writers. For apps it counts user apps
// and leaves out system apps and null entries, by the same test that WriteApps uses to pick them.
int BackupRun::ItemCount(int kind) const {
    switch (kind) {
        case BACKUP_KIND_CONTACTS:
            return session_->GetContactSystem()->GetContactCount(kAllContacts);
        case BACKUP_KIND_SMS:
            return session_->GetShortMsgSystem()->GetCount();
        case BACKUP_KIND_CALL_LOG:
            return session_->GetCallRecordSystem()->GetCount();
        case BACKUP_KIND_APPS: {
            TAppakgSystem* apps = session_->GetAppakgSystem();
            int users = 0;
            for (int i = 0; i < apps->GetCount(); ++i) {
                const Appakg* app = apps->GetAt(i);
                users += app && app->GetType() == Appakg::kUser ? 1 : 0;
            }
            return users;
        }
        case BACKUP_KIND_BOOKMARKS:
            return session_->GetBookmarkSystem()->GetCount();
        case BACKUP_KIND_CALENDAR:
            return session_->GetCalendarSystem()->GetCount();
        case BACKUP_KIND_SETTINGS:
            return session_->GetSettingSystem()->GetCount();
        case BACKUP_KIND_ALARMS:
            return session_->GetClockSystem()->GetCount();
        case BACKUP_KIND_MMS:
            return session_->GetMediaMsgSystem()->GetCount();
        default:
            return 0;
    }
}

int BackupRun::RunWriter(int kind, int total) {
    switch (kind) {
        case BACKUP_KIND_CONTACTS:
            return WriteContacts(total);
        case BACKUP_KIND_SMS:
            return WriteShortMessages(total);
        case BACKUP_KIND_CALL_LOG:
            return WriteCallRecords(total);
        case BACKUP_KIND_APPS:
            return WriteApps(total);
        // Bookmarks, calendar, settings, alarms and MMS share one writer. WriteKind has already
        // turned away numbers outside the range.
        default:
            return WriteRecordFile(kind, total);
    }
}

// Writers call this after their files are complete, so a half-written file does not become a
// member. With an empty list just the count is recorded.
void BackupRun::Done(int kind, int count, const std::vector<std::wstring>& members) {
    for (const std::wstring& member : members) {
        package_->AddFile(member.c_str());
    }
    package_->SetCount(kind, count);
}

// Builds all cards in memory and saves them once at the end, so a cancel or a missing contact on
// the way leaves no file to clean up.
int BackupRun::WriteContacts(int total) {
    TContactSystem* contacts = session_->GetContactSystem();
    std::unique_ptr<VCardList, VCardListDeleter> cards(LVCARD_NewMultiContactVcard());
    if (!cards) {
        return kItemFailed;
    }
    for (int i = 0; i < total; ++i) {
        if (Cancelled(BACKUP_KIND_CONTACTS)) {
            return kItemCancelled;
        }
        Contact* contact = contacts->GetContact(kAllContacts, i);
        if (!contact) {
            return kItemFailed;
        }
        // Details are requested from the phone just for contacts that do not have them yet; a
        // contact without its details fails the kind instead of being saved incomplete.
        if (!contact->IsLoadDetail() && !contacts->LoadDetail(contact)) {
            LOG_Error("Load Contact Detail Failed %d:%s", __LINE__, __FILE__);
            return kItemFailed;
        }
        // The card belongs to the list and is filled in place, so nothing frees it here.
        VCardContact* card = cards->AppendNew();
        if (!card) {
            return kItemFailed;
        }
        ContactToVCard(contact, card);
        sink_.KindProgress(BACKUP_KIND_CONTACTS, i + 1, total);
    }
    const std::wstring path = StagingPath(KindMemberName(BACKUP_KIND_CONTACTS));
    if (!cards->Save(path.c_str())) {
        LOG_Error("[BackupRun] The contacts could not be written.%s:%d", __FILE__, __LINE__);
        return kItemFailed;
    }
    Done(BACKUP_KIND_CONTACTS, total, {path});
    return kItemDone;
}

// Unlike the contacts, messages go to the file one at a time, so each early exit has a partial
// file to remove.
int BackupRun::WriteShortMessages(int total) {
    TShortMsgSystem* messages = session_->GetShortMsgSystem();
    const std::wstring path = StagingPath(KindMemberName(BACKUP_KIND_SMS));
    CMsgImAndExport file;
    // Closes the file before removing it and releases the CSV library, then passes the state
    // through so that a caller can return it in one statement.
    const auto fail = [&](int state) {
        file.Close();
        LCSV_Release();
        RemoveFile(path);
        return state;
    };
    if (!file.InitCSV() || !file.ExportMsg(path)) {
        return fail(kItemFailed);
    }
    for (int i = 0; i < total; ++i) {
        if (Cancelled(BACKUP_KIND_SMS)) {
            return fail(kItemCancelled);
        }
        ShortMsg* message = messages->GetAt(i);
        if (!message || !file.ExportMsgItem(message)) {
            return fail(kItemFailed);
        }
        sink_.KindProgress(BACKUP_KIND_SMS, i + 1, total);
    }
    // A file that does not close properly may be incomplete, so it is checked before the file
    // becomes a member.
    if (!file.Close()) {
        return fail(kItemFailed);
    }
    // The successful path does not go through fail and has to release the library itself.
    LCSV_Release();
    Done(BACKUP_KIND_SMS, total, {path});
    return kItemDone;
}

// Collects the records in memory, so the returns inside the loop leave no file behind.
int BackupRun::WriteCallRecords(int total) {
    TCallRecordSystem* calls = session_->GetCallRecordSystem();
    CallRecordCsv table;
    for (int i = 0; i < total; ++i) {
        if (Cancelled(BACKUP_KIND_CALL_LOG)) {
            return kItemCancelled;
        }
        CallRecord* record = calls->GetAt(i);
        if (record == nullptr) {
            return kItemFailed;  // the cache no longer holds what it counted
        }
        table.AddRecord(*record);
        sink_.KindProgress(BACKUP_KIND_CALL_LOG, i + 1, total);
    }
    if (table.RecordCount() == 0) {
        // The table writes no file without records: the kind is kept as an empty count.
        Done(BACKUP_KIND_CALL_LOG, 0, {});
        return kItemDone;
    }
    const std::wstring path = StagingPath(KindMemberName(BACKUP_KIND_CALL_LOG));
    if (!table.SaveToFile(path)) {
        LOG_Error("[BackupRun] The call log could not be written.%s:%d", __FILE__, __LINE__);
        return kItemFailed;
    }
    // Records the table's own number of rows, which is what the file holds.
    Done(BACKUP_KIND_CALL_LOG, static_cast<int>(table.RecordCount()), {path});
    return kItemDone;
}

// Every user app's package file is copied under its package name. An app whose package name
// is no Android package name (it would name another file) or whose copy fails is left out
// and fails the kind; the others go on and the copied ones stay members.
int BackupRun::WriteApps(int total) {
    TAppakgSystem* apps = session_->GetAppakgSystem();
    TFileSystem* files = session_->GetFileSystem();
    std::vector<std::wstring> copied;
    bool anyFailed = false;
    int done = 0;
    // Runs over all apps, while total covers user apps alone, so progress has its own counter:
    // with five apps of which two are user apps, it reports 1 of 2 and 2 of 2.
    for (int i = 0; i < apps->GetCount(); ++i) {
        const Appakg* app = apps->GetAt(i);
        if (!app || app->GetType() != Appakg::kUser) {
            continue;
        }
        if (Cancelled(BACKUP_KIND_APPS)) {
            // Returns before Done, so packages copied up to this point do not become members.
            return kItemCancelled;
        }
        // A null package name becomes an empty one, which the name check below rejects.
        const std::wstring package = app->GetPackage() ? app->GetPackage() : L"";
        const wchar_t* phonePath = app->GetPath();
        if (!IsAndroidPackageName(package) || !phonePath || !*phonePath) {
            LOG_Error("[BackupRun] An app with the package name '%s' is left out.%s:%d",
                      text::WideToUtf8(package).c_str(), __FILE__, __LINE__);
            anyFailed = true;
        } else {
            const std::wstring path = StagingPath(package + L".apk");
            if (files && files->DownloadFile(phonePath, path.c_str(), nullptr, nullptr)) {
                copied.push_back(path);
            } else {
                LOG_Error("[BackupRun] The package of %s could not be copied.%s:%d",
                          text::WideToUtf8(package).c_str(), __FILE__, __LINE__);
                anyFailed = true;
            }
        }
        // Apps that were left out also advance the progress, so it still reaches the total.
        sink_.KindProgress(BACKUP_KIND_APPS, ++done, total);
    }
    // Runs after a partial failure too: if one of three apps fails, two members and a count of 2
    // are recorded and the kind still ends as failed. Without any copy, no member or count is
    // recorded.
    if (!copied.empty()) {
        Done(BACKUP_KIND_APPS, static_cast<int>(copied.size()), copied);
    }
    return anyFailed ? kItemFailed : kItemDone;
}

namespace {

// Writes record i of a record-file kind; false when the record is not there whole (the cache
// lost it, or the phone did not give an MMS its body).
using RecordWriter = std::function<bool(CPackageStream&, int)>;

// Makes a writer for systems whose items can be written as they are. The lambda keeps a bare
// pointer to the system, so it must not outlive the session; WriteRecordFile uses it within one
// call.
template <class System, class Export>
RecordWriter CachedRecordWriter(System* system) {
    return [system](CPackageStream& out, int i) {
        const auto* item = system->GetAt(i);
        if (item == nullptr) {
            return false;
        }
        Export().Write(out, *item);
        return true;
    };
}

// MMS need a writer of their own because the body may have to be fetched from the phone first.
RecordWriter MmsRecordWriter(TMediaMsgSystem* system) {
    return [system](CPackageStream& out, int i) {
        MMS* message = system->GetAt(i);
        if (message == nullptr) {
            return false;
        }
        // The body is loaded when the message has no parts yet. A failed load counts as an error
        // if there are still no parts after it; when the load succeeds, a message without parts is
        // written as it is.
        if (message->GetAffixSize() == 0 && !system->LoadContent(message) &&
            message->GetAffixSize() == 0) {
            LOG_Error("[BackupRun] The body of an MMS could not be read.%s:%d", __FILE__, __LINE__);
            return false;
        }
        WriteMmsRecord(out, *message, message->GetBox());
        return true;
    };
}

}  // namespace

// The record files of bookmarks, calendar, settings, alarms and MMS: the count, then one
// record per cached item; a record that cannot be written whole fails the kind, and the
// session must stand after every item.
int BackupRun::WriteRecordFile(int kind, int total) {
    RecordWriter write;
    switch (kind) {
        case BACKUP_KIND_BOOKMARKS:
            write =
                CachedRecordWriter<TBookmarkSystem, CWebMarkExport>(session_->GetBookmarkSystem());
            break;
        case BACKUP_KIND_CALENDAR:
            write =
                CachedRecordWriter<TCalendarSystem, CCalendarExport>(session_->GetCalendarSystem());
            break;
        case BACKUP_KIND_SETTINGS:
            write =
                CachedRecordWriter<TSettingSystem, CSysSettingExport>(session_->GetSettingSystem());
            break;
        case BACKUP_KIND_ALARMS:
            write = CachedRecordWriter<TClockSystem, CClockExport>(session_->GetClockSystem());
            break;
        case BACKUP_KIND_MMS:
            write = MmsRecordWriter(session_->GetMediaMsgSystem());
            break;
        default:
            // Leaves before write is used, since calling an empty std::function throws.
            return kItemFailed;
    }
    CPackageStream stream;
    // The count stands ahead of the records and promises exactly total of them, which is why one
    // missing record fails the whole kind instead of being skipped.
    stream.WriteInt32(total);
    for (int i = 0; i < total; ++i) {
        // Everything is still in memory here, so a cancel leaves no file.
        if (Cancelled(kind)) {
            return kItemCancelled;
        }
        if (!write(stream, i)) {
            return kItemFailed;
        }
        sink_.KindProgress(kind, i + 1, total);
        if (!IsConnected()) {
            return kItemFailed;
        }
    }
    const std::wstring path = StagingPath(KindMemberName(kind));
    // Success is read from the stream, which is empty after a successful save. The test also works
    // for total 0, because the stream then still held the count before saving.
    SaveStreamToFile(stream, path);
    if (stream.GetLength() != 0) {
        // The stream keeps its bytes when the file could not be written.
        return kItemFailed;
    }
    Done(kind, total, {path});
    return kItemDone;
}

// Packs the members registered so far. It returns false without announcing the packing when the
// target's folder cannot be had.
bool BackupRun::Pack(const std::wstring& packagePath) {
    const std::filesystem::path target(text::WideToUtf8(packagePath));
    std::error_code error;
    if (target.has_parent_path()) {
        // The error code overload does not throw. Its result is not looked at, because the
        // directory test that follows decides, whether the folder was just made or existed before.
        std::filesystem::create_directories(target.parent_path(), error);
        if (!std::filesystem::is_directory(target.parent_path(), error)) {
            return false;
        }
    }
    sink_.PackingStarted();
    // The earlier progress callback is put back after the write, so later package writes do not
    // report to the sink of this run.
    const auto previous = CurrentBackupPackageProgress();
    SetBackupPackageProgress(&PackageProgressToSink, &sink_);
    const bool written = package_->Write(packagePath.c_str());
    SetBackupPackageProgress(previous.first, previous.second);
    return written;
}

}  // namespace vexa::backup
