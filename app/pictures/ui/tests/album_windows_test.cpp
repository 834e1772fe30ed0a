// The album list and the album and crop dialogs on real windows over the sample phone: the
// groups and entries with their counts, choosing entries through the action bus, the marks
// following the model, the new-album dialog's checks and storage list, and the crop bar's
// reports.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/pictures/ui/album_dialogs.h"
#include "app/pictures/ui/album_list.h"
#include "app/pictures/ui/tests/pictures_windows.h"
#include "app/ui/tests/window_driver.h"
#include "phonesim/modules/file_tree.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::pictures::test {
namespace {

using phonesim::StorageKind;

// Puts the list on a bare popup host window over the base fixture's model and action bus. The
// tests act on both sides: they choose entries and read the actions on the bus, or change the
// model and wait for the list to follow.
class AlbumListTest : public PicturesWindowTest {
  protected:
    AlbumListTest() : PicturesWindowTest("127.0.72.1") {}
    void SetUp() override {
        PicturesWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that call, so it has to be asked for
        // here. Without the check the windows would be built on a half-prepared fixture.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 420},
                                   nullptr, 0));
        ASSERT_TRUE(list_.Create(RECT{0, 0, 200, 420}, &host_, 104));
    }
    // Undoes SetUp in reverse: the child list goes before its host, and both go before the base
    // fixture takes down what the list works on.
    void TearDown() override {
        list_.DestroyWindow();
        host_.DestroyWindow();
        PicturesWindowTest::TearDown();
    }
    // The entries of the item list in order, as their texts.
    std::vector<std::wstring> Texts() {
        std::vector<std::wstring> texts;
        for (IPlugin* node = list_.List()->GetFirstChild(); node; node = node->GetNextSibling()) {
            // Hidden nodes are left out, so the texts are what a user would see in the list.
            if (Plugin_IsVisible(node)) {
                texts.push_back(CPictureCategoryList::EntryText(node));
            }
        }
        return texts;
    }
    // Needs at least one album, because album 0 is asked for its handle. The list fills after the
    // model has loaded, so the wait ends when that album has an entry. A failed assertion here
    // returns from the helper only, not from the calling test.
    void LoadAndWait() {
        Load();
        ASSERT_TRUE(Until([&] { return list_.EntryOf(model_->GetAlbumAt(0)->GetHandle()); }));
    }

    vexa::ui::test::RecordingWindow host_;
    CPictureCategoryList list_;
};

TEST_F(AlbumListTest, ShowsTheGroupsEveryAlbumWithItsCountAndTheAddButtonInOrder) {
    // Connected before the photo list: the groups, "安卓壁纸" and the add button only.
    EXPECT_EQ(Texts(),
              (std::vector<std::wstring>{L"在线资源", L"安卓壁纸", L"图片管理", L"+ 新建相册"}));
    // The add button depends on the connected phone, not on loaded albums, so it is there before
    // the photo list.
    ASSERT_NE(list_.AddButton(), nullptr);
    LoadAndWait();
    // The expected texts are built from the model, so the test holds for whatever albums the
    // sample phone has; only the fixed entries and their places are spelled out.
    std::vector<std::wstring> expected{L"在线资源", L"安卓壁纸", L"图片管理"};
    for (int i = 0; i < model_->GetAlbumCount(); ++i) {
        const auto album = model_->GetAlbumAt(i);
        expected.push_back(album->GetName() + L"(" + std::to_wstring(album->GetCount()) + L")");
    }
    expected.push_back(L"+ 新建相册");
    EXPECT_EQ(Texts(), expected);
    const auto current = model_->GetCurrentAlbum();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(list_.MarkedEntry(), list_.EntryOf(current->GetHandle()));
    EXPECT_TRUE(CPictureCategoryList::IsMarked(list_.MarkedEntry()));
    Save(host_, "album_list");
}

TEST_F(AlbumListTest, ALongNameIsShortenedButKeepsItsCount) {
    // Two pictures in a folder with a 60-character name give one album whose name is too long for
    // its entry.
    UsePictures({"/mnt/sdcard/" + std::string(60, 'x') + "/a.jpg",
                 "/mnt/sdcard/" + std::string(60, 'x') + "/b.jpg"});
    LoadAndWait();
    const std::wstring text =
        CPictureCategoryList::EntryText(list_.EntryOf(model_->GetAlbumAt(0)->GetHandle()));
    EXPECT_NE(text.find(L"..."), std::wstring::npos) << Utf8(text);
    // The count must come after the shortening: the last three characters are still "(2)", so the
    // dots replace part of the name and not its end with the count.
    EXPECT_EQ(text.substr(text.size() - 3), L"(2)");
}

