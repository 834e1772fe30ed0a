/*
 * Unpacks a backup package into a staging folder and writes its members back to the phone, kind by
 * kind. ReadAll walks the kinds in a fixed order, ReadKind decides whether a kind runs and settles
 * its final state, and RunReader picks the reader. Readers that replace the phone's items parse
 * the whole member first and delete only then, so an unusable file costs the phone nothing.
 * Records are held by unique_ptr until the phone's system has taken them, and progress and results
 * go to the sink.
 */
#include "app/backup/restore_run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/contacts/csv/call_record_csv.h"
#include "app/contacts/csv/contact_import_item.h"
#include "app/contacts/vcard/vcard_file.h"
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
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/clock_system.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/media_msg_system.h"
#include "common/mms.h"
#include "common/package_stream.h"
#include "common/session.h"
#include "common/setting_system.h"
#include "common/short_msg.h"
#include "common/short_msg_system.h"
#include "outside/apsis/apsis.h"
#include "outside/brisk/brisk.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace vexa::backup {

namespace {

// The index counts from 0 and the sink wants the number of members reached: index 0 of 4 is
// reported as 1 of 4, index 3 as 4 of 4. The context is the sink that UnpackPackage registered.
void PackageProgressToSink(void* context, std::uint32_t memberCount, std::uint32_t index,
                           std::uint32_t, std::uint32_t) {
    static_cast<BackupRunSink*>(context)->PackingProgress(static_cast<int>(index) + 1,
                                                          static_cast<int>(memberCount));
}

void LogKindFailure(int kind, const char* why) {
    LOG_Error("[RestoreRun] Kind %d failed: %s.%s:%d", kind, why, __FILE__, __LINE__);
}

// Lets a unique_ptr hand the parsed info back to the library that made it, on every way out of the
// loop in ReadApps.
struct ApkInfoDeleter {
    void operator()(ApkInfo* info) const { libApsis_FreeInfo(info); }
};

// How one record file ("WebMark.bac", ...) is read and written back.
template <class Item>
struct RecordKind {
    // Handed to ReadRecordCount together with the stream, before any record is made.
    std::size_t minRecord = 0;
    // Gives an empty record that the caller owns; null fails the kind.
    std::function<Item*()> make;
    // Fills the record from the stream's current position. False fails the whole kind, because the
    // records follow each other in one stream and the next one could not be found.
    std::function<bool(CPackageStream&, Item&)> read;
    // Empty when the records are added to what the phone holds.
    std::function<bool()> deleteAll;
    // True when the phone took the record; the system then owns it unless `keepsNone`.
    std::function<bool(Item*)> add;
    // A refused record fails the kind (else it is skipped).
    bool refusalFails = true;
    // The system keeps nothing of a written record (settings): it is freed either way.
    bool keepsNone = false;
};

}  // namespace

// Extracts every member into the folder while forwarding the package's progress to the sink. The
// callback registration is taken over for the length of the call, so the sink has to live until
// ExtractAll returns.
bool UnpackPackage(BackupPackage& package, const std::string& folder, BackupRunSink& sink) {
    sink.PackingStarted();
    const auto previous = CurrentBackupPackageProgress();
    SetBackupPackageProgress(&PackageProgressToSink, &sink);
    const bool unpacked = package.ExtractAll(text::Utf8ToWide(folder).c_str());
    // Put back on failure as well as on success; otherwise the callback would keep a pointer to a
    // sink that may be gone.
    SetBackupPackageProgress(previous.first, previous.second);
    return unpacked;
}

RestoreRun::RestoreRun(TSession* session, int kindMask, std::map<int, int> counts,
                       std::string stagingFolder, int installPlace, const BackupCancelFlags& cancel,
                       BackupRunSink& sink)
    : session_(session),
      mask_(kindMask),
      counts_(std::move(counts)),
      staging_(std::move(stagingFolder)),
      installPlace_(installPlace),
      cancel_(cancel),
      sink_(sink) {}

bool RestoreRun::IsConnected() const {
    return session_ && session_->IsConnected();
}

std::wstring RestoreRun::MemberPath(int kind) const {
    return text::Utf8ToWide(staging_) + L"/" + KindMemberName(kind);
}

