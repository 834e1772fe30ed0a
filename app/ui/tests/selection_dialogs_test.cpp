// The single-selection dialog and the one-line text dialog, driven like a user.
#include "app/ui/one_line_text_edit_dlg.h"
#include "app/ui/single_selection_dlg.h"

#include <gtest/gtest.h>

#include "app/ui/string_table.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/ui/geometry.h"

namespace vexa::app::test {
namespace {

// The rows fix the formula: the width is the entries' width plus 140, the height 30 per entry plus
// 50. So 80 and 3 give 220 by 140, and 300 and 10 give 440 by 350. Neither zero entries nor zero
// width is a special case; only the fixed parts remain.
TEST(SingleSelectionDialog, IsSizedToItsEntries) {
    const struct {
        int itemsWidth;
        int count;
        SIZE size;
    } cases[] = {
        {80, 3, SIZE{220, 140}},  // three entries of at most 60 px of text
        {80, 0, SIZE{220, 50}},
        {0, 1, SIZE{140, 80}},
        {300, 10, SIZE{440, 350}},
    };
    for (const auto& c : cases) {
        const SIZE size = CSingleSelectionDlg::DialogSize(c.itemsWidth, c.count);
        EXPECT_EQ(size.cx, c.size.cx) << c.itemsWidth << " " << c.count;
        EXPECT_EQ(size.cy, c.size.cy) << c.itemsWidth << " " << c.count;
    }
}

class SingleSelectionTest : public MainWindowTest {
  protected:
    // Entries 手机存储 (836), 存储卡 (837) and 确定 (724) with the values 1, 2, 3.
    void Fill(CSingleSelectionDlg& dialog) {
        // Fill runs before DoModal, as the open dialog is sized from its entries. The values start
        // at 1 while the entry nodes are numbered from 0, so a dialog that returned the row
        // instead of the value would fail the test.
        dialog.m_strTitle = L"保存到";
        dialog.AddItem(836, 1);
        dialog.AddItem(837, 2);
        dialog.AddItem(724, 3);
    }
};

TEST_F(SingleSelectionTest, ClickingAnEntryEndsWithOkAndItsValue) {
    // Each round needs a fresh dialog, because a click ends it and leaves its choice stored.
    for (int chosen = 0; chosen < 3; ++chosen) {
        CSingleSelectionDlg dialog(&main_);
        Fill(dialog);
        RECT placed{};
        int itemsWidth = 0;
        // The action is registered before DoModal, which does not return until the dialog ends.
        // The rectangle and the measured width are copied out here, while the window is open, and
        // compared afterwards.
        WhenOpen<CSingleSelectionDlg>([&](CSingleSelectionDlg& open) {
            open.GetWindowRect(&placed);
            itemsWidth = open.m_nItemsWidth;
            if (chosen == 0) {
                SaveWindow(open, "single_selection_dlg");
            }
            // Node names count from zero: item_text0 carries value 1. The temporary string lives
            // to the end of the whole call, so the pointer from c_str() stays valid for the
            // lookup.
            ClickNode(open, GetPluginByName(open.GetSafeHwnd(),
                                            (L"item_text" + std::to_wstring(chosen)).c_str()));
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        int value = 0;
        EXPECT_TRUE(dialog.GetSelectedValue(&value));
        EXPECT_EQ(value, chosen + 1);
        // The out pointer is optional: with null the call only tells whether something was chosen.
        EXPECT_TRUE(dialog.GetSelectedValue(nullptr));
        EXPECT_EQ(dialog.m_items[1].text, L"存储卡");
        // This check has to stand beside the width formula, which would also hold for a dialog 140
        // wide whose entries were never measured.
        EXPECT_GT(itemsWidth, 20) << "the entries were measured";
        EXPECT_EQ(placed.Width(), itemsWidth + 140);
        EXPECT_EQ(placed.Height(), 3 * 30 + 50);
        // The parent is 600 by 400 with its middle at (350, 250), so a dialog 140 high runs from
        // 180 to 320.
        EXPECT_EQ(placed, CenteredRect(RECT{50, 50, 650, 450}, placed.Width(), placed.Height()))
            << "centred over its parent";
    }
}

TEST_F(SingleSelectionTest, CloseAndEscChooseNothingAndEnterAloneLeavesItOpen) {
    const struct {
        const char* name;
        std::function<void(CSingleSelectionDlg&)> act;
    } cases[] = {
        {"close button",
         [](CSingleSelectionDlg& open) {
             ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"sys_close_btn"));
         }},
        {"Esc", [](CSingleSelectionDlg& open) { Key(open, Qt::Key_Escape); }},
        {"Enter, then Esc",
         [](CSingleSelectionDlg& open) {
             Key(open, Qt::Key_Return);
             // Checked while the dialog is open, as the final IDCANCEL could not tell whether
             // Enter or Esc ended it. The Esc that follows is what lets DoModal return.
             EXPECT_FALSE(open.HasEnded()) << "Enter chose nothing";
             Key(open, Qt::Key_Escape);
         }},
    };
    for (const auto& c : cases) {
        CSingleSelectionDlg dialog;
        Fill(dialog);
        WhenOpen<CSingleSelectionDlg>([&](CSingleSelectionDlg& open) { c.act(open); });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.name;
        // 42 is none of the entries' values, so a write to the out parameter without a choice
        // would show. The caller's variable must stay as it was.
        int value = 42;
        EXPECT_FALSE(dialog.GetSelectedValue(&value)) << c.name;
        EXPECT_EQ(value, 42);
    }
}

class OneLineTextEditTest : public MainWindowTest {
  protected:
    static void ClickText(COneLineTextEditDlg& open) {
        // A click on the text node is what starts editing. The name must match the layout's
        // spelling exactly, since the node is looked up by it.
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"edit_boarder"));
    }
    static void Type(COneLineTextEditDlg& open, const QString& text) {
        // The keys go to the edit's own widget, not to the dialog, so call ClickText first: until
        // then the edit is disabled.
        TypeText(open.m_edit.GetWidget(), text);
    }
};

