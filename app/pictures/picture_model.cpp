/*
 * Groups the session's photo records into per-folder albums and drives the pictures page from
 * them. A load ends in OnDataLoaded, which rebuilds the albums, picks a current one and queues its
 * thumbnails for the worker thread. Work that touches the session first creates an Operation, then
 * takes the data lock for short stretches, and the two must be taken in that order. Session()
 * answers only inside a registered Operation, so helpers that depend on it find nothing when
 * called from elsewhere. State is changed first and Notify is called after the data lock is
 * released, so observers can read the new state.
 */
#include "app/pictures/picture_model.h"

#include <algorithm>
#include <atomic>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/ui/data_load_complete_handler.h"
#include "app/ui/phone_paths.h"
#include "app/ui/phone_storage_paths.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/photo.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace vexa::pictures {
namespace {

// OnTaskEvent compares these with the event number, the task's state and the task's type; all
// three must match before a picture is added.
constexpr int kTaskCompleted = 10;
constexpr int kTaskStateComplete = 5;
constexpr int kTaskTypeWallpaper = 5;

std::mutex g_instanceMutex;
std::shared_ptr<PictureModel> g_instance;
// Read once, in the constructor. A lock stored after the model exists does not change the one that
// model uses.
std::atomic<std::mutex*> g_photoListLock{nullptr};

}  // namespace

// The returned pointer does not keep the model alive. A caller that may overlap with Release
// should hold the shared pointer from Existing instead.
PictureModel* PictureModel::GetInstance() {
    std::lock_guard guard(g_instanceMutex);
    if (g_instance == nullptr) {
        g_instance = std::make_shared<PictureModel>();
        if (auto* tasks = vexa::task::TaskManager::Instance()) {
            tasks->AddObserver(g_instance.get());
        }
        // The listener captures no pointer to the model. It asks Existing on each call, so after
        // Release it finds null and does nothing, and during a load its shared pointer keeps the
        // model alive until OnDataLoaded returns.
        SetPageDataListener(vexa::kPagePictures, [](bool loaded) {
            if (const auto model = Existing()) {
                model->OnDataLoaded(loaded);
            }
        });
    }
    return g_instance.get();
}

std::shared_ptr<PictureModel> PictureModel::Existing() {
    std::lock_guard guard(g_instanceMutex);
    return g_instance;
}

// Both registrations are withdrawn before the reference is dropped. If someone still holds a
// pointer from Existing, the destructor runs later, on the thread that lets go last.
void PictureModel::Release() {
    std::lock_guard guard(g_instanceMutex);
    if (g_instance == nullptr) {
        return;
    }
    SetPageDataListener(vexa::kPagePictures, {});
    if (auto* tasks = vexa::task::TaskManager::Instance()) {
        tasks->RemoveObserver(g_instance.get());
    }
    g_instance.reset();
}

void PictureModel::UsePhotoListLock(std::mutex* lock) {
    g_photoListLock.store(lock);
}

PictureModel::PictureModel()
    : lock_(std::make_shared<std::recursive_mutex>()),
      opMutex_(g_photoListLock.load() ? *g_photoListLock.load() : ownOpMutex_),
      pause_([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }) {
    // Started in the constructor body, when every member the loop uses has been initialised.
    thumbThread_ = std::thread([this] { ThumbnailLoop(); });
}

// Stops the worker before the albums go. The data lock has to be free during the join, because the
// worker needs it to wake up and see stopping_.
PictureModel::~PictureModel() {
    {
        std::lock_guard observers(observerMutex_);
        observers_.clear();
    }
    {
        std::lock_guard guard(*lock_);
        thumbQueue_.clear();
        // Set under the data lock, so the worker cannot check its wait condition, miss the change
        // and then sleep through the wake-up.
        stopping_ = true;
    }
    thumbWake_.notify_all();
    thumbThread_.join();
    std::lock_guard guard(*lock_);
    // Detaches the pictures as well, so that windows still holding one read a null record.
    ClearAlbums();
}

// Duplicates are not filtered: an observer added twice is called twice per event, and each
// RemoveObserver takes out one entry.
void PictureModel::AddObserver(IPictureObserver* observer) {
    std::lock_guard guard(observerMutex_);
    observers_.push_back(observer);
}

