// The thumbnail grid over the sample phone: the page of 15 cells and its row scroll bar,
// selection through the action bus, the context menu and its move targets, renaming rules,
// drops from the desktop and the progress dialog's handshake with the model.
#include <QApplication>
#include <QBuffer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/pictures/ui/picture_decode.h"
#include "app/pictures/ui/picture_grid.h"
#include "app/pictures/ui/tests/pictures_windows.h"
#include "app/ui/common_util.h"
#include "app/ui/tests/window_driver.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::pictures::test {
namespace {

// Two digits keep name order and index order the same, p09 before p10, so a test can tell from a
// photo's index which file it is.
std::vector<std::string> Paths(const std::string& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%02d.jpg", i);
        paths.push_back(folder + name);
    }
    return paths;
}

// Puts the grid on a popup host window over the base fixture's model and action bus. Clicks travel
// as actions to the model and come back to the cells later, which is why the tests wait with Until
// after most steps.
class PictureGridTest : public PicturesWindowTest {
  protected:
    PictureGridTest() : PicturesWindowTest("127.0.72.3") {}
    void SetUp() override {
        PicturesWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 620, 470},
                                   nullptr, 0));
        ASSERT_TRUE(grid_.Create(RECT{0, 0, 620, 470}, &host_, 101));
        // Replaces the real popup menu, which would wait for a user. Returning 0 means nothing was
        // chosen, so a right click only builds the menu; the tests read it through LastMenu and
        // run commands themselves.
        grid_.m_desktop.trackMenu = [](const std::vector<MenuCommand>&, POINT, HWND) { return 0u; };
    }
    // The grid goes before its host, and both before the base fixture takes down the model they
    // show.
    void TearDown() override {
        grid_.DestroyWindow();
        host_.DestroyWindow();
        PicturesWindowTest::TearDown();
    }
    // Loads the pictures and shows the album of the folder.
    void Show(const std::vector<std::string>& paths, const std::wstring& folder) {
        UsePictures(paths);
        Load();
        const auto album = model_->FindAlbumByPath(folder);
        // Returns from Show only; the calling test would carry on.
        ASSERT_NE(album, nullptr);
        model_->ChangeAlbum(album->GetHandle());
        // The folder needs at least one picture, as the first photo's handle in cell 0 is the sign
        // that the grid has switched albums.
        ASSERT_TRUE(Until([&] { return grid_.Cells()[0].photo == album->GetAt(0)->GetHandle(); }));
    }
    int ShownCells() {
        int shown = 0;
        for (int i = 0; i < CPicGridList::kCells; ++i) {
            shown += grid_.IsCellShown(i) ? 1 : 0;
        }
        return shown;
    }
    // Both numbers count rows, not photos: the total number of rows and the rows of one page.
    std::pair<int, int> BarRange() {
        int maximum = 0;
        int page = 0;
        ScrollBar_GetRange(grid_.Node(grid_skin::kScrollBar), &maximum, &page);
        return {maximum, page};
    }
    bool BarShown() { return Plugin_IsVisible(grid_.Node(grid_skin::kScrollBar)) != 0; }
    std::shared_ptr<UiPhoto> At(int index) { return model_->GetCurrentAlbum()->GetAt(index); }
    // Compares the whole selection: the listed photos must be selected and the others must not, so
    // an empty list means that nothing is selected.
    bool SelectedAre(const std::vector<int>& indexes) {
        const auto album = model_->GetCurrentAlbum();
        for (int i = 0; i < album->GetCount(); ++i) {
            const bool wanted = std::find(indexes.begin(), indexes.end(), i) != indexes.end();
            if (album->GetAt(i)->IsSelected() != wanted) {
                return false;
            }
        }
        return true;
    }
    // A hidden label reads as empty even if it still holds an old text.
    std::wstring Label() {
        IPlugin* label = grid_.Node(grid_skin::kLabel);
        return Plugin_IsVisible(label) && label->GetText() ? label->GetText() : L"";
    }
    // Gives the top level only, without separators; the entries of a submenu are read from its
    // command's items.
    std::vector<std::wstring> MenuTexts(const std::vector<MenuCommand>& menu) {
        std::vector<std::wstring> texts;
        for (const MenuCommand& c : menu) {
            if (!c.separator) {
                texts.push_back(c.text);
            }
        }
        return texts;
    }

    vexa::ui::test::RecordingWindow host_;
    CPicGridList grid_;
    BoxResponder boxes_;
};

