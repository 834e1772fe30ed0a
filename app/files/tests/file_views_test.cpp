// The folder tree and the file list: sort comparers and drop checks as tables, a host window
// filling both from the model's events over the sample phone (with its picture), files
// dropped from another program, row drags, label editing and a list of 10,000 rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/files/tests/files_fixture.h"
#include "app/files/ui/dir_tree.h"
#include "app/files/ui/drop_checks.h"
#include "app/files/ui/file_list_ctrl.h"
#include "app/files/ui/file_list_sort.h"
#include "app/files/ui/file_views_updater.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/tests/artifacts.h"

namespace {

using files_test::AddNode;

// The list with its drag steps open to the test.
class TestFileList : public CFileListCtrl {
  public:
    using CFileListCtrl::OnBeginDrag;
    using CFileListCtrl::OnDragEnd;
};

// What the file manager window does for the two controls, as far as they need it.
class FileViewsHost : public CWnd, public IObserver, public IFileListHost {
  public:
    // A private id in the WM_USER range. Update packs the event number into WPARAM and the item
    // pointer into LPARAM, and OnModelEvent unpacks them in the same places, so the two must
    // change together.
    static constexpr UINT kModelEvent = WM_USER + 100;

    // Creates the window first, since both controls need it as their parent, and stops with false
    // at the first creation that fails. A null model leaves the controls empty, and the test then
    // puts in its own items. With a model the host becomes an observer, so a test whose model
    // outlives the host must call RemoveObserver before the host goes.
    bool Open(FsModel* model) {
        if (!CreateEx(0, L"FileViewsHost", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 520},
                      nullptr, 0) ||
            !tree.Create(WS_VISIBLE, RECT{0, 0, 260, 520}, this, CDirTree::kControlId) ||
            !list.Create(WS_VISIBLE | LVS_REPORT, RECT{260, 0, 900, 520}, this,
                         CFileListCtrl::kControlId)) {
            return false;
        }
        tree.InitImages();
        list.Init(&tree, this);
        updater = std::make_unique<FileViewsUpdater>(tree, list);
        if (model) {
            // The two roots exist in the model before anyone observes it, so they are put into the
            // tree by hand. Nodes below them come later through Update.
            model->AddObserver(this);
            tree.InsertFolder(model->phoneStorageRoot);
            tree.InsertFolder(model->sdCardRoot);
        }
        return true;
    }

    // Selection changes are only counted. The other events go through SendMessage, which returns
    // after the handler has run, so the item pointer is used while the model still vouches for it
    // and a test can check the controls right after the model call.
    void Update(int event, FsItem* item) override {
        if (event == kFsEventSelectionChanged) {
            ++selectionUpdates;
            return;
        }
        SendMessage(kModelEvent, static_cast<WPARAM>(event), reinterpret_cast<LPARAM>(item));
    }
    // The point comes in the host's client coordinates and goes by way of the screen to those of
    // the list. With the list's left edge at 260, host point (300, 40) becomes about (40, 40) in
    // the list. A point that hits no row gives null.
    FsItem* ListItemAt(int x, int y) override {
        POINT point{x, y};
        ClientToScreen(&point);
        list.ScreenToClient(&point);
        const int row = list.HitTest(point);
        return row >= 0 ? list.ItemAt(row) : nullptr;
    }
    // Only records the request. No item changes its folder, so a test can go on using the same
    // rows afterwards.
    void MoveDroppedItems(std::vector<FsItem*> items, FsItem* target) override {
        moves.emplace_back(std::move(items), target);
    }

    CDirTree tree;
    TestFileList list;
    // Declared after the two controls it is built from, so it is destroyed before them.
    std::unique_ptr<FileViewsUpdater> updater;
    // One entry for each VM_FILE_DROPPED message, with the paths in the order they came.
    std::vector<std::vector<std::wstring>> dropped;
    std::vector<std::pair<std::vector<FsItem*>, FsItem*>> moves;
    int selectionUpdates = 0;

