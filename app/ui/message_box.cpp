/*
 * Builds a message box whose size follows its text, title and buttons. OnInitDialog runs the steps
 * in a fixed order: split the text, clone and measure a node per shown line, set up the buttons,
 * compute the window rectangle, then place everything in it. The steps hand their numbers on
 * through members, so none can move ahead of the one it reads from. A click or key ends the dialog
 * with a result stored for a button, and ShowMessageBox runs the whole on the user-interface
 * thread.
 */
#include "app/ui/message_box.h"

#include <algorithm>
#include <array>

#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/ui_thread.h"

namespace skin = vexa::app::message_box_skin;

namespace {

constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 30;
constexpr int kButtonStep = 108;  // a button and the gap to the next
constexpr int kFirstLineTop = 50;
constexpr int kLineGap = 5;

struct ButtonSpec {
    UINT textId;
    int result;
};

struct ButtonRow {
    std::array<ButtonSpec, 3> buttons;
    // Entries from count on are zero-filled and must not be used.
    int count;
    // Set for the types whose answer must be one of the buttons and none of them is cancel; it
    // blocks Esc and the close button. A plain OK box leaves it false and can still be dismissed.
    bool noCancel;
};

// The buttons of a type, left to right.
ButtonRow ButtonsOfType(UINT type) {
    // The mask drops icon and default-button flags. An unknown type falls through to a single OK
    // button.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{{{724, IDOK}, {722, IDCANCEL}}}, 2, false};
        case MB_ABORTRETRYIGNORE:
            return {{{{719, IDABORT}, {720, IDRETRY}, {721, IDIGNORE}}}, 3, true};
        case MB_YESNOCANCEL:
            return {{{{725, IDYES}, {726, IDNO}, {722, IDCANCEL}}}, 3, false};
        case MB_YESNO:
            return {{{{725, IDYES}, {726, IDNO}}}, 2, true};
        case MB_RETRYCANCEL:
            return {{{{720, IDRETRY}, {722, IDCANCEL}}}, 2, false};
        case MB_CANCELTRYCONTINUE:
            // Try again shares text 720 with retry but returns IDTRYAGAIN, not IDRETRY.
            return {{{{722, IDCANCEL}, {720, IDTRYAGAIN}, {723, IDCONTINUE}}}, 3, false};
        default:
            return {{{{724, IDOK}}}, 1, false};
    }
}

}  // namespace

const PluginEventEntry<CVexaMessageBoxImpl> CVexaMessageBoxImpl::kEvents[] = {
    {skin::kButtonOne, PLUGIN_EVENT_CLICK, &CVexaMessageBoxImpl::OnButtonOne},
    {skin::kButtonTwo, PLUGIN_EVENT_CLICK, &CVexaMessageBoxImpl::OnButtonTwo},
    {skin::kButtonThree, PLUGIN_EVENT_CLICK, &CVexaMessageBoxImpl::OnButtonThree},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CVexaMessageBoxImpl::EndCancelNode},
    {nullptr, 0, nullptr},
};

// Null texts become empty strings. A maxLines of zero or less means no limit.
CVexaMessageBoxImpl::CVexaMessageBoxImpl(const wchar_t* title, const wchar_t* text, UINT type,
                                         CWnd* parent, int maxLines)
    : CSkinDialog(130, parent),
      m_nType(type & MB_TYPEMASK),
      m_strTitle(title ? title : L""),
      m_strText(text ? text : L""),
      m_nMaxLines(maxLines) {}

BOOL CVexaMessageBoxImpl::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pButton1 = FindNode(skin::kButtonOne);
    m_pButton2 = FindNode(skin::kButtonTwo);
    m_pButton3 = FindNode(skin::kButtonThree);
    IPlugin* lineTemplate = FindNode(skin::kLineTemplate);
    IPlugin* measure = FindNode(skin::kMeasure);
    if (!m_pButton1 || !m_pButton2 || !m_pButton3 || !lineTemplate || !measure) {
        // A box that cannot lay itself out is no box: it ends at once, as if cancelled.
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    SplitLines();
    MakeAndMeasureLines(lineTemplate, measure);
    SetUpButtons();
    ComputeWindowRect();
    PlaceLinesAndButtons();
    // m_bNoCancel is known only once SetUpButtons has run.
    if (m_bNoCancel) {
        if (IPlugin* close = FindNode(skin::kClose)) {
            close->SetDisabled(1);
            Plugin_Redraw(close, 1);
        }
    }
    MoveWindow(m_rcWindow, TRUE);
    AttachShadow();
    SetCapture();
    SetFocus();
    return TRUE;
}

