// ThemeModel: the one model behind the themes page. It loads the phone's installed themes on a
// loader thread of its own (each theme file downloaded into a private work folder and read
// for its preview and summary), keeps the phone's list (genre 0) and the last search's results
// (genre 1) with the user's selection, deletes and exports themes, adds the theme of a
// completed theme task, and reports every change through IThemeObserver.
//
// Operations run on the callers' threads (action pool, loader, task centre). The genres and
// observers are kept under one data lock that readers take too; observers are called with no
// lock held. The phone's theme objects are used only under the theme list lock, which the
// program shares with the loader of the phone's theme list.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/apps/task/task_observer.h"
#include "app/themes/theme_types.h"
#include "platform/base/work_folder.h"

namespace vexa {
class TSession;
class TThemeSystem;
class TFileSystem;
}  // namespace vexa

namespace vexa::themes {

class ThemeModel : public vexa::task::ITaskObserver {
  public:
    // Makes the model on the first call (its work folder, its task-centre registration and
    // its page-data listener); later calls return it.
    static ThemeModel* GetInstance();
    // Ends the model: observers dropped without reports, loader stopped, themes freed, work
    // folder removed with everything in it.
    static void Release();
    // The model when one exists, without making one; the holder keeps it alive past Release.
    static std::shared_ptr<ThemeModel> Existing();
    // The lock under which the program reads the phone's theme list. Set before the first
    // GetInstance; without it the model uses a lock of its own.
    static void UseThemeListLock(std::mutex* lock);
    // How Reload asks for the phone's theme list; by default VM_LOAD_PAGE_DATA (page type 5)
    // posted to the main window. Tests put in their own.
    static void SetLoadRequester(std::function<void(bool force)> requester);

    void AddObserver(IThemeObserver* observer);
    void RemoveObserver(IThemeObserver* observer);

    // Copies of the current genre's themes, in order; empty without a current genre.
    std::vector<ThemeEntry> CurrentThemes() const;
    GenreState CurrentGenreState() const;
    // Runs `read` on the current genre (null without one) under the data lock.
    void ReadCurrentGenre(const std::function<void(const Genre*)>& read) const;
    bool IsReloadPending() const;
    // The private folder of the theme copies and previews.
    std::wstring TempFolder() const;

    void Reload(bool force);
    bool OnDataLoaded(bool ok);
    bool DeleteTheme(int id);
    bool DeleteSelected();
    bool ExportSelected(const std::wstring& folder);
    void Search(const std::wstring& key);
    void SelectAll();
    void ClearSelection();
    void SelectOne(int id, bool state);
    void ChangeItem(int item);

    void OnTaskEvent(int event, vexa::task::TaskBase* task) override;
    void OnTaskListLoaded(int, vexa::task::TaskManager*) override {}

    // Empties the session theme system's cache under the theme list lock (the local theme view
    // does so when it goes).
    void ClearPhoneThemeCache();

    // Waits for a running load to end (tests).
    void WaitForLoader();

    ThemeModel();
    ~ThemeModel() override;
    ThemeModel(const ThemeModel&) = delete;
    ThemeModel& operator=(const ThemeModel&) = delete;

  private:
    using Lock = std::unique_lock<std::mutex>;

    vexa::TSession* Session() const;
    vexa::TThemeSystem* ThemeSystem() const;
    bool IsConnected() const;

    GenreImpl* FindGenre(int id) const;
    GenreImpl* SetCurrentGenre(int id);
    void ClearGenres();
    void SetSelection(bool selected);

    // A new folder of its own below the work folder for one theme; null when it cannot be
    // made.
    std::unique_ptr<ThemeCopyFolder> NewCopyFolder();
    // Downloads the phone file into a new copy folder; the folder, or null when the copy
    // failed (nothing is left behind then).
    std::unique_ptr<ThemeCopyFolder> MakeLocalCopy(vexa::TFileSystem& files,
                                                   const std::wstring& phonePath,
                                                   std::wstring& localPath);
    bool ResolveThemeFile(const std::wstring& localPath, std::wstring& previewPath,
                          std::wstring& summary) const;
    void FillTheme(UiThemeImpl& theme, const std::wstring& localPath);
    // Deletes one theme on the phone and takes it out of both genres; false when it is the
    // phone's current theme, the phone no longer lists it or the phone refused.
    bool DeleteOne(vexa::TThemeSystem& system, const std::shared_ptr<UiThemeImpl>& theme);

    void StopLoader();
    void LoaderThread(std::uint64_t generation);

    template <class Call>
    void Notify(Call&& call);

    mutable std::mutex dataMutex_;  // genres, current genre, observers, reload flag
    std::mutex ownListMutex_;
    std::mutex& listMutex_;  // the phone's theme objects; one phone operation at a time
    std::vector<IThemeObserver*> observers_;
    std::vector<std::unique_ptr<GenreImpl>> genres_;
    GenreImpl* current_ = nullptr;
    bool reloadPending_ = false;
    std::optional<vexa::platform::WorkFolder> workFolder_;
    std::wstring tempFolder_;

    std::mutex loaderMutex_;  // the loader thread and its stop flag
    std::thread loader_;
    std::atomic<bool> stopLoader_{false};
    std::atomic<std::uint64_t> loadGeneration_{0};
};

}  // namespace vexa::themes