void PictureModel::RemoveObserver(IPictureObserver* observer) {
    {
        std::lock_guard guard(observerMutex_);
        const auto it = std::find(observers_.begin(), observers_.end(), observer);
        if (it != observers_.end()) {
            observers_.erase(it);
        }
    }
    // A report that is being delivered finishes before the observer may go away.
    std::lock_guard delivering(notifyMutex_);
}

// Works on a copy of the list, so observers can be added or removed during delivery; one added
// meanwhile first hears the next event. Events are often sent while an Operation is still held,
// and its mutex is not recursive, so an observer must not start another operation from its
// callback.
void PictureModel::Notify(int event, std::uint64_t lparam, std::uint64_t lparam2,
                          const wchar_t* text) {
    std::lock_guard delivering(notifyMutex_);
    std::vector<IPictureObserver*> observers;
    {
        std::lock_guard guard(observerMutex_);
        observers = observers_;
    }
    for (IPictureObserver* observer : observers) {
        {
            // One removed meanwhile (by the observer before it) is not called.
            std::lock_guard guard(observerMutex_);
            if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
                continue;
            }
        }
        observer->OnPictureEvent(this, event, lparam, lparam2, text);
    }
}

std::shared_ptr<Album> PictureModel::GetCurrentAlbum() const {
    return CurrentImpl();
}

int PictureModel::GetTopRow() const {
    std::lock_guard guard(*lock_);
    return topRow_;
}

int PictureModel::GetViewMode() const {
    std::lock_guard guard(*lock_);
    return viewMode_;
}

int PictureModel::GetLastError() const {
    std::lock_guard guard(*lock_);
    return lastError_;
}

int PictureModel::GetAlbumCount() const {
    std::lock_guard guard(*lock_);
    return static_cast<int>(albums_.size());
}

std::shared_ptr<Album> PictureModel::GetAlbumAt(int index) const {
    std::lock_guard guard(*lock_);
    if (index < 0 || index >= static_cast<int>(albums_.size())) {
        return nullptr;
    }
    return albums_[static_cast<std::size_t>(index)];
}

std::shared_ptr<Album> PictureModel::FindAlbumByPath(const std::wstring& path) const {
    return AlbumImplByPath(path);
}

// Goes by the parent folder of the picture's path, so a picture shown in the search album still
// yields its real album.
std::shared_ptr<Album> PictureModel::FindAlbumOfPhoto(PhotoHandle handle) const {
    const auto photo = PhotoImpl(handle);
    return photo ? AlbumImplOfPath(photo->GetPath()) : nullptr;
}

std::shared_ptr<UiPhoto> PictureModel::FindPhoto(PhotoHandle handle) const {
    return PhotoImpl(handle);
}

std::shared_ptr<Album> PictureModel::FindAlbum(AlbumHandle handle) const {
    return AlbumImplOf(handle);
}

void PictureModel::SetProgressCallback(PictureProgressCallback callback) {
    std::lock_guard guard(*lock_);
    progress_ = callback;
}

void PictureModel::SetPauseFunction(std::function<void(std::chrono::milliseconds)> pause) {
    std::lock_guard guard(*lock_);
    pause_ = std::move(pause);
}

std::wstring PictureModel::WorkFolderPath() const {
    std::lock_guard guard(*lock_);
    return workFolder_ ? vexa::text::Utf8ToWide(workFolder_->path()) : std::wstring();
}

// Copies the function out first, so that readers of the model are not blocked for the length of
// the pause.
void PictureModel::Pause(int ms) {
    std::function<void(std::chrono::milliseconds)> pause;
    {
        std::lock_guard guard(*lock_);
        pause = pause_;
    }
    pause(std::chrono::milliseconds(ms));
}

void PictureModel::SetError(int kind) {
    std::lock_guard guard(*lock_);
    lastError_ = kind;
}

// The kind is stored before the event goes out, so an observer that calls GetLastError in response
// reads this error.
void PictureModel::Fail(int kind, std::uint64_t lparam2, const wchar_t* text) {
    SetError(kind);
    Notify(PIC_EVENT_ERROR, 0, lparam2, text);
}

