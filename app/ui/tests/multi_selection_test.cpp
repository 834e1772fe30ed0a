// The multi-selection dialog, the two-column one and the drop-down check list, driven like a
// user: boxes and texts clicked, OK, Cancel, Enter, Esc, clicks outside.
#include "app/ui/multi_select_popup_list.h"
#include "app/ui/multi_selection_dlg.h"
#include "app/ui/two_column_selection_dlg.h"

#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"

namespace vexa::app::test {
namespace {

// What the user does with a row list: click a row's box or its text, end with a button or a
// key.
enum class Act { Box, Text, Ok, Cancel, Close, Enter, Esc };
// The row matters only for Box and Text; its -1 default lets a button or key step be written as
// just {Act::Ok}.
struct Step {
    Act act;
    int row = -1;
};

// Rows are numbered from 0 and found by node name, so the prefix check_box with row 2 looks up
// "check_box2". TicksShown dereferences the result at once, so the row must be one the list really
// has.
IPlugin* RowNode(CWnd& window, const wchar_t* prefix, int row) {
    return GetPluginByName(window.GetSafeHwnd(), (prefix + std::to_wstring(row)).c_str());
}

// Runs the steps on an open dialog whose rows' boxes are "check_box" + index and whose
// texts are `textPrefix` + index.
void RunSteps(CSkinDialog& dialog, const wchar_t* textPrefix, const std::vector<Step>& steps) {
    // The steps run in order on the open dialog. Scenarios put the step that ends it last, because
    // the steps before it need the dialog's nodes.
    for (const Step& step : steps) {
        switch (step.act) {
            case Act::Box:
                ClickNode(dialog, RowNode(dialog, L"check_box", step.row));
                break;
            case Act::Text:
                ClickNode(dialog, RowNode(dialog, textPrefix, step.row));
                break;
            case Act::Ok:
                ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"button_ok"));
                break;
            case Act::Cancel:
                ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"button_cancel"));
                break;
            case Act::Close:
                ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"sys_close_btn"));
                break;
            case Act::Enter:
                Key(dialog, Qt::Key_Return);
                break;
            case Act::Esc:
                Key(dialog, Qt::Key_Escape);
                break;
        }
    }
}

// Reads the check box nodes rather than the records, because the two differ while a dialog is
// open: the records take the ticks only on OK or Enter.
std::vector<int> TicksShown(CWnd& window, int count) {
    std::vector<int> ticks;
    for (int i = 0; i < count; ++i) {
        ticks.push_back(RowNode(window, L"check_box", i)->GetCheck());
    }
    return ticks;
}

// The scripts both dialogs are held to: rows start ticked as {1, 0, 0}.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    int result;
    std::vector<int> ticks;  // the records' flags afterwards
};

// A box toggles one row, while a text makes its row the only ticked one. From {1, 0, 0}, Box 2
// gives {1, 0, 1}, and Text 1 then gives {0, 1, 0}. The scripts ending in IDCANCEL change a tick
// first, so that records still at {1, 0, 0} prove the change was dropped.
const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"OK keeps the ticks as added", {{Act::Ok}}, IDOK, {1, 0, 0}},
        {"a box toggles its row alone", {{Act::Box, 2}, {Act::Ok}}, IDOK, {1, 0, 1}},
        {"a box twice", {{Act::Box, 0}, {Act::Box, 0}, {Act::Ok}}, IDOK, {1, 0, 0}},
        {"a text ticks only its row", {{Act::Box, 2}, {Act::Text, 1}, {Act::Ok}}, IDOK, {0, 1, 0}},
        {"the text of the only ticked row", {{Act::Text, 0}, {Act::Ok}}, IDOK, {1, 0, 0}},
        {"Enter reads the ticks", {{Act::Box, 1}, {Act::Enter}}, IDOK, {1, 1, 0}},
        {"Cancel leaves the records", {{Act::Box, 1}, {Act::Cancel}}, IDCANCEL, {1, 0, 0}},
        {"the close button", {{Act::Text, 2}, {Act::Close}}, IDCANCEL, {1, 0, 0}},
        {"Esc", {{Act::Box, 0}, {Act::Esc}}, IDCANCEL, {1, 0, 0}},
    };
    return scenarios;
}

