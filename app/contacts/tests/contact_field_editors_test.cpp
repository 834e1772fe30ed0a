// The contact editor's field editors as the user meets them, with the product skin on the
// offscreen screen: the multi-field dialog with the name parts, and the organisation popup.
#include <QTest>

#include <gtest/gtest.h>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/contacts/contact_name_editor.h"
#include "app/contacts/edit_org_popup_wnd.h"
#include "app/ui/tests/popup_driver.h"

namespace vexa::app::test {
namespace {

namespace skin = multi_field_skin;

// The members are in the struct's order: family, given, prefix, middle, suffix, then the two
// phonetic names. The dialog shows the middle name second and the given name third. All seven
// texts differ, so parts that change places are noticed.
const vexa::tagCONTACT_FORMATED_NAME kName = {L"欧阳", L"明",     L"Dr.", L"中",
                                              L"Jr.",  L"ouyang", L"ming"};

class MultiFieldEditorTest : public MainWindowTest {
  protected:
    // The value node of a row, found by the clone's name.
    static IPlugin* ValueNode(CContactFieldEditorOfMultiField& dialog, int row) {
        // A row is a clone of the skin's template, named with the template's name and the row
        // number. Its first child is the label and the second the value. A row that does not exist
        // gives null.
        IPlugin* item = GetPluginByName(
            dialog.GetSafeHwnd(), (std::wstring(skin::kTemplate) + std::to_wstring(row)).c_str());
        return item && item->GetFirstChild() ? item->GetFirstChild()->GetNextSibling() : nullptr;
    }
    static IPlugin* LabelNode(CContactFieldEditorOfMultiField& dialog, int row) {
        IPlugin* item = GetPluginByName(
            dialog.GetSafeHwnd(), (std::wstring(skin::kTemplate) + std::to_wstring(row)).c_str());
        return item ? item->GetFirstChild() : nullptr;
    }
    static IPlugin* Node(CContactFieldEditorOfMultiField& dialog, const wchar_t* name) {
        return GetPluginByName(dialog.GetSafeHwnd(), name);
    }
    // Clicks a row's value and types the text over it; the edit is taken when the box loses
    // the focus.
    static void Retype(CContactFieldEditorOfMultiField& dialog, int row, const QString& text) {
        ClickNode(dialog, ValueNode(dialog, row));
        // The click on the value must have opened the one shared edit box over this row. Were it
        // still hidden or on another row, the typing below would test nothing.
        ASSERT_TRUE(dialog.m_edit.IsWindowVisible());
        EXPECT_EQ(dialog.EditedRow(), row);
        // The box opens with the row's old text, so it is emptied first and the typed text
        // replaces the old one instead of joining it.
        dialog.m_edit.SetWindowText(L"");
        TypeText(dialog.m_edit.GetWidget(), text);
    }
    static int Height(CWnd& window) {
        RECT rect{};
        window.GetWindowRect(&rect);
        return rect.Height();
    }
};

TEST_F(MultiFieldEditorTest, TheNameEditorShowsSevenLabelledPartsAndReadsThemBack) {
    CContactFieldEditorOfMultiField dialog;
    // Options are set before the dialog opens. The limit must reach the shared edit box, which is
    // checked below while a row is being edited.
    dialog.m_nMaxLength = 200;
    dialog.m_bReportChanges = TRUE;
    FillNameEditor(dialog, kName);
    EXPECT_EQ(dialog.m_strTitle, L"编辑姓名");
    std::vector<std::wstring> labels;
    std::vector<std::wstring> values;
    int height = 0;
    // DoModal does not return until the dialog closes, so the steps are registered before it and
    // run while it is open. They must end with a click that closes it, or the test would hang.
    WhenOpen<CContactFieldEditorOfMultiField>([&](CContactFieldEditorOfMultiField& open) {
        for (int row = 0; row < open.RowCount(); ++row) {
            // The texts are copied out while the dialog is open and compared after it has closed.
            labels.push_back(LabelNode(open, row)->GetText());
            values.push_back(ValueNode(open, row)->GetText());
        }
        height = Height(open);
        EXPECT_EQ(std::wstring(Node(open, skin::kLayout)->GetText()), L"编辑姓名");
        SaveWindow(open, "contact_name_editor");
        // Row 2 is the given name. The click on OK below takes the focus from the edit box, and
        // that is what puts the typed text into the row.
        Retype(open, 2, QStringLiteral("小明"));
        EXPECT_EQ(open.m_edit.m_nMaxLength, 200);
        EXPECT_EQ(open.m_edit.m_nInputMode, InputAny);
        ClickNode(open, Node(open, skin::kOk));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"姓  氏", L"中间名", L"名  字", L"名称前缀",
                                                 L"名称后缀", L"姓氏拼音", L"名字拼音"}));
    EXPECT_EQ(values, (std::vector<std::wstring>{L"欧阳", L"中", L"明", L"Dr.", L"Jr.", L"ouyang",
                                                 L"ming"}));
    // An empty dialog is 150 pixels high and a row adds 50, so seven rows give 150 + 7 * 50 = 500.
    EXPECT_EQ(height, 500);
    // Starts with the old given name, so the new one in the result can only have come from the
    // dialog.
    vexa::tagCONTACT_FORMATED_NAME read = kName;
    ReadNameEditor(dialog, read);
    vexa::tagCONTACT_FORMATED_NAME expected = kName;
    expected.givenName = L"小明";
    EXPECT_EQ(read.familyName, expected.familyName);
    EXPECT_EQ(read.givenName, expected.givenName);
    EXPECT_EQ(read.middleName, expected.middleName);
    EXPECT_EQ(read.prefix, expected.prefix);
    EXPECT_EQ(read.suffix, expected.suffix);
    EXPECT_EQ(read.phoneticFamilyName, expected.phoneticFamilyName);
    EXPECT_EQ(read.phoneticGivenName, expected.phoneticGivenName);
    // Seven rows have the indexes 0 to 6. One past the end and a negative index both give an empty
    // text instead of failing.
    EXPECT_EQ(dialog.GetRowValue(7), L"");
    EXPECT_EQ(dialog.GetRowValue(-1), L"");
}

// With m_bReportChanges set, OK returns IDOK only if some text differs from what it was at the
// start. The caller can then take IDCANCEL to mean that there is nothing to store. Without the
// flag OK is IDOK in either case.
TEST_F(MultiFieldEditorTest, OkWithoutAChangeEndsAsCancelWhenChangesAreReported) {
    struct Case {
        const char* what;
        bool withValues;
        BOOL reportChanges;
        std::function<void(CContactFieldEditorOfMultiField&)> act;
        int result;
    };
    const Case cases[] = {
        {"no change", true, TRUE, [](CContactFieldEditorOfMultiField&) {}, IDCANCEL},
        {"the same text typed again", true, TRUE,
         [](CContactFieldEditorOfMultiField& open) { Retype(open, 0, QStringLiteral("欧阳")); },
         IDCANCEL},
        {"clearing an empty dialog", false, TRUE,
         [](CContactFieldEditorOfMultiField& open) {
             // The rows are there but hold no text, so clearing them changes nothing and OK still
             // ends as a cancel.
             ClickNode(open, Node(open, skin::kClearAll));
         },
         IDCANCEL},
        {"clearing values", true, TRUE,
         [](CContactFieldEditorOfMultiField& open) {
             // The same click on rows that hold texts is a change, so OK returns IDOK, and the
             // loop below checks that the rows were really emptied.
             ClickNode(open, Node(open, skin::kClearAll));
         },
         IDOK},
        {"a changed text", true, TRUE,
         [](CContactFieldEditorOfMultiField& open) { Retype(open, 0, QStringLiteral("欧")); },
         IDOK},
        {"no change, changes not reported", true, FALSE, [](CContactFieldEditorOfMultiField&) {},
         IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CContactFieldEditorOfMultiField dialog;
        dialog.m_bReportChanges = c.reportChanges;
        // A default name still makes the seven rows, only with empty texts.
        FillNameEditor(dialog, c.withValues ? kName : vexa::tagCONTACT_FORMATED_NAME{});
        WhenOpen<CContactFieldEditorOfMultiField>([&](CContactFieldEditorOfMultiField& open) {
            c.act(open);
            ClickNode(open, Node(open, skin::kOk));
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (std::string(c.what) == "clearing values") {
            // The rows can still be read after the dialog has closed, which is how callers fetch
            // the result.
            for (int row = 0; row < dialog.RowCount(); ++row) {
                EXPECT_EQ(dialog.GetRowValue(row), L"");
            }
        }
    }
}

TEST_F(MultiFieldEditorTest, TheHeightFollowsTheRowsAndDigitRowsTakeDigitsOnly) {
    // Measured on a dialog without rows, to have the base height from which the height of the
    // dialog with rows is worked out.
    int emptyHeight = 0;
    {
        CContactFieldEditorOfMultiField dialog;
        WhenOpen<CContactFieldEditorOfMultiField>([&](CContactFieldEditorOfMultiField& open) {
            emptyHeight = Height(open);
            ClickNode(open, Node(open, skin::kCancel));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(emptyHeight, 150);

    CContactFieldEditorOfMultiField dialog;
    // The last argument chooses what the row accepts. Row 1 is added with 1 and is expected to
    // switch the edit box to digits below.
    dialog.AddRow(240, L"", 0);
    dialog.AddRow(238, L"12", 1);
    int mode = -1;
    std::wstring typed;
    WhenOpen<CContactFieldEditorOfMultiField>([&](CContactFieldEditorOfMultiField& open) {
        // Two rows: 150 + 2 * 50 = 250.
        EXPECT_EQ(Height(open), 250);
        // The edit box is shared by the rows, so a setting left from earlier use could leak into
        // the next row. This one is planted to show that opening a row resets it.
        open.m_edit.m_strForbiddenChars = L"/";
        Retype(open, 1, QStringLiteral("34"));
        mode = open.m_edit.m_nInputMode;
        EXPECT_TRUE(open.m_edit.m_strForbiddenChars.empty());
        ClickNode(open, Node(open, skin::kClose));
    });
    // The close button cancels as well, even though row 1 was retyped.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(mode, InputDigits);
}

class OrgPopupTest : public MainWindowTest {
  protected:
    // The message the popup sends to its owner after a change. The main window counts it, so the
    // tests can tell one notice from none.
    static constexpr UINT kChanged = WM_USER + 3;

    void SetUp() override {
        MainWindowTest::SetUp();
        // One test moves the real pointer, so its place is kept here and given back in TearDown.
        cursor_ = QCursor::pos();
        ASSERT_TRUE(popup_.CreatePopup(&main_, kChanged));
        popup_.LimitTexts();
    }
    void TearDown() override {
        popup_.DestroyWindow();
        // Later tests hover from where the pointer was.
        QCursor::setPos(cursor_);
        MainWindowTest::TearDown();
    }
    // A click on the main window, away from the popup.
    void ClickOutside() { ClickAt(main_, QPoint(560, 360)); }

    CEditOrgPopupWnd popup_;
    QPoint cursor_;
};

TEST_F(OrgPopupTest, AClickOutsideClosesItAndTellsTheOwnerOnlyOfAChange) {
    // The texts are passed as title, company, department, which is not the order of the edit
    // boxes, whose control ids run company, department, title.
    popup_.ShowAt(120, 110, L"经理", L"远景科技", L"");
    RECT rect{};
    popup_.GetWindowRect(&rect);
    EXPECT_EQ(rect, (RECT{120, 110, 340, 240}));
    EXPECT_TRUE(popup_.IsWindowVisible());
    // The capture is what lets the popup learn of a click outside its own rectangle, and so close
    // itself.
    EXPECT_EQ(CWnd::GetCapture(), &popup_);
    EXPECT_EQ(popup_.m_company.GetDlgCtrlID(), 100);
    EXPECT_EQ(popup_.m_department.GetDlgCtrlID(), 101);
    EXPECT_EQ(popup_.m_title.GetDlgCtrlID(), 102);
    EXPECT_EQ(popup_.m_company.GetWindowText(), L"远景科技");
    EXPECT_EQ(popup_.m_title.GetWindowText(), L"经理");
    // The department is filled for the picture only and emptied again. This also shows that the
    // popup compares the final texts with those it was opened with: a text changed and changed
    // back is no change.
    popup_.m_department.SetWindowText(L"研发部");
    SaveWindow(popup_, "contact_org_popup");
    popup_.m_department.SetWindowText(L"");

    ClickOutside();
    // Leaves time for a notice to arrive. Checked right after the click, a count of 0 would also
    // pass if a message were still on its way.
    QTest::qWait(20);
    EXPECT_FALSE(popup_.IsWindowVisible());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(main_.Count(kChanged), 0u) << "nothing changed";

    popup_.ShowAt(120, 110, L"经理", L"远景科技", L"");
    popup_.m_title.SetWindowText(L"总监");
    ClickOutside();
    // The notice comes through the event loop, so the test waits for it. The texts remain readable
    // after the popup has hidden itself, and the owner takes them from there.
    ASSERT_TRUE(WaitFor([&] { return main_.Count(kChanged) == 1; }));
    EXPECT_FALSE(popup_.IsWindowVisible());
    EXPECT_EQ(popup_.Title(), L"总监");
    EXPECT_EQ(popup_.Company(), L"远景科技");
    EXPECT_EQ(popup_.Department(), L"");
}

TEST_F(OrgPopupTest, ThePointerOverAnEditLendsItTheMouse) {
    popup_.ShowAt(120, 110, L"", L"", L"");
    RECT edit{};
    popup_.m_company.GetWindowRect(&edit);
    // GetWindowRect gives screen coordinates, while the mouse event below needs a point relative
    // to the popup.
    popup_.ScreenToClient(&edit);
    const QPoint overEdit(edit.left + 5, edit.top + 5);
    // The pointer itself is moved as well as the event sent, so that a look at the cursor's
    // position and the event agree on where the mouse is.
    QCursor::setPos(popup_.GetWidget()->mapToGlobal(overEdit));
    QTest::mouseMove(popup_.GetWidget(), overEdit);
    // While the popup holds the capture the edit box gets no mouse input, so the popup lets go of
    // it as long as the pointer is over the box.
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    QTest::qWait(120);
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "still over the edit";

    // No mouse event is sent this time. The popup has to find out by itself that the pointer has
    // left the box and take the capture back, hence the wait.
    QCursor::setPos(popup_.GetWidget()->mapToGlobal(QPoint(4, 4)));
    EXPECT_TRUE(WaitFor([&] { return CWnd::GetCapture() == &popup_; }));
    popup_.CommitAndHide();
}

TEST_F(OrgPopupTest, TheEditorTakesTheChangedTextsIntoItsOrganisation) {
    CContactEditCtrl editor;
    ASSERT_TRUE(
        editor.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 398, 400}, &main_, 102));
    editor.StartNewContact(0);
    // This is the editor's own popup and not the fixture's popup_. A change in it has to travel
    // through the editor's message handling before it shows in the fields.
    editor.ShowOrgPopup(120, 110);
    CEditOrgPopupWnd& popup = editor.OrgPopup();
    ASSERT_TRUE(popup.IsWindowVisible());
    popup.m_company.SetWindowText(L"远景科技");
    popup.m_title.SetWindowText(L"经理");
    ClickOutside();
    ASSERT_TRUE(WaitFor([&] { return editor.Data().organisationText == L"远景科技 经理"; }));
    EXPECT_EQ(editor.Data().company, L"远景科技");
    EXPECT_EQ(editor.Data().title, L"经理");
    EXPECT_EQ(editor.Data().department, L"");
    EXPECT_TRUE(editor.m_bModified);
    // The organisation alone counts as content, although the three default rows are still without
    // text.
    EXPECT_FALSE(editor.IsEmpty());
    editor.DestroyWindow();
}

}  // namespace
}  // namespace vexa::app::test
