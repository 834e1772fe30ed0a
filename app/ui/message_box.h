// The main program's message box: a skinned modal dialog with a title, lines of text and one
// to three buttons chosen by a button type as in the Win32 message-box codes. It sizes itself
// to its text and buttons, centres itself over its parent and returns the id of the button
// pressed.
#pragma once

#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

// The skin names the message box relies on.
namespace vexa::app::message_box_skin {
inline constexpr wchar_t kLayout[] = L"vexa_message_box";
inline constexpr wchar_t kButtonOne[] = L"box_btn_one";
inline constexpr wchar_t kButtonTwo[] = L"box_btn_two";
inline constexpr wchar_t kButtonThree[] = L"box_btn_three";
inline constexpr wchar_t kClose[] = L"box_sys_close_btn";
inline constexpr wchar_t kLineTemplate[] = L"box_one_line_of_message";
inline constexpr wchar_t kMeasure[] = L"box_btn_template";
}  // namespace vexa::app::message_box_skin

// Shows the box and returns the result it ended with: the button's id (IDOK, IDCANCEL,
// IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE), IDCANCEL for the close
// node and Esc. Only the low four bits of `type` count. Null texts are empty; `parent` null
// centres the box over the main window; `maxLines` above 0 limits the lines shown. Callable
// from any thread: the box always runs on the user-interface thread.
int ShowMessageBox(const wchar_t* title, const wchar_t* text, UINT type, CWnd* parent = nullptr,
                   int maxLines = -1);
// The same with texts from the string table (an id of 0 gives an empty text).
int ShowMessageBoxById(UINT titleId, UINT textId, UINT type, CWnd* parent = nullptr);

class CVexaMessageBoxImpl : public CSkinDialog {
  public:
    CVexaMessageBoxImpl(const wchar_t* title, const wchar_t* text, UINT type, CWnd* parent,
                        int maxLines);

    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nType;
    std::wstring m_strTitle;
    std::wstring m_strText;
    int m_nMaxLines;
    std::vector<std::wstring> m_lines;
    int m_nResult1 = -1;
    int m_nResult2 = -1;
    int m_nResult3 = -1;
    int m_nLineWidth = 0;
    int m_nLineHeight = 20;
    int m_nButtonsWidth = 0;
    int m_nTitleWidth = 0;
    BOOL m_bNoCancel = FALSE;
    RECT m_rcWindow{};
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pButton1 = nullptr;
    IPlugin* m_pButton2 = nullptr;
    IPlugin* m_pButton3 = nullptr;
    std::vector<IPlugin*> m_buttons;
    std::vector<IPlugin*> m_lineNodes;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CVexaMessageBoxImpl> kEvents[];

    LRESULT OnButtonOne(IPlugin*, int, int);
    LRESULT OnButtonTwo(IPlugin*, int, int);
    LRESULT OnButtonThree(IPlugin*, int, int);

    void SplitLines();
    void MakeAndMeasureLines(IPlugin* lineTemplate, IPlugin* measure);
    void SetUpButtons();
    void ComputeWindowRect();
    void PlaceLinesAndButtons();
};
