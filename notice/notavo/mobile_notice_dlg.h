// The firmware notice: the phone's name, the offer's description in a read-only box, and the
// button that opens the main program to check the firmware ("-type 2").
#pragma once

#include <memory>
#include <string>

#include "notice/notavo/notavo_phone.h"
#include "notice/notavo/notice_dialog.h"
#include "platform/ui/edit.h"

class CMobileNoticeDlg : public CNoticeDialog {
  public:
    static constexpr UINT kDescriptionId = 1000;

    CMobileNoticeDlg(std::wstring deviceType, vexa::notice::FirmwareNoticeRecord offer,
                     CWnd* parent = nullptr);

    CEdit& Description() { return description_; }

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    void OnMove(int x, int y) override;
    // The notice getting the focus or becoming active hands the focus to the description.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    static const PluginEventEntry<CMobileNoticeDlg> kEvents[];
    LRESULT OnOkNode(IPlugin*, int, int);
    void ShowDescriptionStart();

    std::wstring deviceType_;
    vexa::notice::FirmwareNoticeRecord offer_;
    CEdit description_;
};
