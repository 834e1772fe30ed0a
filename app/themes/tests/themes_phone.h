// The simulated sample phone for the theme tests: a Wi-Fi session with it, and the theme
// model loaded as the themes page loads it. Every report of the model is recorded, and the
// model's requests for the phone's theme list are recorded instead of posted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/themes/theme_model.h"
#include "app/ui/device_operation_guard.h"
#include "common/file_system.h"
#include "common/session.h"
#include "common/theme_system.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::themes::test {

// One observer call in flat form, so that tests can compare whole sequences. A value the event
// does not carry stays 0 or empty.
struct Report {
    explicit Report(int e, int i = 0, std::wstring s = {})
        : event(e), id(i), summary(std::move(s)) {}
    int event;
    int id;  // 115 and 116: the theme id; 117: 1 for all checked
    std::wstring summary;
};

// Turns every observer call into a Report. Calls come from the test's thread and from the loader
// thread, so the list is locked on each access.
class ReportRecorder : public IThemeObserver {
  public:
    void OnGenreChanged(ThemeModel*) override { Add(Report(THEME_EVENT_GENRE_CHANGED)); }
    void OnThemesLoading(ThemeModel*) override { Add(Report(THEME_EVENT_LOADING)); }
    void OnThemesLoaded(ThemeModel*) override { Add(Report(THEME_EVENT_LOADED)); }
    void OnThemeAdded(ThemeModel*, const ThemeEntry& theme) override {
        Add(Report(THEME_EVENT_ADDED, theme.id, theme.summary));
    }
    void OnThemeRemoved(ThemeModel*, int id) override { Add(Report(THEME_EVENT_REMOVED, id)); }
    void OnThemeSelectionChanged(ThemeModel*, bool all) override {
        Add(Report(THEME_EVENT_SELECTION_CHANGED, all ? 1 : 0));
    }
    void OnThemeChecked(ThemeModel*) override { Add(Report(THEME_EVENT_CHECKED)); }
    void OnThemeSearchDone(ThemeModel*) override { Add(Report(THEME_EVENT_SEARCH_DONE)); }

    // Returns a copy, so a test can walk the reports while the loader may still be adding to them.
    std::vector<Report> Reports() const {
        std::lock_guard guard(mutex_);
        return reports_;
    }
    // Goes through Reports and takes no lock itself: the mutex is not recursive, and locking it
    // twice would hang.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Report& r : Reports()) {
            codes.push_back(r.event);
        }
        return codes;
    }
    void Clear() {
        std::lock_guard guard(mutex_);
        reports_.clear();
    }

  private:
    void Add(Report report) {
        std::lock_guard guard(mutex_);
        reports_.push_back(std::move(report));
    }
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

// Reads in binary, so picture and zip bytes stay unchanged. A file that cannot be opened gives an
// empty string, not an error.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ThemesPhoneTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit ThemesPhoneTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        // The model binds its list lock in its constructor, so this has to come before
        // GetInstance.
        ThemeModel::UseThemeListLock(&themeListLock_);
        // The requester runs on whichever thread calls Reload, hence a lock of its own for the
        // requests.
        ThemeModel::SetLoadRequester([this](bool force) {
            std::lock_guard guard(requestMutex_);
            requests_.push_back(force);
        });
        model_ = ThemeModel::GetInstance();
        model_->AddObserver(&reports_);
    }
    // The model goes first, which stops its loader while the session, the recorder and the list
    // lock still exist. Then the global hooks that point into this fixture are cleared.
    void TearDown() override {
        ThemeModel::Release();
        ThemeModel::SetLoadRequester({});
        ThemeModel::UseThemeListLock(nullptr);
        SimulatedWifiSessionTest::TearDown();
    }

    // Reads the phone's theme list and loads the model, as the main window's loader and
    // "Load_data_Over" do after a reload.
    void Load() {
        // This must come first: without a pending reload OnDataLoaded starts no loader.
        model_->Reload(true);
        {
            // The loader takes this same lock, so it is released before the loader is waited for.
            // Holding it any longer would hang the test.
            std::lock_guard guard(themeListLock_);
            ASSERT_TRUE(session_->GetThemeSystem()->ListAll());
        }
        ASSERT_TRUE(model_->OnDataLoaded(true));
        // After this the thread has ended, and the themes and reports are complete.
        model_->WaitForLoader();
    }
    std::vector<bool> Requests() {
        std::lock_guard guard(requestMutex_);
        return requests_;
    }
    // Reads the current list, so after a search these are the results, not the phone's themes.
    std::vector<std::wstring> Summaries() const {
        std::vector<std::wstring> summaries;
        for (const ThemeEntry& theme : model_->CurrentThemes()) {
            summaries.push_back(theme.summary);
        }
        return summaries;
    }
    // Returns the first match in the current list. A missing theme marks the test as failed but
    // lets it run on with an empty entry.
    ThemeEntry Theme(const std::wstring& summary) const {
        for (const ThemeEntry& theme : model_->CurrentThemes()) {
            if (theme.summary == summary) {
                return theme;
            }
        }
        ADD_FAILURE() << "no theme " << text::WideToUtf8(summary);
        return {};
    }
    // The leading slash is stripped because joining an absolute path would replace the host root
    // instead of extending it.
    std::filesystem::path OnPhone(const std::wstring& phonePath) {
        return phone_.Files().HostRoot() /
               std::filesystem::path(text::WideToUtf8(phonePath)).relative_path();
    }

    DeviceGuardState deviceGuard_;  // lets guarded phone operations run, as the main frame does
    std::mutex themeListLock_;
    // Not owned: the model belongs to its global instance, and the pointer is stale after Release.
    ThemeModel* model_ = nullptr;
    // The model keeps only a pointer to this, so it must live until Release has run.
    ReportRecorder reports_;
    std::mutex requestMutex_;
    std::vector<bool> requests_;
};

}  // namespace vexa::themes::test