// A kind that fails or is cancelled does not stop those after it. Skipped kinds send no KindEnded;
// the others report the count the package gave, not the number of items written.
void RestoreRun::ReadAll() {
    for (const int kind : kBackupKindOrder) {
        const int state = ReadKind(kind);
        if (state != kItemSkipped) {
            const auto count = counts_.find(kind);
            sink_.KindEnded(kind, state, count == counts_.end() ? 0 : count->second);
        }
    }
}

// Runs one kind and gives its final state. A kind that was not chosen or has no items is skipped
// silently, while a lost connection fails it before KindStarted is sent.
int RestoreRun::ReadKind(int kind) {
    const auto count = counts_.find(kind);
    if (kind < 0 || kind >= kBackupKindCount || !(mask_ & KindBit(kind)) ||
        count == counts_.end() || count->second < 1) {
        return kItemSkipped;
    }
    if (!IsConnected()) {
        return kItemFailed;
    }
    sink_.KindStarted(kind, count->second);
    // Catches a cancel made while earlier kinds were running, before this kind's reader can delete
    // anything on the phone.
    if (Cancelled(kind)) {
        return kItemCancelled;
    }
    int state = kItemFailed;
    {
        // The inner scope ends the running mark as soon as the reader returns, before its result
        // is judged below.
        const BackupCancelFlags::Running running(cancel_, kind);
        state = RunReader(kind, count->second);
    }
    // A request that the cancel ended fails the reader: the kind was cancelled.
    if (state == kItemFailed && Cancelled(kind)) {
        state = kItemCancelled;
    }
    // The pages read the kinds that changed again.
    switch (kind) {
        case BACKUP_KIND_CONTACTS:
            // Cleared after a failure or a cancel too, since the reader may already have deleted
            // or replaced some of the phone's items.
            session_->GetContactSystem()->SetLoaded(false);
            break;
        case BACKUP_KIND_SMS:
            session_->GetShortMsgSystem()->SetLoaded(false);
            break;
        case BACKUP_KIND_CALL_LOG:
            session_->GetCallRecordSystem()->SetLoaded(false);
            break;
        case BACKUP_KIND_APPS:
            session_->GetAppakgSystem()->SetLoaded(false);
            break;
        case BACKUP_KIND_MMS:
            if (state == kItemDone) {
                session_->GetMediaMsgSystem()->SetLoaded(false);
            }
            break;
        default:
            break;
    }
    return state;
}

// The four kinds named here have readers of their own; the rest share the record file format and
// go to ReadRecordFile, which fails a kind it does not know.
int RestoreRun::RunReader(int kind, int total) {
    switch (kind) {
        case BACKUP_KIND_CONTACTS:
            return ReadContacts(total);
        case BACKUP_KIND_SMS:
            return ReadShortMessages(total);
        case BACKUP_KIND_CALL_LOG:
            return ReadCallRecords(total);
        case BACKUP_KIND_APPS:
            return ReadApps(total);
        default:
            return ReadRecordFile(kind, total);
    }
}