// False only when a callback refuses and total is not negative. The closing report (0, -1)
// therefore counts as accepted whatever the callback answers, and having no callback means carry
// on.
bool PictureModel::Progress(int done, int total) {
    PictureProgressCallback callback;
    {
        std::lock_guard guard(*lock_);
        callback = progress_;
    }
    return callback == nullptr || callback(done, total) || total < 0;
}

void PictureModel::ClearProgress() {
    SetProgressCallback(nullptr);
}

// Needs a running Operation, since IsConnected goes through Session(). A cancel raises
// PIC_ERR_CANCELLED; a lost connection sends the closing progress report and raises no error here.
bool PictureModel::ContinueBatch(int done, int total) {
    if (!Progress(done, total)) {
        ClearProgress();
        Fail(PIC_ERR_CANCELLED);
        return false;
    }
    if (!IsConnected()) {
        Progress(0, -1);
        ClearProgress();
        return false;
    }
    return true;
}

// Waits for the operation lock first and registers with the device guard second. When registration
// is refused the operation still runs, but Session() gives null and its callers take their
// no-device path.
PictureModel::Operation::Operation(PictureModel& owner, const char* file, int line)
    : model(owner), lock(owner.opMutex_), device(file, line) {
    if (device) {
        model.sessionHolder_.store(std::this_thread::get_id());
    }
}

// Runs before the members are destroyed, so the holder is cleared while the lock is still held and
// cannot overwrite the id stored by the next operation.
PictureModel::Operation::~Operation() {
    if (device) {
        model.sessionHolder_.store(std::thread::id());
    }
}

vexa::TSession* PictureModel::Session() const {
    // The empty id stored between operations equals no running thread, so outside an operation
    // this test sends everyone away.
    if (sessionHolder_.load() != std::this_thread::get_id()) {
        return nullptr;
    }
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool PictureModel::IsConnected() const {
    vexa::TSession* session = Session();
    return session && session->IsConnected();
}

// Reports a missing device as an error. Code that should stay quiet without a phone, such as the
// thumbnail loop, asks Session() directly.
vexa::TPhotoSystem* PictureModel::GetPhotoSystem() {
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    if (photos == nullptr) {
        Fail(PIC_ERR_NO_DEVICE);
    }
    return photos;
}

vexa::TFileSystem* PictureModel::GetFileSystem() {
    vexa::TSession* session = Session();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (files == nullptr) {
        Fail(PIC_ERR_NO_DEVICE);
    }
    return files;
}

// One pass over the photo list for callers that check many pictures. For an album of 300 in a list
// of 2000 this reads 2000 entries, where calling LiveRecord per picture could compare up to
// 600,000.
std::unordered_set<const vexa::Photo*> PictureModel::LiveRecords() const {
    std::unordered_set<const vexa::Photo*> live;
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    const int count = photos ? photos->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        live.insert(photos->GetAt(i));
    }
    return live;
}

vexa::Photo* PictureModel::LiveRecord(const UiPhotoImpl& photo) const {
    vexa::Photo* record = photo.GetPhoto();
    if (record == nullptr) {
        return nullptr;
    }
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    const int count = photos ? photos->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        // Compares addresses only. The stored record may already be freed, so it must not be read
        // until it has been found in the list.
        if (photos->GetAt(i) == record) {
            return record;
        }
    }
    return nullptr;
}

std::shared_ptr<AlbumImpl> PictureModel::CurrentImpl() const {
    std::lock_guard guard(*lock_);
    return current_;
}

std::shared_ptr<AlbumImpl> PictureModel::AlbumImplOf(AlbumHandle handle) const {
    std::lock_guard guard(*lock_);
    for (const auto& album : albums_) {
        if (album->GetHandle() == handle) {
            return album;
        }
    }
    return nullptr;
}

std::shared_ptr<AlbumImpl> PictureModel::AlbumImplByPath(const std::wstring& path) const {
    std::lock_guard guard(*lock_);
    for (const auto& album : albums_) {
        if (album->GetPath() == path) {
            return album;
        }
    }
    return nullptr;
}