TEST_F(PictureGridTest, FifteenCellsAndARowScrollBarOnlyAboveFifteenPhotos) {
    // Fifteen photos are exactly three rows of five, the most that fits without scrolling.
    Show(Paths("/mnt/sdcard/few", 15), L"/mnt/sdcard/few");
    EXPECT_EQ(ShownCells(), 15);
    EXPECT_FALSE(BarShown());

    Show(Paths("/mnt/sdcard/more", 16), L"/mnt/sdcard/more");
    EXPECT_EQ(ShownCells(), 15);
    EXPECT_TRUE(BarShown());
    // Sixteen photos need 4 rows, of which 3 fit on a page.
    EXPECT_EQ(BarRange(), std::make_pair(4, 3));
    EXPECT_EQ(grid_.CellName(0), L"p00.jpg");
    // Scrolling beyond the last full page shows the last full page.
    grid_.ScrollTo(7);
    // Row 7 doesn't exist, and the last full page starts at row 4 - 3 = 1. Its first cell is photo
    // 5, which leaves 16 - 5 = 11 cells filled.
    ASSERT_TRUE(Until([&] { return grid_.Cells()[0].photo == At(5)->GetHandle(); }));
    EXPECT_EQ(ShownCells(), 11);
    EXPECT_EQ(grid_.Node(grid_skin::kScrollBar)->GetPos(), 1);
}

TEST_F(PictureGridTest, AnAlbumOfTheSamplePhoneShowsItsThumbnailsAsTheyArrive) {
    Load();
    const auto album = model_->GetCurrentAlbum();
    ASSERT_NE(album, nullptr);
    ASSERT_TRUE(Until([&] {
        for (int i = 0; i < CPicGridList::kCells; ++i) {
            const auto& cell = grid_.Cells()[i];
            if (grid_.IsCellShown(i) && (!cell.image || !cell.image->HasImage())) {
                return false;
            }
        }
        // While no cell is shown yet, the loop finds nothing to object to. This keeps the wait
        // from ending on an empty grid.
        return grid_.IsCellShown(0);
    }));
    grid_.ClickCell(0);
    ASSERT_TRUE(Until([&] { return grid_.IsCellChecked(0); }));
    grid_.ClickCell(6);
    ASSERT_TRUE(Until([&] { return grid_.IsCellChecked(6); }));
    EXPECT_FALSE(grid_.CellShowsPlaceholder(0));
    Save(host_, "picture_grid");
}

TEST_F(PictureGridTest, ClicksToggleOneRightClicksKeepOrReplaceTheSelection) {
    Show(Paths("/mnt/sdcard/one", 6), L"/mnt/sdcard/one");
    grid_.ClickCell(1);
    // Waits for the model and the cell, since the click reaches the photo through the bus and the
    // check mark follows from the model.
    ASSERT_TRUE(Until([&] { return SelectedAre({1}) && grid_.IsCellChecked(1); }));
    grid_.ClickCell(3);
    ASSERT_TRUE(Until([&] { return SelectedAre({1, 3}) && grid_.IsMarkShown(3); }));
    EXPECT_EQ(Label(), CPicGridList::SelectedLabelText(2));
    // The literal pins the wording, which the comparison with SelectedLabelText alone would not.
    EXPECT_EQ(Label(), L"（已选取2幅图片）");
    EXPECT_EQ(grid_.Node(grid_skin::kDelete)->IsDisabled(), 0);

    grid_.RightClickCell(3);  // a selected photo keeps the selection
    // The expected selection is already in place, so the wait below would succeed at once.
    // Handling the queued events first gives a wrong change the chance to show.
    QApplication::processEvents();
    EXPECT_TRUE(Until([&] { return SelectedAre({1, 3}); }));
    grid_.RightClickCell(4);  // an unselected one is selected alone
    EXPECT_TRUE(Until([&] { return SelectedAre({4}) && grid_.IsCellChecked(4); }));
    // Photo 4 is the only one selected, so this click empties the selection, which also clears the
    // label and disables the delete button.
    grid_.ClickCell(4);
    ASSERT_TRUE(Until([&] { return SelectedAre({}); }));
    EXPECT_TRUE(Until([&] { return Label().empty(); }));
    EXPECT_NE(grid_.Node(grid_skin::kDelete)->IsDisabled(), 0);
    grid_.SelectAllChecked(true);
    EXPECT_TRUE(Until([&] { return grid_.Node(grid_skin::kSelectAll)->GetCheck() == 1; }));
}