TEST_F(AlbumListTest, ChoosingEntriesPostsTheirActionsAndTheMarkFollowsTheModel) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/two/b.jpg", "/mnt/sdcard/two/c.jpg"});
    LoadAndWait();
    const auto current = model_->GetCurrentAlbum();
    IPlugin* shown = list_.EntryOf(current->GetHandle());
    std::shared_ptr<Album> other;
    // Either album may be the current one after loading. With two albums this loop finds the one
    // that isn't shown.
    for (int i = 0; i < model_->GetAlbumCount(); ++i) {
        if (model_->GetAlbumAt(i)->GetHandle() != current->GetHandle()) {
            other = model_->GetAlbumAt(i);
        }
    }
    ASSERT_NE(other, nullptr);
    // Drops what loading may have posted, so the empty list of names below speaks for the two
    // choices alone.
    bus_->Clear();
    list_.ChooseEntry(shown);  // the album already shown
    list_.ChooseEntry(list_.OnlineGroup());
    EXPECT_TRUE(bus_->Names().empty());

    list_.ChooseEntry(list_.EntryOf(other->GetHandle()));
    ASSERT_EQ(bus_->Names(), std::vector<std::string>{"pic_album_change"});
    // The action names the album by its path, not by the handle that the list's entries are looked
    // up with.
    EXPECT_EQ(std::wstring(bus_->Posted()[0].params.GetString("current_category")),
              other->GetPath());
    // The mark follows the model and not the click: it moves once the posted action has changed
    // the current album, hence the wait.
    ASSERT_TRUE(Until([&] { return list_.MarkedEntry() == list_.EntryOf(other->GetHandle()); }));
    EXPECT_FALSE(CPictureCategoryList::IsMarked(shown));

    // While the wallpapers are marked, the album shown before is chosen again.
    bus_->Clear();
    // With forwarding off the action is recorded but does not reach the model, so the test
    // switches to the online view itself two lines further down.
    bus_->forward = false;
    list_.ChooseEntry(list_.WallpaperEntry());
    EXPECT_EQ(bus_->Names(), std::vector<std::string>{"Android_Wallpaper"});
    model_->ShowOnline();
    ASSERT_TRUE(Until([&] { return list_.MarkedEntry() == list_.WallpaperEntry(); }));
    // This entry carried the mark a moment ago, and choosing the marked album posts nothing, as
    // seen above. Now the mark is on the wallpapers, so the same choice must post once.
    list_.ChooseEntry(list_.EntryOf(other->GetHandle()));
    EXPECT_EQ(bus_->Count("pic_album_change"), 1);
}

TEST_F(AlbumListTest, ANewAlbumGetsAnEntryAndRemovalsFromSearchResultsRefreshEveryCount) {
    UsePictures({"/mnt/sdcard/one/cat1.jpg", "/mnt/sdcard/one/dog.jpg", "/mnt/sdcard/two/cat2.jpg",
                 "/mnt/sdcard/two/cat3.jpg"});
    LoadAndWait();
    // With false the album is made under /mnt/sdcard, which the lookup by path relies on.
    ASSERT_TRUE(model_->AddAlbum(false, L"新相册"));
    const auto added = model_->FindAlbumByPath(L"/mnt/sdcard/新相册");
    ASSERT_NE(added, nullptr);
    // The new album becomes the current one, so its entry must both exist and carry the mark. It
    // starts with the count 0.
    ASSERT_TRUE(Until([&] { return list_.MarkedEntry() == list_.EntryOf(added->GetHandle()); }));
    EXPECT_EQ(CPictureCategoryList::EntryText(list_.MarkedEntry()), L"新相册(0)");

    ASSERT_TRUE(model_->Search(L"cat"));
    // Search results have no entry in the list, so no entry is marked. Waiting for this also makes
    // sure the list has caught up with the search before the deletion.
    ASSERT_TRUE(Until([&] { return list_.MarkedEntry() == nullptr; }));
    // Selects the three matches, which lie in two albums: cat1 in one, cat2 and cat3 in two.
    model_->SelectAll();
    ASSERT_TRUE(model_->DeleteSelected());
    const auto one = model_->FindAlbumByPath(L"/mnt/sdcard/one");
    const auto two = model_->FindAlbumByPath(L"/mnt/sdcard/two");
    ASSERT_TRUE(one && two);
    // Deleting through the search results must reach the counts of the real albums: one goes from
    // 2 to 1 because dog.jpg stays, two goes from 2 to 0.
    EXPECT_TRUE(Until([&] {
        return CPictureCategoryList::EntryText(list_.EntryOf(one->GetHandle())) == L"one(1)" &&
               CPictureCategoryList::EntryText(list_.EntryOf(two->GetHandle())) == L"two(0)";
    })) << Utf8(CPictureCategoryList::EntryText(list_.EntryOf(two->GetHandle())));
}