std::shared_ptr<AlbumImpl> PictureModel::AlbumImplOfPath(const std::wstring& photoPath) const {
    std::wstring parent;
    PhonePathParent(photoPath.c_str(), parent);
    return AlbumImplByPath(parent);
}

std::shared_ptr<UiPhotoImpl> PictureModel::PhotoImpl(PhotoHandle handle) const {
    // Zero stands for no picture, as in events that carry no handle.
    if (handle == 0) {
        return nullptr;
    }
    std::lock_guard guard(*lock_);
    for (const auto& album : albums_) {
        if (auto photo = album->FindByHandle(handle)) {
            return photo;
        }
    }
    return nullptr;
}

// Detaches each picture before letting go of it, since windows may hold their own references. The
// current album and the thumbnail queue are emptied too, or they would keep dropped pictures
// alive.
void PictureModel::ClearAlbums() {
    std::lock_guard guard(*lock_);
    for (const auto& album : albums_) {
        for (const auto& photo : album->Photos()) {
            photo->Detach();
        }
        album->Clear();
    }
    albums_.clear();
    current_.reset();
    thumbQueue_.clear();
}

// Expects the old pictures to be detached already, which OnDataLoaded does through ClearAlbums.
// Three records whose parent folders are A, B and A give two albums, with two pictures in A and
// one in B.
void PictureModel::BuildAlbums(vexa::TPhotoSystem& photos) {
    std::lock_guard guard(*lock_);
    albums_.clear();
    const int count = photos.GetCount();
    for (int i = 0; i < count; ++i) {
        vexa::Photo* photo = photos.GetAt(i);
        // A record without a path belongs to no folder and gets no picture.
        if (photo == nullptr || photo->GetPathName() == nullptr || *photo->GetPathName() == 0) {
            continue;
        }
        std::wstring folder;
        PhonePathParent(photo->GetPathName(), folder);
        bool made = false;
        AlbumForFolder(folder, made)->Append(std::make_shared<UiPhotoImpl>(lock_, photo));
    }
    for (const auto& album : albums_) {
        album->SortByPath();
    }
    SortAlbumsByName(albums_);
}

// Appends a new album at the end and leaves the ordering to the caller. It should run inside an
// operation, because Roots() reads the storage paths from the session.
std::shared_ptr<AlbumImpl> PictureModel::AlbumForFolder(const std::wstring& folder, bool& made) {
    std::lock_guard guard(*lock_);
    made = false;
    if (auto album = AlbumImplByPath(folder)) {
        return album;
    }
    auto album = std::make_shared<AlbumImpl>(lock_);
    album->SetPath(folder, Roots());
    albums_.push_back(album);
    made = true;
    return album;
}

StorageRoots PictureModel::Roots() const {
    StorageRoots roots;
    vexa::TSession* session = Session();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    if (files != nullptr) {
        roots.phoneStorage = files->GetPhoneStoragePath() ? files->GetPhoneStoragePath() : L"";
        roots.sdCard = files->GetSdCardPath() ? files->GetSdCardPath() : L"";
    }
    return roots;
}

// Answers with PIC_EVENT_RELOADED at once when there is no device or when the list is loaded and
// force is off. Otherwise it only posts the load request, and the event follows from OnDataLoaded.
void PictureModel::Refresh(bool force) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    vexa::TPhotoSystem* photos = GetPhotoSystem();
    if (photos == nullptr) {
        Notify(PIC_EVENT_RELOADED);
        return;
    }
    ClearThumbnails();
    Pause(200);
    if (!force && photos->IsLoaded()) {
        Notify(PIC_EVENT_RELOADED);
        return;
    }
    if (CWnd* frame = AfxGetMainWnd()) {
        // Posted, not sent, so this call returns and gives up the operation lock without waiting
        // for the load.
        frame->PostMessage(vexa::VM_LOAD_PAGE_DATA, vexa::kPagePictures, force ? 1 : 0);
    }
}

