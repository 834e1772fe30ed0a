// The operations of the picture model that change files: import, export, delete, move, new
// album and rename.
#include <cstdio>
#include <cwctype>
#include <optional>

#include "app/pictures/picture_model.h"
#include "app/ui/phone_paths.h"
#include "app/ui/phone_storage_paths.h"
#include "common/file_system.h"
#include "common/photo.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"

namespace vexa::pictures {
namespace {

// Deleting and moving announce their changes and pause after this many pictures, not after each
// one.
constexpr int kBatch = 10;
// Follows each path in a failure text, the last one included.
constexpr wchar_t kListSeparator[] = L",\n";

// Really opens the file, so a missing one and one without read permission both fail here, before
// anything is sent to the phone.
bool CanOpenForReading(const std::wstring& pcPath) {
    FILE* file = std::fopen(vexa::text::WideToUtf8(pcPath).c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

// The name after the last "\" or "/" of a PC path.
std::wstring PcFileName(const std::wstring& pcPath) {
    const std::size_t cut = pcPath.find_last_of(L"\\/");
    return cut == std::wstring::npos ? pcPath : pcPath.substr(cut + 1);
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
std::wstring PhoneFileName(const std::wstring& phonePath) {
    return phonePath.substr(phonePath.rfind(L'/') + 1);
}

// The first free local path for a phone picture in the PC folder: its name from the phone
// made one plain local name, "(n)" before the extension when taken. False for a name that
// cannot be one.
bool ExportTarget(const std::wstring& pcFolder, const std::wstring& phonePath,
                  std::wstring& target) {
    const std::optional<std::wstring> name =
        vexa::platform::LocalNameFromOutside(std::wstring_view(PhoneFileName(phonePath)));
    if (!name || pcFolder.empty()) {
        return false;
    }
    target = pcFolder;
    // Adds the separator only when it is missing: "/out" and "/out/" both lead to "/out/a.jpg".
    if (target.back() != L'/') {
        target += L'/';
    }
    target += *name;
    MakeUniqueLocalPath(target);
    return true;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return LowerText(a) == LowerText(b);
}

}  // namespace

// Steps shared by the single and the list import; kind and failedText tell a failure.
bool PictureModel::ImportOne(const std::wstring& pcPath, int& kind, std::wstring& failedText,
                             std::shared_ptr<UiPhotoImpl>& added,
                             std::shared_ptr<AlbumImpl>& album) {
    // The album is handed back through the parameter for the caller's event. On failure kind is
    // set, and failedText only where a path explains it, so callers start with 0 and an empty
    // text. Nothing is sent until the album, the file and both phone systems are known to be
    // there.
    album = CurrentImpl();
    if (!album) {
        kind = PIC_ERR_NO_ALBUM;
        return false;
    }
    if (!CanOpenForReading(pcPath)) {
        kind = PIC_ERR_LOCAL_FILE;
        failedText = pcPath;
        return false;
    }
    std::wstring target;
    // Only the name is kept from the PC path, so "C:/pics/a.jpg" lands directly in the album's
    // folder as a.jpg.
    JoinPhonePath(album->GetPath().c_str(), PcFileName(pcPath).c_str(), target);
    vexa::TSession* session = Session();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    if (files == nullptr || photos == nullptr) {
        kind = PIC_ERR_NO_DEVICE;
        return false;
    }
    if (!files->UploadFile(pcPath.c_str(), target, nullptr, nullptr)) {
        kind = PIC_ERR_UPLOAD_FAILED;
        failedText = pcPath;
        return false;
    }
    vexa::Photo* photo = nullptr;
    // The upload only puts a file on the phone; this call gives it the record that the album entry
    // is built on. A failure names the phone path, since the PC file was already read and sent.
    if (!photos->AddPhoto(target.c_str(), &photo) || photo == nullptr) {
        kind = PIC_ERR_REGISTER_FAILED;
        failedText = target;
        return false;
    }
    added = std::make_shared<UiPhotoImpl>(lock_, photo);
    album->Append(added);
    return true;
}

bool PictureModel::AddPhoto(const std::wstring& pcPath) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    // A refused ContinueBatch ends the method with no ClearProgress call here, unlike a refused
    // Progress, after which these methods clear it themselves.
    if (!ContinueBatch(0, 1)) {
        return false;
    }
    int kind = 0;
    std::wstring failed;
    std::shared_ptr<UiPhotoImpl> added;
    std::shared_ptr<AlbumImpl> album;
    if (!ImportOne(pcPath, kind, failed, added, album)) {
        // A total of -1 is how these operations close a progress that did not reach its goal;
        // ClearProgress comes after it.
        Progress(0, -1);
        ClearProgress();
        // A missing device only sets the error code. The other kinds go through Fail, with the
        // path when there is one; a missing album has none and passes null.
        if (kind == PIC_ERR_NO_DEVICE) {
            SetError(kind);
        } else {
            Fail(kind, 0, failed.empty() ? nullptr : failed.c_str());
        }
        return false;
    }
    // Sent after ImportOne has put the picture into the album, so the album already holds it when
    // listeners hear of it.
    Notify(PIC_EVENT_PHOTO_ADDED, album->GetHandle(), added->GetHandle());
    Progress(1, 1);
    ClearProgress();
    return true;
}

bool PictureModel::AddPhotos(const std::vector<std::wstring>& pcPaths) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    // Tested once before the loop, so a missing device ends the whole import instead of failing
    // file by file.
    if (GetPhotoSystem() == nullptr || GetFileSystem() == nullptr) {
        ClearProgress();
        return false;
    }
    if (!CurrentImpl()) {
        ClearProgress();
        Fail(PIC_ERR_NO_ALBUM);
        return false;
    }
    const int total = static_cast<int>(pcPaths.size());
    if (!ContinueBatch(0, total)) {
        return false;
    }
    int done = 0;
    std::wstring failures;
    for (const std::wstring& path : pcPaths) {
        int kind = 0;
        std::wstring failed;
        std::shared_ptr<UiPhotoImpl> added;
        std::shared_ptr<AlbumImpl> album;
        // A failed file does not stop the list, and done is not raised for it. With three files
        // and the second failing, progress goes 1 of 3, then 2 of 3, then the closing -1, and the
        // report names the one path.
        if (!ImportOne(path, kind, failed, added, album)) {
            SetError(kind);
            failures += path + kListSeparator;
            continue;
        }
        Notify(PIC_EVENT_PHOTO_ADDED, album->GetHandle(), added->GetHandle());
        ++done;
        // A false answer is taken as a cancel. The pictures imported so far stay on the phone and
        // in the album.
        if (!Progress(done, total)) {
            ClearProgress();
            Fail(PIC_ERR_CANCELLED);
            return false;
        }
        if (!IsConnected()) {
            if (done != total) {
                Progress(0, -1);
            }
            ClearProgress();
            return false;
        }
    }
    // Here a done below total means that at least one file failed, since a cancel and a lost
    // connection have already returned.
    if (done != total) {
        Progress(0, -1);
    }
    ClearProgress();
    if (!failures.empty()) {
        // One code stands for the whole list, whatever the individual causes were.
        Fail(PIC_ERR_UPLOAD_FAILED, 0, failures.c_str());
        return false;
    }
    return true;
}

bool PictureModel::ExportPhoto(PhotoHandle handle, const std::wstring& pcFolder) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    const auto photo = PhotoImpl(handle);
    vexa::TFileSystem* files = photo ? GetFileSystem() : nullptr;
    // Covers an unknown handle as well as a missing file system, because the latter is not asked
    // for without a picture.
    if (files == nullptr) {
        Progress(0, -1);
        ClearProgress();
        return false;
    }
    const std::wstring phonePath = photo->GetPath();
    // The view can still show a picture that has gone from the phone, so the phone is asked before
    // the download.
    if (!files->PhoneFileExists(phonePath.c_str())) {
        SetError(PIC_ERR_NOT_FOUND);
        Progress(0, -1);
        ClearProgress();
        Pause(200);
        Notify(PIC_EVENT_ERROR, 0, handle);
        return false;
    }
    // The first progress report is also the chance to cancel before anything is written to the PC.
    if (!Progress(0, 1)) {
        ClearProgress();
        return false;
    }
    std::wstring target;
    // The order matters: ExportTarget fills target, and when it refuses the name or the folder is
    // empty, the download is skipped.
    const bool ok = ExportTarget(pcFolder, phonePath, target) &&
                    files->DownloadFile(phonePath.c_str(), target.c_str(), nullptr, nullptr);
    if (!ok) {
        Fail(PIC_ERR_DOWNLOAD_FAILED, 0, phonePath.c_str());
    }
    Progress(1, 1);
    ClearProgress();
    return ok;
}

bool PictureModel::ExportSelected(const std::wstring& pcFolder) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    vexa::TFileSystem* files = GetFileSystem();
    const auto album = CurrentImpl();
    if (files == nullptr || !album) {
        if (files != nullptr) {
            Fail(PIC_ERR_NO_ALBUM);
        }
        ClearProgress();
        return false;
    }
    // Taken once before the loop; the progress and the final comparison both count against it.
    const int total = album->GetSelectedCount();
    if (!ContinueBatch(0, total)) {
        return false;
    }
    int done = 0;
    std::wstring failures;
    for (const auto& photo : album->Photos()) {
        if (!photo->IsSelected()) {
            continue;
        }
        const std::wstring phonePath = photo->GetPath();
        // A picture that is gone is noted and skipped. done then stays below total, which brings
        // the closing Progress(0, -1) after the loop.
        if (!files->PhoneFileExists(phonePath.c_str())) {
            SetError(PIC_ERR_NOT_FOUND);
            failures += phonePath + kListSeparator;
            continue;
        }
        std::wstring target;
        if (!ExportTarget(pcFolder, phonePath, target) ||
            !files->DownloadFile(phonePath.c_str(), target.c_str(), nullptr, nullptr)) {
            SetError(PIC_ERR_DOWNLOAD_FAILED);
            failures += phonePath + kListSeparator;
            continue;
        }
        // Counts only pictures that were written. Files already exported stay on the PC when the
        // batch is stopped here.
        ++done;
        if (!ContinueBatch(done, total)) {
            return false;
        }
    }
    if (done != total) {
        Progress(0, -1);
    }
    ClearProgress();
    if (!failures.empty()) {
        Fail(PIC_ERR_DOWNLOAD_FAILED, 0, failures.c_str());
        return false;
    }
    return true;
}

