// PictureModel: the one model behind the pictures page. It turns the session's photo list
// into albums (one per phone folder), keeps the current album, the selection and the grid's
// top row, loads thumbnails of the current album on a thread of its own, carries out the
// picture operations that the windows post as actions, and reports every change through
// IPictureObserver. It also hears the task centre: a finished wallpaper task adds its
// picture to its album.
//
// Operations run on the callers' threads (action pool, task centre, UI). They are carried
// out one at a time; the albums, selection, current album and thumbnail queue are kept under
// one data lock that readers take too; observers are called with no lock held.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/apps/task/task_observer.h"
#include "app/pictures/album.h"
#include "app/pictures/picture_types.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_storage_paths.h"
#include "platform/base/work_folder.h"

namespace vexa {
class TSession;
class TPhotoSystem;
class TFileSystem;
}  // namespace vexa

namespace vexa::pictures {

class PictureModel : public vexa::task::ITaskObserver {
  public:
    static constexpr int kPicturesPerRow = 5;
    static constexpr int kVisibleRows = 3;

    // The one model; made (its thumbnail thread started, registered with the task centre)
    // on the first call.
    static PictureModel* GetInstance();
    static void Release();
    // The model when one exists, without making one; the holder keeps it alive past a
    // Release.
    static std::shared_ptr<PictureModel> Existing();
    // The lock under which the program reads the photo list (which frees the old photo
    // records). The model's operations and its thumbnail thread hold it while they use the
    // records. Set before the first GetInstance; without it the model uses a lock of its own.
    static void UsePhotoListLock(std::mutex* lock);

    void AddObserver(IPictureObserver* observer);
    void RemoveObserver(IPictureObserver* observer);
    void Notify(int event, std::uint64_t lparam = 0, std::uint64_t lparam2 = 0,
                const wchar_t* text = nullptr);

    std::shared_ptr<Album> GetCurrentAlbum() const;
    int GetTopRow() const;
    int GetViewMode() const;
    int GetLastError() const;
    int GetAlbumCount() const;
    std::shared_ptr<Album> GetAlbumAt(int index) const;
    std::shared_ptr<Album> FindAlbumByPath(const std::wstring& path) const;
    std::shared_ptr<Album> FindAlbumOfPhoto(PhotoHandle photo) const;
    // The live picture or album of a handle; null for a dropped one.
    std::shared_ptr<UiPhoto> FindPhoto(PhotoHandle handle) const;
    std::shared_ptr<Album> FindAlbum(AlbumHandle handle) const;
    void SetProgressCallback(PictureProgressCallback callback);

    // Loading.
    void Refresh(bool force);
    bool OnDataLoaded(bool loaded);

    // File operations.
    bool AddPhoto(const std::wstring& pcPath);
    bool AddPhotos(const std::vector<std::wstring>& pcPaths);
    bool ExportPhoto(PhotoHandle photo, const std::wstring& pcFolder);
    bool ExportSelected(const std::wstring& pcFolder);
    void DeletePhoto(PhotoHandle photo);
    bool DeleteSelected();
    bool MoveSelected(AlbumHandle target);
    bool AddAlbum(bool onSdCard, const std::wstring& name);
    bool RenamePhoto(PhotoHandle photo, const std::wstring& newName);

    void ChangeAlbum(AlbumHandle album);
    bool Search(const std::wstring& keyword);
    void Preview(PhotoHandle photo);
    void SelectPhoto(PhotoHandle photo);
    void UnselectPhoto(PhotoHandle photo);
    void SelectExclusive(PhotoHandle photo);
    void SelectAll();
    void SelectNone();
    void SetTopRow(int row);
    bool SetWallpaper(PhotoHandle photo, const std::wstring& pcCopy);
    void OnDeviceOffline();
    void ShowOnline();

    void OnTaskEvent(int event, vexa::task::TaskBase* task) override;
    void OnTaskListLoaded(int, vexa::task::TaskManager*) override {}

    // The fixed pauses go through this; tests put in one that only records.
    void SetPauseFunction(std::function<void(std::chrono::milliseconds)> pause);
    // The private folder into which refused wallpapers are downloaded; empty before the
    // first one.
    std::wstring WorkFolderPath() const;

    PictureModel();
    ~PictureModel() override;
    PictureModel(const PictureModel&) = delete;
    PictureModel& operator=(const PictureModel&) = delete;

