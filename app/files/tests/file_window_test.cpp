// The file manager window over the sample phone through a real Wi-Fi session, real windows
// offscreen: the clipboard, delete with a refused row, rename, the keyword search, a large
// folder behind the wait dialog, and opening a phone file on the PC.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

#include "app/files/tests/transfer_support.h"
#include "app/files/tests/window_support.h"
#include "app/files/ui/file_texts.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/tests/box_driver.h"
#include "platform/ui/tests/artifacts.h"

namespace {

namespace fs = std::filesystem;
using files_test::Responder;
using files_test::Text;

// Shares its name with the base class in files_test, so the base has to be written with its
// namespace.
class FileWindowTest : public files_test::FileWindowTest {
  protected:
    FileWindowTest() : files_test::FileWindowTest("127.0.61.6") {}

    // Makes the selection exactly the given items: the rows are all cleared first, then the wanted
    // ones are set. An empty list therefore means that nothing is selected. The items must be in
    // the folder on show, as they are found by row.
    void Select(const std::vector<const FsItem*>& items) {
        for (int row = 0; row < window_->ListCtrl().GetItemCount(); ++row)
            window_->ListCtrl().SetItemSelected(row, false);
        for (const FsItem* item : items)
            window_->ListCtrl().SetItemSelected(RowOf(item), true);
    }
};

// A file is copied and pasted twice into its own folder, then one of the copies is cut and pasted
// into another folder. The results are checked on the disk behind the sample phone as well as in
// the window.
TEST_F(FileWindowTest, CopyPasteKeepsTheClipboardCutPasteEmptiesIt) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(documents, L"readme.txt");
    ASSERT_NE(readme, nullptr);
    // Answers the message boxes and keeps their texts. It has to exist before the first command
    // that might ask something.
    Responder responder;
    Select({readme});
    window_->OnCopy();
    EXPECT_TRUE(window_->ClipboardIsCopy());
    // With the selection gone, the paste can only take its items from the clipboard.
    Select({});
    // The name readme.txt is taken, so the first paste writes the copy numbered 1. That name is
    // then taken too, and the second paste goes on to number 2.
    window_->OnPaste();
    window_->OnPaste();
    EXPECT_EQ(window_->ClipboardItems().size(), 1u) << "a copy can be pasted again";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/复件1_readme.txt")));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/复件2_readme.txt")));

    FsItem* copy = Child(documents, L"复件1_readme.txt");
    ASSERT_NE(copy, nullptr);
    Select({copy});
    window_->OnCut();
    EXPECT_FALSE(window_->ClipboardIsCopy());
    // The clipboard has to survive the change of folder, since the cut file is pasted from a
    // folder that is no longer shown.
    Show(L"/mnt/sdcard/Download");
    Select({});
    window_->OnPaste();
    EXPECT_TRUE(window_->ClipboardItems().empty()) << "a cut is pasted once";
    // A cut is a move: the file must be in the new folder and gone from the old one.
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Download/复件1_readme.txt")));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/Documents/复件1_readme.txt")));
    EXPECT_TRUE(responder.boxes.empty());
}