TEST_F(PictureGridTest, TheMoveMenuListsOtherAlbumsAndIsMissingForSearchesAndASingleAlbum) {
    Show({"/mnt/sdcard/b/x.jpg", "/mnt/sdcard/a/y.jpg", "/mnt/sdcard/c/z.jpg"}, L"/mnt/sdcard/b");
    grid_.RightClickCell(0);
    const std::vector<std::wstring> base{L"预览", L"设为手机壁纸", L"删除", L"导出", L"重命名"};
    std::vector<std::wstring> texts = MenuTexts(grid_.LastMenu());
    // The five entries of base plus the one for moving.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts.back(), L"移动至");
    const MenuCommand& move = grid_.LastMenu().back();
    ASSERT_EQ(move.items.size(), 2u);  // descending display paths, the current album left out
    EXPECT_EQ(move.items[0].text, L"手机存储/c");
    EXPECT_EQ(move.items[1].text, L"手机存储/a");

    ASSERT_TRUE(model_->Search(L"x"));
    ASSERT_TRUE(Until([&] { return model_->GetCurrentAlbum()->GetPath() == kSearchAlbumPath; }));
    // The model has the search results before the grid does. A right click is only useful once the
    // first cell shows a photo again.
    ASSERT_TRUE(Until([&] { return grid_.Cells()[0].photo != 0 && grid_.IsCellShown(0); }));
    grid_.RightClickCell(0);
    EXPECT_EQ(MenuTexts(grid_.LastMenu()), base);

    // With a single album there is nowhere to move a photo, so the entry is missing.
    Show({"/mnt/sdcard/only/x.jpg"}, L"/mnt/sdcard/only");
    grid_.RightClickCell(0);
    EXPECT_EQ(MenuTexts(grid_.LastMenu()), base);
}

