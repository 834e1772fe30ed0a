// The theme model's objects and its observer interface: one theme (UiTheme), a list of themes
// (Genre: 0 the phone's themes, 1 the results of the last search) and what the model reports.
//
// Observers never get a UiTheme itself, which a delete or a reload may free while a report is
// on its way: they get a copy of what the page shows (ThemeEntry) or a theme id.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vexa {
class CTheme;
}

namespace vexa::themes {

class ThemeModel;

// Event codes of the reports.
enum ThemeEvent {
    THEME_EVENT_LOADING = 113,
    THEME_EVENT_LOADED = 114,
    THEME_EVENT_ADDED = 115,
    THEME_EVENT_REMOVED = 116,
    THEME_EVENT_SELECTION_CHANGED = 117,
    THEME_EVENT_CHECKED = 118,
    THEME_EVENT_SEARCH_DONE = 119,
    THEME_EVENT_GENRE_CHANGED = 120,
};

inline constexpr int kPhoneGenre = 0;
inline constexpr int kSearchGenre = 1;

// A copy of one theme as the page shows it.
struct ThemeEntry {
    int id = 0;
    float sizeMb = 0;
    bool selected = false;
    bool current = false;  // the theme in use on the phone
    std::wstring localPath;
    std::wstring previewPath;
    std::wstring summary;
    std::wstring phonePath;
};

class UiTheme {
  public:
    virtual ~UiTheme() = default;
    virtual vexa::CTheme* GetTheme() const = 0;
    virtual std::wstring GetLocalPath() const = 0;
    virtual std::wstring GetPreviewPath() const = 0;
    virtual std::wstring GetSummary() const = 0;
    virtual int GetId() const = 0;
    virtual float GetSize() const = 0;
    virtual bool IsCurrent() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void SetSelected(bool selected) = 0;
};

// A folder below the model's work folder that holds the local copy and the preview of one
// theme; removed with what it holds when it goes, so that the copies go with their theme.
class ThemeCopyFolder {
  public:
    explicit ThemeCopyFolder(std::string path) : path_(std::move(path)) {}
    ~ThemeCopyFolder();
    ThemeCopyFolder(const ThemeCopyFolder&) = delete;
    ThemeCopyFolder& operator=(const ThemeCopyFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The model's theme. The phone's theme object belongs to the session's theme system; the
// model reaches it only while the system still lists it. Its path and current flag are
// copied when the theme is made; its copy folder goes with it.
class UiThemeImpl final : public UiTheme {
  public:
    UiThemeImpl(vexa::CTheme* theme, std::wstring phonePath, bool current)
        : theme_(theme), phonePath_(std::move(phonePath)), current_(current) {}

    vexa::CTheme* GetTheme() const override { return theme_; }
    std::wstring GetLocalPath() const override { return localPath_; }
    std::wstring GetPreviewPath() const override { return previewPath_; }
    std::wstring GetSummary() const override { return summary_; }
    int GetId() const override { return id_; }
    float GetSize() const override { return sizeMb_; }
    bool IsCurrent() const override { return current_; }
    bool IsSelected() const override { return selected_; }
    void SetSelected(bool selected) override { selected_ = selected; }

    const std::wstring& PhonePath() const { return phonePath_; }
    void Fill(int id, std::wstring localPath, float sizeMb, std::wstring previewPath,
              std::wstring summary);
    void KeepCopyFolder(std::unique_ptr<ThemeCopyFolder> folder) {
        copyFolder_ = std::move(folder);
    }
    ThemeEntry Entry() const;

  private:
    vexa::CTheme* theme_;
    std::wstring phonePath_;
    bool current_;
    int id_ = 1;
    float sizeMb_ = 0;
    bool selected_ = false;
    std::wstring localPath_;
    std::wstring previewPath_;
    std::wstring summary_;
    std::unique_ptr<ThemeCopyFolder> copyFolder_;
};

class Genre {
  public:
    virtual ~Genre() = default;
    virtual void SetId(int id) = 0;
    virtual int GetId() const = 0;
    virtual UiTheme* GetAt(unsigned index) const = 0;
    virtual int GetCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    virtual int GetSelectedRemovableCount() const = 0;
    virtual bool HasSelectedCurrent() const = 0;
    virtual UiTheme* GetNext(const UiTheme* theme) const = 0;
};

class GenreImpl final : public Genre {
  public:
    void SetId(int id) override { id_ = id; }
    int GetId() const override { return id_; }
    UiTheme* GetAt(unsigned index) const override;
    int GetCount() const override { return static_cast<int>(themes_.size()); }
    int GetSelectedCount() const override;
    int GetSelectedRemovableCount() const override;
    bool HasSelectedCurrent() const override;
    UiTheme* GetNext(const UiTheme* theme) const override;

    const std::vector<std::shared_ptr<UiThemeImpl>>& Themes() const { return themes_; }
    void Append(std::shared_ptr<UiThemeImpl> theme) { themes_.push_back(std::move(theme)); }
    // Takes the theme out; false when it was not in the genre.
    bool Remove(const UiTheme* theme);
    void Clear() { themes_.clear(); }

  private:
    int id_ = -1;
    std::vector<std::shared_ptr<UiThemeImpl>> themes_;
};

// Reports of the model, made on the thread that made the change with no lock of the model
// held. Windows re-post each to themselves before they touch a control.
class IThemeObserver {
  public:
    virtual ~IThemeObserver() = default;
    virtual void OnGenreChanged(ThemeModel*) {}                   // 120
    virtual void OnThemesLoading(ThemeModel*) {}                  // 113
    virtual void OnThemesLoaded(ThemeModel*) {}                   // 114
    virtual void OnThemeAdded(ThemeModel*, const ThemeEntry&) {}  // 115
    virtual void OnThemeRemoved(ThemeModel*, int) {}              // 116
    virtual void OnThemeSelectionChanged(ThemeModel*, bool) {}    // 117
    virtual void OnThemeChecked(ThemeModel*) {}                   // 118
    virtual void OnThemeSearchDone(ThemeModel*) {}                // 119
};

// What a list of themes says about its selection.
struct GenreState {
    int id = -1;  // -1 without a current genre
    int count = 0;
    int selected = 0;
    int selectedRemovable = 0;  // selected and not the phone's current theme
    bool selectedCurrent = false;
};

}  // namespace vexa::themes