void PictureModel::DeletePhoto(PhotoHandle handle) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    const auto photo = PhotoImpl(handle);
    if (!photo) {
        Progress(0, -1);
        ClearProgress();
        return;
    }
    // The last point at which a cancel leaves the picture on the phone.
    if (!Progress(0, 1)) {
        ClearProgress();
        return;
    }
    const auto current = CurrentImpl();
    vexa::TPhotoSystem* photos = current ? GetPhotoSystem() : nullptr;
    if (!current || photos == nullptr) {
        if (!current) {
            Fail(PIC_ERR_NO_ALBUM);
        }
        Progress(0, -1);
        ClearProgress();
        return;
    }
    // Copied before the delete, because both branches below still need the path afterwards.
    const std::wstring path = photo->GetPath();
    // The record is freed by a successful delete: the picture leaves the view first.
    if (photos->DeletePhoto(LiveRecord(*photo))) {
        // Reached only when the phone has accepted the delete; a refused one keeps its picture in
        // the view.
        RemovePhotoFromView(current, photo, path);
        Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
        Progress(1, 1);
    } else {
        SetError(PIC_ERR_REMOVE_FAILED);
        Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
        Notify(PIC_EVENT_ERROR, 0, 0, path.c_str());
        Progress(0, -1);
    }
    ClearProgress();
}