TEST_F(PictureGridTest, RenamesThatBreakTheRulesPostNothing) {
    Show({"/mnt/sdcard/one/photo.jpg", "/mnt/sdcard/one/zzz.jpg"}, L"/mnt/sdcard/one");
    const std::wstring tooLong(51, L'n');
    const std::vector<std::wstring> refused{L"photo", L"",    L"   ", L".dot",
                                            L"dot.",  L"a/b", tooLong};
    for (const std::wstring& text : refused) {
        grid_.RightClickCell(0);
        bus_->Clear();
        grid_.Command(CPicGridList::kCmdRename);
        ASSERT_TRUE(grid_.IsRenaming());
        // The edit starts with the name without its extension, and the extension isn't part of
        // what is typed or posted either.
        EXPECT_EQ(grid_.RenameEdit().GetWindowText(), L"photo");
        grid_.RenameEdit().SetWindowText(text.c_str());
        grid_.CommitRename();
        // A refused name posts nothing and still closes the edit, so each round starts again from
        // the right click.
        EXPECT_EQ(bus_->Count("rename_picture"), 0) << Utf8(text);
        EXPECT_FALSE(grid_.RenameEdit().IsWindowVisible()) << Utf8(text);
    }
    // The unchanged name, the empty one and the blank one are dropped without a box. That leaves
    // ".dot", "dot.", "a/b" and the name of 51 characters.
    EXPECT_EQ(boxes_.texts.size(), 4u);  // three names against the rule, one too long
    grid_.RightClickCell(0);
    grid_.Command(CPicGridList::kCmdRename);
    grid_.RenameEdit().SetWindowText(L" holiday ");
    // Goes through the key press, while the loop above called CommitRename directly.
    QTest::keyClick(grid_.RenameEdit().GetWidget(), Qt::Key_Return);  // Enter commits
    ASSERT_TRUE(Until([&] { return bus_->Count("rename_picture") == 1; }));
    const ActionParams rename = bus_->Posted().back().params;
    // The typed spaces are trimmed before the name is posted.
    EXPECT_EQ(std::wstring(rename.GetString("new_name")), L"holiday");
    EXPECT_EQ(static_cast<PhotoHandle>(rename.GetInt64("cur_UiPhoto")), At(0)->GetHandle());
    // The edit stays up until the model reports the rename (refused here: over Wi-Fi the
    // phone's files cannot be checked).
    EXPECT_TRUE(Until([&] { return !grid_.RenameEdit().IsWindowVisible(); }));
}

TEST_F(PictureGridTest, DropsTakePicturesOnlyAndTheProgressDialogFollowsTheImport) {
    Show({"/mnt/sdcard/one/a.jpg"}, L"/mnt/sdcard/one");
    const std::filesystem::path pc = std::filesystem::path(folders_.root()) / "pc";
    // A folder whose name ends like a picture: the extension alone must not be enough to take it.
    std::filesystem::create_directories(pc / "folder.jpg");
    // The extension in capitals checks that its case doesn't matter.
    std::ofstream(pc / "NEW.JPG", std::ios::binary) << JpegOf(40, 30);
    std::ofstream(pc / "notes.txt") << "text";
    std::wstring progressText;
    // Set up before the drop, because DropFiles returns only after the progress dialog has closed;
    // its text has to be read while it is open.
    vexa::app::test::WhenOpen watch(grid_.ProgressDialog(),
                                    [&] { progressText = grid_.ProgressDialog().m_strRemind; });
    grid_.DropFiles({vexa::text::Utf8ToWide((pc / "NEW.JPG").string()),
                     vexa::text::Utf8ToWide((pc / "notes.txt").string()),
                     vexa::text::Utf8ToWide((pc / "folder.jpg").string())});
    // The dialog has closed: the import is over.
    const std::vector<PostedAction> posted = bus_->Posted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().name, "add_picture");
    const wchar_t* taken = posted.back().params.GetString("add_pics_path");
    EXPECT_EQ(posted.back().params.GetStringList("add_pics_path"), nullptr);  // one value
    // Checked before the comparison, because building a std::wstring from a null pointer is
    // undefined.
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(std::wstring(taken), vexa::text::Utf8ToWide((pc / "NEW.JPG").string()));
    EXPECT_EQ(progressText, Text(819));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/NEW.JPG"));
    // Cell 0 already held a.jpg, so a second shown cell means the imported picture has reached the
    // grid.
    EXPECT_TRUE(Until([&] { return grid_.IsCellShown(1); }));
}