  protected:
    // Built once on first use and chained to the map of CWnd, which keeps the base window's own
    // handlers working.
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CWnd::GetMessageMap(),
                                    {OnMessage(kModelEvent, &FileViewsHost::OnModelEvent),
                                     OnMessage(VM_FILE_DROPPED, &FileViewsHost::OnFileDropped)}};
        return &map;
    }
    LRESULT OnModelEvent(WPARAM event, LPARAM item) {
        updater->Apply(static_cast<int>(event), reinterpret_cast<FsItem*>(item));
        return 0;
    }
    // Copies the paths, so the record does not depend on how long the sender's vector lives.
    LRESULT OnFileDropped(WPARAM paths, LPARAM) {
        dropped.push_back(*reinterpret_cast<const std::vector<std::wstring>*>(paths));
        return 0;
    }
};

// The label editor that is open (one that ended may linger hidden until it is deleted).
QLineEdit* OpenEditor(CWnd& control) {
    for (QLineEdit* editor : control.GetWidget()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// The centre of a list row in screen coordinates.
POINT RowOnScreen(CListCtrl& list, int row) {
    // Finds a row by asking HitTest instead of computing its geometry: points 2 pixels apart
    // downwards and 20 across are tried, and the first one that lies on the row is returned in
    // screen coordinates. A row outside the probed area gives (-1, -1).
    for (int y = 2; y < 500; y += 2) {
        for (int x = 10; x < 200; x += 20) {
            if (list.HitTest(POINT{x, y}) == row) {
                POINT point{x, y};
                list.ClientToScreen(&point);
                return point;
            }
        }
    }
    return POINT{-1, -1};
}

// The texts are set before each test because the controls and the type names shown in the list
// depend on them.
class FileViewsRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { files_test::UseProgramTexts(); }
};

// The comparers are called the way the list control calls them: two item pointers as LPARAM, and a
// third argument that holds the address of the direction flag, not its value.
TEST_F(FileViewsRulesTest, SortComparers) {
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    // The names differ in case on purpose. By character code "B" (66) comes before "a" (97), so
    // upper sorts first, while an order that ignores case would put "a" first.
    FsItem* upper = AddNode(root.get(), L"B.txt", kFsArchive, 1u << 30);                // 1 GiB
    // 3 GiB is 3221225472, more than a signed 32-bit number can hold. Read as one it would turn
    // negative and sort before 1 GiB, so this pair catches a size comparison that narrows to int.
    FsItem* lower = AddNode(root.get(), L"a.txt", kFsArchive | kFsReadOnly, 3u << 30);  // 3 GiB
    upper->timeText = L"2014-03-02 18:45";
    lower->timeText = L"2014-03-01 10:15";
    const auto data = [](FsItem* item) { return reinterpret_cast<LPARAM>(item); };
    int ascending = 1;
    int descending = 0;
    struct Case {
        CListCtrl::CompareFunc compare;
        int* flag;
        int expected;  // sign of compare(upper, lower)
    };
    const Case cases[] = {
        {CompareByName, &ascending, -1},       {CompareByName, &descending, 1},
        {CompareBySize, &ascending, -1},       {CompareBySize, &descending, 1},
        {CompareByAttributes, &ascending, -1},  // "A" before "R,A"
        {CompareByTime, &ascending, 1},        {CompareByTime, &descending, -1},
    };
    // Each comparer is run on the same two items, and the trace number names the table row that
    // failed.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const int order =
            cases[i].compare(data(upper), data(lower), reinterpret_cast<LPARAM>(cases[i].flag));
        // Reduces the result to its sign, as a comparer may return a number of any magnitude: 7
        // becomes 1, -3 becomes -1 and 0 stays 0.
        EXPECT_EQ((order > 0) - (order < 0), cases[i].expected);
    }
    // An item must compare equal to itself, or a sort could not rely on the comparer.
    EXPECT_EQ(CompareByName(data(upper), data(upper), reinterpret_cast<LPARAM>(&ascending)), 0);
}