// Every card is mapped first; the phone's contacts are deleted only when the file gave them
// all. Batches of ten; a cancel drops the contacts collected since the last batch.
int RestoreRun::ReadContacts(int) {
    TContactSystem* contacts = session_->GetContactSystem();
    VCardList cards;
    if (!cards.Load(MemberPath(BACKUP_KIND_CONTACTS).c_str()) || cards.GetCount() == 0) {
        LogKindFailure(BACKUP_KIND_CONTACTS, "the vCard file is missing, damaged or empty");
        return kItemFailed;
    }
    std::vector<std::unique_ptr<ContactImportItem>> items;
    std::vector<std::wstring> groupNames;
    for (int i = 0; i < cards.GetCount(); ++i) {
        // A card that gives no item is left out without failing the kind. The group names are
        // gathered on the way, so that the groups can be made in one go later.
        if (auto item = VCardToImportItem(cards.GetAt(i), contacts)) {
            groupNames.insert(groupNames.end(), item->groupNames.begin(), item->groupNames.end());
            items.push_back(std::move(item));
        }
    }
    if (items.empty()) {
        LogKindFailure(BACKUP_KIND_CONTACTS, "no card holds a contact");
        return kItemFailed;
    }
    // From here on the phone's own contacts are gone: a later failure or cancel leaves just the
    // batches written so far.
    if (!contacts->DeleteAllContacts()) {
        LogKindFailure(BACKUP_KIND_CONTACTS, "the phone's contacts were not deleted");
        return kItemFailed;
    }
    // The set removes repeats: cards in Work, Family and Work ask for two groups, not three.
    const std::set<std::wstring> uniqueNames(groupNames.begin(), groupNames.end());
    std::vector<Group*> groups;
    std::map<std::wstring, Group*> groupByName;
    if (!uniqueNames.empty()) {
        // Missing groups are only logged. Contacts are still restored, and a name that has no
        // group is passed over when they are assigned.
        if (!EnsureContactGroups(contacts, {uniqueNames.begin(), uniqueNames.end()}, groups)) {
            LOG_Error("[RestoreRun] Some contact groups were not made.%s:%d", __FILE__, __LINE__);
        }
        for (Group* group : groups) {
            // A group without a name is filed under the empty string, since a wstring cannot be
            // built from null.
            groupByName[group->GetName() ? group->GetName() : L""] = group;
        }
    }
    const int total = static_cast<int>(items.size());
    int written = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Cancelled(BACKUP_KIND_CONTACTS)) {
            return kItemCancelled;
        }
        // Groups are assigned before the batch is sent, so that CreateContacts gets contacts that
        // already carry them.
        for (const std::wstring& name : items[i]->groupNames) {
            if (const auto group = groupByName.find(name); group != groupByName.end()) {
                items[i]->contact->AssignToGroup(group->second);
            }
        }
        // The open batch runs from first to i inclusive. With 23 items and batches of ten, the
        // writes happen at i = 9, 19 and 22, the last one because the items end there.
        const bool batchFull = i + 1 - first == static_cast<std::size_t>(kContactBatch);
        if (!batchFull && i + 1 != items.size()) {
            continue;
        }
        std::vector<Contact*> batch;
        for (std::size_t j = first; j <= i; ++j) {
            batch.push_back(items[j]->contact.get());
        }
        const bool stored = contacts->CreateContacts(batch);
        // Done before the result is looked at, because a refused batch may still hold contacts
        // that were stored. One that is no longer transient must be released, or it would be freed
        // twice; the others stay with their items.
        for (std::size_t j = first; j <= i; ++j) {
            if (!items[j]->contact->IsTransient()) {
                items[j]->contact.release();  // the cache owns it now
            }
        }
        if (!stored) {
            LogKindFailure(BACKUP_KIND_CONTACTS, "a batch was refused");
            return kItemFailed;
        }
        // Adds the batch's size and moves first past it. After i = 19 with first at 10, written
        // goes from 10 to 20 and first becomes 20.
        written += static_cast<int>(i + 1 - first);
        first = i + 1;
        sink_.KindProgress(BACKUP_KIND_CONTACTS, written, total);
    }
    return kItemDone;
}