TEST_F(PictureGridTest, RemovingTheLastRowMovesThePageUp) {
    Show(Paths("/mnt/sdcard/many", 25), L"/mnt/sdcard/many");
    grid_.ScrollTo(2);
    // Row 2 starts with photo 2 * 5 = 10, and the 25 photos fill five rows, so this is the last
    // page.
    ASSERT_TRUE(Until([&] { return grid_.Cells()[0].photo == At(10)->GetHandle(); }));
    // Selects the whole last row, photos 20 to 24. Selecting doesn't shift any index, so At(i)
    // stays right throughout the loop.
    for (int i = 20; i < 25; ++i) {
        model_->SelectPhoto(At(i)->GetHandle());
    }
    grid_.DeleteSelected();  // asked, answered OK, then the progress dialog until done
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 20);
    // Twenty photos are four rows, so the last full page starts at row 4 - 3 = 1 and the old top
    // row 2 is out of range. The page then runs from photo 5 to photo 19.
    ASSERT_TRUE(Until([&] { return model_->GetTopRow() == 1; }));
    EXPECT_TRUE(Until([&] { return grid_.Cells()[0].photo == At(5)->GetHandle(); }));
    EXPECT_EQ(grid_.Cells()[14].photo, At(19)->GetHandle());
    EXPECT_EQ(ShownCells(), 15);
    ASSERT_FALSE(boxes_.texts.empty());
    EXPECT_EQ(boxes_.texts[0], L"确定要删除选中的5幅图片吗？");
}

TEST_F(PictureGridTest, TheSelectAllBoxStaysUncheckedForAnEmptyAlbum) {
    Show({"/mnt/sdcard/one/a.jpg"}, L"/mnt/sdcard/one");
    ASSERT_TRUE(model_->AddAlbum(false, L"empty"));
    // Adding the album also makes it the current one, so the grid empties.
    ASSERT_TRUE(Until([&] { return !grid_.IsCellShown(0); }));
    grid_.SelectAllChecked(true);
    // A fixed wait, because the test expects that nothing happens. Until would accept the
    // unchecked box at once, before a late change could arrive.
    QTest::qWait(100);
    EXPECT_EQ(grid_.Node(grid_skin::kSelectAll)->GetCheck(), 0);
}

TEST_F(PictureGridTest, RefreshShowsTheLoadingStateAndSearchesKeepImportOff) {
    Show({"/mnt/sdcard/one/cat.jpg", "/mnt/sdcard/one/dog.jpg", "/mnt/sdcard/two/cat2.jpg"},
         L"/mnt/sdcard/one");
    // The refresh must not reach the model here, or it could reload and end the loading state
    // before the checks below.
    bus_->forward = false;
    grid_.Refresh();
    EXPECT_TRUE(grid_.IsLoading());
    EXPECT_EQ(Plugin_IsVisible(grid_.Node(grid_skin::kRefresh)), 0);
    EXPECT_NE(grid_.Node(grid_skin::kImport)->IsDisabled(), 0);
    ASSERT_EQ(bus_->Names(), std::vector<std::string>{"refresh_picture"});
    EXPECT_EQ(bus_->Posted()[0].params.GetInt("force_reload"), 1);
    // Stands in for the finished reload: this event is what ends the loading state.
    model_->Notify(PIC_EVENT_RELOADED);
    ASSERT_TRUE(Until([&] { return !grid_.IsLoading(); }));
    EXPECT_EQ(Plugin_IsVisible(grid_.Node(grid_skin::kRefresh)), 1);

    bus_->forward = true;
    bus_->Clear();
    grid_.SearchBox().SetText(L"cat");
    ASSERT_TRUE(Until([&] { return bus_->Count("search_picture") == 1; }));
    // Import is already off once the search is posted, without waiting for its results.
    EXPECT_NE(grid_.Node(grid_skin::kImport)->IsDisabled(), 0);
    // The matches come from both albums. Their order isn't assumed, so both names are checked by
    // their first three letters only.
    ASSERT_TRUE(Until([&] {
        return model_->GetCurrentAlbum()->GetPath() == kSearchAlbumPath && grid_.IsCellShown(1) &&
               grid_.CellName(0).substr(0, 3) == L"cat" && grid_.CellName(1).substr(0, 3) == L"cat";
    }));
    EXPECT_FALSE(grid_.IsCellShown(2));
    model_->ChangeAlbum(model_->FindAlbumByPath(L"/mnt/sdcard/two")->GetHandle());
    // Leaving the results for a real album turns import on again and empties the search box.
    ASSERT_TRUE(Until([&] { return grid_.Node(grid_skin::kImport)->IsDisabled() == 0; }));
    EXPECT_TRUE(grid_.SearchBox().GetText().empty());
}

