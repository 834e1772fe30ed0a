// The start offer: opens the main program ("-type 0") or is ignored.
#pragma once

#include "notice/notavo/notice_dialog.h"

class CZunariaDlg : public CNoticeDialog {
  public:
    explicit CZunariaDlg(CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CZunariaDlg> kEvents[];
    LRESULT OnOpenNode(IPlugin*, int, int);
};