class MultiSelectionDialogTest : public MainWindowTest {};

TEST_F(MultiSelectionDialogTest, RowsTickAsTheUserClicksAndOkOrEnterHandsThemBack) {
    for (const Scenario& s : Scenarios()) {
        // Each scenario gets a new dialog, so no ticks carry over from the one before.
        CMultiSelectionDlg dialog;
        dialog.m_strTitle = L"选择分组";
        dialog.m_items = {{L"家人", 11, TRUE}, {L"同事", 12, FALSE}, {L"朋友", 13, FALSE}};
        std::vector<int> shownAtStart;
        // The script has to be set up before DoModal, which returns only once the dialog has
        // ended. What it reads goes into locals that are checked afterwards.
        WhenOpen<CMultiSelectionDlg>([&](CMultiSelectionDlg& open) {
            shownAtStart = TicksShown(open, 3);
            RunSteps(open, L"item_text", s.steps);
        });
        EXPECT_EQ(dialog.DoModal(), s.result) << s.name;
        EXPECT_EQ(shownAtStart, (std::vector<int>{1, 0, 0})) << s.name;
        std::vector<int> ticks;
        // The records belong to the dialog object, so they can still be read after its window has
        // closed.
        for (const MultiSelectItem& item : dialog.m_items) {
            ticks.push_back(item.checked);
        }
        EXPECT_EQ(ticks, s.ticks) << s.name;
        // Row 1 keeps its value whether the dialog was confirmed or cancelled; only the flags may
        // change.
        EXPECT_EQ(dialog.m_items[1].value, 12);
    }
}