bool PictureModel::DeleteSelected() {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    vexa::TPhotoSystem* photos = GetPhotoSystem();
    const auto current = CurrentImpl();
    if (photos == nullptr || !current) {
        if (photos != nullptr) {
            Fail(PIC_ERR_NO_ALBUM);
        }
        ClearProgress();
        return false;
    }
    const int total = current->GetSelectedCount();
    if (!ContinueBatch(0, total)) {
        return false;
    }
    int done = 0;
    int removedInBatch = 0;
    bool cancelled = false;
    std::wstring refused;
    // The body takes pictures out of this album, so the loop must walk a list that the removal
    // leaves alone.
    for (const auto& photo : current->Photos()) {
        if (!photo->IsSelected()) {
            continue;
        }
        const std::wstring path = photo->GetPath();
        if (photos->DeletePhoto(LiveRecord(*photo))) {
            RemovePhotoFromView(current, photo, path);
            ++removedInBatch;
        } else {
            // Still on the phone: it stays in the view and is reported at the end.
            SetError(PIC_ERR_REMOVE_FAILED);
            refused += path + kListSeparator;
        }
        // Counts removals since the last event, not pictures tried. With 23 removed, events go out
        // after 10 and 20, and the one after the loop covers the last 3.
        if (removedInBatch == kBatch) {
            Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
            removedInBatch = 0;
            Pause(200);
        }
        // Refused pictures count too, so progress here means pictures tried, unlike in the import
        // and export.
        ++done;
        if (!Progress(done, total)) {
            SetError(PIC_ERR_CANCELLED);
            cancelled = true;
            // Leaves the loop, not the method, so removals not yet announced still get their event
            // below.
            break;
        }
        if (!IsConnected()) {
            Progress(0, -1);
            ClearProgress();
            return false;
        }
    }
    if (removedInBatch > 0) {
        Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
    }
    if (done != total && !cancelled) {
        Progress(0, -1);
    }
    ClearProgress();
    // Refusals outrank a cancel: when both happened, the error code ends as PIC_ERR_REMOVE_FAILED.
    if (!refused.empty()) {
        SetError(PIC_ERR_REMOVE_FAILED);
        Notify(PIC_EVENT_ERROR, 0, 0, refused.c_str());
        return false;
    }
    return !cancelled;
}

