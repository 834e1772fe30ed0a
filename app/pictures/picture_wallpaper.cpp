// Setting a phone picture as the phone's wallpaper; a picture the phone refuses is shrunk to
// the screen on the PC, uploaded beside itself, set and removed again.
#include <filesystem>

#include "app/pictures/picture_compress.h"
#include "app/pictures/picture_model.h"
#include "common/device_info_system.h"
#include "common/file_system.h"
#include "common/session.h"
#include "common/wallpaper.h"
#include "common/wallpaper_system.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"

namespace vexa::pictures {
namespace {

// The phone's own path is tried first, through SetPhoneWallpaper; only when that fails does
// ShrinkAndSetWallpaper fetch a local copy, scale it, upload it and try again. SetWallpaper sends
// PIC_EVENT_WALLPAPER_DONE once on each path, unless the helper has already sent it and said so
// through its reported flag. Temporary files on the PC are removed through RemoveLocalFile, which
// drops the error code so that a failed or needless removal does not change the result.
void RemoveLocalFile(const std::wstring& path) {
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(vexa::text::WideToUtf8(path)), error);
}

}  // namespace

// Adds the entry to the cache before the phone is asked; on refusal the same entry goes to
// DeleteWallpaper, on success it stays. Sends no event, so the callers report the outcome.
bool PictureModel::SetPhoneWallpaper(const std::wstring& phonePath) {
    vexa::TSession* session = Session();
    vexa::TWallPaperSystem* wallpapers = session ? session->GetWallPaperSystem() : nullptr;
    if (wallpapers == nullptr) {
        return false;
    }
    vexa::Wallpaper* wallpaper = wallpapers->NewWallpaper();
    wallpaper->SetPathName(phonePath.c_str());
    wallpapers->AddToCache(wallpaper);
    if (wallpapers->SetWallpaper(wallpaper)) {
        return true;
    }
    wallpapers->DeleteWallpaper(wallpaper);
    return false;
}

bool PictureModel::SetWallpaper(PhotoHandle handle, const std::wstring& pcCopy) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    const auto photo = PhotoImpl(handle);
    // A handle that names no picture leaves files null too, so the call ends with the done event
    // alone.
    vexa::TFileSystem* files = photo ? GetFileSystem() : nullptr;
    if (files == nullptr) {
        Notify(PIC_EVENT_WALLPAPER_DONE);
        return false;
    }
    const std::wstring phonePath = photo->GetPath();
    if (!files->PhoneFileExists(phonePath.c_str())) {
        SetError(PIC_ERR_NOT_FOUND);
        Notify(PIC_EVENT_WALLPAPER_DONE);
        Pause(200);
        Notify(PIC_EVENT_ERROR, 0, handle);
        return false;
    }
    vexa::TSession* session = Session();
    // Checked here so that a false from SetPhoneWallpaper below is read as the phone refusing the
    // picture, not as a missing phone.
    if (session == nullptr || session->GetWallPaperSystem() == nullptr) {
        SetError(PIC_ERR_NO_DEVICE);
        Notify(PIC_EVENT_WALLPAPER_DONE);
        return false;
    }
    if (SetPhoneWallpaper(phonePath)) {
        Notify(PIC_EVENT_WALLPAPER_DONE, 0, handle);
        return true;
    }
    bool reported = false;
    const bool ok = ShrinkAndSetWallpaper(photo, phonePath, pcCopy, reported);
    if (!reported) {
        // The done event carries the handle only on success; 0 tells the observers that no
        // wallpaper was set.
        Notify(PIC_EVENT_WALLPAPER_DONE, 0, ok ? handle : 0);
    }
    return ok;
}

bool PictureModel::ShrinkAndSetWallpaper(const std::shared_ptr<UiPhotoImpl>& photo,
                                         const std::wstring& phonePath, const std::wstring& pcCopy,
                                         bool& reported) {
    vexa::TSession* session = Session();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (files == nullptr) {
        return false;
    }
    // Sends the whole failure report and marks it as sent, so SetWallpaper adds no second done
    // event. It returns false so that a caller can return its result directly.
    auto failWith = [&](int kind, const std::wstring& text) {
        SetError(kind);
        Notify(PIC_EVENT_WALLPAPER_DONE);
        reported = true;
        Pause(200);
        Notify(PIC_EVENT_ERROR, 0, kind == PIC_ERR_NOT_FOUND ? photo->GetHandle() : 0,
               text.c_str());
        return false;
    };
    std::wstring local = pcCopy;
    std::wstring downloaded;  // our own copy, removed at the end
    if (local.empty()) {
        std::optional<std::wstring> name =
            vexa::platform::LocalNameFromOutside(std::wstring_view(phonePath));
        std::optional<std::wstring> target;
        {
            // The lock covers only the shared work folder, not the download. The folder is kept
            // for later calls; if making it fails, the member stays empty and the next call tries
            // again.
            std::lock_guard guard(*lock_);
            if (!workFolder_) {
                workFolder_ = vexa::platform::PrivateWorkFolder("pictures");
            }
            if (workFolder_ && name) {
                target =
                    vexa::platform::JoinUnder(vexa::text::Utf8ToWide(workFolder_->path()), *name);
            }
        }
        // An empty target means no work folder, no usable local name or a refused join; testing it
        // first keeps the dereference valid.
        if (!target || !files->DownloadFile(phonePath.c_str(), target->c_str(), nullptr, nullptr)) {
            return failWith(PIC_ERR_DOWNLOAD_FAILED, phonePath);
        }
        // Set only after our own download, so a copy passed in by the caller is not removed below.
        local = downloaded = *target;
    }
    // Stays the original path if the picture cannot be loaded or needs no new size; that path is
    // then tried a second time.
    std::wstring toSet = phonePath;
    std::wstring uploaded;
    std::wstring shrunk;
    CPictureCompress compress;
    if (compress.Load(local)) {
        vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
        int screen[2] = {0, 0};
        // Nothing has been shrunk yet, so only the download needs removing. reported stays false,
        // which leaves the done event to SetWallpaper.
        if (info == nullptr || !info->GetScreenSize(screen) || screen[0] <= 0 || screen[1] <= 0) {
            if (!downloaded.empty()) {
                RemoveLocalFile(downloaded);
            }
            SetError(PIC_ERR_NO_DEVICE);
            return false;
        }
        compress.SetMaxSize(screen[0], screen[1]);
        if (compress.ComputeTargetSize()) {
            shrunk = CPictureCompress::ResizedCopyPath(local);
            uploaded = phonePath;
            // Nothing is uploaded unless the resized file was saved. Both local files go before
            // failWith, which pauses.
            if (!compress.SaveResized(shrunk) ||
                !files->UploadFile(shrunk.c_str(), uploaded, nullptr, nullptr)) {
                RemoveLocalFile(shrunk);
                if (!downloaded.empty()) {
                    RemoveLocalFile(downloaded);
                }
                return failWith(PIC_ERR_UPLOAD_FAILED, shrunk);
            }
            toSet = uploaded;
        }
    }
    const bool ok = SetPhoneWallpaper(toSet);
    // Without this test the user's own picture would be deleted when no copy was uploaded. The
    // deletion waits until the phone has been asked to set the copy.
    if (toSet != phonePath) {
        files->DeleteFile(uploaded.c_str());
    }
    if (!shrunk.empty()) {
        RemoveLocalFile(shrunk);
    }
    if (!downloaded.empty()) {
        RemoveLocalFile(downloaded);
    }
    return ok;
}

}  // namespace vexa::pictures