// Three rows are deleted with the middle one refused, which shows both the direction of the work
// and that it stops at the first failure.
TEST_F(FileWindowTest, DeleteStopsAtTheRowThePhoneRefuses) {
    // Written straight to the phone's disk, past the window, so the folder is refreshed below
    // before the rows are looked up.
    for (const char* name : {"d1.txt", "d2.txt", "d3.txt"})
        files_test::WritePattern(Host(L"/mnt/sdcard/Download/") / name, 10, 1);
    Show(L"/mnt/sdcard/Download");
    window_->Refresh();
    FsItem* download = Folder(L"/mnt/sdcard/Download");
    std::vector<int> rows;
    for (const wchar_t* name : {L"d1.txt", L"d2.txt", L"d3.txt"})
        rows.push_back(RowOf(Child(download, name)));
    // The test does not rely on the order in which the list shows the files. Sorted row numbers
    // tell which file is at the top, in the middle and at the bottom.
    std::sort(rows.begin(), rows.end());
    // From the bottom row up: the second from the bottom is refused.
    const std::wstring refused = window_->ListCtrl().ItemAt(rows[1])->GetName();
    const std::wstring bottom = window_->ListCtrl().ItemAt(rows[2])->GetName();
    const std::wstring top = window_->ListCtrl().ItemAt(rows[0])->GetName();
    FailNextChange(L"/mnt/sdcard/Download/" + refused);
    Responder responder;
    // Going from the bottom up keeps the remaining numbers valid: of rows 3, 4 and 5, removing 5
    // leaves 3 and 4 where they are. Here the bottom file goes, the middle one fails and the top
    // one is never reached.
    EXPECT_FALSE(window_->DeleteRows(rows));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/Download/" + bottom)));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Download/" + refused)));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Download/" + top))) << "not tried";

    // The command asks first, with the count.
    Select({Child(download, top)});
    // The answer is set before the command runs, as the question is asked and answered inside the
    // call.
    responder.boxAnswers = {IDCANCEL};
    window_->OnDeleteRows();
    ASSERT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(responder.boxes[0], files_text::WithNumber(files_text::kConfirmDeleteRows, 1));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Download/" + top)));
}

// The checks come in order: no change at all, a name of 50 characters, a name that starts with a
// dot, and a good name with blanks around it. Only the two refusals open a box.
TEST_F(FileWindowTest, RenameTrimsRefusesAndIgnoresACaseChange) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    Responder responder;
    // False here means that nothing was renamed, not that something went wrong, so a caller cannot
    // tell the two apart by the result alone.
    EXPECT_FALSE(window_->RenameItem(L"README.TXT", readme));
    EXPECT_TRUE(responder.boxes.empty()) << "a change of case only is no change";
    EXPECT_FALSE(window_->RenameItem(std::wstring(50, L'x'), readme));
    EXPECT_FALSE(window_->RenameItem(L".profile", readme));
    ASSERT_EQ(responder.boxes.size(), 2u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kNameTooLong));
    EXPECT_EQ(responder.boxes[1], Text(files_text::kBadName));
    // The two blanks on each side are cut off before the name is sent, so the item and the file on
    // the disk both carry the short name.
    EXPECT_TRUE(window_->RenameItem(L"  说明.txt  ", readme));
    EXPECT_EQ(readme->GetName(), L"说明.txt");
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/说明.txt")));
}

TEST_F(FileWindowTest, RenameOntoANameThePhoneHasSaysSoAndKeepsBothFiles) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    // Listed by the window, and one that came to the phone after the listing.
    files_test::WritePattern(Host(L"/mnt/sdcard/Documents/后来的.txt"), 10, 1);
    Responder responder;
    for (const wchar_t* taken : {L"shopping list.txt", L"后来的.txt"}) {
        EXPECT_FALSE(window_->RenameItem(taken, readme)) << vexa::text::WideToUtf8(taken);
    }
    // Both ways of finding the clash, in the list and at the phone, must lead to the same message.
    ASSERT_EQ(responder.boxes.size(), 2u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kNameExists));
    EXPECT_EQ(responder.boxes[1], Text(files_text::kNameExists));
    EXPECT_EQ(readme->GetName(), L"readme.txt");
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));
    // Still the 10 bytes written above, so the rename did not replace the file that was there.
    EXPECT_EQ(fs::file_size(Host(L"/mnt/sdcard/Documents/后来的.txt")), 10u);
}