TEST_F(PictureGridTest, AMoveToAnAlbumThatWentWithAReloadEndsItsProgressDialog) {
    Show({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/two/b.jpg"}, L"/mnt/sdcard/one");
    grid_.RightClickCell(0);
    ASSERT_EQ(grid_.MoveTargets().size(), 1u);
    // Worked out before the reload, so the command refers to the album as the menu knew it.
    const UINT move = CPicGridList::kCmdMoveFirst + grid_.MoveTargets()[0].index;
    Load();  // a reload drops the album the menu was built with
    bool forced = false;
    // The command below blocks until its progress dialog closes. If that never happened the test
    // would hang, so after three seconds the timer cancels the dialog and records it as a failure.
    QTimer::singleShot(3000, grid_.GetWidget(), [&] {
        if (grid_.ProgressDialog().GetSafeHwnd()) {
            forced = true;
            grid_.ProgressDialog().EndDialog(IDCANCEL);
        }
    });
    grid_.Command(move);  // returns once the progress dialog has closed
    EXPECT_FALSE(forced);
    // The move had no target any more, so the photo must still be where it was.
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/a.jpg"));
}

TEST_F(PictureGridTest, HoversTellSizeAndFormatOrTheFileName) {
    Show({"/mnt/sdcard/one/photo.jpg"}, L"/mnt/sdcard/one");
    // Sends the hover event straight to the grid without moving a mouse. The arguments may live on
    // the stack because SendMessage returns only after they have been handled.
    auto hover = [&](const wchar_t* node) {
        PluginEventArgs args{PLUGIN_EVENT_HOVER, 0, 0};
        grid_.SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(grid_.Node(node)),
                          reinterpret_cast<LPARAM>(&args));
    };
    hover(L"picture_holder0");
    ASSERT_TRUE(Until([&] { return grid_.Tip().IsWindowVisible() != FALSE; }));
    const std::wstring size = CCommonUtil::FormatSize(At(0)->GetSize());
    EXPECT_EQ(grid_.Tip().m_strText, L"大小：" + size + L"\n格式：jpg 图像");
    // Hidden by hand, or the next wait would be satisfied by the tip that is still showing.
    grid_.Tip().ShowWindow(SW_HIDE);
    hover(L"select_this_pic0");
    ASSERT_TRUE(Until([&] { return grid_.Tip().IsWindowVisible() != FALSE; }));
    EXPECT_EQ(grid_.Tip().m_strText, L"photo.jpg");
}

TEST(ThumbnailDecodeTest, DamagedOrOversizedBytesGiveNoPicture) {
    const std::string good = JpegOf(40, 30);
    // The undamaged picture must decode, otherwise the refusals below would prove nothing.
    EXPECT_EQ(
        DecodeThumbnail(reinterpret_cast<const unsigned char*>(good.data()), good.size()).size(),
        QSize(40, 30));
    // Twenty bytes still begin like a JPEG but end long before any picture data.
    const std::string cut = good.substr(0, 20);
    EXPECT_TRUE(
        DecodeThumbnail(reinterpret_cast<const unsigned char*>(cut.data()), cut.size()).isNull());
    // A PNG header that claims 30000 x 30000 pixels is refused before any pixel is allocated.
    QImage small(1, 1, QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // PNG stores its numbers with the highest byte first: 30000 is 0x7530 and is written as 00 00
    // 75 30.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
        }
    };
    // In a PNG the width is at byte 16 and the height at byte 20, after the 8-byte signature and
    // the length and type of the first chunk.
    put32(16, 30000);
    put32(20, 30000);
    EXPECT_TRUE(DecodeThumbnail(reinterpret_cast<const unsigned char*>(png.data()),
                                static_cast<std::size_t>(png.size()))
                    .isNull());
}

}  // namespace
}  // namespace vexa::pictures::test