// A failed load keeps the existing albums and reports the reload before the error. A successful
// one without a photo system leaves no albums and no current album.
bool PictureModel::OnDataLoaded(bool loaded) {
    const Operation op(*this, __FILE__, __LINE__);
    if (!loaded) {
        Notify(PIC_EVENT_RELOADED);
        Pause(100);
        Fail(PIC_ERR_LOAD_FAILED);
        return false;
    }
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    {
        // Held across clearing, building and choosing the album, so readers see either the old set
        // or the complete new one. The nested calls lock again, which works because the mutex is
        // recursive.
        std::lock_guard guard(*lock_);
        ClearAlbums();
        if (photos != nullptr) {
            BuildAlbums(*photos);
        }
        SetCurrentAlbum(albums_.empty() ? nullptr : albums_.front());
    }
    Notify(PIC_EVENT_RELOADED);
    return true;
}

// Drops the thumbnails still waiting for the previous album and scrolls to the top. Call it within
// an operation: without a session LiveRecords is empty and no thumbnail is queued.
void PictureModel::SetCurrentAlbum(std::shared_ptr<AlbumImpl> album) {
    std::lock_guard guard(*lock_);
    thumbQueue_.clear();
    topRow_ = 0;
    current_ = std::move(album);
    if (current_) {
        const auto live = LiveRecords();
        for (const auto& photo : current_->Photos()) {
            QueueThumbnail(photo, live);
        }
    }
}

void PictureModel::RemoveSearchAlbum() {
    std::lock_guard guard(*lock_);
    const auto it = std::find_if(albums_.begin(), albums_.end(),
                                 [](const auto& album) { return album->IsSearchAlbum(); });
    if (it != albums_.end()) {
        (*it)->Clear();
        albums_.erase(it);
    }
}

void PictureModel::ChangeAlbum(AlbumHandle handle) {
    const Operation op(*this, __FILE__, __LINE__);
    {
        std::lock_guard guard(*lock_);
        // Looked up before the search album is removed, so its handle can still be recognised.
        // That handle, like an unknown one, leaves no current album, and the event is sent all the
        // same.
        auto album = AlbumImplOf(handle);
        viewMode_ = 1;
        RemoveSearchAlbum();
        SetCurrentAlbum(album && !album->IsSearchAlbum() ? album : nullptr);
    }
    Notify(PIC_EVENT_ALBUM_CHANGED);
}

// Matches file names without regard to case and ignores folder names. For the key "cat",
// "/sdcard/DCIM/MyCat.jpg" is cut after its last slash and lowered to "mycat.jpg", which matches
// at position 2. An empty keyword matches every picture.
bool PictureModel::Search(const std::wstring& keyword) {
    const Operation op(*this, __FILE__, __LINE__);
    const std::wstring key = LowerText(keyword);
    {
        std::lock_guard guard(*lock_);
        thumbQueue_.clear();
        auto search = AlbumImplByPath(kSearchAlbumPath);
        if (search) {
            // An existing search album is reused, so its handle stays the same from one search to
            // the next.
            search->Clear();
        } else {
            search = std::make_shared<AlbumImpl>(lock_);
            search->SetPlainPath(kSearchAlbumPath);
            albums_.push_back(search);
        }
        // The search album is still empty here, so this queues nothing; the loop below queues each
        // match as it is added.
        SetCurrentAlbum(search);
        const auto live = LiveRecords();
        for (const auto& album : albums_) {
            if (album == search) {
                continue;
            }
            for (const auto& photo : album->Photos()) {
                // Every search clears the selection in all real albums, whether or not the picture
                // matches.
                photo->SetSelected(false);
                const std::wstring path = photo->GetPath();
                const std::wstring name = LowerText(path.substr(path.rfind(L'/') + 1));
                if (name.find(key) != std::wstring::npos) {
                    search->Append(photo);
                    QueueThumbnail(photo, live);
                }
            }
        }
    }
    Notify(PIC_EVENT_SEARCH_DONE);
    return true;
}