// The file f.txt lies in folder a and g.txt in folder b. The table tries them on several targets,
// and one item that may not go there refuses the whole drop.
TEST_F(FileViewsRulesTest, DropChecks) {
    std::unique_ptr<FsItem> phone(AddNode(nullptr, L"/sdcard", kFsFolder));
    phone->isPhoneStorageRoot = true;
    // The card's path begins with the phone's path, so a comparison of prefixes would count it as
    // part of the phone storage. Only the phone root carries the flag that tells the two apart.
    std::unique_ptr<FsItem> card(AddNode(nullptr, L"/sdcard/external_sd", kFsFolder));
    FsItem* a = AddNode(phone.get(), L"a", kFsFolder);
    FsItem* b = AddNode(phone.get(), L"b", kFsFolder);
    FsItem* inner = AddNode(a, L"inner", kFsFolder);
    FsItem* file = AddNode(a, L"f.txt", kFsArchive);
    FsItem* other = AddNode(b, L"g.txt", kFsArchive);
    FsItem* cardFolder = AddNode(card.get(), L"Music", kFsFolder);
    struct Case {
        bool onTree;
        FsItem* target;
        std::vector<FsItem*> items;
        bool allowed;
    };
    // The tree and the list differ in what they are given: a tree target is a folder, while a list
    // target can also be a file row or, below the last row, null, and both of those must be
    // refused. Moving file to b is allowed, but file together with other is not, because other is
    // in b already.
    const Case cases[] = {
        {true, b, {}, true},
        {true, a, {file}, false},  // it lies there already
        {true, b, {file}, true},
        {true, a, {a}, false},              // onto itself
        {true, inner, {a}, true},           // left to the move check
        {true, cardFolder, {file}, false},  // the other storage
        {true, b, {file, other}, false},    // one of them lies there
        {false, b, {file}, true},
        {false, other, {file}, false},  // a file row
        {false, a, {a, file}, false},   // one of the dragged items itself
        {false, nullptr, {file}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(
            c.onTree ? CanDropOnFolder(c.target, c.items) : CanDropOnListItem(c.target, c.items),
            c.allowed);
    }
}

// Each column has its own direction flag. Two clicks on the name column take it to ascending and
// then to descending, and the first click on the size column must still start ascending.
TEST_F(FileViewsRulesTest, HeaderClicksSortEachColumnOnItsOwn) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    host.list.SetViewMode(CFileListCtrl::kReportView);
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    FsItem* small = AddNode(root.get(), L"a.txt", kFsArchive, 10);
    // Added second, so the first click visibly changes the order. The size is again above the
    // signed 32-bit range.
    FsItem* big = AddNode(root.get(), L"B.txt", kFsArchive, 3u << 30);
    host.list.AddItem(small);
    host.list.AddItem(big);
    QHeaderView* header = host.list.GetWidget()->findChild<QHeaderView*>();
    ASSERT_NE(header, nullptr);
    const auto order = [&] {
        return std::vector<FsItem*>{host.list.ItemAt(0), host.list.ItemAt(1)};
    };
    // Raises the header's signal directly, which spares the test the position of the section on
    // the screen.
    emit header->sectionClicked(0);
    EXPECT_EQ(order(), (std::vector<FsItem*>{big, small})) << "\"B\" before \"a\"";
    emit header->sectionClicked(0);
    EXPECT_EQ(order(), (std::vector<FsItem*>{small, big}));
    emit header->sectionClicked(1);
    EXPECT_EQ(order(), (std::vector<FsItem*>{small, big})) << "sizes ascending at first";
    // The row order alone would not tell separate flags from one shared flag, which would go 1, 0,
    // 1 and sort the sizes ascending as well. Column 0 still holding 0 proves that the click on
    // column 1 left it alone.
    EXPECT_EQ(host.list.sortAscending[0], 0);
    EXPECT_EQ(host.list.sortAscending[1], 1);
}