// Every readable row is made a message first; the phone's messages are deleted only then.
// Batches of thirty; a cancel writes the batch collected so far.
int RestoreRun::ReadShortMessages(int) {
    TShortMsgSystem* system = session_->GetShortMsgSystem();
    CMsgImAndExport file;
    if (!file.ImportMsg(MemberPath(BACKUP_KIND_SMS))) {
        LogKindFailure(BACKUP_KIND_SMS, "the message file is missing or damaged");
        return kItemFailed;
    }
    std::vector<std::unique_ptr<ShortMsg>> messages;
    for (int row = 0; row < file.GetMsgCount(); ++row) {
        std::unique_ptr<ShortMsg> message(system->NewShortMsg());
        // A row that cannot be read is dropped along with its message, so the total below can be
        // smaller than the file's row count.
        if (message && file.GetMsgItem(message.get(), row)) {
            messages.push_back(std::move(message));
        }
    }
    if (messages.empty()) {
        LogKindFailure(BACKUP_KIND_SMS, "the message file holds no message");
        return kItemFailed;
    }
    if (!system->DeleteAllShortMsgs()) {
        LogKindFailure(BACKUP_KIND_SMS, "the phone's messages were not deleted");
        return kItemFailed;
    }
    const int total = static_cast<int>(messages.size());
    int written = 0;
    std::vector<ShortMsg*> batch;
    // Writes the collected batch and hands its messages over. It relies on the batch always being
    // the run of messages that starts at index written.
    const auto store = [&] {
        // Nothing to write counts as success. This happens when a cancel comes before the first
        // message, or when the last batch was exactly full.
        if (batch.empty()) {
            return true;
        }
        if (!system->AddShortMsgs(batch)) {
            return false;  // the phone kept none: the owners free them
        }
        // The loop above skips no message, so batch entry 0 is messages[written]. With 30 written
        // and 30 in the batch, the entries 30 to 59 are released. This has to come before written
        // is raised and the batch cleared.
        for (std::size_t j = written; j < written + batch.size(); ++j) {
            messages[j].release();  // the system owns it now
        }
        written += static_cast<int>(batch.size());
        batch.clear();
        sink_.KindProgress(BACKUP_KIND_SMS, written, total);
        return true;
    };
    for (const auto& message : messages) {
        if (Cancelled(BACKUP_KIND_SMS)) {
            // The cancel is reported as such only if the pending batch was stored; a refused batch
            // makes the kind fail instead.
            return store() ? kItemCancelled : kItemFailed;
        }
        batch.push_back(message.get());
        // The size is tested first, so store runs only for a full batch. The remainder is written
        // after the loop.
        if (batch.size() == static_cast<std::size_t>(kRecordBatch) && !store()) {
            return kItemFailed;
        }
    }
    return store() ? kItemDone : kItemFailed;
}

// The same for the call log.
int RestoreRun::ReadCallRecords(int) {
    TCallRecordSystem* system = session_->GetCallRecordSystem();
    CallRecordCsv table;
    table.LoadFromFile(MemberPath(BACKUP_KIND_CALL_LOG));
    if (table.RecordCount() == 0) {
        LogKindFailure(BACKUP_KIND_CALL_LOG, "the call file is missing, damaged or empty");
        return kItemFailed;
    }
    std::vector<std::unique_ptr<CallRecord>> records;
    for (std::size_t i = 0; i < table.RecordCount(); ++i) {
        std::unique_ptr<CallRecord> record(system->NewCallRecord());
        // A record that could not be made is left out, so total counts the records really held
        // rather than the table's rows.
        if (record) {
            table.FillRecord(i, *record);
            records.push_back(std::move(record));
        }
    }
    if (!system->DeleteAllCallRecords()) {
        LogKindFailure(BACKUP_KIND_CALL_LOG, "the phone's call log was not deleted");
        return kItemFailed;
    }
    const int total = static_cast<int>(records.size());
    std::size_t first = 0;
    // Writes the records from first up to but not including end, then moves first to end. An empty
    // range succeeds without a call to the phone.
    const auto store = [&](std::size_t end) {
        if (end == first) {
            return true;
        }
        std::vector<CallRecord*> batch;
        for (std::size_t j = first; j < end; ++j) {
            batch.push_back(records[j].get());
        }
        // Ownership is settled record by record, even when the call fails: those the lists took
        // are no longer transient and are released, the others are freed with the vector.
        const bool stored = system->AddCallRecords(batch);
        for (std::size_t j = first; j < end; ++j) {
            if (!records[j]->IsTransient()) {
                records[j].release();  // the lists own it now
            }
        }
        if (!stored) {
            return false;
        }
        first = end;
        sink_.KindProgress(BACKUP_KIND_CALL_LOG, static_cast<int>(first), total);
        return true;
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (Cancelled(BACKUP_KIND_CALL_LOG)) {
            // Record i has not been accepted yet, so the range stops before it. A cancel at i = 42
            // with first at 30 writes records 30 to 41.
            return store(i) ? kItemCancelled : kItemFailed;
        }
        // Here record i belongs to the batch, hence i + 1 as the end. With batches of thirty, the
        // first write comes at i = 29 and covers 0 to 29.
        if (i + 1 - first == static_cast<std::size_t>(kRecordBatch) && !store(i + 1)) {
            return kItemFailed;
        }
    }
    return store(records.size()) ? kItemDone : kItemFailed;
}