// The phone is asked whether the file still exists, because the list may be older than the folder.
// View mode changes only when it does, and a dropped handle ends the call without an event.
void PictureModel::Preview(PhotoHandle handle) {
    const Operation op(*this, __FILE__, __LINE__);
    SetError(0);
    const auto photo = PhotoImpl(handle);
    if (!photo) {
        return;
    }
    vexa::TFileSystem* files = GetFileSystem();
    if (files == nullptr) {
        return;
    }
    if (!files->PhoneFileExists(photo->GetPath().c_str())) {
        Fail(PIC_ERR_NOT_FOUND, photo->GetHandle());
        return;
    }
    {
        std::lock_guard guard(*lock_);
        viewMode_ = 2;
    }
    Notify(PIC_EVENT_PREVIEW, 0, photo->GetHandle());
}

void PictureModel::SelectPhoto(PhotoHandle handle) {
    const auto photo = PhotoImpl(handle);
    // No event is sent when nothing would change.
    if (!photo || photo->IsSelected()) {
        return;
    }
    photo->SetSelected(true);
    Notify(PIC_EVENT_SELECTION_CHANGED, 0, handle);
}

void PictureModel::UnselectPhoto(PhotoHandle handle) {
    const auto photo = PhotoImpl(handle);
    if (!photo || !photo->IsSelected()) {
        return;
    }
    photo->SetSelected(false);
    Notify(PIC_EVENT_SELECTION_CHANGED, 0, handle);
}

// With exclusive set, the selected argument is ignored and only the handle counts: for handles 4,
// 5 and 6 with only = 5, just 5 ends up selected. A handle outside the album therefore unselects
// everything. One event covers the whole change.
void PictureModel::SetAllSelected(bool selected, PhotoHandle only, bool exclusive) {
    const auto album = CurrentImpl();
    if (!album) {
        Fail(PIC_ERR_NO_ALBUM);
        return;
    }
    for (const auto& photo : album->Photos()) {
        photo->SetSelected(exclusive ? photo->GetHandle() == only : selected);
    }
    Notify(PIC_EVENT_SELECTION_CHANGED);
}

void PictureModel::SelectExclusive(PhotoHandle photo) {
    SetAllSelected(true, photo, true);
}

void PictureModel::SelectAll() {
    SetAllSelected(true, 0, false);
}

void PictureModel::SelectNone() {
    SetAllSelected(false, 0, false);
}

void PictureModel::SetTopRow(int row) {
    {
        std::lock_guard guard(*lock_);
        const int count = current_ ? current_->GetCount() : 0;
        // Rounds up to whole rows. With 17 pictures, (17 + 4) / 5 gives 4 rows, so the last
        // allowed top row is 4 - 3 = 1 and a request for 9 becomes 1.
        const int rows = (count + kPicturesPerRow - 1) / kPicturesPerRow;
        // With fewer rows than are visible the difference is negative; max keeps the upper bound
        // at 0, as std::clamp requires it not to be below the lower one.
        const int clamped = std::clamp(row, 0, std::max(0, rows - kVisibleRows));
        if (clamped == topRow_) {
            return;
        }
        topRow_ = clamped;
    }
    Notify(PIC_EVENT_TOP_ROW_CHANGED);
}

// The offline event goes out each time, but the switch to the online view is skipped when view
// mode 3 is already set.
void PictureModel::OnDeviceOffline() {
    Notify(PIC_EVENT_DEVICE_OFFLINE);
    {
        std::lock_guard guard(*lock_);
        if (viewMode_ == 3) {
            return;
        }
    }
    ShowOnline();
}

void PictureModel::ShowOnline() {
    {
        std::lock_guard guard(*lock_);
        viewMode_ = 3;
    }
    Pause(100);
    Notify(PIC_EVENT_SHOW_ONLINE);
}

void PictureModel::OnTaskEvent(int event, vexa::task::TaskBase* task) {
    if (event != kTaskCompleted || task == nullptr || task->GetState() != kTaskStateComplete ||
        task->GetType() != kTaskTypeWallpaper || task->remotePath.empty()) {
        return;
    }
    // Created only after the filter above, so unrelated task events do not wait for a running
    // operation.
    const Operation op(*this, __FILE__, __LINE__);
    vexa::TSession* session = Session();
    vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
    vexa::Photo* photo = nullptr;
    if (photos == nullptr || !photos->AddPhoto(task->remotePath.c_str(), &photo) || !photo) {
        return;
    }
    std::shared_ptr<AlbumImpl> album;
    auto added = std::make_shared<UiPhotoImpl>(lock_, photo);
    {
        std::lock_guard guard(*lock_);
        std::wstring folder;
        PhonePathParent(task->remotePath.c_str(), folder);
        bool made = false;
        // Finds the folder's album or makes one, since the new picture may be the first in its
        // folder.
        album = AlbumForFolder(folder, made);
        album->Append(added);
    }
    Notify(PIC_EVENT_PHOTO_ADDED, album->GetHandle(), added->GetHandle());
}