TEST_F(OneLineTextEditTest, ClickingTheTextEditsItInPlace) {
    COneLineTextEditDlg dialog;
    dialog.m_strTitle = L"修改分组名称";
    dialog.m_strText = L"同事";
    RECT node{}, edit{};
    std::wstring inEdit;
    bool focused = false;
    WhenOpen<COneLineTextEditDlg>([&](COneLineTextEditDlg& open) {
        EXPECT_FALSE(open.IsEditing());
        EXPECT_FALSE(open.m_edit.IsWindowEnabled());
        ClickText(open);
        ASSERT_TRUE(open.IsEditing());
        GetPluginByName(open.GetSafeHwnd(), L"edit_boarder")->GetRect(&node);
        open.m_edit.GetWindowRect(&edit);
        // The node's rectangle is in client coordinates and the edit's in screen coordinates;
        // without this conversion the two could not be compared.
        open.ScreenToClient(&edit);
        inEdit = open.m_edit.GetWindowText();
        // The focus may arrive only after pending events have run, so it is awaited rather than
        // read once.
        focused = WaitFor([&open] { return CWnd::GetFocus() == &open.m_edit; });
        SaveWindow(open, "one_line_text_edit_dlg");
        open.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    EXPECT_EQ(inEdit, L"同事");
    EXPECT_TRUE(focused);
    // The edit lies inside the node, 4 px in from the left and right and 5 px from the top and
    // bottom: a node 30 high leaves an edit 20 high.
    EXPECT_EQ(edit, (RECT{node.left + 4, node.top + 5, node.right - 4, node.bottom - 5}));
}

TEST_F(OneLineTextEditTest, TypedTextIsNeverLost) {
    // Each row starts from two characters and types a third. The expected three in their order
    // also show that the click puts the caret behind the old text, without selecting it.
    const struct {
        const char* name;
        std::function<void(COneLineTextEditDlg&)> finish;
        int result;
        std::wstring text;
    } cases[] = {
        {"Enter in the edit", [](COneLineTextEditDlg& open) { Key(open, Qt::Key_Return); }, IDOK,
         L"家人们"},
        {"the OK button while editing",
         [](COneLineTextEditDlg& open) {
             ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"button_ok"));
         },
         IDOK, L"家人们"},
        {"the focus leaves, then OK",
         [](COneLineTextEditDlg& open) {
             // Moving the focus to the dialog ends editing at once: the three checks follow
             // without waiting. Both m_strText and the text node must have the new text before
             // Enter closes the dialog.
             open.SetFocus();
             EXPECT_FALSE(open.IsEditing());
             EXPECT_EQ(open.m_strText, L"家人们") << "taken when the edit lost the focus";
             EXPECT_EQ(std::wstring(open.m_pBorder->GetText()), L"家人们");
             Key(open, Qt::Key_Return);
         },
         IDOK, L"家人们"},
        {"Cancel",
         [](COneLineTextEditDlg& open) {
             ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"button_cancel"));
         },
         IDCANCEL, L"家人"},
        {"Esc", [](COneLineTextEditDlg& open) { Key(open, Qt::Key_Escape); }, IDCANCEL, L"家人"},
    };
    for (const auto& c : cases) {
        COneLineTextEditDlg dialog;
        dialog.m_strText = L"家人";
        WhenOpen<COneLineTextEditDlg>([&](COneLineTextEditDlg& open) {
            ClickText(open);
            // The third row tests what happens when the edit loses the focus, so the edit must
            // really have it before anything is typed.
            ASSERT_TRUE(WaitFor([&open] { return CWnd::GetFocus() == &open.m_edit; }));
            Type(open, QStringLiteral("们"));
            c.finish(open);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        // The text is compared only after OK; for Cancel and Esc the result code alone counts.
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.m_strText, c.text) << c.name;
        }
    }
}