// The same keys mean different things depending on the focus: in the list they are commands on
// files, in an open label editor they edit the name.
TEST_F(FileWindowTest, CtrlShortcutsWorkAndAnEditedNameKeepsItsKeys) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    Responder responder;
    // The keys go to the inner view and not to the control around it.
    QWidget* list = window_->ListCtrl().ViewWidget();
    ASSERT_NE(list, nullptr);
    const int rows = window_->ListCtrl().GetItemCount();
    // With a single row, selecting everything would look the same as selecting one.
    ASSERT_GT(rows, 1);

    QTest::keyClick(list, Qt::Key_A);
    EXPECT_TRUE(window_->ListCtrl().GetSelectedRows().empty()) << "A alone is no shortcut";
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(static_cast<int>(window_->ListCtrl().GetSelectedRows().size()), rows);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(static_cast<int>(window_->ClipboardItems().size()), rows);
    EXPECT_TRUE(window_->ClipboardIsCopy());

    Select({});
    // The selection is empty, so the rename can only take its row from the clicked one.
    window_->m_nClickedRow = RowOf(readme);
    QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(window_->ListCtrl().IsEditingLabel());
    QLineEdit* editor = nullptr;
    // An earlier editor may still be around but hidden, so only a visible one counts.
    for (QLineEdit* edit : window_->ListCtrl().GetWidget()->findChildren<QLineEdit*>()) {
        if (edit->isVisible())
            editor = edit;
    }
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // As a file command this key would ask whether to delete. The empty list of boxes at the end
    // shows that it never got that far.
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_TRUE(editor->text().isEmpty()) << "Delete edits the name";
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // The clipboard still holds the copied rows, so a file paste would have been possible here.
    // The key went to the editor instead.
    EXPECT_EQ(static_cast<int>(window_->ClipboardItems().size()), rows) << "no file paste";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(window_->ListCtrl().IsEditingLabel());
    EXPECT_TRUE(window_->IsWindowVisible()) << "Esc ended the edit, not the window";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));
    EXPECT_TRUE(responder.boxes.empty()) << "no delete question";
}

TEST_F(FileWindowTest, TheListOpensInTheIconViewAndTheButtonsSwitchIt) {
    Show(L"/mnt/sdcard/Documents");
    // The control's own mode and the window style are checked together, as they have to change in
    // step.
    EXPECT_EQ(window_->ListCtrl().viewMode, CFileListCtrl::kIconView);
    EXPECT_EQ(window_->ListCtrl().GetView(), static_cast<DWORD>(LVS_ICON));
    EXPECT_TRUE(vexa::ui::test::SaveArtifact(window_->GetWidget()->grab().toImage(),
                                             "file_manager_icon_view"));
    // Finds the button by name in the window's layout and clicks it, then runs the events so that
    // the new view is in place when the caller checks it. A missing button ends only this helper,
    // not the whole test.
    const auto click = [this](const wchar_t* button) {
        IPlugin* node = GetPluginByName(window_->GetSafeHwnd(), button);
        ASSERT_NE(node, nullptr);
        vexa::app::test::ClickNode(*window_, node);
        QApplication::processEvents();
    };
    // Go by the effect and not by the names: listview_btn leads to the report view, and
    // reportview_btn leads back to the icon view.
    click(L"listview_btn");
    EXPECT_EQ(window_->ListCtrl().viewMode, CFileListCtrl::kReportView);
    EXPECT_EQ(window_->ListCtrl().GetView(), static_cast<DWORD>(LVS_REPORT));
    click(L"reportview_btn");
    EXPECT_EQ(window_->ListCtrl().viewMode, CFileListCtrl::kIconView);
}

TEST_F(FileWindowTest, TheViewButtonsNameTheirViewWhenThePointerRestsOnThem) {
    for (const auto& [button, text] :
         {std::pair{L"listview_btn", L"列表"}, std::pair{L"reportview_btn", L"缩略图"}}) {
        IPlugin* node = GetPluginByName(window_->GetSafeHwnd(), button);
        ASSERT_NE(node, nullptr);
        RECT rect{};
        node->GetRect(&rect);
        const QPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        // The real cursor is moved and a move event is sent as well, so the code sees the same
        // place whether it asks for the cursor or reads the event.
        QCursor::setPos(window_->GetWidget()->mapToGlobal(at));
        QTest::mouseMove(window_->GetWidget(), at);
        CVexaRemindTextPopupWnd* tip = window_->HoverTip();
        // The tip comes only after the pointer has rested for a while, so the test waits up to two
        // seconds for it.
        ASSERT_TRUE(QTest::qWaitFor([tip] { return tip->IsWindowVisible() != FALSE; }, 2000));
        EXPECT_EQ(tip->m_pLines[0]->GetText(), std::wstring(text));
        // Moves the pointer away and waits for the tip to go. Otherwise the next round would find
        // the first button's tip still visible and read its text too early.
        QCursor::setPos(window_->GetWidget()->mapToGlobal(QPoint(5, 5)));
        QTest::mouseMove(window_->GetWidget(), QPoint(5, 5));
        ASSERT_TRUE(QTest::qWaitFor([tip] { return !tip->IsWindowVisible(); }, 2000));
    }
}