void PictureModel::RemovePhotoFromView(const std::shared_ptr<AlbumImpl>& current,
                                       const std::shared_ptr<UiPhotoImpl>& photo,
                                       const std::wstring& path) {
    std::lock_guard guard(*lock_);
    // From here on the picture's own path reads empty, which is why the real album is looked up
    // through the path argument.
    photo->Detach();
    if (current) {
        current->Remove(photo.get());
    }
    // The search album exists only while it is current, because ChangeAlbum and a reload both
    // remove it. A picture removed from a real album therefore has no second entry to clean up.
    if (current && current->IsSearchAlbum()) {
        if (auto real = AlbumImplOfPath(path)) {
            real->Remove(photo.get());
        }
    }
}

// Thumbnails: one at a time, for the current album only, never while another operation
// uses the photo records.
void PictureModel::QueueThumbnail(const std::shared_ptr<UiPhotoImpl>& photo,
                                  const std::unordered_set<const vexa::Photo*>& live) {
    std::lock_guard guard(*lock_);
    vexa::Photo* record = photo->GetPhoto();
    // A record missing from the live set may be freed, so this check has to come before any read
    // of it.
    if (record == nullptr || live.count(record) == 0) {
        return;
    }
    // The bytes are already loaded, so they are taken over at once, with no queue entry and no
    // event.
    if (record->GetThumbData() != nullptr) {
        photo->TakeThumbnail(*record);
        return;
    }
    thumbQueue_.push_back(photo);
    // The worker sleeps only on an empty queue, so the step from none to one is the only push that
    // has to wake it.
    if (thumbQueue_.size() == 1) {
        thumbWake_.notify_all();
    }
}

void PictureModel::ClearThumbnails() {
    std::lock_guard guard(*lock_);
    thumbQueue_.clear();
}

// Loads one thumbnail per operation, so other operations can get in between two pictures.
void PictureModel::ThumbnailLoop() {
    for (;;) {
        std::shared_ptr<UiPhotoImpl> next;
        {
            std::unique_lock guard(*lock_);
            // The wait gives up one level of the recursive mutex, so the thread must hold it
            // exactly once here.
            thumbWake_.wait(guard, [this] { return stopping_ || !thumbQueue_.empty(); });
            if (stopping_) {
                return;
            }
        }
        bool loaded = false;
        {
            // The data lock was released first to keep the lock order. The queue may have been
            // emptied or the model stopped while this waited, so both are checked again below.
            const Operation op(*this, __FILE__, __LINE__);
            {
                std::lock_guard guard(*lock_);
                if (stopping_) {
                    return;
                }
                if (thumbQueue_.empty()) {
                    continue;
                }
                next = thumbQueue_.front();
                thumbQueue_.pop_front();
            }
            vexa::TSession* session = Session();
            vexa::TPhotoSystem* photos = session ? session->GetPhotoSystem() : nullptr;
            vexa::Photo* record = LiveRecord(*next);
            if (photos == nullptr) {
                // Without a photo system no entry can be loaded, and leaving them queued would
                // keep the loop spinning.
                ClearThumbnails();
                continue;
            }
            // A picture whose record is gone or whose load fails is passed over without an event
            // and is not put back in the queue.
            loaded = record != nullptr && photos->LoadThumbnail(record);
            if (loaded) {
                next->TakeThumbnail(*record);
            }
        }
        // Reported after the operation has ended, so other operations need not wait while
        // observers are called.
        if (loaded) {
            Notify(PIC_EVENT_THUMBNAIL_READY, 0, next->GetHandle());
        }
    }
}

}  // namespace vexa::pictures