bool PictureModel::MoveSelected(AlbumHandle targetHandle) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    vexa::TFileSystem* files = GetFileSystem();
    vexa::TPhotoSystem* photos = files ? GetPhotoSystem() : nullptr;
    const auto current = CurrentImpl();
    const auto target = AlbumImplOf(targetHandle);
    // photos is null when either system is missing, so one test covers both. A search album is
    // refused as a target in the same way as an unknown handle.
    if (photos == nullptr || !current || !target || target->IsSearchAlbum()) {
        if (photos != nullptr) {
            Fail(PIC_ERR_NO_ALBUM);
        }
        ClearProgress();
        return false;
    }
    const int total = current->GetSelectedCount();
    if (!ContinueBatch(0, total)) {
        return false;
    }
    int done = 0;
    int means = -2;  // decided by the first picture: 0 rename, 1 copy and delete
    bool cancelled = false;
    std::wstring failures;
    std::shared_ptr<UiPhotoImpl> lastAdded;
    for (const auto& photo : current->Photos()) {
        if (!photo->IsSelected()) {
            continue;
        }
        const std::wstring source = photo->GetPath();
        if (!files->PhoneFileExists(source.c_str())) {
            SetError(PIC_ERR_NOT_FOUND);
            failures += source + kListSeparator;
            continue;
        }
        std::wstring destination;
        JoinPhonePath(target->GetPath().c_str(), PhoneFileName(source).c_str(), destination);
        // Looks for a free name before anything moves, so a picture of the same name in the target
        // folder is not replaced.
        MakeUniquePhonePath(destination);
        // Asked only once: all selected pictures come from the current album and go to one target,
        // and the first answer is used for the rest.
        if (means == -2) {
            means = ComparePhoneStorage(destination, source, Roots());
        }
        bool moved = false;
        // An empty destination, or an answer other than 0 and 1, leaves moved false, and the
        // picture is listed as failed.
        if (!destination.empty() && means == 0) {
            moved = files->RenameFile(source.c_str(), destination.c_str());
        } else if (!destination.empty() && means == 1) {
            moved = files->CopyFile(source.c_str(), destination.c_str());
        }
        if (!moved) {
            SetError(PIC_ERR_MOVE_FAILED);
            failures += source + kListSeparator;
            // Reports an unchanged count, which still gives a chance to cancel between failures.
            if (!Progress(done, total)) {
                SetError(PIC_ERR_CANCELLED);
                cancelled = true;
                break;
            }
            continue;
        }
        vexa::Photo* added = nullptr;
        // Comes before the delete below, so the original of a copied picture goes only once the
        // copy is registered.
        if (!photos->AddPhoto(destination.c_str(), &added) || added == nullptr) {
            SetError(PIC_ERR_REGISTER_FAILED);
            failures += source + kListSeparator;
            continue;
        }
        // Only a copy leaves the original behind; a rename has already taken the file from its old
        // path.
        if (means == 1) {
            photos->DeletePhoto(LiveRecord(*photo));
        }
        RemovePhotoFromView(current, photo, source);
        // The target album gets a new object around the new record; the old object leaves the
        // current album with its old path.
        lastAdded = std::make_shared<UiPhotoImpl>(lock_, added);
        target->Append(lastAdded);
        ++done;
        // A cancel is only noted here, so that a full batch is still announced before the loop
        // ends. Cancelled at 10, the event below goes out and the one after the loop does not;
        // cancelled at 7, it is the other way round.
        if (!Progress(done, total)) {
            SetError(PIC_ERR_CANCELLED);
            cancelled = true;
        }
        if (done % kBatch == 0) {
            Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
            Notify(PIC_EVENT_PHOTO_ADDED, target->GetHandle(), lastAdded->GetHandle());
            Pause(200);
        }
        if (cancelled) {
            break;
        }
        if (!IsConnected()) {
            Progress(0, -1);
            ClearProgress();
            return false;
        }
    }
    // Announces the rest of the last batch: with 23 moved, this covers the final 3. The added
    // event carries 0 instead of a picture's handle.
    if (done % kBatch != 0) {
        Notify(PIC_EVENT_PHOTO_REMOVED, current->GetHandle());
        Notify(PIC_EVENT_PHOTO_ADDED, target->GetHandle(), 0);
    }
    if (done != total && !cancelled) {
        Progress(0, -1);
    }
    ClearProgress();
    // Failures are reported even after a cancel, with one code for the whole list.
    if (!failures.empty()) {
        Fail(PIC_ERR_MOVE_FAILED, 0, failures.c_str());
        return false;
    }
    return !cancelled;
}