void CVexaMessageBoxImpl::SplitLines() {
    m_lines.clear();
    size_t start = 0;
    while (start < m_strText.size()) {
        const size_t end = m_strText.find_first_of(L"\r\n", start);
        const size_t stop = end == std::wstring::npos ? m_strText.size() : end;
        // In "a\r\nb" the piece between \r and \n is empty and is skipped, so the pair breaks the
        // line once. For the same reason blank lines vanish: "a\n\nb" also gives two lines.
        if (stop > start) {
            m_lines.push_back(m_strText.substr(start, stop - start));
        }
        start = stop + 1;
    }
    // An empty text still gets one empty line, so that there is a node to clone and measure.
    if (m_lines.empty()) {
        m_lines.emplace_back();
    }
}

void CVexaMessageBoxImpl::MakeAndMeasureLines(IPlugin* lineTemplate, IPlugin* measure) {
    IPlugin* previous = lineTemplate;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const bool limited = m_nMaxLines > 0;
        // With a limit of 3 and five lines, indexes 0 to 2 show their text, index 3 shows the dots
        // and index 4 stops the loop. Exactly three lines get no dots.
        if (limited && i > static_cast<size_t>(m_nMaxLines)) {
            break;
        }
        // The two arms differ in type, so the expression makes a temporary string, which the
        // reference keeps alive for this pass.
        const std::wstring& text =
            limited && i == static_cast<size_t>(m_nMaxLines) ? L"......" : m_lines[i];
        IPlugin* line = Plugin_Clone(lineTemplate, m_pRoot, previous, static_cast<int>(i));
        if (!line) {
            break;
        }
        line->SetText(text.c_str());
        m_lineNodes.push_back(line);
        previous = line;
        measure->SetMeasureText(text.c_str());
        // The widest and the tallest line set the size of all of them.
        m_nLineWidth = std::max(m_nLineWidth, measure->GetWidth());
        m_nLineHeight = std::max(m_nLineHeight, measure->GetHeight());
    }
    // The title is measured with the same node but kept apart, as it widens the window and not the
    // lines.
    measure->SetMeasureText(m_strTitle.c_str());
    m_nTitleWidth = measure->GetWidth();
    // The template is hidden once it has been cloned; PlaceLinesAndButtons makes the clones
    // visible.
    Plugin_SetVisible(lineTemplate, 0);
}

void CVexaMessageBoxImpl::SetUpButtons() {
    const ButtonRow row = ButtonsOfType(m_nType);
    m_bNoCancel = row.noCancel ? TRUE : FALSE;
    int* results[] = {&m_nResult1, &m_nResult2, &m_nResult3};
    IPlugin* nodes[] = {m_pButton1, m_pButton2, m_pButton3};
    for (int i = 0; i < row.count; ++i) {
        *results[i] = row.buttons[static_cast<size_t>(i)].result;
        nodes[i]->SetText(LoadResString(row.buttons[static_cast<size_t>(i)].textId).c_str());
        m_buttons.push_back(nodes[i]);
    }
    // The last button has no gap after it: three buttons take 3 * 108 - 20 = 304, which is 3 * 88
    // plus two gaps of 20.
    m_nButtonsWidth = static_cast<int>(m_buttons.size()) * kButtonStep - 20;
}

