// The theme model against the simulated phone over a Wi-Fi session: loading with previews and
// summaries, reloads, search, selection, deletes, export and completed theme tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_types.h"
#include "app/themes/package/tests/theme_zip_writer.h"
#include "app/themes/tests/themes_phone.h"
#include "common/vm_messages.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::themes::test {
namespace {

namespace fs = std::filesystem;

// Each test runs against a fresh model: the base fixture creates one in SetUp with the recorder as
// its observer and releases it in TearDown, so ids are the only thing that carries over from test
// to test.
class ThemeModelTest : public ThemesPhoneTest {
  protected:
    ThemeModelTest() : ThemesPhoneTest("127.0.70.1") {}
};

// Looks only at the two-byte marker that opens a JPEG stream. The size test asks for more than two
// bytes, so a file holding nothing but the marker does not pass.
bool IsJpeg(const std::string& bytes) {
    return bytes.size() > 2 && bytes.compare(0, 2, "\xFF\xD8") == 0;
}
// Compares the full eight-byte PNG signature. It contains no zero byte, so the C string comparison
// covers all eight.
bool IsPng(const std::string& bytes) {
    return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0;
}

TEST_F(ThemeModelTest, LoadsEveryPhoneThemeWithItsPreviewAndSummary) {
    Load();
    // Load calls Reload(true) once, and that single forced request is what the recorder sees.
    EXPECT_EQ(Requests(), std::vector<bool>{true});
    const std::vector<int> codes = reports_.Codes();
    // 113 comes from Reload, one 115 from the loader thread for each of the five themes, and 114
    // when the loader ends. The order is fixed because Load joins the loader before returning.
    EXPECT_EQ(codes, (std::vector<int>{113, 115, 115, 115, 115, 115, 114}));
    EXPECT_EQ(Summaries(), (std::vector<std::wstring>{L"Ocean", L"经典", L"Night Sky",
                                                      L"晚霞 Sunset", L"Untitled.theme"}));
    const auto themes = model_->CurrentThemes();
    for (std::size_t i = 0; i < themes.size(); ++i) {
        SCOPED_TRACE(text::WideToUtf8(themes[i].summary));
        EXPECT_EQ(themes[i].current, themes[i].summary == L"经典");
        EXPECT_GT(themes[i].sizeMb, 0.0F);
        // The local copy must match the phone's file byte for byte.
        EXPECT_EQ(ReadAll(text::WideToUtf8(themes[i].localPath)),
                  ReadAll(OnPhone(themes[i].phonePath)));
        // rfind from position 0 is a "starts with" test. The added slash keeps a neighbouring
        // folder whose name merely begins the same from passing.
        EXPECT_EQ(themes[i].previewPath.rfind(model_->TempFolder() + L"/", 0), 0u);
        if (i > 0) {
            // The loader draws an id from a rising counter just before it appends a theme, so list
            // order and id order agree.
            EXPECT_GT(themes[i].id, themes[i - 1].id);
        }
    }
    // The JPEG picture wins over the PNG one, whatever the letter case of its entry.
    EXPECT_TRUE(IsJpeg(ReadAll(text::WideToUtf8(Theme(L"Ocean").previewPath))));
    EXPECT_TRUE(IsJpeg(ReadAll(text::WideToUtf8(Theme(L"Night Sky").previewPath))));
    EXPECT_TRUE(IsPng(ReadAll(text::WideToUtf8(Theme(L"晚霞 Sunset").previewPath))));
    // The loader clears the pending flag at its end, before the 114 report.
    EXPECT_FALSE(model_->IsReloadPending());
}

TEST_F(ThemeModelTest, ReloadsAskForTheListOnlyWhenForcedOrNotLoadedAndGiveNewIds) {
    model_->Reload(false);  // nothing loaded yet
    EXPECT_EQ(Requests(), std::vector<bool>{false});
    EXPECT_TRUE(model_->IsReloadPending());
    // The list could not be read: no loader starts, but the flag is cleared and 114 still goes
    // out, so the page does not wait forever.
    EXPECT_FALSE(model_->OnDataLoaded(false));
    EXPECT_FALSE(model_->IsReloadPending());
    EXPECT_EQ(reports_.Codes(), (std::vector<int>{113, 114}));

    Load();
    const int oldId = Theme(L"Ocean").id;
    reports_.Clear();
    // With the list loaded and no force, Reload returns before it clears or reports anything, so
    // the five themes stay in place.
    model_->Reload(false);  // loaded: nothing
    // One request came from the first Reload(false) and one from Load; the call just made added
    // none.
    EXPECT_EQ(Requests().size(), 2u);
    EXPECT_TRUE(reports_.Codes().empty());
    EXPECT_EQ(model_->CurrentThemes().size(), 5u);

    Load();
    EXPECT_EQ(Requests(), (std::vector<bool>{false, true, true}));
    // The counter goes on across reloads, so the same theme gets a higher id each time.
    EXPECT_GT(Theme(L"Ocean").id, oldId);
    EXPECT_EQ(Summaries().size(), 5u);
    EXPECT_FALSE(model_->DeleteTheme(oldId));  // an id from before the reload matches nothing
    EXPECT_TRUE(fs::exists(OnPhone(Theme(L"Ocean").phonePath)));

    // A load that was not asked for by a reload does nothing.
    reports_.Clear();
    // The loader already cleared the pending flag, so a successful answer alone starts no thread.
    // Only the loaded report follows.
    EXPECT_FALSE(model_->OnDataLoaded(true));
    EXPECT_EQ(reports_.Codes(), std::vector<int>{114});
}

TEST_F(ThemeModelTest, AReloadReplacesTheCopiesOfTheLastLoadAndADeleteTakesItsCopy) {
    // Collects the direct children of the work folder. Each loaded theme has one folder there, so
    // the size of the set is the number of live copies.
    const auto copyFolders = [this] {
        std::set<std::string> folders;
        for (const auto& entry : fs::directory_iterator(text::WideToUtf8(model_->TempFolder()))) {
            folders.insert(entry.path().string());
        }
        return folders;
    };
    Load();
    // The entries are values, so their paths can still be checked after the model has dropped the
    // themes they describe.
    const auto first = model_->CurrentThemes();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(copyFolders().size(), 5u);
    // Four loads of five themes would leave 20 folders if a reload did not remove the copies of
    // the load before it.
    for (int i = 0; i < 3; ++i) {
        Load();
    }
    EXPECT_EQ(copyFolders().size(), 5u);
    for (const ThemeEntry& old : first) {
        EXPECT_FALSE(fs::exists(text::WideToUtf8(old.localPath)));
        EXPECT_FALSE(fs::exists(text::WideToUtf8(old.previewPath)));
    }
    const ThemeEntry night = Theme(L"Night Sky");
    // Once the theme has left the lists and DeleteTheme has returned, nothing owns it any more,
    // and its copy folder goes with it.
    ASSERT_TRUE(model_->DeleteTheme(night.id));
    EXPECT_EQ(copyFolders().size(), 4u);
    EXPECT_FALSE(fs::exists(text::WideToUtf8(night.localPath)));
}

TEST_F(ThemeModelTest, AReloadAsksTheMainWindowForThePhonesThemeList) {
    // With no requester set, Reload takes its other path and posts to the main window.
    ThemeModel::SetLoadRequester({});
    vexa::ui::test::RecordingWindow frame;
    ASSERT_TRUE(frame.CreateEx(0, L"frame", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    AfxSetMainWnd(&frame);
    model_->Reload(true);
    // The message is posted, not sent, so it arrives some time after Reload has returned.
    ASSERT_TRUE(vexa::ui::test::WaitFor([&] { return frame.Count(vexa::VM_LOAD_PAGE_DATA) == 1; }));
    // wParam names the page whose data is wanted, lParam carries the force flag as 1 or 0.
    EXPECT_EQ(frame.Last(vexa::VM_LOAD_PAGE_DATA)->wParam, static_cast<WPARAM>(vexa::kPageThemes));
    EXPECT_EQ(frame.Last(vexa::VM_LOAD_PAGE_DATA)->lParam, 1);
    // The main window is unset before the frame is destroyed, so no later reload can post to a
    // window that is gone.
    AfxSetMainWnd(nullptr);
    frame.DestroyWindow();
}

TEST_F(ThemeModelTest, AThemeFileThatCannotBeDownloadedIsSkipped) {
    // These are the steps of Load done by hand, because the file has to vanish between reading the
    // list and starting the loader.
    model_->Reload(true);
    {
        std::lock_guard guard(themeListLock_);
        ASSERT_TRUE(session_->GetThemeSystem()->ListAll());
    }
    // The phone's list still names Ocean, so the loader reaches it, fails to download it and goes
    // on with the next theme.
    fs::remove(OnPhone(L"/mnt/sdcard/我的主题/Ocean.theme"));
    ASSERT_TRUE(model_->OnDataLoaded(true));
    model_->WaitForLoader();
    EXPECT_EQ(Summaries(), (std::vector<std::wstring>{L"经典", L"Night Sky", L"晚霞 Sunset",
                                                      L"Untitled.theme"}));
}

TEST_F(ThemeModelTest, SearchFillsTheResultsAndAnEmptyKeyListsAll) {
    Load();
    // Each key is listed with the summaries it must find, in the order of the phone's list. "n"
    // finds "Night Sky" through its capital N, since case is ignored, and misses only 经典.
    const struct {
        const wchar_t* key;
        std::vector<std::wstring> found;
    } cases[] = {
        {L"", {L"Ocean", L"经典", L"Night Sky", L"晚霞 Sunset", L"Untitled.theme"}},
        {L"SUN", {L"晚霞 Sunset"}},
        {L"晚霞", {L"晚霞 Sunset"}},
        {L"n", {L"Ocean", L"Night Sky", L"晚霞 Sunset", L"Untitled.theme"}},
        {L"none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::WideToUtf8(c.key));
        // Everything is selected first, so that the zero checked below shows that Search clears
        // the selection.
        model_->SelectAll();
        reports_.Clear();
        model_->Search(c.key);
        EXPECT_EQ(model_->CurrentGenreState().id, kSearchGenre);
        EXPECT_EQ(Summaries(), c.found);
        EXPECT_EQ(model_->CurrentGenreState().selected, 0);
        // 117 is the selection being cleared at the start of Search, 119 the end of the search.
        EXPECT_EQ(reports_.Codes(), (std::vector<int>{117, 119}));
    }
    // Searching shares the phone list's themes instead of moving them, so all five are there on
    // the way back.
    model_->ChangeItem(kPhoneGenre);
    EXPECT_EQ(model_->CurrentGenreState().id, kPhoneGenre);
    EXPECT_EQ(Summaries().size(), 5u);
}

TEST_F(ThemeModelTest, DeletingFromTheResultsLeavesBothListsWithOneReport) {
    Load();
    model_->Search(L"ocean");
    // Search has made the results current, so this entry is read from there. The same theme object
    // also sits in the phone list.
    const ThemeEntry ocean = Theme(L"Ocean");
    reports_.Clear();
    EXPECT_TRUE(model_->DeleteTheme(ocean.id));
    EXPECT_TRUE(Summaries().empty());
    EXPECT_FALSE(fs::exists(OnPhone(ocean.phonePath)));
    const auto reports = reports_.Reports();
    // The theme leaves two lists but is reported once, because the report follows the removal from
    // all of them.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].event, THEME_EVENT_REMOVED);
    EXPECT_EQ(reports[0].id, ocean.id);
    model_->ChangeItem(kPhoneGenre);
    EXPECT_EQ(Summaries(), (std::vector<std::wstring>{L"经典", L"Night Sky", L"晚霞 Sunset",
                                                      L"Untitled.theme"}));
}

TEST_F(ThemeModelTest, ThePhonesCurrentThemeIsNeverDeleted) {
    Load();
    const ThemeEntry current = Theme(L"经典");
    reports_.Clear();
    // The refusal comes before the phone is asked, so nothing is reported.
    EXPECT_FALSE(model_->DeleteTheme(current.id));
    EXPECT_TRUE(reports_.Codes().empty());

    model_->SelectAll();
    const GenreState state = model_->CurrentGenreState();
    // Selecting all includes the current theme. Only the removable count leaves it out: 5
    // selected, 4 removable.
    EXPECT_EQ(state.selected, 5);
    EXPECT_EQ(state.selectedRemovable, 4);
    EXPECT_TRUE(state.selectedCurrent);
    reports_.Clear();
    EXPECT_TRUE(model_->DeleteSelected());
    // One 116 for each deleted theme and none for the current one, which is skipped though it is
    // selected.
    EXPECT_EQ(reports_.Codes(), (std::vector<int>{116, 116, 116, 116}));
    EXPECT_EQ(Summaries(), std::vector<std::wstring>{L"经典"});
    EXPECT_TRUE(fs::exists(OnPhone(current.phonePath)));
    {
        // Reading the list again shows that the files are gone from the phone, not just from the
        // model.
        std::lock_guard guard(themeListLock_);
        ASSERT_TRUE(session_->GetThemeSystem()->ListAll());
        EXPECT_EQ(session_->GetThemeSystem()->GetCount(), 1);
    }
}

TEST_F(ThemeModelTest, SelectionOfOneAllAndNone) {
    Load();
    const int id = Theme(L"Night Sky").id;
    model_->SelectOne(id, true);
    EXPECT_TRUE(Theme(L"Night Sky").selected);
    EXPECT_EQ(model_->CurrentGenreState().selected, 1);
    model_->SelectOne(id, false);
    model_->SelectOne(-5, true);  // no such theme: nothing selected
    EXPECT_EQ(model_->CurrentGenreState().selected, 0);
    model_->SelectAll();
    model_->ClearSelection();
    EXPECT_EQ(model_->CurrentGenreState().selected, 0);
    const auto reports = reports_.Reports();
    // Two single selections, one with an unknown id, SelectAll and ClearSelection follow the
    // load's own reports. The last two carry 1 for all and 0 for none.
    ASSERT_GE(reports.size(), 5u);
    EXPECT_EQ(reports[reports.size() - 2].id, 1);
    EXPECT_EQ(reports.back().id, 0);
}

TEST_F(ThemeModelTest, ExportCopiesTheSelectedThemesButNotTheCurrentOne) {
    Load();
    const fs::path folder = fs::path(folders_.homeFolder()) / "exported";
    fs::create_directories(folder);
    // One local copy is gone: that theme is fetched from the phone again.
    fs::remove(text::WideToUtf8(Theme(L"Night Sky").localPath));
    // This selects the current theme too; leaving it out is up to the export.
    model_->SelectAll();
    EXPECT_TRUE(model_->ExportSelected(text::Utf8ToWide(folder.string())));
    // Maps each file name to its phone path, so that an exported file can be compared with its
    // source.
    std::map<std::string, std::wstring> phonePaths;
    for (const ThemeEntry& theme : model_->CurrentThemes()) {
        phonePaths[fs::path(text::WideToUtf8(theme.phonePath)).filename().string()] =
            theme.phonePath;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(OnPhone(phonePaths[names.back()])))
            << names.back();
    }
    // The directory iterator promises no order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    // Exports keep the phone's file names, not the summaries: "晚霞 Sunset" is written as
    // "Sunset.theme".
    EXPECT_EQ(names, (std::vector<std::string>{"Night Sky.theme", "Ocean.theme", "Sunset.theme",
                                               "Untitled.theme"}));
}

TEST_F(ThemeModelTest, ACompletedThemeTaskAddsItsTheme) {
    vexa::task::TaskTheme task;
    const std::string local = folders_.homeFolder() + "/水墨.theme";
    ASSERT_TRUE(WriteZip(local, {{"assets/picture/menu.png", FakePng()},
                                 {"assets/xml/ThemeInfo.xml", ThemeInfo("水墨")}}));
    task.localFile = text::Utf8ToWide(local);
    task.remotePath = L"/mnt/sdcard/我的主题/水墨.theme";
    task.SetState(vexa::task::TASK_STATE_COMPLETE);
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &task);  // nothing loaded yet: nothing
    EXPECT_TRUE(reports_.Codes().empty());

    Load();
    reports_.Clear();
    // The wallpaper task has the same paths and state as the theme task, so only its type can make
    // the model ignore it.
    vexa::task::TaskWallpaper wallpaper;
    wallpaper.localFile = task.localFile;
    wallpaper.remotePath = task.remotePath;
    wallpaper.SetState(vexa::task::TASK_STATE_COMPLETE);
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &wallpaper);  // not a theme task
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &task);
    const auto reports = reports_.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].event, THEME_EVENT_ADDED);
    EXPECT_EQ(reports[0].summary, L"水墨");
    const ThemeEntry added = Theme(L"水墨");
    EXPECT_EQ(added.phonePath, task.remotePath);
    // The task's local file exists, so it is used where it lies and no second copy is downloaded.
    EXPECT_EQ(added.localPath, task.localFile);
    EXPECT_EQ(ReadAll(text::WideToUtf8(added.previewPath)), FakePng());
    // Five themes from the load and the one from the task.
    EXPECT_EQ(Summaries().size(), 6u);
}

TEST_F(ThemeModelTest, ReleaseRemovesTheWorkFolderWithEverythingInIt) {
    Load();
    // The path is taken now because model_ must not be used once Release has run.
    const std::string folder = text::WideToUtf8(model_->TempFolder());
    ASSERT_TRUE(fs::is_directory(folder));
    ASSERT_FALSE(fs::is_empty(folder));
    ThemeModel::Release();
    EXPECT_FALSE(fs::exists(folder));
    // The old pointer dangles after Release. The new instance has no observer, as only SetUp adds
    // the recorder.
    model_ = ThemeModel::GetInstance();
}

}  // namespace
}  // namespace vexa::themes::test