// Real Qt drag events are sent to the list's view, and the paths are checked where they arrive, in
// the host's message handler.
TEST_F(FileViewsRulesTest, FilesDroppedFromAnotherProgramReachTheWindowInOrder) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    QWidget* view = host.list.ViewWidget();
    ASSERT_NE(view, nullptr);
    // The source offers both copy and move. The result is true only if the view accepts the drag
    // and also settles on copy.
    const auto dragOver = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/home/u/a.txt")});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    };
    const auto drop = [&] {
        QMimeData data;
        // The paths are not in alphabetical order, so sorting them on the way would show. The
        // space and the Chinese character check that the file URLs are decoded.
        data.setUrls({QUrl::fromLocalFile("/home/u/b 二.txt"), QUrl::fromLocalFile("/home/u/a.txt"),
                      QUrl::fromLocalFile("/tmp/c")});
        QDropEvent event(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        return event.dropAction();
    };
    EXPECT_TRUE(dragOver());
    // A source that is told its files were moved may delete them, so the drop reports no action
    // although the paths were taken.
    EXPECT_EQ(drop(), Qt::IgnoreAction) << "the source keeps its files";
    // Runs the event queue before the check, in case the message to the window was posted and not
    // sent.
    QApplication::processEvents();
    ASSERT_EQ(host.dropped.size(), 1u);
    EXPECT_EQ(host.dropped[0],
              (std::vector<std::wstring>{L"/home/u/b 二.txt", L"/home/u/a.txt", L"/tmp/c"}));

    // While search results are shown nothing may be dropped.
    host.list.dropTarget.dropDisabled = 1;
    EXPECT_FALSE(dragOver());
    // The drop is sent although the drag was refused, to show that the flag is also checked at the
    // drop itself. The count below stays at 1.
    drop();
    QApplication::processEvents();
    EXPECT_EQ(host.dropped.size(), 1u);
}

// The drag steps are called directly, without mouse events. Row 0 is the folder, row 1 the dragged
// file and row 2 another file.
TEST_F(FileViewsRulesTest, RowDragsMoveOntoFoldersOnlyAndNotWhileSearchResultsShow) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    host.list.SetViewMode(CFileListCtrl::kReportView);
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    root->isPhoneStorageRoot = true;
    FsItem* folder = AddNode(root.get(), L"Music", kFsFolder);
    FsItem* file = AddNode(root.get(), L"a.txt", kFsArchive, 5);
    FsItem* other = AddNode(root.get(), L"b.txt", kFsArchive, 5);
    host.tree.InsertFolder(root.get());
    host.list.AddItem(folder);
    host.list.AddItem(file);
    host.list.AddItem(other);
    // Lets the rows be laid out, as RowOnScreen finds them by hit testing.
    QApplication::processEvents();

    host.list.SetItemSelected(1, true);
    ASSERT_TRUE(host.list.OnBeginDrag(1));
    host.list.OnDragEnd(RowOnScreen(host.list, 2));  // a file row: nothing moves
    EXPECT_TRUE(host.moves.empty());
    // Counted since the host was opened: selecting the row and the drag that moved nothing make
    // one selection event together.
    EXPECT_EQ(host.selectionUpdates, 1);

    // Starts again without selecting anew, so a drop that was refused must leave row 1 ready to be
    // dragged.
    ASSERT_TRUE(host.list.OnBeginDrag(1));
    host.list.OnDragEnd(RowOnScreen(host.list, 0));
    ASSERT_EQ(host.moves.size(), 1u);
    EXPECT_EQ(host.moves[0].first, std::vector<FsItem*>{file});
    EXPECT_EQ(host.moves[0].second, folder);
    // The drag state has to be cleared after a drop, whatever the host did with the items.
    EXPECT_EQ(host.list.dragging, 0);

    host.list.dragDisabled = 1;
    EXPECT_FALSE(host.list.OnBeginDrag(1));
}

TEST_F(FileViewsRulesTest, LabelEditEscRestoresAndCtrlVPastes) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    host.list.SetViewMode(CFileListCtrl::kReportView);
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    host.list.AddItem(AddNode(root.get(), L"a.txt", kFsArchive, 5));
    QApplication::processEvents();

    // The events are processed after EditLabel and before the editor is looked up, so that it is
    // open and visible by then.
    host.list.EditLabel(0);
    QApplication::processEvents();
    QLineEdit* editor = OpenEditor(host.list);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(host.list.IsEditingLabel());
    // Selects the old name so that the typed text replaces it and is not added to it.
    editor->selectAll();
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(host.list.GetItemText(0, 0), L"a.txt");

    QApplication::clipboard()->setText(QString::fromWCharArray(L"粘贴.txt"));
    host.list.EditLabel(0);
    QApplication::processEvents();
    // Looked up again, because the first editor has ended and its pointer may no longer be valid.
    editor = OpenEditor(host.list);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QString::fromWCharArray(L"粘贴.txt"));
    // Return accepts the text. The host handles no rename, so this checks the text of the row and
    // not the name of the item.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(host.list.IsEditingLabel());
    EXPECT_EQ(host.list.GetItemText(0, 0), L"粘贴.txt");
}