TEST_F(FileWindowTest, KeywordSearchFindsSuffixesAndSubstringsAndATreeClickEndsIt) {
    // One file has the ending in capitals, the other has the letters in the middle of its name.
    // Together they tell a search by ending from a search by substring.
    files_test::WritePattern(Host(L"/mnt/sdcard/Download/upper.JPG"), 10, 1);
    files_test::WritePattern(Host(L"/mnt/sdcard/Download/notjpg.txt"), 10, 2);
    // Runs a search to its end and returns the names in the list. The rows are read only when the
    // search has stopped, as they may still be arriving before that.
    const auto searchFor = [&](const std::wstring& keyword) {
        window_->SetSearchText(keyword);
        window_->StartSearch();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->SearchRunning(); }, 20000));
        std::vector<std::wstring> names;
        for (int row = 0; row < window_->ListCtrl().GetItemCount(); ++row)
            names.push_back(window_->ListCtrl().ItemAt(row)->GetName());
        return names;
    };
    const auto contains = [](const std::vector<std::wstring>& names, const std::wstring& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // A star in front asks for the ending, without regard to case: upper.JPG is found and
    // notjpg.txt is not.
    std::vector<std::wstring> found = searchFor(L"*.jpg");
    EXPECT_TRUE(window_->SearchResultsShown());
    EXPECT_TRUE(contains(found, L"upper.JPG"));
    EXPECT_FALSE(contains(found, L"notjpg.txt"));
    // Each name found is at least four characters long if the search is right, since it must end
    // in ".jpg".
    for (const std::wstring& name : found)
        EXPECT_EQ(files_test::Lower(name.substr(name.size() - 4)), L".jpg") << name;
    // Without a star the keyword may stand anywhere in the name, so notjpg.txt is now found too.
    found = searchFor(L"jpg");
    EXPECT_TRUE(contains(found, L"notjpg.txt"));
    EXPECT_TRUE(contains(found, L"upper.JPG"));

    // A tree click during a search stops it; the folder is listed once it has.
    window_->SetSearchText(L"a");
    window_->StartSearch();
    FsItem* music = Folder(L"/mnt/sdcard/Music");
    window_->TreeCtrl().SelectFolder(window_->TreeCtrl().FindTreeItem(music));
    // The click only asks the search to stop and returns before the folder is listed, so the test
    // waits for the shown folder to change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->ShownFolder() == music; }, 20000));
    EXPECT_FALSE(window_->SearchRunning());
    EXPECT_FALSE(window_->SearchResultsShown());
    // The same number of rows as the folder has items, so no search result was left in the list.
    EXPECT_EQ(static_cast<std::size_t>(window_->ListCtrl().GetItemCount()),
              music->RebuildChildList().size());
}

TEST_F(FileWindowTest, ALargeFolderIsListedBehindTheWaitDialog) {
    bool waited = false;
    // Registered before the folder is shown, because the dialog opens and closes inside that call.
    vexa::app::test::WhenOpen<CAnimateDialogNoCaption>(
        [&](CAnimateDialogNoCaption&) { waited = true; });
    Show(L"/mnt/sdcard/Documents/Many");
    FsItem* many = Folder(L"/mnt/sdcard/Documents/Many");
    // Makes sure the sample folder really is large. With a few entries the check for the dialog
    // would prove little.
    ASSERT_GE(many->RebuildChildList().size(), 512u);
    EXPECT_EQ(static_cast<std::size_t>(window_->ListCtrl().GetItemCount()), many->children.size());
    EXPECT_TRUE(waited);
    // Gives the dialog the chance to finish closing before the test checks that none is left open.
    QApplication::processEvents();
    EXPECT_EQ(vexa::app::test::OpenWindowOf<CAnimateDialogNoCaption>(), nullptr);
}