  private:
    using OpLock = std::unique_lock<std::mutex>;
    // One operation: the operation lock, and a registration with the device-operation
    // guard so that a disconnect waits for the operation before it releases the session.
    // Only a registered operation sees the session (a disconnect under way refuses new
    // registrations and would release the session under an unregistered one).
    struct Operation {
        Operation(PictureModel& model, const char* file, int line);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        PictureModel& model;
        OpLock lock;
        DeviceOperationScope device;
    };

    void Pause(int ms);
    void SetError(int kind);
    void Fail(int kind, std::uint64_t lparam2 = 0, const wchar_t* text = nullptr);
    bool Progress(int done, int total);
    void ClearProgress();
    // Reports done of total; false (progress cleared) once the user cancelled or the phone left.
    bool ContinueBatch(int done, int total);
    // The current session's systems; when missing: kind 1 and PIC_EVENT_ERROR.
    vexa::TPhotoSystem* GetPhotoSystem();
    vexa::TFileSystem* GetFileSystem();
    vexa::TSession* Session() const;
    // The storage roots of the current session's file system.
    StorageRoots Roots() const;
    bool IsConnected() const;

    // The picture's record when the photo system still holds it, else null. A new list
    // frees the old records before the model hears of it; the records are used only
    // through this, with the operation lock held.
    vexa::Photo* LiveRecord(const UiPhotoImpl& photo) const;
    std::unordered_set<const vexa::Photo*> LiveRecords() const;
    std::shared_ptr<AlbumImpl> CurrentImpl() const;
    std::shared_ptr<AlbumImpl> AlbumImplOf(AlbumHandle handle) const;
    std::shared_ptr<AlbumImpl> AlbumImplByPath(const std::wstring& path) const;
    std::shared_ptr<AlbumImpl> AlbumImplOfPath(const std::wstring& photoPath) const;
    std::shared_ptr<UiPhotoImpl> PhotoImpl(PhotoHandle handle) const;
    void ClearAlbums();
    void BuildAlbums(vexa::TPhotoSystem& photos);
    void SetCurrentAlbum(std::shared_ptr<AlbumImpl> album);
    void RemoveSearchAlbum();
    // Takes the picture out of the album; out of its real album too for the search album.
    // path: the picture's phone path, read before its record was freed.
    void RemovePhotoFromView(const std::shared_ptr<AlbumImpl>& current,
                             const std::shared_ptr<UiPhotoImpl>& photo, const std::wstring& path);
    std::shared_ptr<AlbumImpl> AlbumForFolder(const std::wstring& folder, bool& made);
    void SetAllSelected(bool selected, PhotoHandle only, bool exclusive);

    // Thumbnails.
    void QueueThumbnail(const std::shared_ptr<UiPhotoImpl>& photo,
                        const std::unordered_set<const vexa::Photo*>& live);
    void ClearThumbnails();
    void ThumbnailLoop();

    bool ImportOne(const std::wstring& pcPath, int& kind, std::wstring& failedText,
                   std::shared_ptr<UiPhotoImpl>& added, std::shared_ptr<AlbumImpl>& album);
    bool SetPhoneWallpaper(const std::wstring& phonePath);
    bool ShrinkAndSetWallpaper(const std::shared_ptr<UiPhotoImpl>& photo,
                               const std::wstring& phonePath, const std::wstring& pcCopy,
                               bool& reported);

    DataLock lock_;
    std::mutex ownOpMutex_;
    std::mutex& opMutex_;  // one operation at a time; the photo list lock
    // The thread of the operation now running, when the device guard counted it.
    std::atomic<std::thread::id> sessionHolder_{};
    std::mutex observerMutex_;
    // Held while reports are delivered (observers only post messages; a report may come from
    // inside another on the same thread).
    std::recursive_mutex notifyMutex_;
    std::vector<IPictureObserver*> observers_;
    std::vector<std::shared_ptr<AlbumImpl>> albums_;
    std::shared_ptr<AlbumImpl> current_;
    int topRow_ = 0;
    int viewMode_ = -1;
    int lastError_ = 0;
    PictureProgressCallback progress_ = nullptr;
    std::function<void(std::chrono::milliseconds)> pause_;
    std::optional<vexa::platform::WorkFolder> workFolder_;

    std::deque<std::shared_ptr<UiPhotoImpl>> thumbQueue_;
    std::condition_variable_any thumbWake_;
    bool stopping_ = false;
    std::thread thumbThread_;
};

}  // namespace vexa::pictures