TEST_F(FileViewsRulesTest, TreeLabelEditEscRestores) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    root->isPhoneStorageRoot = true;
    FsItem* music = AddNode(root.get(), L"Music", kFsFolder);
    // The root goes in before its child, which needs a parent node to hang from.
    host.tree.InsertFolder(root.get());
    HTREEITEM node = host.tree.InsertFolder(music);
    ASSERT_NE(node, nullptr);
    // A node under a closed parent is not visible, so the root is expanded before the edit begins.
    host.tree.Expand(host.tree.FindTreeItem(root.get()));
    QApplication::processEvents();
    host.tree.EditLabel(node);
    QApplication::processEvents();
    QLineEdit* editor = OpenEditor(host.tree);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(host.tree.IsEditingLabel());
    editor->selectAll();
    QTest::keyClicks(editor, "typed");
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(host.tree.IsEditingLabel());
    EXPECT_EQ(host.tree.GetItemText(node), L"Music");

    // Removing a node leaves the one beside it (else its parent) in view.
    EXPECT_EQ(host.tree.RemoveFolder(music), root.get());
    EXPECT_EQ(host.tree.FindTreeItem(music), nullptr);
    EXPECT_EQ(host.tree.RemoveFolder(root.get()), nullptr) << "nothing would stay in view";
}

TEST_F(FileViewsRulesTest, TenThousandRowsStayAPaintedListWithOneIconPerKind) {
    FileViewsHost host;
    ASSERT_TRUE(host.Open(nullptr));
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", kFsFolder));
    // One .log row goes in before the counts are taken, so its icon and any widgets the list
    // creates on first use are already included.
    host.list.AddItem(AddNode(root.get(), L"first.log", kFsArchive, 1));
    const int kinds = vexa::ui::ShellIconCount();
    // If rows were widgets, this number would grow with the 10,000 added below. Keeping it level
    // shows that rows are only painted.
    const auto widgetsBefore = host.list.GetWidget()->findChildren<QWidget*>().size();
    for (int i = 0; i < 10000; ++i) {
        host.list.AddItem(
            AddNode(root.get(), L"row" + std::to_wstring(i) + L".log", kFsArchive, 1));
    }
    EXPECT_EQ(host.list.GetItemCount(), 10001);
    EXPECT_EQ(host.list.GetWidget()->findChildren<QWidget*>().size(), widgetsBefore);
    EXPECT_EQ(vexa::ui::ShellIconCount(), kinds) << "one icon for every .log row";
    // Row 1 and a row far down share one image index, so the icon was reused and not just left
    // uncounted.
    EXPECT_EQ(host.list.GetItemImage(5000), host.list.GetItemImage(1));
}

class FileViewsSampleTest : public files_test::SampleFilesTest {
  protected:
    FileViewsSampleTest() : SampleFilesTest("127.0.61.4") {}
};

