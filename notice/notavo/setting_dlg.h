// The settings dialog of a notice: whether this kind of notice is shown when a phone is
// connected ("notice_yes" / "notice_no"), stored on OK.
#pragma once

#include "app/ui/skinned_window.h"
#include "notice/notavo/notice_decision.h"

namespace vexa::notice {
inline constexpr wchar_t kStartOptionText[] = L"手机连接电脑提示启动VEXA手机祖纳";
inline constexpr wchar_t kUpdateOptionText[] = L"手机连接电脑后自动检测并提示更新";
}  // namespace vexa::notice

class CSettingDlg : public CSkinDialog {
  public:
    CSettingDlg(vexa::notice::NoticeKind kind, CWnd* parent);

    IPlugin* m_pNoticeYes = nullptr;
    IPlugin* m_pNoticeNo = nullptr;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CSettingDlg> kEvents[];
    LRESULT OnOkNode(IPlugin*, int, int);

    vexa::notice::NoticeKind kind_;
};