bool PictureModel::AddAlbum(bool onSdCard, const std::wstring& name) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    vexa::TFileSystem* files = GetFileSystem();
    if (files == nullptr) {
        return false;
    }
    std::wstring root;
    // Takes the wanted storage if it is mounted. Otherwise root stays empty and the two tests
    // below try the SD card, then the phone storage: a wish for a card that is not mounted ends in
    // the phone storage.
    if (onSdCard && files->IsSdCardMounted()) {
        root = files->GetSdCardPath();
    } else if (!onSdCard && files->IsPhoneStorageMounted()) {
        root = files->GetPhoneStoragePath();
    }
    if (root.empty() && files->IsSdCardMounted()) {
        root = files->GetSdCardPath();
    }
    if (root.empty() && files->IsPhoneStorageMounted()) {
        root = files->GetPhoneStoragePath();
    }
    // Neither storage gave a path, so there is nowhere to create the folder.
    if (root.empty()) {
        return false;
    }
    // An album name is one folder name: no separator, no "." or "..".
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"/\\") != std::wstring::npos) {
        Fail(PIC_ERR_CREATE_FOLDER, 0, name.c_str());
        return false;
    }
    std::wstring folder;
    JoinPhonePath(root.c_str(), name.c_str(), folder);
    // A folder that can be listed may already be an album of the model. That album is then opened
    // and nothing is created.
    const bool exists = files->ListFolder(folder.c_str(), L"");
    std::shared_ptr<AlbumImpl> album = exists ? AlbumImplByPath(folder) : nullptr;
    if (!album) {
        // A listing can succeed for a folder that is not there (an empty answer), so the
        // folder is made unless the phone refuses it while the listing said it exists.
        if (!files->CreateFolder(folder.c_str()) && !exists) {
            Fail(PIC_ERR_CREATE_FOLDER, 0, folder.c_str());
            return false;
        }
        // Held only to the end of this block, so the lock is free again before it is taken below.
        std::lock_guard guard(*lock_);
        album = std::make_shared<AlbumImpl>(lock_);
        album->SetPath(folder, Roots());
        // The place at the front is not final, because the sort follows at once.
        albums_.insert(albums_.begin(), album);
        SortAlbumsByName(albums_);
    }
    {
        // The view mode, the search album and the current album change under one hold of the lock,
        // so code that takes the lock does not see half of the switch.
        std::lock_guard guard(*lock_);
        viewMode_ = 1;
        RemoveSearchAlbum();
        SetCurrentAlbum(album);
    }
    // Sent after the lock is released, so a listener that calls back into the model does not find
    // it held by this method.
    Notify(PIC_EVENT_ALBUM_CHANGED);
    return true;
}

