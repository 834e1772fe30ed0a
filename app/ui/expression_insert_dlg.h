// The emoticon picker of the quick-reply box: a small skinned panel of 20 emoticon buttons
// that opens just above the button that opened it. A click on an emoticon ends it with IDOK
// and the emoticon's text in m_strResult, which the caller appends to the message being
// typed; a click outside the panel, or a system key (Alt), ends it with IDCANCEL. It holds the
// mouse capture while it is open, so that it learns of clicks outside.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::app::expression_skin {
inline constexpr wchar_t kLayout[] = L"insert_expression_dialog";

struct Emoticon {
    const wchar_t* node;
    const wchar_t* text;
};
// The buttons in table order and the texts they insert.
inline constexpr Emoticon kEmoticons[] = {
    {L"smile_btn", L"^_^"},       {L"deyi_btn", L"^o^"},
    {L"xiuse_btn", L"\"^_^\""},   {L"wuliao_btn", L"(@_@)"},
    {L"huaixiao_btn", L"~>_<~"},  {L"yihuo_btn", L"?_?"},
    {L"tiaopi_btn", L"^_-"},      {L"muna_btn", L"(-_-)"},
    {L"kafei_btn", L"\\_/7"},     {L"cemianweixiao_btn", L":^)"},
    {L"meigui_btn", L"@)--"},     {L"feichangbeishang_btn", L":-<"},
    {L"beishang_btn", L":-("},    {L"kuqi_btn", L":'-("},
    {L"jiewen_btn", L":-*"},      {L"youjianchuanqing_btn", L"@_@"},
    {L"hanbaobao_btn", L"(|0|)"}, {L"shenme_btn", L":-{"},
    {L"jingqi_btn", L":-o"},      {L"xiangwen_btn", L":-X"},
};

inline std::vector<std::wstring> EmoticonNodes() {
    std::vector<std::wstring> nodes;
    for (const Emoticon& emoticon : kEmoticons) {
        nodes.emplace_back(emoticon.node);
    }
    return nodes;
}
}  // namespace vexa::app::expression_skin

class CExpressionInsertDlg : public CSkinDialog {
  public:
    CExpressionInsertDlg();
    ~CExpressionInsertDlg() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Screen rectangle of the button that opened the panel; set before DoModal.
    RECT m_rcAnchor{};
    // The chosen emoticon's text after IDOK.
    std::wstring m_strResult;
    IPlugin* m_pRoot = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static std::span<const PluginEventEntry<CExpressionInsertDlg>> Events();

    LRESULT OnEmoticon(IPlugin* node, int, int);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    // Ends the panel without a choice.
    void Dismiss();
};