// Every package file of the staging folder is installed; one that does not parse or install
// is skipped.
int RestoreRun::ReadApps(int) {
    TAppakgSystem* apps = session_->GetAppakgSystem();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(staging_, error)) {
        // is_regular_file follows links, so a link to a file would pass it; the second test keeps
        // such links out. The extension is compared case by case: a name ending in .APK does not
        // match.
        if (entry.is_regular_file(error) && !entry.is_symlink(error) &&
            entry.path().extension() == ".apk") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes the install order the same on each run.
    std::sort(files.begin(), files.end());
    // Progress is measured against the files found in the folder, not against the count the
    // package gave.
    const int total = static_cast<int>(files.size());
    int installed = 0;
    for (const std::filesystem::path& file : files) {
        if (Cancelled(BACKUP_KIND_APPS)) {
            return kItemCancelled;
        }
        const std::wstring path = text::Utf8ToWide(file.string());
        std::unique_ptr<ApkInfo, ApkInfoDeleter> info(libApsis_ParseFile(path.c_str()));
        if (!info) {
            LOG_Error("[RestoreRun] %s is no package file.%s:%d", file.string().c_str(), __FILE__,
                      __LINE__);
            continue;
        }
        // The Appakg describes the file to the installer and is filled from the parsed info.
        // InstallApk gets a bare pointer, and the object is freed at the end of each round.
        std::unique_ptr<Appakg> app(apps->NewAppakg());
        app->SetName(info->GetApplicationName());
        app->SetPackage(info->GetPackageName());
        app->SetVersion(info->GetVersionName());
        app->SetVersionCode(info->GetVersionCode());
        app->SetType(Appakg::kUser);
        if (apps->InstallApk(path.c_str(), installPlace_, app.get(), nullptr, nullptr)) {
            // Only a successful install moves the count: with five files of which one is refused,
            // the last report is 4 of 5, and the kind still ends as done.
            sink_.KindProgress(BACKUP_KIND_APPS, ++installed, total);
        } else {
            LOG_Error("[RestoreRun] %s was not installed.%s:%d", file.string().c_str(), __FILE__,
                      __LINE__);
        }
    }
    return kItemDone;
}

namespace {

// Reads every record of the file, then (for a replaced kind) deletes the phone's items, then
// writes the records one by one.
template <class Item>
int RestoreRecordFile(int kind, const std::wstring& path, const RecordKind<Item>& how,
                      const BackupCancelFlags& cancel, BackupRunSink& sink) {
    CPackageStream stream;
    std::uint32_t count = 0;
    // A load that gives 0 means there is nothing to read. The count is fetched right after it,
    // which leaves the stream at the first record.
    if (LoadStreamFromFile(stream, path) == 0 || !ReadRecordCount(stream, how.minRecord, count)) {
        LogKindFailure(kind, "the record file is missing or damaged");
        return kItemFailed;
    }
    std::vector<std::unique_ptr<Item>> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Item> record(how.make());
        // The past-the-end test catches a truncated file whose last record seemed to read well.
        // One bad record fails the kind while the phone is still untouched.
        if (!record || !how.read(stream, *record) || stream.HasReadPastEnd()) {
            LogKindFailure(kind, "a record is damaged");
            return kItemFailed;
        }
        records.push_back(std::move(record));
    }
    if (records.empty()) {
        LogKindFailure(kind, "the record file holds no record");
        return kItemFailed;
    }
    // An empty deleteAll skips this step, and the records are added to what the phone already has.
    if (how.deleteAll && !how.deleteAll()) {
        LogKindFailure(kind, "the phone's items were not deleted");
        return kItemFailed;
    }
    const int total = static_cast<int>(records.size());
    int written = 0;
    for (auto& record : records) {
        // The add gets a bare pointer while the unique_ptr still owns the record, so a refused one
        // is freed here and an accepted one is let go only afterwards.
        if (how.add(record.get())) {
            if (!how.keepsNone) {
                record.release();  // the system owns it now
            }
            sink.KindProgress(kind, ++written, total);
        } else if (how.refusalFails) {
            LogKindFailure(kind, "the phone refused a record");
            return kItemFailed;
        }
        // Asked after each write, so the record in hand is finished first. A cancel during the
        // last record still gives kItemCancelled.
        if (cancel.IsSet(kind)) {
            return kItemCancelled;
        }
    }
    return kItemDone;
}

}  // namespace

