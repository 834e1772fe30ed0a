/*
 * Keeps the phone's themes with local copies and previews, and searches, selects, deletes and
 * exports them. A load has two halves: Reload empties the lists and asks for the phone's theme
 * list, then OnDataLoaded starts a thread that downloads and reports theme by theme. The phone
 * list and the search results share their theme objects, so a selection or a delete shows in both.
 * dataMutex_ guards the lists, the observers and the pending flag, listMutex_ the phone's own
 * theme list, and loaderMutex_ the thread. Observers are called with none of the three held.
 */
#include "app/themes/theme_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/themes/package/theme_resolve.h"
#include "app/ui/data_load_complete_handler.h"
#include "app/ui/device_operation_guard.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/theme.h"
#include "common/theme_system.h"
#include "common/vm_messages.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "platform/ui/wnd.h"

namespace vexa::themes {
namespace {

// The event, state and type that a task must all have before OnTaskEvent adds its file as a theme.
constexpr int kTaskCompleted = 10;
constexpr int kTaskStateComplete = 5;
constexpr int kTaskTypeTheme = 2;

std::mutex g_instanceMutex;
std::shared_ptr<ThemeModel> g_instance;
// Null lets a model use its own mutex. The constructor reads this once, so a change reaches only
// models created later.
std::atomic<std::mutex*> g_themeListLock{nullptr};
std::mutex g_requesterMutex;
std::function<void(bool)> g_loadRequester;
// Theme ids of the process: never reset, so an id from before a reload matches nothing after.
std::atomic<int> g_nextThemeId{1};

std::string Narrow(const std::wstring& text) {
    return text::WideToUtf8(text);
}

// True only for a regular file; an empty path, a folder or a failed stat gives false.
bool FileExists(const std::wstring& path) {
    struct stat info {};
    return !path.empty() && ::stat(Narrow(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Divides by 1024 * 1024, so 1,572,864 bytes give 1.5. A file that cannot be read counts as 0.
float SizeInMegabytes(const std::wstring& path) {
    struct stat info {};
    if (::stat(Narrow(path).c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<float>(static_cast<std::uint32_t>(info.st_size)) / 1048576.0F;
}

// "/mnt/sdcard/Ocean.theme" gives "Ocean.theme". A path without the separator comes back whole,
// one that ends in it gives an empty name.
std::wstring LastComponent(const std::wstring& path, wchar_t separator) {
    const std::size_t at = path.rfind(separator);
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Works character by character in the current C locale. Chinese characters have no case and stay
// as they are.
std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// Copies the file whole over target (the old target stays when the copy fails).
bool CopyFileWhole(const std::wstring& source, const std::wstring& target) {
    // The source is opened before the target is touched, so a missing source changes nothing.
    const platform::UniqueFd in(::open(Narrow(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
        return false;
    }
    return platform::AtomicReplaceFile(
        Narrow(target),
        [&in](int fd) {
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
                if (got == 0) {
                    return true;
                }
                if (got < 0) {
                    // A signal interrupted the read before it delivered anything, so it is simply
                    // repeated.
                    if (errno == EINTR) {
                        continue;
                    }
                    return false;
                }
                // A read may return less than the buffer holds, so only the bytes it did return
                // are written.
                if (!platform::WriteAllBytes(
                        fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
                    return false;
                }
            }
        },
        0644);
}

}  // namespace

// Creates the model on the first call, under the lock, so two threads cannot make two. The
// returned pointer owns nothing and is stale after Release; code that may run at the same time as
// Release should hold what Existing returns.
ThemeModel* ThemeModel::GetInstance() {
    std::lock_guard guard(g_instanceMutex);
    if (g_instance == nullptr) {
        g_instance = std::make_shared<ThemeModel>();
        if (auto* tasks = vexa::task::TaskManager::Instance()) {
            tasks->AddObserver(g_instance.get());
        }
        // The listener captures no pointer but looks the model up on each call, so an answer that
        // arrives after Release finds none and is dropped.
        SetPageDataListener(vexa::kPageThemes, [](bool loaded) {
            if (const auto model = Existing()) {
                model->OnDataLoaded(loaded);
            }
        });
    }
    return g_instance.get();
}

// Returns an owner, or null when there is no model. As long as the caller holds it, Release cannot
// destroy the object.
std::shared_ptr<ThemeModel> ThemeModel::Existing() {
    std::lock_guard guard(g_instanceMutex);
    return g_instance;
}

// Cuts the model off from its callers first, then stops its thread. The global pointer is moved
// out so that the join happens without g_instanceMutex: an observer on the loader thread may be
// asking for that lock. The object itself dies with its last owner.
void ThemeModel::Release() {
    std::shared_ptr<ThemeModel> model;
    {
        std::lock_guard guard(g_instanceMutex);
        if (g_instance == nullptr) {
            return;
        }
        SetPageDataListener(vexa::kPageThemes, {});
        if (auto* tasks = vexa::task::TaskManager::Instance()) {
            tasks->RemoveObserver(g_instance.get());
        }
        model = std::move(g_instance);
    }
    {
        // With the observers gone, later reports reach nobody. A round of calls that has already
        // begun on the loader still finishes, and StopLoader waits for it.
        std::lock_guard guard(model->dataMutex_);
        model->observers_.clear();
    }
    model->StopLoader();
}

void ThemeModel::UseThemeListLock(std::mutex* lock) {
    g_themeListLock.store(lock);
}

// An empty function brings back the posting to the main window.
void ThemeModel::SetLoadRequester(std::function<void(bool force)> requester) {
    std::lock_guard guard(g_requesterMutex);
    g_loadRequester = std::move(requester);
}

// listMutex_ is a reference, bound here for the model's whole life to the shared lock or to its
// own.
ThemeModel::ThemeModel()
    : listMutex_(g_themeListLock.load() ? *g_themeListLock.load() : ownListMutex_) {
    // Without a work folder tempFolder_ stays empty. NewCopyFolder then returns null, and a load
    // skips its themes.
    workFolder_ = platform::PrivateWorkFolder("themes");
    if (workFolder_) {
        tempFolder_ = text::Utf8ToWide(workFolder_->path());
    }
}

// The loader uses this object, so it has to end before any member goes. dataMutex_ is released
// before the join because the loader takes it too.
ThemeModel::~ThemeModel() {
    {
        std::lock_guard guard(dataMutex_);
        observers_.clear();
    }
    StopLoader();
    std::lock_guard guard(dataMutex_);
    // Dropping the themes here removes their copy folders while the work folder around them still
    // exists.
    ClearGenres();
}

template <class Call>
void ThemeModel::Notify(Call&& call) {
    // Calls a copy of the list without the lock, so an observer may call back into the model. One
    // that is removed during the round can still get this call.
    std::vector<IThemeObserver*> observers;
    {
        std::lock_guard guard(dataMutex_);
        observers = observers_;
    }
    for (IThemeObserver* observer : observers) {
        call(*observer);
    }
}

// The observer is not owned and must be removed before it dies. Added twice, it gets each report
// twice, and RemoveObserver takes out one entry at a time.
void ThemeModel::AddObserver(IThemeObserver* observer) {
    std::lock_guard guard(dataMutex_);
    observers_.push_back(observer);
}

void ThemeModel::RemoveObserver(IThemeObserver* observer) {
    std::lock_guard guard(dataMutex_);
    const auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end()) {
        observers_.erase(it);
    }
}

// Returns values, so the caller needs no lock and holds nothing that a reload could destroy.
// Before the first load the result is empty.
std::vector<ThemeEntry> ThemeModel::CurrentThemes() const {
    std::lock_guard guard(dataMutex_);
    std::vector<ThemeEntry> entries;
    if (current_ != nullptr) {
        for (const auto& theme : current_->Themes()) {
            entries.push_back(theme->Entry());
        }
    }
    return entries;
}

GenreState ThemeModel::CurrentGenreState() const {
    std::lock_guard guard(dataMutex_);
    GenreState state;
    if (current_ != nullptr) {
        state.id = current_->GetId();
        state.count = current_->GetCount();
        state.selected = current_->GetSelectedCount();
        state.selectedRemovable = current_->GetSelectedRemovableCount();
        state.selectedCurrent = current_->HasSelectedCurrent();
    }
    return state;
}

// The callback runs with dataMutex_ held. The genre, null when there is none, is valid only inside
// it, and a slow callback holds up the loader.
void ThemeModel::ReadCurrentGenre(const std::function<void(const Genre*)>& read) const {
    std::lock_guard guard(dataMutex_);
    read(current_);
}

bool ThemeModel::IsReloadPending() const {
    std::lock_guard guard(dataMutex_);
    return reloadPending_;
}

std::wstring ThemeModel::TempFolder() const {
    return tempFolder_;
}

// Asked for anew on every use, because the connection can come and go. Null when there is no
// bridge or session.
vexa::TSession* ThemeModel::Session() const {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

vexa::TThemeSystem* ThemeModel::ThemeSystem() const {
    vexa::TSession* session = Session();
    return session ? session->GetThemeSystem() : nullptr;
}

bool ThemeModel::IsConnected() const {
    vexa::TSession* session = Session();
    return session && session->IsConnected();
}

// The caller holds dataMutex_, as for SetCurrentGenre and ClearGenres.
GenreImpl* ThemeModel::FindGenre(int id) const {
    for (const auto& genre : genres_) {
        if (genre->GetId() == id) {
            return genre.get();
        }
    }
    return nullptr;
}

// Creates the genre on first use. The vector may move its elements when it grows, but the genres
// are held by pointer, so current_ and earlier results stay valid.
GenreImpl* ThemeModel::SetCurrentGenre(int id) {
    GenreImpl* genre = FindGenre(id);
    if (genre == nullptr) {
        genres_.push_back(std::make_unique<GenreImpl>());
        genre = genres_.back().get();
        genre->SetId(id);
    }
    current_ = genre;
    return genre;
}

// Both go together, as current_ points into genres_. Themes that nobody else holds die here, with
// their local copies.
void ThemeModel::ClearGenres() {
    genres_.clear();
    current_ = nullptr;
}

// --- loading -----------------------------------------------------------------------------

void ThemeModel::Reload(bool force) {
    vexa::TThemeSystem* system = ThemeSystem();
    // Without a phone session nothing is touched or reported.
    if (system == nullptr) {
        return;
    }
    {
        // Released before StopLoader, since the loader may be waiting for this same lock.
        std::lock_guard list(listMutex_);
        if (!force && system->IsLoaded()) {
            return;
        }
    }
    // The old thread must end before the lists are emptied, or it could go on adding to them.
    StopLoader();
    {
        std::lock_guard guard(dataMutex_);
        // This flag is what allows OnDataLoaded to start a loader. It stays set until the load
        // ends or the answer is a failure.
        reloadPending_ = true;
        ClearGenres();
    }
    Notify([this](IThemeObserver& o) { o.OnThemesLoading(this); });
    std::function<void(bool)> requester;
    {
        std::lock_guard guard(g_requesterMutex);
        // Copied out, so the requester runs without the lock and may set another one itself.
        requester = g_loadRequester;
    }
    if (requester) {
        requester(force);
    } else if (CWnd* frame = AfxGetMainWnd()) {
        // Only posts the request and returns. The answer comes back later through OnDataLoaded.
        frame->PostMessage(vexa::VM_LOAD_PAGE_DATA, vexa::kPageThemes, force ? 1 : 0);
    }
}

// Starts the loader only when a reload is waiting and the phone's list was read; true is returned
// just for that. In the other cases the flag is cleared and the loaded report sent at once, so the
// page leaves its loading state.
bool ThemeModel::OnDataLoaded(bool ok) {
    bool start = false;
    {
        std::lock_guard guard(dataMutex_);
        start = reloadPending_ && ok;
        if (start) {
            // The loader never creates the phone list: it appends to this one and stops when it is
            // missing.
            SetCurrentGenre(kPhoneGenre);
        } else {
            reloadPending_ = false;
        }
    }
    if (!start) {
        Notify([this](IThemeObserver& o) { o.OnThemesLoaded(this); });
        return false;
    }
    // A second answer can arrive while a loader runs, as the flag is still set then. The old
    // thread must be gone first, because assigning over a joinable std::thread ends the program.
    StopLoader();
    std::lock_guard loader(loaderMutex_);
    stopLoader_ = false;
    // The thread keeps its number by value. If a newer load has started, the numbers differ and
    // the older thread adds nothing more.
    const std::uint64_t generation = ++loadGeneration_;
    loader_ = std::thread([this, generation] { LoaderThread(generation); });
    return true;
}

// Raises the stop flag and waits for the thread. The loader checks the flag between themes, so a
// download under way is finished first. Called on the loader thread itself, it detaches, since a
// thread cannot join itself.
void ThemeModel::StopLoader() {
    std::lock_guard loader(loaderMutex_);
    if (!loader_.joinable()) {
        return;
    }
    stopLoader_ = true;
    if (loader_.get_id() == std::this_thread::get_id()) {
        loader_.detach();  // a report's observer reloading from the loader itself
    } else {
        loader_.join();
    }
    stopLoader_ = false;
}

// Empties only the phone's list. The model's own themes stay, which is why DeleteOne checks that a
// theme is still listed before using its pointer.
void ThemeModel::ClearPhoneThemeCache() {
    if (vexa::TThemeSystem* system = ThemeSystem()) {
        std::lock_guard list(listMutex_);
        system->Clear();
    }
}

// Lets the load run to its end, without the stop flag. It must not be called from an observer on
// the loader thread, which would then wait for itself.
void ThemeModel::WaitForLoader() {
    std::lock_guard loader(loaderMutex_);
    if (loader_.joinable()) {
        loader_.join();
    }
}

void ThemeModel::LoaderThread(std::uint64_t generation) {
    vexa::TSession* session = Session();
    vexa::TThemeSystem* system = session ? session->GetThemeSystem() : nullptr;
    int count = 0;
    if (system != nullptr) {
        std::lock_guard list(listMutex_);
        // The count is taken once. If the list shrinks during the load, a missing theme is met by
        // the null check in the loop.
        count = system->GetCount();
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;  // a disconnect runs: no reports, the reload stays pending
    }
    // The session is used only when the count is above 0, and the count stays 0 without one. Stop
    // and connection are checked before each theme.
    for (int i = 0; i < count && !stopLoader_ && session->IsConnected(); ++i) {
        vexa::CTheme* phoneTheme = nullptr;
        std::wstring phonePath;
        bool current = false;
        {
            // Path and current flag are copied under the lock, so the slow download can run
            // without it and others can use the list meanwhile.
            std::lock_guard list(listMutex_);
            phoneTheme = system->GetAt(i);
            if (phoneTheme != nullptr) {
                phonePath = phoneTheme->GetPath() ? phoneTheme->GetPath() : L"";
                current = phoneTheme->IsCurrent();
            }
        }
        if (phoneTheme == nullptr) {
            continue;
        }
        vexa::TFileSystem* files = session->GetFileSystem();
        if (files == nullptr) {
            break;
        }
        std::wstring localPath;
        // Owns the theme's folder from here on. Leaving this round early removes the folder with
        // everything in it.
        std::unique_ptr<ThemeCopyFolder> copy = MakeLocalCopy(*files, phonePath, localPath);
        if (!copy) {
            continue;
        }
        if (!session->IsConnected()) {
            break;
        }
        auto theme = std::make_shared<UiThemeImpl>(phoneTheme, phonePath, current);
        std::wstring preview;
        std::wstring summary;
        if (!ResolveThemeFile(localPath, preview, summary)) {
            continue;
        }
        if (!session->IsConnected()) {
            break;
        }
        // The id is drawn only now, so a skipped theme uses none up.
        theme->Fill(g_nextThemeId++, localPath, SizeInMegabytes(localPath), preview, summary);
        // From here the files live exactly as long as the theme object.
        theme->KeepCopyFolder(std::move(copy));
        // Copied before the theme is handed over: once it is in the list, another thread may
        // delete it before the report goes out.
        ThemeEntry entry = theme->Entry();
        {
            std::lock_guard guard(dataMutex_);
            GenreImpl* phone = FindGenre(kPhoneGenre);
            // The list is missing after a reload has cleared it, and the number differs once a
            // newer load has begun. Either way this theme belongs to an outdated load and is
            // dropped.
            if (phone == nullptr || generation != loadGeneration_) {
                break;
            }
            phone->Append(std::move(theme));
        }
        Notify([this, &entry](IThemeObserver& o) { o.OnThemeAdded(this, entry); });
    }
    {
        std::lock_guard guard(dataMutex_);
        // A loader that a newer one has overtaken leaves the flag to that one.
        if (generation == loadGeneration_) {
            reloadPending_ = false;
        }
    }
    // Sent also when the loop ended early through a stop or a lost connection.
    Notify([this](IThemeObserver& o) { o.OnThemesLoaded(this); });
}

std::unique_ptr<ThemeCopyFolder> ThemeModel::NewCopyFolder() {
    if (tempFolder_.empty()) {
        return nullptr;
    }
    // Each theme gets a folder of its own, so that same-named themes of the phone storage and
    // the SD card keep their own copies and previews.
    std::string path = Narrow(tempFolder_) + "/theme-XXXXXX";
    // mkdtemp replaces the X's in place with a unique ending and creates the folder for this user
    // only. That is why it gets the string's own buffer.
    if (::mkdtemp(path.data()) == nullptr) {
        return nullptr;
    }
    return std::make_unique<ThemeCopyFolder>(std::move(path));
}

std::unique_ptr<ThemeCopyFolder> ThemeModel::MakeLocalCopy(vexa::TFileSystem& files,
                                                           const std::wstring& phonePath,
                                                           std::wstring& localPath) {
    // The name comes from the phone: one plain name, nothing that leads out of the folder.
    const std::optional<std::wstring> name =
        platform::LocalNameFromOutside(LastComponent(phonePath, L'/'));
    // The folder is created only once the name has been accepted, so a refused name leaves nothing
    // behind.
    std::unique_ptr<ThemeCopyFolder> folder = name ? NewCopyFolder() : nullptr;
    if (!folder) {
        return nullptr;
    }
    localPath = text::Utf8ToWide(folder->path()) + L"/" + *name;
    // On failure the folder goes, with whatever had arrived. localPath is already set by then, so
    // callers must go by the returned folder.
    if (!files.DownloadFile(phonePath.c_str(), localPath.c_str(), nullptr, nullptr)) {
        return nullptr;
    }
    return folder;
}

// False means only that the work folder is missing. A theme without a readable summary or preview
// is not told apart here.
bool ThemeModel::ResolveThemeFile(const std::wstring& localPath, std::wstring& previewPath,
                                  std::wstring& summary) const {
    struct stat info {};
    if (tempFolder_.empty() || ::stat(Narrow(tempFolder_).c_str(), &info) != 0) {
        return false;
    }
    const std::size_t slash = localPath.rfind(L'/');
    // The preview goes beside the copy: for ".../theme-a1/Ocean.theme" into ".../theme-a1", so
    // both are removed together.
    const std::wstring folder =
        slash == std::wstring::npos ? tempFolder_ : localPath.substr(0, slash);
    CThemeResolve().Resolve(localPath, previewPath, summary, folder);
    return true;
}

// --- deleting and exporting --------------------------------------------------------------

bool ThemeModel::DeleteOne(vexa::TThemeSystem& system, const std::shared_ptr<UiThemeImpl>& theme) {
    // The phone's current theme is refused before anything else. For the others the phone deletes
    // first, and the lists and observers follow only on success, so a refused delete leaves the
    // model as it was.
    if (theme->IsCurrent()) {
        return false;
    }
    {
        // Held over both the lookup and the delete, so the theme object cannot vanish between
        // them.
        std::lock_guard list(listMutex_);
        // The phone's theme object is used only while the system still lists it.
        bool listed = false;
        for (int i = 0; i < system.GetCount() && !listed; ++i) {
            // Compares addresses only, so a pointer that is no longer listed is never followed.
            listed = system.GetAt(i) == theme->GetTheme();
        }
        if (!listed || system.DeleteTheme(theme->GetTheme()) != 1) {
            return false;
        }
    }
    {
        std::lock_guard guard(dataMutex_);
        // Taken out of every genre, since search results and the phone list share the object. The
        // caller's shared pointer keeps it alive until the report is out.
        for (const auto& genre : genres_) {
            genre->Remove(theme.get());
        }
    }
    const int id = theme->GetId();
    Notify([this, id](IThemeObserver& o) { o.OnThemeRemoved(this, id); });
    return true;
}

// Looks only in the current list. False for an unknown id, for the phone's current theme and when
// the phone refuses.
bool ThemeModel::DeleteTheme(int id) {
    vexa::TThemeSystem* system = ThemeSystem();
    if (system == nullptr) {
        return false;
    }
    std::shared_ptr<UiThemeImpl> theme;
    {
        std::lock_guard guard(dataMutex_);
        if (current_ != nullptr) {
            for (const auto& t : current_->Themes()) {
                if (t->GetId() == id) {
                    // The shared pointer keeps the theme valid after the lock is released, even if
                    // a reload empties the lists.
                    theme = t;
                    break;
                }
            }
        }
    }
    return theme != nullptr && DeleteOne(*system, theme);
}

// False only when there is no theme system. An empty selection or a refused delete still gives
// true.
bool ThemeModel::DeleteSelected() {
    vexa::TThemeSystem* system = ThemeSystem();
    if (system == nullptr) {
        return false;
    }
    // Collected first, because DeleteOne takes dataMutex_ itself and removes themes from the very
    // list walked here.
    std::vector<std::shared_ptr<UiThemeImpl>> chosen;
    {
        std::lock_guard guard(dataMutex_);
        if (current_ != nullptr) {
            for (const auto& t : current_->Themes()) {
                if (t->IsSelected() && !t->IsCurrent()) {
                    chosen.push_back(t);
                }
            }
        }
    }
    for (const auto& theme : chosen) {
        DeleteOne(*system, theme);  // a refused delete leaves the theme and goes on
    }
    return true;
}

// Works on copied entries, so no lock is held during the slow copying. With nothing to export the
// result is true.
bool ThemeModel::ExportSelected(const std::wstring& folder) {
    std::vector<ThemeEntry> chosen;
    for (const ThemeEntry& entry : CurrentThemes()) {
        if (entry.selected && !entry.current) {
            chosen.push_back(entry);
        }
    }
    bool all = true;
    for (const ThemeEntry& entry : chosen) {
        if (FileExists(entry.localPath)) {
            // The copy stands left of &&, so it runs even after an earlier one failed. One failure
            // makes the result false but does not stop the rest.
            all = CopyFileWhole(entry.localPath,
                                folder + L"/" + LastComponent(entry.localPath, L'/')) &&
                  all;
            continue;
        }
        vexa::TSession* session = Session();
        vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
        // The local copy is gone, so the file is fetched again, with its name checked just as in
        // MakeLocalCopy.
        const std::optional<std::wstring> name =
            platform::LocalNameFromOutside(LastComponent(entry.phonePath, L'/'));
        if (files == nullptr || !name ||
            !files->DownloadFile(entry.phonePath.c_str(), (folder + L"/" + *name).c_str(), nullptr,
                                 nullptr)) {
            // Unlike a failed local copy, a failed download ends the export at once. Files already
            // written stay.
            return false;
        }
    }
    return all;
}

// --- search and selection ----------------------------------------------------------------

void ThemeModel::SetSelection(bool selected) {
    {
        std::lock_guard guard(dataMutex_);
        // Before the first load there is nothing to select, and no report is sent.
        if (current_ == nullptr) {
            return;
        }
        for (const auto& theme : current_->Themes()) {
            theme->SetSelected(selected);
        }
    }
    // Sent even when no theme changed its state.
    Notify([this, selected](IThemeObserver& o) { o.OnThemeSelectionChanged(this, selected); });
}

void ThemeModel::SelectAll() {
    SetSelection(true);
}

void ThemeModel::ClearSelection() {
    SetSelection(false);
}

// An unknown id changes nothing, but the checked report still follows whenever a list exists, so
// the page can read the state again.
void ThemeModel::SelectOne(int id, bool state) {
    {
        std::lock_guard guard(dataMutex_);
        if (current_ == nullptr) {
            return;
        }
        for (const auto& theme : current_->Themes()) {
            if (theme->GetId() == id) {
                theme->SetSelected(state);
                break;
            }
        }
    }
    Notify([this](IThemeObserver& o) { o.OnThemeChecked(this); });
}

// Matches the key against the summaries of all other lists, ignoring case, and makes the results
// current. The results hold the same theme objects, so deleting or selecting there acts on the
// phone list as well.
void ThemeModel::Search(const std::wstring& key) {
    // Runs while the old list is still current, as it clears only that one.
    ClearSelection();
    const std::wstring lowerKey = Lower(key);
    {
        std::lock_guard guard(dataMutex_);
        if (GenreImpl* results = FindGenre(kSearchGenre)) {
            results->Clear();
        }
        // Must come before the loop: it may add a genre to genres_, which would invalidate the
        // iteration.
        GenreImpl* results = SetCurrentGenre(kSearchGenre);
        for (const auto& genre : genres_) {
            if (genre->GetId() == kSearchGenre) {
                // Skips the results, which would otherwise grow while being walked.
                continue;
            }
            for (const auto& theme : genre->Themes()) {
                // An empty key is found at position 0 of every summary and so lists all. "SUN"
                // becomes "sun" and is found in "晚霞 sunset" at position 3.
                if (Lower(theme->GetSummary()).find(lowerKey) != std::wstring::npos) {
                    results->Append(theme);
                }
            }
        }
    }
    Notify([this](IThemeObserver& o) { o.OnThemeSearchDone(this); });
}

// Switches between the phone list and the search results, whose old content is dropped first.
// Choosing the results this way therefore shows an empty list.
void ThemeModel::ChangeItem(int item) {
    ClearSelection();
    {
        std::lock_guard guard(dataMutex_);
        if (GenreImpl* results = FindGenre(kSearchGenre)) {
            results->Clear();
        }
        // An unknown item keeps the current list and sends no genre report, though the selection
        // and the results are already cleared.
        if (item != kPhoneGenre && item != kSearchGenre) {
            return;
        }
        SetCurrentGenre(item);
    }
    Notify([this](IThemeObserver& o) { o.OnGenreChanged(this); });
}

// --- theme tasks -------------------------------------------------------------------------

void ThemeModel::OnTaskEvent(int event, vexa::task::TaskBase* task) {
    // The remote path is required because it becomes the theme's phone path and the source for any
    // later download.
    if (event != kTaskCompleted || task == nullptr || task->GetState() != kTaskStateComplete ||
        task->GetType() != kTaskTypeTheme || task->remotePath.empty()) {
        return;
    }
    {
        std::lock_guard guard(dataMutex_);
        // Until a load has created the phone list there is nowhere to put the theme.
        if (FindGenre(kPhoneGenre) == nullptr) {
            return;
        }
    }
    vexa::TSession* session = Session();
    vexa::TThemeSystem* system = session ? session->GetThemeSystem() : nullptr;
    if (system == nullptr) {
        return;
    }
    vexa::CTheme* phoneTheme = nullptr;
    {
        std::lock_guard list(listMutex_);
        // Created and given its path within one hold of the lock, so no other holder sees it half
        // set up.
        phoneTheme = system->NewTheme();
        if (phoneTheme == nullptr) {
            return;
        }
        phoneTheme->SetPath(task->remotePath.c_str());
    }
    // A copy, because MakeLocalCopy overwrites it when the task's own file is gone.
    std::wstring localPath = task->localFile;
    std::unique_ptr<ThemeCopyFolder> copy;
    if (!FileExists(localPath)) {
        vexa::TFileSystem* files = session->GetFileSystem();
        copy = files ? MakeLocalCopy(*files, task->remotePath, localPath) : nullptr;
        if (!copy) {
            return;
        }
    } else {
        // The preview goes into a folder of the model's own, beside no file of the user's.
        copy = NewCopyFolder();
    }
    if (!session->IsConnected()) {
        return;
    }
    std::wstring preview;
    std::wstring summary;
    // Without a copy folder the theme is still added, with no preview and with its file name as
    // the summary.
    if (copy) {
        CThemeResolve().Resolve(localPath, preview, summary, text::Utf8ToWide(copy->path()));
    }
    auto theme = std::make_shared<UiThemeImpl>(phoneTheme, task->remotePath, false);
    theme->Fill(g_nextThemeId++, localPath, SizeInMegabytes(localPath), preview,
                summary.empty() ? LastComponent(localPath, L'/') : summary);
    theme->KeepCopyFolder(std::move(copy));
    ThemeEntry entry = theme->Entry();
    {
        std::lock_guard guard(dataMutex_);
        // Looked up again, since a reload may have emptied the lists during the download. The
        // theme is then dropped together with its folder.
        GenreImpl* phone = FindGenre(kPhoneGenre);
        if (phone == nullptr) {
            return;
        }
        phone->Append(std::move(theme));
    }
    Notify([this, &entry](IThemeObserver& o) { o.OnThemeAdded(this, entry); });
}

}  // namespace vexa::themes