TEST_F(OneLineTextEditTest, TheLimitHoldsAndASecondClickChangesNothing) {
    COneLineTextEditDlg dialog;
    dialog.m_strText = L"";
    dialog.m_nMaxLength = 10;
    std::wstring typed;
    WhenOpen<COneLineTextEditDlg>([&](COneLineTextEditDlg& open) {
        ClickText(open);
        ASSERT_TRUE(WaitFor([&open] { return CWnd::GetFocus() == &open.m_edit; }));
        // Fourteen characters are typed against a limit of 10, so the last four are dropped and
        // the text ends with the tenth.
        Type(open, QStringLiteral("一二三四五六七八九十十一十二"));
        typed = open.m_edit.GetWindowText();
        // Nine characters are left, which makes room for exactly one more below.
        QTest::keyClick(open.m_edit.GetWidget(), Qt::Key_Backspace);
        // The margin of the text node, beside the edit: the edit keeps its text and caret.
        IPlugin* border = GetPluginByName(open.GetSafeHwnd(), L"edit_boarder");
        // The offset counts from the node's middle, so this lands 2 px inside its left edge. The
        // edit begins only at 4 px, so the node gets the click and not the edit.
        ClickNode(open, border, QPoint(-border->GetWidth() / 2 + 2, 0));
        EXPECT_TRUE(open.IsEditing());
        // Had the second click loaded m_strText again, which is still empty, only this character
        // would remain. Had it moved the caret, the character would not come last.
        Type(open, QStringLiteral("零"));
        Key(open, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(typed, L"一二三四五六七八九十") << "at most 10 characters";
    EXPECT_EQ(dialog.m_strText, L"一二三四五六七八九零");
}

}  // namespace
}  // namespace vexa::app::test