TEST_F(AlbumListTest, APhotoAddedToAnAlbumWithoutAnEntryRebuildsTheList) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/two/b.jpg"});
    LoadAndWait();
    const auto two = model_->FindAlbumByPath(L"/mnt/sdcard/two");
    // Empties the list only. The model still knows both albums, so the message below can bring the
    // entries back from it.
    list_.Clear();
    ASSERT_EQ(list_.EntryOf(two->GetHandle()), nullptr);
    // A sent message is handled before the call returns, so the entry can be checked at once
    // without waiting. The album's handle travels in lParam.
    list_.SendMessage(CPictureCategoryList::kPhotoAdded, 0, static_cast<LPARAM>(two->GetHandle()));
    EXPECT_NE(list_.EntryOf(two->GetHandle()), nullptr);
    EXPECT_EQ(Texts().size(), 6u);  // both groups, the wallpapers, two albums, the add button
    // A handle that went with a reload changes nothing.
    list_.SendMessage(CPictureCategoryList::kPhotoAdded, 0, 987654321);
    EXPECT_EQ(Texts().size(), 6u);
}

TEST_F(AlbumListTest, WithoutAPhoneOnlyTheWallpapersRemainMarked) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    LoadAndWait();
    bus_->forward = false;
    bus_->Clear();
    model_->ShowOnline();  // the online view is shown already: no second request for it
    ASSERT_TRUE(Until([&] { return list_.MarkedEntry() == list_.WallpaperEntry(); }));
    DisconnectPhone();
    // The message is sent directly, so the list has been rebuilt by the time its texts are read.
    list_.SendMessage(CPictureCategoryList::kDeviceOffline);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"在线资源", L"安卓壁纸"}));
    EXPECT_EQ(list_.MarkedEntry(), list_.WallpaperEntry());
    EXPECT_TRUE(CPictureCategoryList::IsMarked(list_.WallpaperEntry()));
    // Setting the mark again after the rebuild must not count as choosing the entry, or the
    // wallpapers would be requested a second time.
    EXPECT_EQ(bus_->Count("Android_Wallpaper"), 0);
    // AddButton() gives null by now, so this also checks that ChooseEntry accepts a null entry.
    list_.ChooseEntry(list_.AddButton());  // gone with the phone: nothing happens
    EXPECT_EQ(list_.AddButton(), nullptr);
}

class AlbumDialogTest : public PicturesWindowTest {
  protected:
    AlbumDialogTest() : PicturesWindowTest("127.0.72.2") {}
    // Runs the dialog with the name typed in; the script presses OK.
    INT_PTR Run(CAddPhotoAlbumDlg& dialog, const std::wstring& name, bool screenshot = false) {
        // DoModal blocks, so the script is handed over beforehand and runs once the dialog is
        // open. The object has to live until DoModal returns.
        vexa::app::test::WhenOpen open(dialog, [&] {
            dialog.m_wndEdit.GetEdit().SetWindowText(name.c_str());
            if (screenshot) {
                Save(dialog, "add_album_dialog");
            }
            // Posted, not sent: the script goes on and arms the timer below before OK is handled.
            // A sent message would run into the refusal's message box first.
            dialog.PostMessage(WM_COMMAND, IDOK, 0);
            // A refusal leaves the dialog open: cancel it once the box was answered.
            QTimer::singleShot(300, dialog.GetWidget(), [&] {
                // An accepted name has already ended the dialog with IDOK, and that result must
                // not be replaced by a cancel.
                if (!dialog.HasEnded()) {
                    dialog.EndDialog(IDCANCEL);
                }
            });
        });
        return dialog.DoModal();
    }
    // Answers the message boxes, which would otherwise block the run, and collects their texts.
    BoxResponder boxes_;
};

TEST_F(AlbumDialogTest, BlankEmptyAndRuleBreakingNamesKeepItOpenWithTheirMessages) {
    // Blank and empty input are told apart: three spaces give message 854, no text at all gives
    // 835. The other three names break the name rule and share 166.
    struct Case {
        const wchar_t* typed;
        UINT message;
    } cases[] = {{L"   ", 854}, {L"", 835}, {L"a/b", 166}, {L".hidden", 166}, {L"dots..", 166}};
    for (const Case& c : cases) {
        boxes_.texts.clear();
        CAddPhotoAlbumDlg dialog;
        EXPECT_EQ(Run(dialog, c.typed), IDCANCEL) << Utf8(c.typed);
        ASSERT_EQ(boxes_.texts.size(), 1u) << Utf8(c.typed);
        EXPECT_EQ(boxes_.texts[0], Text(c.message)) << Utf8(c.typed);
    }
    // The rule sees the untrimmed text: a space before the dot passes, the name is trimmed.
    CAddPhotoAlbumDlg dialog;
    boxes_.texts.clear();
    EXPECT_EQ(Run(dialog, L" .album ", true), IDOK);
    EXPECT_TRUE(boxes_.texts.empty());
    EXPECT_EQ(dialog.m_strName, L".album");
}