// Describes each kind by a RecordKind and leaves the work to RestoreRecordFile. The lambdas hold
// the system's pointer and are used only within that call, so they do not outlive it.
int RestoreRun::ReadRecordFile(int kind, int) {
    const std::wstring path = MemberPath(kind);
    switch (kind) {
        case BACKUP_KIND_BOOKMARKS: {
            TBookmarkSystem* system = session_->GetBookmarkSystem();
            RecordKind<Bookmark> how;
            how.minRecord = kMinBookmarkRecord;
            how.make = [system] { return system->NewBookmark(); };
            how.read = [](CPackageStream& in, Bookmark& item) {
                return CWebMarkExport().Read(in, item);
            };
            how.deleteAll = [system] { return system->DeleteAllBookmarks(); };
            how.add = [system](Bookmark* item) { return system->AddBookmark(item); };
            return RestoreRecordFile(kind, path, how, cancel_, sink_);
        }
        case BACKUP_KIND_CALENDAR: {
            TCalendarSystem* system = session_->GetCalendarSystem();
            RecordKind<Calendar> how;
            how.minRecord = kMinCalendarRecord;
            how.make = [system] { return system->NewCalendar(); };
            how.read = [](CPackageStream& in, Calendar& item) {
                return CCalendarExport().Read(in, item);
            };
            how.deleteAll = [system] { return system->DeleteAllCalendars(); };
            how.add = [system](Calendar* item) { return system->AddCalendar(item); };
            return RestoreRecordFile(kind, path, how, cancel_, sink_);
        }
        case BACKUP_KIND_SETTINGS: {
            TSettingSystem* system = session_->GetSettingSystem();
            RecordKind<Preference> how;
            how.minRecord = kMinSettingRecord;
            how.make = [system] { return system->NewPreference(); };
            how.read = [](CPackageStream& in, Preference& item) {
                return CSysSettingExport().Read(in, item);
            };
            // No deleteAll is set: each stored setting is applied over the phone's present value,
            // and settings that the file lacks stay as they are.
            how.add = [system](Preference* item) { return system->ApplyPreference(item); };
            // A setting that the phone does not accept is skipped, so that it does not hold back
            // those after it.
            how.refusalFails = false;
            // ApplyPreference does not take the record over, so releasing it after a success would
            // leak it.
            how.keepsNone = true;
            return RestoreRecordFile(kind, path, how, cancel_, sink_);
        }
        case BACKUP_KIND_ALARMS: {
            TClockSystem* system = session_->GetClockSystem();
            RecordKind<Clock> how;
            how.minRecord = kMinClockRecord;
            how.make = [system] { return system->NewClock(); };
            how.read = [](CPackageStream& in, Clock& item) {
                return CClockExport().Read(in, item);
            };
            how.deleteAll = [system] { return system->DeleteAllClocks(); };
            how.add = [system](Clock* item) { return system->AddClock(item); };
            return RestoreRecordFile(kind, path, how, cancel_, sink_);
        }
        case BACKUP_KIND_MMS: {
            TMediaMsgSystem* system = session_->GetMediaMsgSystem();
            RecordKind<MMS> how;
            how.minRecord = kMinMmsRecord;
            how.make = [system] { return system->NewMMS(); };
            // The phone stores only new messages: it gives each its id.
            how.read = [](CPackageStream& in, MMS& item) {
                // The record is read in full before its id is cleared; the other order would let
                // the stored id come back.
                if (!ReadMmsRecord(in, item)) {
                    return false;
                }
                item.SetId(0);
                item.Unpack();
                return true;
            };
            // Without a deleteAll, messages already on the phone stay and the restored ones are
            // added beside them.
            how.add = [system](MMS* item) { return system->AddMMS(item); };
            how.refusalFails = false;
            return RestoreRecordFile(kind, path, how, cancel_, sink_);
        }
        default:
            // Reached when RunReader passes on a kind that has no record description here.
            return kItemFailed;
    }
}

}  // namespace vexa::backup