bool PictureModel::RenamePhoto(PhotoHandle handle, const std::wstring& newName) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    const auto photo = PhotoImpl(handle);
    vexa::TFileSystem* files = photo ? GetFileSystem() : nullptr;
    if (files == nullptr) {
        // Each way out of this method sends PIC_EVENT_RENAMED, so a listener learns that the
        // attempt is over. Only a successful rename sends the picture's handle with it.
        Notify(PIC_EVENT_RENAMED);
        return false;
    }
    const std::wstring oldPath = photo->GetPath();
    if (!files->PhoneFileExists(oldPath.c_str())) {
        SetError(PIC_ERR_NOT_FOUND);
        Notify(PIC_EVENT_RENAMED);
        Pause(100);
        Notify(PIC_EVENT_ERROR, 0, handle);
        return false;
    }
    const std::size_t slash = oldPath.rfind(L'/');
    const std::size_t dot = oldPath.rfind(L'.');
    // A dot counts only after the last "/": "/a.b/pic" has no extension, while "/a.b/pic.jpg" has
    // ".jpg".
    const std::wstring extension =
        dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)
            ? std::wstring()
            : oldPath.substr(dot);
    // Keeps folder and extension and swaps the part between: "/DCIM/a.jpg" with the new name "b"
    // becomes "/DCIM/b.jpg", and with "b.jpg" it would become "/DCIM/b.jpg.jpg".
    const std::wstring newPath =
        oldPath.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + newName + extension;
    // A separator in the name would point into another folder, so it is refused with the same
    // error as a taken name.
    bool taken = newName.find_first_of(L"/\\") != std::wstring::npos;
    if (const auto current = CurrentImpl()) {
        for (const auto& other : current->Photos()) {
            // The picture itself is among those compared, and letter case is ignored, so changing
            // "a.jpg" to "A.jpg" also counts as taken.
            taken = taken || EqualNoCase(other->GetPath(), newPath);
        }
    }
    if (taken) {
        SetError(PIC_ERR_NAME_EXISTS);
        Notify(PIC_EVENT_RENAMED);
        Pause(100);
        Notify(PIC_EVENT_ERROR);
        return false;
    }
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    // Can be null, so it is tested below before the record is written to.
    vexa::Photo* record = LiveRecord(*photo);
    if (photos == nullptr || record == nullptr) {
        Notify(PIC_EVENT_RENAMED);
        return false;
    }
    // The new name travels in the record: its path is changed first, then UpdatePhoto passes the
    // record on. No RenameFile call is made here.
    record->SetPathName(newPath.c_str());
    photo->SetPath(newPath);
    const bool ok = photos->UpdatePhoto(record);
    Notify(PIC_EVENT_RENAMED, 0, ok ? handle : 0);
    return ok;
}

}  // namespace vexa::pictures