// Opening a phone file downloads it first. The test looks at the path that was to be opened: its
// name, content, access rights and how long it lives.
TEST_F(FileWindowTest, OpenDownloadsIntoAPrivateFolderUnderItsNameNeverExecutable) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    Select({readme});
    window_->OpenOnPc(RowOf(readme));
    ASSERT_EQ(opened_.size(), 1u);
    const fs::path path = vexa::text::WideToUtf8(opened_[0]);
    EXPECT_EQ(path.filename(), "readme.txt");
    EXPECT_EQ(files_test::ReadBytes(path),
              files_test::ReadBytes(Host(L"/mnt/sdcard/Documents/readme.txt")));
    // The word struct is needed because a function named stat exists as well and hides the type.
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &folder), 0);
    // The mask leaves only the permission bits. 0600 lets the owner read and write and nobody
    // execute, and 0700 on the folder keeps other users out of it.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // Ends the window early, so nothing below may use it. The path was copied before and can still
    // be checked.
    window_.reset();
    EXPECT_FALSE(fs::exists(path.parent_path())) << "the work folder goes with the window";
}

}  // namespace

namespace {

// Walks through the states one after another: nothing selected, a row selected, a row clicked, a
// filled clipboard, and search results on show. Each step builds on the one before.
TEST_F(FileWindowTest, MenuCommandsFollowTheClickedRowTheSelectionAndTheClipboard) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    // The states come back in the order of the ids, so one comparison covers a whole menu.
    const auto enabled = [&](std::initializer_list<UINT> ids) {
        std::vector<bool> states;
        for (UINT id : ids)
            states.push_back(window_->IsCommandEnabled(id));
        return states;
    };
    const auto rowCommands = {ID_FILE_EXPORT, ID_FILE_DELETE, ID_FILE_CUT,       ID_FILE_COPY,
                              ID_FILE_RENAME, ID_FILE_PASTE,  ID_FILE_NEW_FOLDER};
    EXPECT_EQ(enabled(rowCommands),
              (std::vector<bool>{false, false, false, false, false, false, true}));
    // A selection turns on export, delete, cut and copy. Rename stays off because it needs a
    // clicked row, and paste because the clipboard is still empty.
    Select({readme});
    EXPECT_EQ(enabled(rowCommands),
              (std::vector<bool>{true, true, true, true, false, false, true}));
    window_->m_nClickedRow = RowOf(readme);
    EXPECT_TRUE(window_->IsCommandEnabled(ID_FILE_RENAME));
    // Sent as a menu would send it, so the way from the command id to the copy is tested too.
    window_->SendMessage(WM_COMMAND, ID_FILE_COPY, 0);
    EXPECT_EQ(window_->ClipboardItems().size(), 1u);
    // Back to no clicked row and no selection, so that the clipboard alone decides about paste.
    window_->m_nClickedRow = -1;
    Select({});
    EXPECT_TRUE(window_->IsCommandEnabled(ID_FILE_PASTE)) << "nothing clicked, clipboard full";
    EXPECT_FALSE(window_->IsCommandEnabled(ID_TREE_DELETE)) << "no tree menu target";

    // While search results show, paste, import and new folder are off.
    window_->SetSearchText(L"readme");
    window_->StartSearch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->SearchRunning(); }, 20000));
    // The clipboard is still full from the copy above, so it is the search results that turn paste
    // off.
    EXPECT_FALSE(window_->IsCommandEnabled(ID_FILE_PASTE));
    EXPECT_FALSE(window_->IsCommandEnabled(ID_FILE_IMPORT_FILES));
    EXPECT_FALSE(window_->IsCommandEnabled(ID_FILE_NEW_FOLDER));
}

}  // namespace

namespace {

TEST_F(FileWindowTest, ACloseDuringASearchWaitsForTheSearchToStop) {
    window_->SetSearchText(L"e");
    window_->StartSearch();
    // The search has to be still running when the close arrives, or the test would only show an
    // ordinary close.
    ASSERT_TRUE(window_->SearchRunning());
    window_->SendMessage(WM_CLOSE);  // as the main window does when the phone goes away
    // The search ends first and the window disappears after it. Each wait has its own limit, so a
    // failure shows which of the two steps got stuck.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->SearchRunning(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->IsWindowVisible(); }, 5000));
}

}  // namespace