TEST_F(FileViewsSampleTest, TreeAndListFillFromModelEvents) {
    FileViewsHost host;
    // Nothing below the roots has been expanded yet, so the tree starts with two nodes, the phone
    // first and the card second.
    ASSERT_TRUE(host.Open(model_.get()));
    EXPECT_EQ(host.tree.GetItemText(host.tree.GetChildItem(TVI_ROOT)), L"手机存储");
    EXPECT_EQ(host.tree.GetItemText(host.tree.GetNextSiblingItem(host.tree.GetChildItem(TVI_ROOT))),
              L"存储卡");
    model_->Expand(Phone());
    model_->Expand(Card());
    // The two roots plus their direct subfolders. Files get no node, and deeper folders appear
    // only once their parent is expanded.
    EXPECT_EQ(host.tree.NodeCount(), 2 + Phone()->folders.size() + Card()->folders.size());

    FsItem* documents = Child(Phone(), L"Documents");
    ASSERT_NE(documents, nullptr);
    host.tree.SelectFolder(host.tree.FindTreeItem(documents));
    host.updater->ShowFolder(documents);  // not loaded yet: filled when the listing arrives
    model_->Expand(documents);
    EXPECT_EQ(static_cast<std::size_t>(host.list.GetItemCount()), documents->children.size());
    host.list.SetViewMode(CFileListCtrl::kReportView);
    // Rows are found by the item pointer stored with them, which stays the same when the name or
    // the sort order changes. The result is -1 if no row holds it.
    const int photoRow =
        host.list.FindItemData(reinterpret_cast<DWORD_PTR>(Child(documents, L"旅行 照片 一.jpeg")));
    ASSERT_GE(photoRow, 0);
    EXPECT_EQ(host.list.GetItemText(photoRow, 2), L"JPEG文件");

    // A rename and a new folder reach both controls.
    FsItem* readme = Child(documents, L"readme.txt");
    ASSERT_TRUE(model_->RenameItem(readme, L"readme.jpg"));
    const int readmeRow = host.list.FindItemData(reinterpret_cast<DWORD_PTR>(readme));
    EXPECT_EQ(host.list.GetItemText(readmeRow, 0), L"readme.jpg");
    EXPECT_EQ(host.list.GetItemText(readmeRow, 2), L"TXT文件") << "until the folder is shown again";
    // Describes a new folder as an import with the folder flag set. No file is read on the PC, as
    // the path on the phone and the parent item are enough.
    tagTransportWork newFolder;
    newFolder.direction = kTransferImport;
    newFolder.isFolder = 1;
    newFolder.destFolder = documents;
    newFolder.phonePath = L"/mnt/sdcard/Documents/新 文件夹";
    ASSERT_TRUE(model_->UploadItem(0, nullptr, newFolder));
    EXPECT_NE(host.tree.FindTreeItem(Child(documents, L"新 文件夹")), nullptr);
    EXPECT_GE(host.list.FindItemData(reinterpret_cast<DWORD_PTR>(Child(documents, L"新 文件夹"))),
              0);

    // A refresh lists the folder anew: the old nodes and rows go before their items do.
    const std::size_t foldersBefore = host.tree.NodeCount();
    // The order matters: the views let go of their nodes and rows while the items are still alive,
    // then the cleared flag makes Expand list the folder again. Without the notice the controls
    // could keep pointers to items that are gone.
    model_->Notify(kFsEventFolderReloading, documents);
    documents->loaded = false;
    model_->Expand(documents);
    EXPECT_EQ(host.tree.NodeCount(), foldersBefore);
    EXPECT_EQ(static_cast<std::size_t>(host.list.GetItemCount()), documents->children.size());
    for (FsItem* folder : documents->folders)
        EXPECT_NE(host.tree.FindTreeItem(folder), nullptr);

    // A folder removed before a replace leaves the tree and the list.
    FsItem* deep = Child(documents, L"Deep");
    ASSERT_NE(deep, nullptr);
    model_->RemoveExisting(L"Deep", documents);
    // From here on deep serves only as a key for lookups, because the model has removed the item.
    EXPECT_EQ(host.tree.FindTreeItem(deep), nullptr);
    EXPECT_EQ(host.list.FindItemData(reinterpret_cast<DWORD_PTR>(deep)), -1);
    EXPECT_EQ(host.tree.NodeCount(), foldersBefore - 1);

    QApplication::processEvents();
    EXPECT_TRUE(vexa::ui::test::SaveArtifact(host.GetWidget()->grab().toImage(),
                                             QStringLiteral("file_tree_and_list")));
    // The host is local to the test, while the model belongs to the fixture and lives on. Left
    // registered, it would be a dangling observer.
    model_->RemoveObserver(&host);
}

}  // namespace