TEST_F(AlbumDialogTest, TheStorageListFollowsWhatIsMounted) {
    // Each item is its text and the number stored with it, 0 for the phone and 1 for the card. The
    // number doesn't depend on the row: with only the card mounted, row 0 holds the number 1.
    struct Case {
        bool phone, sd;
        std::vector<std::pair<std::wstring, int>> items;
    } cases[] = {{true, true, {{L"手机存储", 0}, {L"存储卡", 1}}},
                 {false, true, {{L"存储卡", 1}}},
                 {true, false, {{L"手机存储", 0}}}};
    for (const Case& c : cases) {
        phone_.Files().SetState(StorageKind::kPhoneStorage, c.phone ? "mounted" : "removed");
        phone_.Files().SetState(StorageKind::kSdCard, c.sd ? "mounted" : "removed");
        // The states above are set on the simulated phone. The refresh brings them into the
        // session's file system before the dialog is built.
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        CAddPhotoAlbumDlg dialog;
        std::vector<std::pair<std::wstring, int>> items;
        vexa::app::test::WhenOpen open(dialog, [&] {
            for (int i = 0; i < dialog.m_pCombo->GetItemCount(); ++i) {
                items.emplace_back(dialog.m_pCombo->GetItemText(i),
                                   dialog.m_pCombo->GetItemData(i));
            }
            dialog.m_wndEdit.GetEdit().SetWindowText(L"album");
            dialog.PostMessage(WM_COMMAND, IDOK, 0);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(items, c.items);
        // The script never picks a storage, so this is the preselected one: the phone when it is
        // mounted, otherwise the card.
        EXPECT_EQ(dialog.m_bToSdCard, c.phone ? FALSE : TRUE);
    }
}

TEST(CropBarTest, ReportsToALiveOwnerOnlyAndAlwaysCloses) {
    // This test has no fixture, so it loads the skin that the bar's buttons come from itself.
    ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
    constexpr UINT kCancel = WM_USER + 10;
    constexpr UINT kSave = WM_USER + 11;
    vexa::ui::test::RecordingWindow owner;
    ASSERT_TRUE(
        owner.CreateEx(0, L"owner", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    auto open = [&](HWND notify, UINT cancel, UINT save) {
        auto* bar = new CCutToolDlg(&owner);
        bar->m_hNotifyWnd = notify;
        bar->m_nCancelMessage = cancel;
        bar->m_nSaveMessage = save;
        EXPECT_TRUE(bar->Create(&owner));
        bar->ShowWindow(SW_SHOW);
        // Only the handle is given out: once the bar has closed, IsWindow on the handle is all the
        // test may still ask about it.
        return bar->GetSafeHwnd();
    };
    HWND bar = open(owner.GetSafeHwnd(), kCancel, kSave);
    auto* live = static_cast<CCutToolDlg*>(CWnd::FromHandle(bar));
    ASSERT_NE(live->m_pSave, nullptr);
    vexa::app::test::ClickNode(*live, live->m_pSave);
    EXPECT_TRUE(vexa::ui::test::WaitFor([&] { return !IsWindow(bar); }));
    // The report is waited for separately because it may arrive after the bar's window has gone.
    EXPECT_TRUE(vexa::ui::test::WaitFor([&] { return owner.Count(kSave) == 1; }));
    EXPECT_EQ(owner.Count(kCancel), 0u);

    // Without a message, or with an owner that is gone, nothing is posted; the bar closes.
    bar = open(owner.GetSafeHwnd(), 0, kSave);
    static_cast<CCutToolDlg*>(CWnd::FromHandle(bar))->Close();
    EXPECT_TRUE(vexa::ui::test::WaitFor([&] { return !IsWindow(bar); }));
    vexa::ui::test::RecordingWindow gone;
    ASSERT_TRUE(gone.CreateEx(0, L"gone", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // Taken before DestroyWindow, because the case needs the stale handle of a former window, not
    // a null one.
    const HWND goneHandle = gone.GetSafeHwnd();
    gone.DestroyWindow();
    bar = open(goneHandle, kCancel, kSave);
    static_cast<CCutToolDlg*>(CWnd::FromHandle(bar))->Close();
    EXPECT_TRUE(vexa::ui::test::WaitFor([&] { return !IsWindow(bar); }));
    // Delivers whatever is still queued. Without it a wrongly posted cancel could be missed by the
    // count of 0.
    QApplication::processEvents();
    EXPECT_EQ(owner.Count(kCancel), 0u);
    owner.DestroyWindow();
}

}  // namespace
}  // namespace vexa::pictures::test