void CVexaMessageBoxImpl::ComputeWindowRect() {
    // The widest need wins, with 250 as the floor. Lines of 200, two buttons (196) and a title of
    // 50 ask for 320, 316 and 140, so the box is 320 wide.
    const int width =
        std::max({m_nLineWidth + 120, m_nButtonsWidth + 120, m_nTitleWidth + 90, 250});
    int lines = static_cast<int>(m_lines.size());
    // This mirrors the cut in MakeAndMeasureLines: the limit plus one row for the dots.
    if (m_nMaxLines > 0 && lines >= m_nMaxLines + 1) {
        lines = m_nMaxLines + 1;
    }
    // The fixed 100 is made up of 50 above the first line, 5 before the buttons, 30 for the
    // buttons and 15 below. Two lines of height 16 give 2 * 21 + 100 = 142.
    const int height = lines * (m_nLineHeight + kLineGap) + 100;
    m_rcWindow = CenteredRect(ReferenceRect(GetParent()), width, height);
}

void CVexaMessageBoxImpl::PlaceLinesAndButtons() {
    const int width = m_rcWindow.Width();
    int y = kFirstLineTop;
    for (IPlugin* line : m_lineNodes) {
        line->SetLeft((width - m_nLineWidth) / 2);
        line->SetTop(y);
        line->SetWidth(m_nLineWidth);
        line->SetHeight(m_nLineHeight);
        Plugin_SetVisible(line, 1);
        Plugin_Redraw(line, 1);
        y += m_nLineHeight + kLineGap;
    }
    // In a box 320 wide two buttons start at 62 and 170, and the second ends at 258, leaving 62 on
    // the right as well.
    int x = (width - m_nButtonsWidth) / 2;
    for (IPlugin* button : m_buttons) {
        button->SetPlacement(x, y + 5, 0, 0, 0, 0, kButtonWidth, kButtonHeight);
        Plugin_SetVisible(button, 1);
        Plugin_Redraw(button, 1);
        x += kButtonStep;
    }
}

LRESULT CVexaMessageBoxImpl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CVexaMessageBoxImpl>(*this, kEvents, node, args);
}

LRESULT CVexaMessageBoxImpl::OnButtonOne(IPlugin*, int, int) {
    EndDialog(m_nResult1);
    return 0;
}

LRESULT CVexaMessageBoxImpl::OnButtonTwo(IPlugin*, int, int) {
    EndDialog(m_nResult2);
    return 0;
}

LRESULT CVexaMessageBoxImpl::OnButtonThree(IPlugin*, int, int) {
    EndDialog(m_nResult3);
    return 0;
}

BOOL CVexaMessageBoxImpl::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        // Enter and Space give the first button's result whatever has the focus. That is IDABORT
        // for abort, retry, ignore and IDCANCEL for cancel, try again, continue.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE) {
            EndDialog(m_nResult1);
            return TRUE;
        }
        // Esc is swallowed when the type has no cancel answer; otherwise the base class handles
        // it.
        if (msg->wParam == VK_ESCAPE && m_bNoCancel) {
            return TRUE;
        }
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

int ShowMessageBox(const wchar_t* title, const wchar_t* text, UINT type, CWnd* parent,
                   int maxLines) {
    int result = IDCANCEL;
    // A box asked for on a worker thread is made and run on the user-interface thread; the
    // worker waits for the answer.
    const bool ran = vexa::ui::RunOnUiThread([&] {
        // The texts are captured by reference, which holds because the caller waits until the box
        // has closed.
        CVexaMessageBoxImpl box(title, text, type, parent, maxLines);
        result = static_cast<int>(box.DoModal());
    });
    if (!ran) {
        LOG_Error("[ShowMessageBox] no user-interface thread to show the box on.%s:%d", __FILE__,
                  __LINE__);
        // IDCANCEL can come back for any type, even MB_YESNO: here, and when the layout lacks a
        // needed node. Callers have to handle it.
        return IDCANCEL;
    }
    return result;
}

// An id of 0 stands for an empty string. The loaded strings live in locals so that their pointers
// stay valid until the box closes; -1 lifts the line limit.
int ShowMessageBoxById(UINT titleId, UINT textId, UINT type, CWnd* parent) {
    const std::wstring title = titleId ? LoadResString(titleId) : std::wstring();
    const std::wstring text = textId ? LoadResString(textId) : std::wstring();
    return ShowMessageBox(title.c_str(), text.c_str(), type, parent, -1);
}