// With no rows there is nothing to tick, yet OK must still end the dialog with IDOK. The main
// window is passed as owner here so that the placement can be compared with it.
TEST_F(MultiSelectionDialogTest, AnEmptyListEndsWithOkAndShowsItsTitle) {
    CMultiSelectionDlg dialog(&main_);
    dialog.m_strTitle = L"选择联系人分组";
    std::wstring title;
    RECT placed{}, owner{};
    WhenOpen<CMultiSelectionDlg>([&](CMultiSelectionDlg& open) {
        title = GetPluginByName(open.GetSafeHwnd(), L"multi_selection_dlg")->GetText();
        // The rectangle is taken while the dialog is open, since there is no window left to
        // measure after DoModal.
        open.GetWindowRect(&placed);
        RunSteps(open, L"item_text", {{Act::Ok}});
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(title, L"选择联系人分组");
    main_.GetWindowRect(&owner);
    // Midpoints are compared because the two windows may differ in width; only the horizontal
    // position is checked.
    EXPECT_EQ((placed.left + placed.right) / 2, (owner.left + owner.right) / 2)
        << "centred on its owner";
}

// Saves a picture and asserts nothing about it. The script ends the dialog itself, or DoModal
// would not return.
TEST_F(MultiSelectionDialogTest, Renders) {
    CMultiSelectionDlg dialog;
    dialog.m_strTitle = L"选择分组";
    for (const wchar_t* name :
         {L"家人", L"同事", L"朋友", L"同学", L"客户", L"未分组", L"黑名单"}) {
        // Rows 1 and 3 are the names that begin with this character, so the picture shows both
        // ticked and unticked boxes.
        dialog.m_items.push_back({name, 0, name[0] == L'同'});
    }
    WhenOpen<CMultiSelectionDlg>([](CMultiSelectionDlg& open) {
        SaveWindow(open, "multi_selection_dlg");
        open.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

class TwoColumnDialogTest : public MainWindowTest {};

// Runs the same scenarios with clicks on the first column's texts, item_text1. The second column
// is only read, to show that a row keeps its two texts together.
TEST_F(TwoColumnDialogTest, RowsTickAsTheUserClicksAndOkOrEnterHandsThemBack) {
    for (const Scenario& s : Scenarios()) {
        CTwoColumnMultiSelectionDlg dialog;
        dialog.m_strTitle = L"选择号码";
        dialog.AddItem({L"张三", L"13800000001", 1, 1});
        dialog.AddItem({L"李四", L"13800000002", 2, 0});
        dialog.AddItem({L"王五", L"13800000003", 3, 0});
        std::vector<int> shownAtStart;
        std::wstring second;
        WhenOpen<CTwoColumnMultiSelectionDlg>([&](CTwoColumnMultiSelectionDlg& open) {
            shownAtStart = TicksShown(open, 3);
            // Read before the steps run, because the last of them closes the dialog.
            second = RowNode(open, L"item_text2", 1)->GetText();
            RunSteps(open, L"item_text1", s.steps);
        });
        EXPECT_EQ(dialog.DoModal(), s.result) << s.name;
        EXPECT_EQ(shownAtStart, (std::vector<int>{1, 0, 0})) << s.name;
        EXPECT_EQ(second, L"13800000002");
        std::vector<int> ticks;
        for (const auto& row : dialog.m_items) {
            ticks.push_back(row.checked);
        }
        EXPECT_EQ(ticks, s.ticks) << s.name;
    }
}

TEST_F(TwoColumnDialogTest, Renders) {
    CTwoColumnMultiSelectionDlg dialog;
    dialog.m_strTitle = L"选择要导入的号码";
    dialog.AddItem({L"张三", L"13800000001", 1, 1});
    dialog.AddItem({L"李四", L"020-88886666", 2, 0});
    dialog.AddItem({L"王五", L"+86 138 0000 0003", 3, 1});
    WhenOpen<CTwoColumnMultiSelectionDlg>([](CTwoColumnMultiSelectionDlg& open) {
        SaveWindow(open, "two_column_multi_selection_dlg");
        open.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
}

// The expected heights fit 30 pixels a row plus 1, with the rows' share capped at 330: 3 rows give
// 91, 11 give 331, 12 would need 361 but stay at 331, and an empty list is 1 high.
TEST(CheckListPopup, IsAsHighAsItsRowsUpTo330Pixels) {
    const struct {
        int count;
        int height;
    } cases[] = {{3, 91}, {11, 331}, {12, 331}, {40, 331}, {0, 1}};
    for (const auto& c : cases) {
        const RECT rect = CMultiSelectPopupList::PopupRect(30, 40, 120, c.count);
        // The third argument is a width, so the right edge is 30 + 120 = 150.
        EXPECT_EQ(rect, (RECT{30, 40, 150, 40 + c.height})) << c.count;
    }
}

class CheckListPopupTest : public MainWindowTest {
  protected:
    // At most one row starts ticked, row 0 unless the caller says otherwise; a checkedRow outside
    // the range ticks none.
    void Fill(CMultiSelectPopupList& list, int count, int checkedRow = 0) {
        for (int i = 0; i < count; ++i) {
            list.AddItem({L"分组" + std::to_wstring(i), 500 + i, i == checkedRow});
        }
    }
    // Gives the records' flags, which can lag behind the marks that MarkShown reads from the
    // window. The tests rely on that difference to tell ticking from applying.
    static std::vector<BOOL> Flags(const CMultiSelectPopupList& list) {
        std::vector<BOOL> flags;
        for (const MultiSelectItem& item : list.m_items) {
            flags.push_back(item.checked);
        }
        return flags;
    }
    // Whether the row's tick mark shows.
    static bool MarkShown(CMultiSelectPopupList& list, int row) {
        return Plugin_IsVisible(RowNode(list, L"sel_checkmark", row)) != 0;
    }
};

TEST_F(CheckListPopupTest, ClicksInsideTickRowsAndAClickOutsideAppliesThem) {
    CMultiSelectPopupList list;
    Fill(list, 3);
    std::vector<bool> marks;
    bool openAfterInsideClicks = false;
    LoopGuard guard([&list] { list.m_bDone = TRUE; });
    // Queued before TrackPopup, which does not return until the list ends. The captured locals
    // outlive the script because TrackPopup is called from this same scope.
    Soon([&] {
        EXPECT_TRUE(MarkShown(list, 0));
        ClickNode(list, RowNode(list, L"sel_checkbox", 2));  // ticks row 2 as well
        // The marks are copied now because the next click changes them: row 0 was ticked from the
        // start and row 2 has just been added.
        marks = {MarkShown(list, 0), MarkShown(list, 1), MarkShown(list, 2)};
        ClickNode(list, RowNode(list, L"sel_text", 1));  // only row 1
        // A second click on the same text must not untick the row, unlike a second click on a box.
        ClickNode(list, RowNode(list, L"sel_text", 1));  // stays the only one
        openAfterInsideClicks = list.IsWindowVisible() != FALSE;
        SaveWindow(list, "multiselect_popup_list_wnd");
        // By now the window shows only row 1 ticked, while the records still hold the flags from
        // Fill.
        EXPECT_EQ(Flags(list), (std::vector<BOOL>{TRUE, FALSE, FALSE}))
            << "nothing is applied while the list is open";
        // Sent to the main window and not to the list, so it counts as a click outside and makes
        // TrackPopup return 1.
        QTest::mouseClick(main_.GetWidget(), Qt::LeftButton, {}, QPoint(500, 300));
    });
    EXPECT_EQ(list.TrackPopup(100, 120, 160), 1);
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(openAfterInsideClicks) << "clicks inside the list never close it";
    EXPECT_EQ(Flags(list), (std::vector<BOOL>{FALSE, TRUE, FALSE}));
    EXPECT_EQ(main_.Count(WM_LBUTTONDOWN), 0u) << "the closing click goes no further";
    // The popup's window is gone once TrackPopup returns, but its records remain readable.
    EXPECT_EQ(list.GetSafeHwnd(), nullptr);
}

TEST_F(CheckListPopupTest, EnterAppliesEscAndAnotherWindowLeaveTheRecords) {
    RecordingWindow other;
    ASSERT_TRUE(other.CreateEx(0, L"other", L"", WS_POPUP | WS_VISIBLE, RECT{700, 50, 800, 150},
                               nullptr, 0));
    // Creating the other window may have activated it, so the main window is made active again
    // before the first list opens.
    ActivateMain();
    const struct {
        const char* name;
        std::function<void()> end;
        int result;
        std::vector<BOOL> flags;
    } cases[] = {
        {"Enter", [this] { QTest::keyClick(main_.GetWidget(), Qt::Key_Return); }, 1, {FALSE, TRUE}},
        {"Esc", [this] { QTest::keyClick(main_.GetWidget(), Qt::Key_Escape); }, 0, {TRUE, FALSE}},
        {"another window", [&other] { other.SetFocus(); }, 0, {TRUE, FALSE}},
    };
    for (const auto& c : cases) {
        CMultiSelectPopupList list;
        Fill(list, 2);
        LoopGuard guard([&list] { list.m_bDone = TRUE; });
        Soon([&] {
            // Leaves row 1 as the only tick in each case, so {FALSE, TRUE} means the ticks were
            // applied and {TRUE, FALSE} means they were dropped.
            ClickNode(list, RowNode(list, L"sel_text", 1));
            c.end();
        });
        EXPECT_EQ(list.TrackPopup(100, 120, 160), c.result) << c.name;
        EXPECT_EQ(Flags(list), c.flags) << c.name;
        // Each case starts with the main window active, even after one that gave the focus away.
        ActivateMain();
    }
    other.DestroyWindow();
}

TEST_F(CheckListPopupTest, TheWheelAnywhereScrollsALongList) {
    CMultiSelectPopupList list;
    // Twelve is the smallest count that overflows: at 30 pixels a row it needs 360, and 330 are
    // available.
    Fill(list, 12);
    int before = 0, after = 0;
    LoopGuard guard([&list] { list.m_bDone = TRUE; });
    Soon([&] {
        RECT rect{};
        list.GetWindowRect(&rect);
        EXPECT_EQ(rect.Height(), 331);
        RowNode(list, L"sel_text", 0)->GetRect(&rect);
        before = rect.top;
        // The event goes to the main window at a point of its own, to show that the list scrolls
        // wherever the pointer is. An angle delta of -120 is one notch down.
        QWheelEvent wheel(QPointF(20, 20), main_.GetWidget()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(main_.GetWidget(), &wheel);
        // The first row's top is measured again with the same call, so the two values differ only
        // by the scrolling.
        RowNode(list, L"sel_text", 0)->GetRect(&rect);
        after = rect.top;
        // The wheel leaves the list open, so Esc is needed to end TrackPopup.
        QTest::keyClick(main_.GetWidget(), Qt::Key_Escape);
    });
    list.TrackPopup(100, 120, 160);
    EXPECT_LT(after, before) << "the rows moved up";
}

}  // namespace
}  // namespace vexa::app::test
